#include "find_query.h"

#include <QStringView>

#include <algorithm>

namespace {

// Letters that Unicode does not split into a base letter and an accent, after case folding.
struct PlainSpelling {
    char32_t letter;
    const char16_t *plain;
};
constexpr PlainSpelling PlainSpellings[] = {
    {U'ß', u"ss"}, {U'æ', u"ae"}, {U'œ', u"oe"}, {U'ø', u"o"}, {U'đ', u"d"},
    {U'ð', u"d"},  {U'ł', u"l"},  {U'ħ', u"h"},  {U'ı', u"i"}, {U'þ', u"th"},
};

QStringView plainSpelling(char32_t letter)
{
    for (const PlainSpelling &spelling : PlainSpellings) {
        if (spelling.letter == letter)
            return spelling.plain;
    }
    return {};
}

bool isAccent(char32_t point)
{
    return QChar::category(point) == QChar::Mark_NonSpacing;
}

} // namespace

FindQuery::FindQuery(const QString &typed)
{
    const QString folded = fold(typed);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || folded[i].isSpace();
        if (!space && start < 0) {
            start = i;
        } else if (space && start >= 0) {
            words_.append(folded.sliced(start, i - start));
            start = -1;
        }
    }
}

bool FindQuery::matches(const QString &folded) const
{
    for (const QString &word : words_) {
        if (!folded.contains(word))
            return false;
    }
    return true;
}

QString FindQuery::fold(const QString &text)
{
    // Most issuers and names are plain ASCII, which has nothing to decompose: the first key
    // after the field opens folds every account, and this keeps it well under a millisecond.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    const QString lower = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString folded;
    folded.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t point = lower[i].unicode();
        qsizetype length = 1;
        if (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            point = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            length = 2;
        }
        if (isAccent(point)) {
            // nothing: the base letter before it stands alone
        } else if (const QStringView plain = plainSpelling(point); !plain.isEmpty()) {
            folded.append(plain);
        } else {
            folded.append(QStringView(lower).sliced(i, length));
        }
        i += length - 1;
    }
    return folded;
}

QString FindQuery::foldAccount(const QString &issuer, const QString &label)
{
    return fold(issuer) + u'\n' + fold(label);
}
