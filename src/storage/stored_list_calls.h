#pragma once

#include "secure_item_store.h"

#include <QDateTime>

#include <optional>

// The secure item store calls behind the account list, each run as one job on the store's
// worker thread.
namespace StoredListCalls {

// Writes the list: replaces the stored item, or adds it when there surely is none.
int write(SecureItemStore &items, const QString &service, const QByteArray &json);

// What writeOver() answers, with what is stored now, when the item is no longer `base`.
constexpr int ChangedElsewhere = 2;

// Writes the list over the item only while the item still holds `base` (no value: there is
// no item): another program may have changed it since this run last read or wrote it. An
// item deleted since is stored again. Success, ChangedElsewhere, or why it could not tell.
SecureItemStore::Copy writeOver(SecureItemStore &items, const QString &service,
                                const std::optional<QByteArray> &base, const QByteArray &json);

// Reads the item before the first write of a run whose start-up read failed. With no default
// collection, the provider is first asked to make or open one: a database that was closed
// must be read, never written over.
SecureItemStore::Copy readBeforeWrite(SecureItemStore &items, const QString &service);

// Keeps `data` under "<service>.backup-<UTC time>", with "-2", "-3", ... added when that name
// is taken: a backup never replaces another one.
int backUp(SecureItemStore &items, const QString &service, const QByteArray &data,
           const QDateTime &now);

} // namespace StoredListCalls
