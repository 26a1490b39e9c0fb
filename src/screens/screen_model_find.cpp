#include "screen_model.h"

namespace {

// A key's text that may start or go on with a search: characters that show, not a space first.
bool findsWith(const QString &text, bool first)
{
    if (text.isEmpty() || (first && text.front().isSpace()))
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

} // namespace

bool ScreenModel::typeToFind(const QString &text, int modifiers)
{
    constexpr int Commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((modifiers & Commands) != 0 || !onMainScreen() || !store_ || store_->count() == 0)
        return false;
    if (!findsWith(text, !finding_ || findText_.isEmpty()))
        return false;
    // Open first, then narrow: the screen notes where the keyboard was while that card is
    // still there.
    const QString typed = finding_ ? findText_ + text : text;
    setFinding(true);
    setFindText(typed);
    return true;
}

void ScreenModel::openFind()
{
    if (onMainScreen() && store_ && store_->count() > 0)
        setFinding(true);
}

// The whole list is back before the screen hears that the field closed, so it can give the
// keyboard back to a card that the filter had taken away.
void ScreenModel::closeFind()
{
    setFindText({});
    setFinding(false);
}

bool ScreenModel::closeFindIfEmpty()
{
    if (!finding_ || !findText_.isEmpty())
        return false;
    closeFind();
    return true;
}

void ScreenModel::copyFirstShown()
{
    if (shown_.rowCount() > 0)
        copyCode(shown_.index(0, 0).data(AccountStore::IdRole).toString());
}

int ScreenModel::rowOf(const QString &id) const
{
    if (!store_)
        return -1;
    const QList<Totp::Account> &accounts = store_->accounts();
    const auto it = std::find_if(accounts.cbegin(), accounts.cend(),
                                 [&](const Totp::Account &a) { return a.id == id; });
    return it == accounts.cend() ? -1 : int(it - accounts.cbegin());
}

void ScreenModel::setFindText(const QString &text)
{
    if (findText_ == text)
        return;
    findText_ = text;
    shown_.setQuery(text);
    emit findTextChanged();
}

void ScreenModel::setFinding(bool finding)
{
    if (finding_ == finding)
        return;
    finding_ = finding;
    emit findingChanged();
    emit findSummaryChanged();
}

QString ScreenModel::findSummary() const
{
    if (!finding_)
        return {};
    if (shownCount_ == 0)
        return tr("No accounts match");
    if (shownCount_ == 1)
        return tr("1 account matches");
    return tr("%n accounts match", nullptr, shownCount_);
}

void ScreenModel::shownChanged()
{
    const int count = shown_.rowCount();
    if (count == shownCount_)
        return;
    shownCount_ = count;
    emit shownCountChanged();
    emit findSummaryChanged();
}
