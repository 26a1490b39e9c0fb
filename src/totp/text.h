#pragma once

#include <QString>
#include <QStringView>

// The two trimming classes of the enrolment rules, kept apart on purpose: names and link
// values lose white space *and* line breaks, a label after ":" loses only spaces and tabs.
namespace Totp::detail {

// Unicode Z* separators, U+0009 to U+000D and U+0085 (QChar::isSpace is exactly this set).
inline bool isSpaceOrLineBreak(QChar c)
{
    return c.isSpace();
}
// Unicode Zs separators and the tab.
inline bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOfSpaceAndLineBreaks(QStringView text);
QString trimmedOfSpaceAndTabs(QStringView text);
QString without(QString text, char16_t c);
// User-perceived characters (extended grapheme clusters).
qsizetype characterCount(const QString &text);
bool isAscii(QStringView text);

} // namespace Totp::detail
