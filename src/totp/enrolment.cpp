#include "base32.h"
#include "text.h"
#include "totp.h"
#include "uri.h"

#include <QUuid>

#include <algorithm>

namespace Totp {

namespace {

// The query value used by the link rules: trimmed; empty when the item is missing or has no
// value. Absent only when the value's escapes decode to something that is not UTF-8.
std::optional<QString> linkValue(QStringView query, QStringView name)
{
    const auto value = detail::firstQueryValue(query, name);
    if (!value)
        return QString();
    if (!*value)
        return std::nullopt;
    return detail::trimmedOfSpaceAndLineBreaks(**value);
}

// Percent-decoded, stripped of "/" at both ends, then decoded once more where that works, so
// a label that was encoded twice still reads as written.
std::optional<QString> linkPath(QStringView encoded)
{
    const auto decoded = detail::percentDecoded(encoded);
    if (!decoded)
        return std::nullopt;
    QStringView path = *decoded;
    while (path.startsWith(u'/'))
        path = path.sliced(1);
    while (path.endsWith(u'/'))
        path.chop(1);
    return detail::percentDecoded(path).value_or(path.toString());
}

QString labelFromPath(const QString &path)
{
    if (const qsizetype colon = path.indexOf(u':'); colon >= 0)
        return detail::trimmedOfSpaceAndTabs(QStringView(path).sliced(colon + 1));
    if (path.isEmpty())
        return QStringLiteral("Admin");
    return path;
}

// Codes here are always 6 digits every 30 seconds over HMAC-SHA-1. A link that asks for other
// codes would show codes its server never accepts, so every such item must ask for ours (an
// empty one asks for nothing).
bool asksOnlyForOurCodes(QStringView query)
{
    const auto allAre = [query](QStringView name, auto acceptable) {
        const auto values = detail::queryValues(query, name);
        return std::all_of(values.cbegin(), values.cend(), [&](const auto &value) {
            if (!value)
                return false;
            const QString text = detail::trimmedOfSpaceAndLineBreaks(*value);
            return text.isEmpty() || acceptable(text);
        });
    };
    const auto number = [](int wanted) {
        return [wanted](const QString &text) {
            const bool digits = std::all_of(text.cbegin(), text.cend(),
                                            [](QChar c) { return c >= u'0' && c <= u'9'; });
            bool ok = false;
            return digits && text.toInt(&ok) == wanted && ok;
        };
    };
    return allAre(u"digits", number(6)) && allAre(u"period", number(30)) &&
           allAre(u"algorithm", [](const QString &text) {
               return text.compare(u"SHA1", Qt::CaseInsensitive) == 0;
           });
}

bool decodes(const QString &secret)
{
    return detail::decodeBase32Secret(secret).has_value();
}

QString idFrom(const IdSource &newId)
{
    return newId ? newId() : randomId();
}

} // namespace

QString randomId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<Account> parse(const QString &text)
{
    return parse(text, randomId);
}

std::optional<Account> parse(const QString &text, const IdSource &newId)
{
    const QString trimmed = detail::trimmedOfSpaceAndLineBreaks(text);
    const auto uri = detail::splitUri(trimmed);
    if (!uri || uri->scheme != u"otpauth" || !uri->host || *uri->host != u"totp")
        return std::nullopt;
    const QStringView query = uri->query.value_or(QStringView());
    if (!asksOnlyForOurCodes(query))
        return std::nullopt;

    const auto secretValue = linkValue(query, u"secret");
    if (!secretValue)
        return std::nullopt;
    const QString secret = detail::without(*secretValue, u' ').toUpper();
    if (secret.isEmpty() || !decodes(secret))
        return std::nullopt;

    const auto issuerValue = linkValue(query, u"issuer");
    const auto path = linkPath(uri->path);
    if (!issuerValue || !path)
        return std::nullopt;
    const QString issuer = issuerValue->isEmpty() ? DefaultIssuer : *issuerValue;

    return Account{idFrom(newId), issuer, labelFromPath(*path), secret};
}

std::optional<Account> parseSetupKey(const QString &name, const QString &key, const QString &issuer)
{
    return parseSetupKey(name, key, issuer, randomId);
}

std::optional<Account> parseSetupKey(const QString &name, const QString &key, const QString &issuer,
                                     const IdSource &newId)
{
    const QString secret =
        detail::without(detail::without(detail::trimmedOfSpaceAndLineBreaks(key), u' '), u'-')
            .toUpper();
    if (detail::characterCount(secret) < 8 || !decodes(secret))
        return std::nullopt;

    QString label = detail::trimmedOfSpaceAndLineBreaks(name);
    if (label.isEmpty())
        label = QStringLiteral("Account");
    const bool hasIssuer = !detail::trimmedOfSpaceAndLineBreaks(issuer).isEmpty();
    return Account{idFrom(newId), hasIssuer ? issuer : DefaultIssuer, label, secret};
}

} // namespace Totp
