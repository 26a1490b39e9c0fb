/*
 * Turns the store's single-item calls into sequences that look before they write. Since add()
 * replaces an item of the same service, it is reached only after the store has answered
 * ItemNotFound; when writing, other failures go back to the caller with nothing stored. Copies
 * read just to compare or to test a name are wiped here, while data handed back is left to the
 * caller.
 */
#include "stored_list_calls.h"

#include "wipe.h"

namespace StoredListCalls {

namespace {

// Far more than two backups a second will ever need; bounded so a store that answers
// "found" for everything cannot keep the worker busy forever.
constexpr int MaxBackupTries = 100;

} // namespace

int write(SecureItemStore &items, const QString &service, const QByteArray &json)
{
    const int status = items.update(service, json);
    return status == SecureItemStore::ItemNotFound ? items.add(service, json) : status;
}

SecureItemStore::Copy writeOver(SecureItemStore &items, const QString &service,
                                const std::optional<QByteArray> &base, const QByteArray &json)
{
    SecureItemStore::Copy current = items.copyMatching(service);
    if (current.status == SecureItemStore::ItemNotFound)
        return {items.add(service, json), {}};
    if (current.status != SecureItemStore::Success)
        return {current.status, {}};
    // Without a base no item was expected, so finding one at all counts as a change.
    if (!base || current.data != *base)
        return {ChangedElsewhere, std::move(current.data)};
    Totp::wipe(current.data);
    // Should the item vanish after the read above, write() falls back to adding it.
    return {write(items, service, json), {}};
}

SecureItemStore::Copy readBeforeWrite(SecureItemStore &items, const QString &service)
{
    SecureItemStore::Copy copy = items.copyMatching(service);
    if (copy.status != SecureItemStore::NoDefaultCollection)
        return copy;
    if (const int status = items.openDefaultCollection(); status != SecureItemStore::Success)
        return {status, {}};
    // The first read failed for want of a collection, so only a second can tell whether the opened
    // one holds the item.
    copy = items.copyMatching(service);
    // Still none after the provider said it made one: nothing can be trusted.
    if (copy.status == SecureItemStore::NoDefaultCollection)
        copy.status = SecureItemStore::Failed;
    return copy;
}

int backUp(SecureItemStore &items, const QString &service, const QByteArray &data,
           const QDateTime &now)
{
    const QString stem = service + QStringLiteral(".backup-") +
                         now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int n = 1; n <= MaxBackupTries; ++n) {
        const QString name = n == 1 ? stem : stem + u'-' + QString::number(n);
        SecureItemStore::Copy existing = items.copyMatching(name);
        Totp::wipe(existing.data);
        if (existing.status == SecureItemStore::Success)
            continue;
        // Locked, for instance, leaves unknown whether the name is taken, so trying to add could
        // replace a backup.
        if (existing.status != SecureItemStore::ItemNotFound)
            return existing.status;
        return items.add(name, data);
    }
    return SecureItemStore::Failed;
}

} // namespace StoredListCalls
