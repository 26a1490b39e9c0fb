/*
 * Answers item store calls from a map held in shared state, with failures a test can inject. An
 * operation first passes enter(), which logs the call and picks any early failure, then checks for
 * the default collection, and only then touches the items. Its final status goes through answer(),
 * so calls and statuses stay paired by index.
 */
#include "memory_item_store.h"

int MemoryItemStore::enter(const QString &call, QList<int> &script)
{
    state_->calls.append(call);
    // Runs before the script and the lock are looked at, so a hook that sets `locked` affects this
    // same call. When the hook fails the call, the script keeps its front entry for the next one.
    if (state_->beforeCall) {
        if (const int status = state_->beforeCall(call); status != Success)
            return status;
    }
    // An entry is used up even when it is Success: with {0, Locked}, the first call proceeds
    // normally and the second answers Locked.
    if (!script.isEmpty()) {
        if (const int status = script.takeFirst(); status != Success)
            return status;
    }
    if (state_->locked)
        return Locked;
    return Success;
}

int MemoryItemStore::answer(int status)
{
    state_->statuses.append(status);
    return status;
}

// A read of the item, as a call named `call` with its script: its bytes, or the status that
// stands for them.
SecureItemStore::Copy MemoryItemStore::read(const QString &call, const QString &service,
                                            QList<int> &script)
{
    if (const int status = enter(call, script); status != Success)
        return {status, {}};
    if (!state_->hasDefaultCollection)
        return {NoDefaultCollection, {}};
    const auto item = state_->items.constFind(service);
    if (item == state_->items.cend())
        return {ItemNotFound, {}};
    return {Success, *item};
}

SecureItemStore::Copy MemoryItemStore::copyMatching(const QString &service)
{
    Copy copy = read(QStringLiteral("copy ") + service, service, state_->copyScript);
    answer(copy.status);
    return copy;
}

// Asks nothing of the user, so a locked store stays locked; the version is the content's.
SecureItemStore::Copy MemoryItemStore::peek(const QString &service, const QByteArray &unlessVersion)
{
    // An empty script keeps a peek from using up a status meant for copyMatching.
    QList<int> noScript;
    Copy copy = read(QStringLiteral("peek ") + service, service, noScript);
    if (copy.status == Success) {
        copy.version = QByteArray::number(qHash(copy.data));
        // An empty `unlessVersion` never matches, since a number has at least one digit.
        if (copy.version == unlessVersion) {
            copy.status = Unchanged;
            copy.data.clear();
        }
    }
    answer(copy.status);
    return copy;
}

int MemoryItemStore::update(const QString &service, const QByteArray &data)
{
    if (const int status = enter(QStringLiteral("update ") + service, state_->updateScript);
        status != Success)
        return answer(status);
    if (!state_->hasDefaultCollection)
        return answer(NoDefaultCollection);
    const auto item = state_->items.find(service);
    if (item == state_->items.end())
        return answer(ItemNotFound);
    *item = data;
    return answer(Success);
}

int MemoryItemStore::add(const QString &service, const QByteArray &data)
{
    if (const int status = enter(QStringLiteral("add ") + service, state_->addScript);
        status != Success)
        return answer(status);
    if (!state_->hasDefaultCollection)
        return answer(NoDefaultCollection);
    // Replaces the data of an existing item; a duplicate is not an error here.
    state_->items.insert(service, data);
    return answer(Success);
}

int MemoryItemStore::openDefaultCollection()
{
    if (const int status = enter(QStringLiteral("open"), state_->openScript); status != Success)
        return answer(status);
    // The map was never emptied, so earlier items are visible again.
    state_->hasDefaultCollection = true;
    return answer(Success);
}
