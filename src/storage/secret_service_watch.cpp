#include "secret_service_watch.h"

#include <QDBusMessage>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString ServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString CollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString ItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Long enough to take a provider's burst in as one, short enough not to be noticed.
constexpr auto Burst = 50ms;

} // namespace

SecretServiceWatch::SecretServiceWatch(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , bus_(bus)
    , owner_(ServiceName, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    burst_.setSingleShot(true);
    burst_.setInterval(Burst);
    connect(&burst_, &QTimer::timeout, this, &SecretServiceWatch::changed);
    // A provider that starts, or starts again, may hold what could not be read before.
    connect(&owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this] { notice(QDBusMessage()); });

    const char *slot = SLOT(notice(QDBusMessage));
    const struct {
        const QString &interface;
        const char *name;
    } signals_[] = {
        {ServiceInterface, "CollectionCreated"}, {ServiceInterface, "CollectionDeleted"},
        {ServiceInterface, "CollectionChanged"}, {CollectionInterface, "ItemCreated"},
        {CollectionInterface, "ItemDeleted"},    {CollectionInterface, "ItemChanged"},
    };
    // Any object of the service: collections and items come and go under paths of their own.
    for (const auto &signal : signals_) {
        listening_ &= bus_.connect(ServiceName, QString(), signal.interface,
                                   QLatin1String(signal.name), this, slot);
    }
    // Locked and Modified move without any of the above on some providers. Only the service's
    // own collections and items: every program on the bus sends PropertiesChanged.
    for (const QString &interface : {CollectionInterface, ItemInterface}) {
        listening_ &= bus_.connect(ServiceName, QString(), PropertiesInterface,
                                   QStringLiteral("PropertiesChanged"), QStringList{interface},
                                   QString(), this, slot);
    }
}

void SecretServiceWatch::notice(const QDBusMessage &)
{
    if (!burst_.isActive())
        burst_.start();
}
