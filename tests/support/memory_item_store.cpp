#include "memory_item_store.h"

int MemoryItemStore::enter(const QString &call, QList<int> &script)
{
    state_->calls.append(call);
    if (state_->beforeCall) {
        if (const int status = state_->beforeCall(call); status != Success)
            return status;
    }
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

SecureItemStore::Copy MemoryItemStore::copyMatching(const QString &service)
{
    if (const int status = enter(QStringLiteral("copy ") + service, state_->copyScript);
        status != Success)
        return {answer(status), {}};
    if (!state_->hasDefaultCollection)
        return {answer(NoDefaultCollection), {}};
    const auto item = state_->items.constFind(service);
    if (item == state_->items.cend())
        return {answer(ItemNotFound), {}};
    return {answer(Success), *item};
}

// Asks nothing of the user, so a locked store stays locked; the version is the content's.
SecureItemStore::Copy MemoryItemStore::peek(const QString &service, const QByteArray &unlessVersion)
{
    QList<int> noScript;
    if (const int status = enter(QStringLiteral("peek ") + service, noScript); status != Success)
        return {answer(status), {}};
    if (!state_->hasDefaultCollection)
        return {answer(NoDefaultCollection), {}};
    const auto item = state_->items.constFind(service);
    if (item == state_->items.cend())
        return {answer(ItemNotFound), {}};
    const QByteArray version = QByteArray::number(qHash(*item));
    if (version == unlessVersion)
        return {answer(Unchanged), {}, version};
    return {answer(Success), *item, version};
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
    state_->items.insert(service, data);
    return answer(Success);
}

int MemoryItemStore::openDefaultCollection()
{
    if (const int status = enter(QStringLiteral("open"), state_->openScript); status != Success)
        return answer(status);
    state_->hasDefaultCollection = true;
    return answer(Success);
}
