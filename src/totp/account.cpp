#include "totp.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>

namespace Totp {

namespace {

bool canonicallyEqual(const QString &a, const QString &b)
{
    return a == b ||
           a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

bool operator==(const Account &a, const Account &b)
{
    return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.issuer, b.issuer) &&
           canonicallyEqual(a.label, b.label) && canonicallyEqual(a.secret, b.secret);
}

// QJsonObject keeps its keys sorted, and the sorted order (id, issuer, label, secret) is the
// order the stored form requires.
QJsonObject toJson(const Account &account)
{
    return QJsonObject{{QStringLiteral("id"), account.id},
                       {QStringLiteral("issuer"), account.issuer},
                       {QStringLiteral("label"), account.label},
                       {QStringLiteral("secret"), account.secret}};
}

std::optional<Account> accountFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    std::array<QString, 4> fields;
    const std::array<QLatin1String, 4> keys{QLatin1String("id"), QLatin1String("issuer"),
                                            QLatin1String("label"), QLatin1String("secret")};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QJsonValue member = object.value(keys[i]);
        if (!member.isString())
            return std::nullopt;
        fields[i] = member.toString();
    }
    return Account{fields[0], fields[1], fields[2], fields[3]};
}

QByteArray encodeAccounts(const QList<Account> &accounts)
{
    QJsonArray array;
    for (const Account &account : accounts)
        array.append(toJson(account));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<Account>> decodeAccounts(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<Account> accounts;
    accounts.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto account = accountFromJson(element);
        if (!account)
            return std::nullopt;
        accounts.append(std::move(*account));
    }
    return accounts;
}

} // namespace Totp
