/*
 * Trims, strips and counts text for the parsers. Both public trims share one template and differ
 * only in the predicate that says what to drop.
 */
#include "text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace Totp::detail {

namespace {

template <typename Pred> QString trimmed(QStringView text, Pred drop)
{
    // The bounds never cross, so text made only of dropped characters gives an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace

QString trimmedOfSpaceAndLineBreaks(QStringView text)
{
    return trimmed(text, isSpaceOrLineBreak);
}

QString trimmedOfSpaceAndTabs(QStringView text)
{
    return trimmed(text, isSpaceOrTab);
}

QString without(QString text, char16_t c)
{
    text.remove(QChar(c));
    return text;
}

qsizetype characterCount(const QString &text)
{
    // "A\r\nB" has four code units but three characters.
    if (isAscii(text)) {
        // In ASCII only CR LF joins two code units into one character.
        return text.size() - text.count(QStringLiteral("\r\n"));
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each call moves to the end of one character; -1 follows the last.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Empty text counts as ASCII.
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace Totp::detail
