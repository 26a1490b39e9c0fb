/*
 * Builds a memory store's state, encoding a non-empty account list into one item under the service
 * key.
 */
#include "stored_accounts.h"

#include "account_store.h"

std::shared_ptr<MemoryItemStore::State> itemsHolding(const QList<Totp::Account> &accounts)
{
    auto state = std::make_shared<MemoryItemStore::State>();
    if (!accounts.isEmpty())
        state->items.insert(AccountStore::Service, Totp::encodeAccounts(accounts));
    return state;
}
