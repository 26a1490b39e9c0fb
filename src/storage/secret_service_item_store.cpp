#include "secret_service_item_store.h"

#include <QDateTime>

#include <functional>

// Qt's "signals" keyword would rewrite a field name in the GIO headers.
#pragma push_macro("signals")
#undef signals
// The calls by object path, which read without a proxy per object, are in libsecret's
// "unstable" set, unchanged since 0.18.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>
#include <optional>

namespace {

// Text, so that standard keyring tools show the stored JSON; the bytes travel as they are.
constexpr const char *ContentType = "text/plain";

// The schema name is stored with the item as "xdg:schema" and is part of every search.
const SecretSchema *itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "varnok.authenticator";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

template <typename T, auto Release> struct Releaser {
    void operator()(T *p) const { Release(p); }
};
template <typename T, auto Release> using Owned = std::unique_ptr<T, Releaser<T, Release>>;
using ServicePtr = Owned<SecretService, g_object_unref>;
using ItemPtr = Owned<SecretItem, g_object_unref>;
using CollectionPtr = Owned<SecretCollection, g_object_unref>;
using VariantPtr = Owned<GVariant, g_variant_unref>;
using ValuePtr = Owned<SecretValue, secret_value_unref>;
using AttributesPtr = Owned<GHashTable, g_hash_table_unref>;
using TextPtr = Owned<gchar, g_free>;
using PathsPtr = Owned<gchar *, g_strfreev>;

class Error {
public:
    Error() = default;
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    ~Error() { g_clear_error(&error_); }
    GError **out() { return &error_; }
    explicit operator bool() const { return error_ != nullptr; }

    // Never "no item": that answer comes only from a search that succeeded and found nothing.
    int status() const
    {
        if (error_ == nullptr)
            return SecureItemStore::Failed;
        if (g_error_matches(error_, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
            return SecureItemStore::Locked;
        if (error_->domain == G_DBUS_ERROR) {
            switch (error_->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
                return SecureItemStore::Unavailable;
            default:
                break;
            }
        }
        return SecureItemStore::Failed;
    }

private:
    GError *error_ = nullptr;
};

// Everything one store call needs from the Secret Service. Each call opens its own proxy: the
// shared one libsecret caches keeps talking to a keyring daemon that has since restarted until
// the default main context runs, which nothing here guarantees. The proxy's signal handlers
// go to a context of our own, discarded with it, instead of racing on the application's.
class Connection {
public:
    Connection()
        : context_(g_main_context_new())
    {
        g_main_context_push_thread_default(context_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection()
    {
        service_.reset();
        // GDBus frees what the proxy's signal subscriptions held from idle callbacks here.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // Success, or why the Secret Service cannot be reached. Without `session`, the encrypted
    // session for secrets is made only once a secret is read.
    int open(bool session = true)
    {
        Error error;
        GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
        if (bus == nullptr)
            return SecureItemStore::Unavailable;
        // A lost session bus should fail our calls, not end the program.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
        service_.reset(secret_service_open_sync(
            SECRET_TYPE_SERVICE, nullptr,
            session ? SECRET_SERVICE_OPEN_SESSION : SECRET_SERVICE_NONE, nullptr, error.out()));
        return service_ ? SecureItemStore::Success : error.status();
    }

    // Success when the default collection exists unlocked, else Locked, NoDefaultCollection or
    // why it could not be told. Asked afresh each time: the proxy is new, never a cached one.
    int defaultCollection(CollectionPtr *collection = nullptr)
    {
        if (collection == nullptr)
            return defaultCollectionState();
        Error error;
        CollectionPtr found(
            secret_collection_for_alias_sync(service_.get(), SECRET_COLLECTION_DEFAULT,
                                             SECRET_COLLECTION_NONE, nullptr, error.out()));
        if (error)
            return error.status();
        if (!found)
            return SecureItemStore::NoDefaultCollection;
        const bool locked = secret_collection_get_locked(found.get());
        if (collection != nullptr)
            *collection = std::move(found);
        return locked ? SecureItemStore::Locked : SecureItemStore::Success;
    }

    // The same answer from the alias and the collection's Locked property alone. A proxy for
    // the collection costs five more calls to the bus and reads the path of every item in it.
    int defaultCollectionState()
    {
        Error error;
        const TextPtr path(secret_service_read_alias_dbus_path_sync(
            service_.get(), SECRET_COLLECTION_DEFAULT, nullptr, error.out()));
        if (error)
            return error.status();
        if (!path || qstrcmp(path.get(), "/") == 0)
            return SecureItemStore::NoDefaultCollection;
        const VariantPtr locked = property(path.get(), "org.freedesktop.Secret.Collection",
                                           "Locked", G_VARIANT_TYPE_BOOLEAN, &error);
        if (!locked)
            return error ? error.status() : SecureItemStore::Failed;
        return g_variant_get_boolean(locked.get()) ? SecureItemStore::Locked
                                                   : SecureItemStore::Success;
    }

    // One property of an object of the service, or nothing when it is missing or not of `type`.
    VariantPtr property(const char *path, const char *interface, const char *name,
                        const GVariantType *type, Error *error = nullptr)
    {
        Error ignored;
        auto *proxy = G_DBUS_PROXY(service_.get());
        const VariantPtr reply(g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), path,
            "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            (error != nullptr ? error : &ignored)->out()));
        if (!reply)
            return {};
        GVariant *boxed = nullptr;
        g_variant_get(reply.get(), "(v)", &boxed);
        VariantPtr value(boxed);
        if (!g_variant_is_of_type(value.get(), type))
            return {};
        return value;
    }

    VariantPtr collectionPaths()
    {
        return property(g_dbus_proxy_get_object_path(G_DBUS_PROXY(service_.get())),
                        "org.freedesktop.Secret.Service", "Collections",
                        G_VARIANT_TYPE_OBJECT_PATH_ARRAY);
    }

    // A search skips what a locked collection holds when the provider hides it (KeePassXC
    // does), so finding nothing proves "no item" only while every collection is unlocked.
    bool anyCollectionLocked()
    {
        const VariantPtr paths = collectionPaths();
        if (!paths)
            return true;
        for (gsize i = 0; i < g_variant_n_children(paths.get()); ++i) {
            const char *path = nullptr;
            g_variant_get_child(paths.get(), i, "&o", &path);
            const VariantPtr locked = property(path, "org.freedesktop.Secret.Collection", "Locked",
                                               G_VARIANT_TYPE_BOOLEAN);
            if (!locked || g_variant_get_boolean(locked.get()))
                return true;
        }
        return false;
    }

    // "No item" as the default collection's state `after` the search allows it.
    int nothingFound(int after)
    {
        if (after != SecureItemStore::Success)
            return after;
        return anyCollectionLocked() ? SecureItemStore::Locked : SecureItemStore::ItemNotFound;
    }

    // The item's path and the time of its last change. Some providers announce no change of
    // a secret (gnome-keyring 42 does not), but they do move its Modified property. It counts
    // whole seconds, so a version from the second of a change, or the one before, is none: a
    // second change in that second would not show.
    QByteArray versionOf(const char *path)
    {
        const VariantPtr modified =
            property(path, "org.freedesktop.Secret.Item", "Modified", G_VARIANT_TYPE_UINT64);
        if (!modified)
            return {};
        const quint64 seconds = g_variant_get_uint64(modified.get());
        if (seconds + 1 >= quint64(QDateTime::currentSecsSinceEpoch()))
            return {};
        return QByteArray(path) + ' ' + QByteArray::number(seconds);
    }

    // The default collection's state after the provider's prompt had its chance to unlock it.
    int unlockDefaultCollection()
    {
        CollectionPtr collection;
        if (const int status = defaultCollection(&collection); status != SecureItemStore::Locked)
            return status;
        GList *objects = g_list_append(nullptr, collection.get());
        Error error;
        // A refused, cancelled or failed prompt shows in the state read back, not in its error.
        secret_service_unlock_sync(service_.get(), objects, nullptr, nullptr, error.out());
        g_list_free(objects);
        return defaultCollection();
    }

    // Whether the service has any collection at all, so that a search could find something.
    bool hasCollections()
    {
        const VariantPtr paths = collectionPaths();
        return !paths || g_variant_n_children(paths.get()) > 0;
    }

    struct Found {
        int status;
        ItemPtr item;
    };

    // The item for a service. A locked default collection is unlocked first, so the user sees
    // one prompt; a search may also come back empty because the provider hides what a locked
    // collection holds (KeePassXC does), so "no item" needs the default collection unlocked
    // both before and after the search.
    Found find(const QString &service, SecretSearchFlags flags)
    {
        const int before = unlockDefaultCollection();
        if (before != SecureItemStore::Success && before != SecureItemStore::NoDefaultCollection)
            return {before, {}};
        // KeePassXC with no database open answers a search with an empty unlock dialog.
        if (before == SecureItemStore::NoDefaultCollection && !hasCollections())
            return {before, {}};
        const QByteArray name = service.toUtf8();
        const AttributesPtr attributes(
            secret_attributes_build(itemSchema(), "service", name.constData(), nullptr));
        Error error;
        GList *items = secret_service_search_sync(service_.get(), itemSchema(), attributes.get(),
                                                  SecretSearchFlags(flags | SECRET_SEARCH_UNLOCK),
                                                  nullptr, error.out());
        if (error)
            return {error.status(), {}};
        if (items == nullptr) {
            const int after = nothingFound(defaultCollection());
            if (after != SecureItemStore::ItemNotFound)
                return {after, {}};
            return {before == SecureItemStore::Success ? SecureItemStore::ItemNotFound
                                                       : SecureItemStore::NoDefaultCollection,
                    {}};
        }
        // Without SECRET_SEARCH_ALL there is one item, an unlocked one when any is.
        ItemPtr item(SECRET_ITEM(g_object_ref(items->data)));
        g_list_free_full(items, g_object_unref);
        // A locked item is still found by its attributes; only its secret stays out of reach.
        if (secret_item_get_locked(item.get()))
            return {SecureItemStore::Locked, {}};
        return {SecureItemStore::Success, std::move(item)};
    }

    // The usual read, an unlocked item in an unlocked default collection, by object path: the
    // search and the secret, with no proxy for the item. Nothing when the item needs a prompt
    // or the collection needs more than a look: find() handles those. With `unlessVersion`,
    // the copy carries the item's version, and Unchanged stands for the secret while it holds.
    std::optional<SecureItemStore::Copy> quickCopy(const QString &service,
                                                   const QByteArray *unlessVersion = nullptr)
    {
        if (defaultCollection() != SecureItemStore::Success)
            return std::nullopt;
        const QByteArray name = service.toUtf8();
        const AttributesPtr attributes(
            secret_attributes_build(itemSchema(), "service", name.constData(), nullptr));
        gchar **unlockedPaths = nullptr;
        gchar **lockedPaths = nullptr;
        Error error;
        const bool searched = secret_service_search_for_dbus_paths_sync(
            service_.get(), itemSchema(), attributes.get(), nullptr, &unlockedPaths, &lockedPaths,
            error.out());
        const PathsPtr unlocked(unlockedPaths);
        const PathsPtr locked(lockedPaths);
        if (!searched)
            return SecureItemStore::Copy{error.status(), {}};
        if (unlocked && unlocked.get()[0] != nullptr) {
            QByteArray version;
            if (unlessVersion != nullptr) {
                version = versionOf(unlocked.get()[0]);
                if (!version.isEmpty() && version == *unlessVersion)
                    return SecureItemStore::Copy{SecureItemStore::Unchanged, {}, version};
            }
            const ValuePtr value(secret_service_get_secret_for_dbus_path_sync(
                service_.get(), unlocked.get()[0], nullptr, error.out()));
            if (!value)
                return SecureItemStore::Copy{error.status(), {}};
            gsize length = 0;
            const gchar *bytes = secret_value_get(value.get(), &length);
            return SecureItemStore::Copy{SecureItemStore::Success,
                                         QByteArray(bytes, qsizetype(length)), version};
        }
        if (locked && locked.get()[0] != nullptr)
            return std::nullopt;
        // As in find(): no item counts only while the collections are still open.
        return SecureItemStore::Copy{nothingFound(defaultCollection()), {}};
    }

    int store(const QString &service, const QByteArray &data)
    {
        const QByteArray name = service.toUtf8();
        const QByteArray label = QStringLiteral("Varnok Authenticator (%1)").arg(service).toUtf8();
        const AttributesPtr attributes(
            secret_attributes_build(itemSchema(), "service", name.constData(), nullptr));
        const ValuePtr value(secret_value_new(data.constData(), data.size(), ContentType));
        Error error;
        // Unlocks or creates the default collection through the system prompt when needed.
        if (!secret_service_store_sync(service_.get(), itemSchema(), attributes.get(),
                                       SECRET_COLLECTION_DEFAULT, label.constData(), value.get(),
                                       nullptr, error.out()))
            return error.status();
        return SecureItemStore::Success;
    }

    // KeePassXC 2.7.4 with no database open answers CreateCollection with a prompt that opens
    // its new-database wizard; cancelling it dismisses the prompt.
    int openDefaultCollection()
    {
        if (const int status = unlockDefaultCollection();
            status != SecureItemStore::NoDefaultCollection)
            return status;
        // Run on our own context: the _sync call leaves what its prompt held to be freed on a
        // private context that nothing drains.
        GAsyncResult *result = nullptr;
        secret_collection_create(
            service_.get(), "Default keyring", SECRET_COLLECTION_DEFAULT,
            SECRET_COLLECTION_CREATE_NONE, nullptr,
            [](GObject *, GAsyncResult *done, gpointer out) {
                *static_cast<GAsyncResult **>(out) = G_ASYNC_RESULT(g_object_ref(done));
            },
            &result);
        while (result == nullptr)
            g_main_context_iteration(context_, TRUE);
        Error error;
        const CollectionPtr made(secret_collection_create_finish(result, error.out()));
        g_object_unref(result);
        if (error && error.status() == SecureItemStore::Unavailable)
            return SecureItemStore::Unavailable;
        // A dismissed prompt makes nothing and reports no error.
        const int status = defaultCollection();
        return status == SecureItemStore::NoDefaultCollection ? SecureItemStore::Locked : status;
    }

private:
    GMainContext *context_;
    ServicePtr service_;
};

} // namespace

SecureItemStore::Copy SecretServiceItemStore::copyMatching(const QString &service)
{
    Connection connection;
    if (const int status = connection.open(); status != Success)
        return {status, {}};
    if (auto copy = connection.quickCopy(service))
        return *std::move(copy);
    const auto found = connection.find(service, SECRET_SEARCH_LOAD_SECRETS);
    if (found.status != Success)
        return {found.status, {}};
    const ValuePtr value(secret_item_get_secret(found.item.get()));
    if (!value)
        return {Failed, {}};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return {Success, QByteArray(bytes, qsizetype(length))};
}

SecureItemStore::Copy SecretServiceItemStore::peek(const QString &service,
                                                   const QByteArray &unlessVersion)
{
    Connection connection;
    // A look that finds the item unchanged reads no secret, and needs no session's key exchange.
    if (const int status = connection.open(false); status != Success)
        return {status, {}};
    // What only a prompt would open stays closed.
    return connection.quickCopy(service, &unlessVersion).value_or(Copy{Locked, {}});
}

int SecretServiceItemStore::update(const QString &service, const QByteArray &data)
{
    Connection connection;
    if (const int status = connection.open(); status != Success)
        return status;
    const auto found = connection.find(service, SECRET_SEARCH_NONE);
    if (found.status != Success)
        return found.status;
    const ValuePtr value(secret_value_new(data.constData(), data.size(), ContentType));
    Error error;
    if (!secret_item_set_secret_sync(found.item.get(), value.get(), nullptr, error.out()))
        return error.status();
    return Success;
}

int SecretServiceItemStore::add(const QString &service, const QByteArray &data)
{
    Connection connection;
    if (const int status = connection.open(); status != Success)
        return status;
    // KeePassXC asks to unlock on CreateItem too, but a cancelled prompt there still reports
    // the item stored; unlocking first makes a refusal show.
    if (const int status = connection.unlockDefaultCollection();
        status != Success && status != NoDefaultCollection)
        return status;
    return connection.store(service, data);
}

int SecretServiceItemStore::openDefaultCollection()
{
    Connection connection;
    if (const int status = connection.open(); status != Success)
        return status;
    return connection.openDefaultCollection();
}
