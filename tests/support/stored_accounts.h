#pragma once

#include "memory_item_store.h"
#include "totp.h"

#include <QList>

#include <memory>

// In-memory secure items as the app leaves them once it has stored `accounts`: the encoded
// list under AccountStore::Service, or no item at all for an empty list, as on a first start.
std::shared_ptr<MemoryItemStore::State> itemsHolding(const QList<Totp::Account> &accounts);
