/*
 * Combines account lists by secret, since one account may carry different ids in different lists.
 * merged() lays one list over another; rebased() works out what this run changed since base and
 * hands only the additions and edits to merged().
 */
#include "account_list.h"

#include <algorithm>

namespace AccountList {

qsizetype indexOfSecret(const QList<Totp::Account> &accounts, const QString &secret)
{
    const auto it = std::find_if(accounts.cbegin(), accounts.cend(),
                                 [&](const Totp::Account &a) { return a.secret == secret; });
    return it == accounts.cend() ? -1 : it - accounts.cbegin();
}

QList<Totp::Account> merged(QList<Totp::Account> first, const QList<Totp::Account> &later,
                            QHash<QString, QString> *renamedIds)
{
    // The search covers entries appended a moment ago, so two entries of later with one new secret
    // end as one, with the last label and issuer.
    for (const Totp::Account &account : later) {
        const qsizetype index = indexOfSecret(first, account.secret);
        if (index < 0) {
            first.append(account);
        } else {
            first[index].label = account.label;
            first[index].issuer = account.issuer;
            if (renamedIds != nullptr && account.id != first[index].id)
                renamedIds->insert(account.id, first[index].id);
        }
    }
    return first;
}

QList<Totp::Account> rebased(const QList<Totp::Account> &base, QList<Totp::Account> stored,
                             const QList<Totp::Account> &ours, QHash<QString, QString> *renamedIds)
{
    // A secret in base but not in ours was removed here. With base A, B, ours A, C and stored A,
    // B, D, this drops B, and the merge below appends C: A, D, C.
    for (const Totp::Account &was : base) {
        if (indexOfSecret(ours, was.secret) < 0) {
            if (const qsizetype index = indexOfSecret(stored, was.secret); index >= 0)
                stored.removeAt(index);
        }
    }
    QList<Totp::Account> changedHere;
    for (const Totp::Account &account : ours) {
        const qsizetype was = indexOfSecret(base, account.secret);
        const bool changed =
            was < 0 || base[was].label != account.label || base[was].issuer != account.issuer;
        // An unchanged account is left out, so the stored label, issuer or deletion stands; only a
        // differing id is recorded.
        if (changed) {
            changedHere.append(account);
        } else if (const qsizetype index = indexOfSecret(stored, account.secret);
                   index >= 0 && renamedIds != nullptr && stored[index].id != account.id) {
            renamedIds->insert(account.id, stored[index].id);
        }
    }
    return merged(std::move(stored), changedHere, renamedIds);
}

} // namespace AccountList
