#include "prefetching_item_store.h"

PrefetchingItemStore::PrefetchingItemStore(std::unique_ptr<SecureItemStore> items,
                                           const QString &service)
    : items_(std::move(items))
    , service_(service)
    , prefetch_(std::async(std::launch::async, [items = items_.get(), service] {
        return items->copyMatching(service);
    }))
{
}

// The read must not outlive the store it reads.
PrefetchingItemStore::~PrefetchingItemStore()
{
    // Once copyMatching has taken the result the future is empty, and waiting on it would be
    // undefined.
    if (prefetch_.valid())
        prefetch_.wait();
}

SecureItemStore::Copy PrefetchingItemStore::copyMatching(const QString &service)
{
    // get() empties the future, so a second read of the same service asks the store again.
    if (service == service_ && prefetch_.valid())
        return prefetch_.get();
    return items_->copyMatching(service);
}

// A later look is meant to see what is stored now, never the read made at start.
SecureItemStore::Copy PrefetchingItemStore::peek(const QString &service,
                                                 const QByteArray &unlessVersion)
{
    return items_->peek(service, unlessVersion);
}

int PrefetchingItemStore::update(const QString &service, const QByteArray &data)
{
    return items_->update(service, data);
}

int PrefetchingItemStore::add(const QString &service, const QByteArray &data)
{
    return items_->add(service, data);
}

int PrefetchingItemStore::openDefaultCollection()
{
    return items_->openDefaultCollection();
}
