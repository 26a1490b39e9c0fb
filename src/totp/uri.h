#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A reader for the few parts of a URI that enrolment links use. It works on the text as
// written (no case folding of scheme or host, no normalisation), which general URL classes
// do not promise.
namespace Totp::detail {

struct UriParts {
    QStringView scheme;
    std::optional<QStringView> host; // present only with an authority ("//")
    QStringView path;                // still percent-encoded
    std::optional<QStringView> query;
};

// RFC 3986 generic syntax. Refused: no scheme, a malformed scheme or port, a control
// character, a lone surrogate or a "%" not followed by two hex digits. Spaces and
// characters beyond ASCII are read as themselves, as pasted links often carry them.
std::optional<UriParts> splitUri(QStringView text);

// Percent-decoding to UTF-8 text; absent on a malformed escape or bytes that are not UTF-8.
// "+" stays "+".
std::optional<QString> percentDecoded(QStringView text);

// The value of the first query item named exactly `name`, percent-decoded. Absent when no
// item has that name; an empty text for an item without "=". Names that do not decode match
// nothing; a value that does not decode gives std::nullopt in the inner optional.
std::optional<std::optional<QString>> firstQueryValue(QStringView query, QStringView name);

// The values of every query item named exactly `name`, in order, as firstQueryValue gives one.
QList<std::optional<QString>> queryValues(QStringView query, QStringView name);

} // namespace Totp::detail
