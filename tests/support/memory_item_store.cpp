#include "memory_item_store.h"

namespace {

int next(QList<int> &script)
{
    return script.isEmpty() ? SecureItemStore::Success : script.takeFirst();
}

} // namespace

SecureItemStore::Copy MemoryItemStore::copyMatching(const QString &service)
{
    state_->calls.append(QStringLiteral("copy ") + service);
    if (const int status = next(state_->copyScript); status != Success)
        return {status, {}};
    const auto item = state_->items.constFind(service);
    if (item == state_->items.cend())
        return {ItemNotFound, {}};
    return {Success, *item};
}

int MemoryItemStore::update(const QString &service, const QByteArray &data)
{
    state_->calls.append(QStringLiteral("update ") + service);
    if (state_->duringUpdate)
        state_->duringUpdate();
    if (const int status = next(state_->updateScript); status != Success)
        return status;
    const auto item = state_->items.find(service);
    if (item == state_->items.end())
        return ItemNotFound;
    *item = data;
    return Success;
}

int MemoryItemStore::add(const QString &service, const QByteArray &data)
{
    state_->calls.append(QStringLiteral("add ") + service);
    if (const int status = next(state_->addScript); status != Success)
        return status;
    state_->items.insert(service, data);
    return Success;
}
