/*
 * Forwards each store call to the one store that items() gets from the maker, so whichever call
 * comes first also waits for the making.
 */
#include "loaded_item_store.h"

LoadedItemStore::LoadedItemStore(Maker make)
    : make_(std::move(make))
{
}

SecureItemStore *LoadedItemStore::items()
{
    // Calls that arrive together wait here until make_ has run. A null result is kept too, so the
    // maker is not asked again; only an exception from it lets a later call retry.
    std::call_once(made_, [this] { items_ = make_(); });
    return items_.get();
}

SecureItemStore::Copy LoadedItemStore::copyMatching(const QString &service)
{
    SecureItemStore *store = items();
    return store ? store->copyMatching(service) : Copy{Unavailable, {}};
}

SecureItemStore::Copy LoadedItemStore::peek(const QString &service, const QByteArray &unlessVersion)
{
    SecureItemStore *store = items();
    return store ? store->peek(service, unlessVersion) : Copy{Unavailable, {}};
}

int LoadedItemStore::update(const QString &service, const QByteArray &data)
{
    SecureItemStore *store = items();
    return store ? store->update(service, data) : Unavailable;
}

int LoadedItemStore::add(const QString &service, const QByteArray &data)
{
    SecureItemStore *store = items();
    return store ? store->add(service, data) : Unavailable;
}

int LoadedItemStore::openDefaultCollection()
{
    SecureItemStore *store = items();
    // The store may answer Unavailable itself, so that status alone does not prove that none was
    // made.
    return store ? store->openDefaultCollection() : Unavailable;
}
