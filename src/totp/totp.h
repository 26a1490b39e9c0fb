#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One-time codes: the account record, setup-key decoding, HOTP/TOTP and the enrolment parsers.
// Plain functions over values: no clock reads, no logging; failures are absent results.
namespace Totp {

// Codes are 6 digits, a new one every 30 seconds.
inline constexpr qint64 Period = 30;
// The start of every link this app takes, matched exactly.
inline const QString LinkScheme = QStringLiteral("otpauth://");
// The issuer of an account whose link or entry names none.
inline const QString DefaultIssuer = QStringLiteral("Varnok");

struct Account {
    QString id, issuer, label, secret;
};

// All four fields, each compared under canonical equivalence (NFC).
bool operator==(const Account &, const Account &);

QJsonObject toJson(const Account &);
std::optional<Account> accountFromJson(const QJsonValue &);
QByteArray encodeAccounts(const QList<Account> &); // compact JSON array, UTF-8, braces escaped
std::optional<QList<Account>> decodeAccounts(const QByteArray &);

std::optional<QByteArray> decodeBase32(const QString &text);
std::optional<QString> hotp(const QString &secret, qint64 counter);
QString code(const QString &secret, double now); // now: seconds since 1970, UTC
// Whole seconds left of the period that holds `now`, Period down to 1. An instant the clock
// never gives (not finite, beyond 64 bits) counts as a period's start.
int secondsLeft(double now);

// Fresh ids come from `newId`; the overloads without it draw a random version-4 UUID.
using IdSource = std::function<QString()>;
QString randomId(); // upper-case canonical version-4 UUID

std::optional<Account> parse(const QString &text);
std::optional<Account> parse(const QString &text, const IdSource &newId);
std::optional<Account> parseSetupKey(const QString &name, const QString &key,
                                     const QString &issuer);
std::optional<Account> parseSetupKey(const QString &name, const QString &key, const QString &issuer,
                                     const IdSource &newId);

} // namespace Totp
