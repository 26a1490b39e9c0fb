/*
 * Splits a URI into views and reads percent-encoded query items. splitUri checks the whole text
 * first, then cuts it at its delimiters without decoding, so an escaped delimiter never splits
 * anything. The parts point into the caller's text, which must outlive them. Decoding comes later,
 * one piece at a time, through percentDecoded, which the two query lookups apply to names and
 * values alike.
 */
#include "uri.h"

#include <QStringDecoder>

#include <algorithm>

namespace Totp::detail {

namespace {

bool isAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Returns -1 for a character that is not a hex digit, which escapesAreWellFormed relies on.
int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

bool escapesAreWellFormed(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        // Both digits must lie inside the text: "%4" fails because 0 + 2 reaches its size of 2,
        // while "%41" passes.
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
            return false;
        i += 2;
    }
    return true;
}

bool isValidScheme(QStringView scheme)
{
    return !scheme.isEmpty() && isAlpha(scheme.front()) &&
           std::all_of(scheme.begin(), scheme.end(), [](QChar c) {
               return isAlpha(c) || isDigit(c) || c == u'+' || c == u'-' || c == u'.';
           });
}

// authority = [ userinfo "@" ] host [ ":" port ]
std::optional<QStringView> hostOf(QStringView authority)
{
    // The last "@" ends the userinfo, so earlier ones belong to it.
    const qsizetype at = authority.lastIndexOf(u'@');
    QStringView hostPort = at < 0 ? authority : authority.sliced(at + 1);
    qsizetype hostEnd = 0;
    // A bracketed host may hold colons itself, so its end is the "]", which stays part of the
    // host.
    if (hostPort.startsWith(u'[')) {
        hostEnd = hostPort.indexOf(u']');
        if (hostEnd < 0)
            return std::nullopt;
        ++hostEnd;
    } else {
        hostEnd = hostPort.indexOf(u':');
        if (hostEnd < 0)
            hostEnd = hostPort.size();
    }
    const QStringView rest = hostPort.sliced(hostEnd);
    // Only a port may follow the host. A bare ":" passes, as all_of accepts an empty range.
    if (!rest.isEmpty() &&
        (rest.front() != u':' || !std::all_of(rest.begin() + 1, rest.end(), isDigit)))
        return std::nullopt;
    return hostPort.first(hostEnd);
}

} // namespace

std::optional<UriParts> splitUri(QStringView text)
{
    if (!text.isValidUtf16() || std::any_of(text.begin(), text.end(), isControl) ||
        !escapesAreWellFormed(text))
        return std::nullopt;

    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || !isValidScheme(text.first(colon)))
        return std::nullopt;
    UriParts parts;
    parts.scheme = text.first(colon);
    QStringView rest = text.sliced(colon + 1);

    // The fragment goes first, so a "?" inside it starts no query. The query goes before the host
    // is sought, so a "/" inside it cannot end the host.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.first(hash);
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parts.query = rest.sliced(question + 1);
        rest = rest.first(question);
    }
    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        qsizetype slash = rest.indexOf(u'/');
        // Without a slash the host takes all that remains and the path is empty.
        if (slash < 0)
            slash = rest.size();
        parts.host = hostOf(rest.first(slash));
        if (!parts.host)
            return std::nullopt;
        rest = rest.sliced(slash);
    }
    parts.path = rest;
    return parts;
}

std::optional<QString> percentDecoded(QStringView text)
{
    if (!text.contains(u'%'))
        return text.toString();
    if (!escapesAreWellFormed(text))
        return std::nullopt;
    // Bytes are gathered first and decoded together, because one character may span several
    // escapes: "%C3%A9" becomes C3 A9, which is a single "é".
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            bytes.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            // Runs of literal text go through as UTF-8, surrogate pairs included.
            qsizetype end = i;
            while (end < text.size() && text[end] != u'%')
                ++end;
            bytes.append(text.sliced(i, end - i).toUtf8());
            // Steps back one, as the loop's own increment then lands on the "%" or the end.
            i = end - 1;
        }
    }
    // Stateless makes a sequence cut short at the end an error instead of waiting for more input.
    // The other flag keeps a leading byte order mark as a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs on assignment to the QString, so hasError has to be asked afterwards.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

namespace {

// Calls `take` with the value of each item named `name` until it answers false.
template <typename Take> void forEachQueryValue(QStringView query, QStringView name, Take take)
{
    for (QStringView item : query.tokenize(u'&')) {
        // Only the first "=" separates, so "secret=MY==" keeps "MY==" as its value.
        const qsizetype equals = item.indexOf(u'=');
        const QStringView itemName = equals < 0 ? item : item.first(equals);
        // Names are compared decoded, so "%73ecret" matches "secret".
        if (percentDecoded(itemName) != name)
            continue;
        if (!take(equals < 0 ? std::optional<QString>(QString())
                             : percentDecoded(item.sliced(equals + 1))))
            return;
    }
}

} // namespace

std::optional<std::optional<QString>> firstQueryValue(QStringView query, QStringView name)
{
    // The outer level tells whether the item exists, the inner whether its value decodes: "a=%FF"
    // gives a present outer and an absent inner optional.
    std::optional<std::optional<QString>> first;
    forEachQueryValue(query, name, [&first](std::optional<QString> value) {
        first = std::move(value);
        return false;
    });
    return first;
}

QList<std::optional<QString>> queryValues(QStringView query, QStringView name)
{
    QList<std::optional<QString>> values;
    forEachQueryValue(query, name, [&values](std::optional<QString> value) {
        values.append(std::move(value));
        // Answering true keeps the walk going, so repeated items are all collected, undecodable
        // ones included.
        return true;
    });
    return values;
}

} // namespace Totp::detail
