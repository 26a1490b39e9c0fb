#include "totp.h"
#include "wipe.h"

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

// Calls `visit` with each character of the compact JSON `json` and whether it is a brace inside
// a string.
template <typename Visit> void walkJson(const QByteArray &json, Visit visit)
{
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        visit(c, inString && !escaped && (c == '{' || c == '}'));
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = inString;
        else if (c == '"')
            inString = !inString;
    }
}

// Braces inside strings go out as \u007b and \u007d, which every JSON reader takes back as
// braces. KeePassXC, serving as the Secret Service, reads "{...}" in a stored text as its own
// placeholders: it expands "{TITLE}" or "{S:Notes}" on every read, and refuses a text holding a
// field reference ("{REF:P@I:...}") while reporting the new item stored, empty. Sized before
// it is filled, so no buffer that held a secret is given back unwiped.
QByteArray bracesEscapedInStrings(const QByteArray &json)
{
    qsizetype braces = 0;
    walkJson(json, [&](char, bool brace) { braces += brace ? 1 : 0; });
    QByteArray out;
    out.reserve(json.size() + 5 * braces);
    walkJson(json, [&](char c, bool brace) {
        if (!brace)
            out += c;
        else
            out += c == '{' ? "\\u007b" : "\\u007d";
    });
    return out;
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
    QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
    QByteArray written = bracesEscapedInStrings(json);
    wipe(json);
    return written;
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
