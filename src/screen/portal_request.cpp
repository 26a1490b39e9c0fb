/*
 * Makes one portal call over D-Bus and waits for the Response signal that carries its real answer.
 * start() subscribes to the predicted request path, then sends the call; the call's reply tells
 * who the portal is, and responded() weighs each signal against that sender and path. Signals that
 * beat the reply wait in early_ and are replayed once the sender is known. finish() ends the wait
 * on success, failure and timeout alike, and late events are turned away by waiting_.
 */
#include "portal_request.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

const QString PortalRequest::Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalRequest::DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

namespace {

const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

QString PortalRequest::handlePath(const QDBusConnection &bus, const QString &kind,
                                  const QString &token)
{
    // A connection named ":1.42" becomes "1_42", so kind "request" and token "abc" give
    // /org/freedesktop/portal/desktop/request/1_42/abc.
    QString sender = bus.baseService();
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return DesktopPath + u'/' + kind + u'/' + sender + u'/' + token;
}

PortalRequest::PortalRequest(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        if (!waiting_)
            return;
        // Finishing comes before the signal, so a slot that calls start() again finds waiting_
        // false and is not turned away.
        finish();
        emit failed();
    });
}

PortalRequest::~PortalRequest()
{
    unsubscribe();
}

QString PortalRequest::newToken()
{
    // Zero-padded to 16 hex digits, so the value 255 gives "varnok00000000000000ff".
    return QStringLiteral("varnok%1")
        .arg(qulonglong(QRandomGenerator::global()->generate64()), 16, 16, QChar(u'0'));
}

QVariantMap PortalRequest::results(const QVariant &argument)
{
    QVariantMap map;
    if (argument.canConvert<QDBusArgument>()) {
        const auto dbus = argument.value<QDBusArgument>();
        if (dbus.currentSignature() == QLatin1String("a{sv}"))
            dbus >> map;
    } else if (argument.metaType() == QMetaType::fromType<QVariantMap>()) {
        map = argument.toMap();
    }
    return map;
}

void PortalRequest::start(const QString &interface, const QString &method,
                          const QVariantList &arguments, QVariantMap options, int timeout)
{
    if (waiting_)
        return;
    if (!bus_.isConnected()) {
        // waiting_ is still false here, so there is nothing to undo; the queued call keeps the
        // signal out of start() itself.
        QMetaObject::invokeMethod(this, &PortalRequest::failed, Qt::QueuedConnection);
        return;
    }
    waiting_ = true;
    // portal_ must be empty for responded() to hold signals back, so what an earlier request left
    // is cleared first.
    early_.clear();
    portal_.clear();
    // A portal that never answers would leave the caller waiting without a word.
    timeout_.start(timeout);
    const QString token = newToken();
    // Known before the call, so that the answer cannot come before we listen for it.
    subscribe(handlePath(bus_, QStringLiteral("request"), token));

    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, DesktopPath, interface, method);
    call.setArguments(QVariantList(arguments) << options);
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                if (!waiting_)
                    return;
                if (reply.isError()) {
                    finish();
                    emit failed();
                    return;
                }
                // Set before the replay below: with portal_ still empty, responded() would only
                // queue the signals again.
                portal_ = reply.reply().service();
                // Portals older than the handle_token option answer on a path of their own.
                if (const QString path = reply.value().path(); path != requestPath_)
                    subscribe(path);
                // The first response accepted ends the wait, so later ones in the list fall
                // through. Those from a path just replaced fail the path check.
                for (const QDBusMessage &response : std::exchange(early_, {}))
                    responded(response);
            });
}

void PortalRequest::subscribe(const QString &path)
{
    unsubscribe();
    requestPath_ = path;
    // No service name: matching it would ask the bus for the portal's owner and wait for the
    // answer. The sender is checked against the reply's instead.
    bus_.connect(QString(), requestPath_, RequestInterface, QStringLiteral("Response"), this,
                 SLOT(responded(QDBusMessage)));
}

void PortalRequest::unsubscribe()
{
    // An empty path means no subscription is held, which makes a repeated call harmless.
    if (requestPath_.isEmpty())
        return;
    bus_.disconnect(QString(), requestPath_, RequestInterface, QStringLiteral("Response"), this,
                    SLOT(responded(QDBusMessage)));
    requestPath_.clear();
}

void PortalRequest::finish()
{
    unsubscribe();
    waiting_ = false;
    timeout_.stop();
}

void PortalRequest::responded(const QDBusMessage &message)
{
    if (!waiting_ || message.path() != requestPath_)
        return;
    if (portal_.isEmpty()) {
        early_.append(message);
        return;
    }
    // Anyone on the bus can send a signal for this path; only the portal's answer counts.
    if (message.service() != portal_)
        return;
    finish();
    const QList<QVariant> arguments = message.arguments();
    // A malformed response from the portal still uses up the request: it is reported as failed()
    // and no other is waited for.
    if (arguments.size() != 2 || arguments.at(0).metaType() != QMetaType::fromType<uint>()) {
        emit failed();
        return;
    }
    emit answered(arguments.at(0).toUInt(), results(arguments.at(1)));
}
