/*
 * Folds one account list into another, matching entries by secret alone with a linear search.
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
    for (const Totp::Account &account : later) {
        // Searches the growing result, so a secret repeated within `later` also ends as one entry:
        // with `first` empty and ids a and b sharing a secret, a is appended, then b overwrites
        // its label and issuer and b -> a is recorded.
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

} // namespace AccountList
