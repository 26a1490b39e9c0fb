/*
 * Narrows the account list to the rows that match the typed words. A change of words reruns the
 * row check, which compares them with each account's folded text, cached by account id between
 * keystrokes.
 */
#include "account_filter.h"

#include "account_store.h"

AccountFilter::AccountFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

void AccountFilter::setQuery(const QString &typed)
{
    if (typed == query_)
        return;
    query_ = typed;
    FindQuery words(typed);
    if (words.words() == words_.words())
        return; // a space more or less finds the same accounts
    words_ = std::move(words);
    if (words_.isEmpty())
        folded_.clear(); // the field closed: nothing to keep for the next time
    // Runs filterAcceptsRow() again over the rows, so words_ must already hold the new query.
    invalidateFilter();
}

bool AccountFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (words_.isEmpty())
        return true;
    return words_.matches(foldedAccount(sourceModel()->index(sourceRow, 0, sourceParent)));
}

// The result refers into folded_, which setQuery() may clear, so use it at once and don't keep it.
const QString &AccountFilter::foldedAccount(const QModelIndex &index) const
{
    const QString id = index.data(AccountStore::IdRole).toString();
    QString issuer = index.data(AccountStore::IssuerRole).toString();
    QString label = index.data(AccountStore::LabelRole).toString();
    Folded &entry = folded_[id];
    // A new id starts with empty text and is folded here; a renamed account is folded again.
    if (entry.text.isEmpty() || entry.issuer != issuer || entry.label != label) {
        entry.text = FindQuery::foldAccount(issuer, label);
        entry.issuer = std::move(issuer);
        entry.label = std::move(label);
    }
    return entry.text;
}
