#include "portal_screen_grabber.h"

#include "wipe.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrl>

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Asked not to show a dialog, a portal answers at once; one that does not, will not.
constexpr int AnswerTimeout = 30'000;

// The Request object the portal will answer on, known before the call so that the answer
// cannot come before we listen for it.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService();
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return DesktopPath + QStringLiteral("/request/") + sender + u'/' + token;
}

QVariantMap results(const QVariant &argument)
{
    QVariantMap map;
    if (argument.canConvert<QDBusArgument>())
        argument.value<QDBusArgument>() >> map;
    else
        map = argument.toMap();
    return map;
}

} // namespace

PortalScreenGrabber::PortalScreenGrabber(QDBusConnection bus, QObject *parent)
    : ScreenGrabber(parent)
    , bus_(std::move(bus))
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        if (waiting_)
            fail();
    });
}

PortalScreenGrabber::~PortalScreenGrabber()
{
    unsubscribe();
}

void PortalScreenGrabber::grab()
{
    if (waiting_)
        return;
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(this, &PortalScreenGrabber::fail, Qt::QueuedConnection);
        return;
    }
    waiting_ = true;
    early_.clear();
    portal_.clear();
    // A portal that never answers would leave the screen unread without a word.
    timeout_.start(AnswerTimeout);
    const QString token =
        QStringLiteral("varnok%1")
            .arg(qulonglong(QRandomGenerator::global()->generate64()), 16, 16, QChar(u'0'));
    subscribe(requestPath(bus_, token));

    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, DesktopPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                if (!waiting_)
                    return;
                if (reply.isError()) {
                    fail();
                    return;
                }
                portal_ = reply.reply().service();
                // Portals older than the handle_token option answer on a path of their own.
                if (const QString path = reply.value().path(); path != requestPath_)
                    subscribe(path);
                for (const QDBusMessage &response : std::exchange(early_, {}))
                    responded(response);
            });
}

void PortalScreenGrabber::subscribe(const QString &path)
{
    unsubscribe();
    requestPath_ = path;
    // No service name: matching it would ask the bus for the portal's owner and wait for the
    // answer. The sender is checked against the reply's instead.
    bus_.connect(QString(), requestPath_, RequestInterface, QStringLiteral("Response"), this,
                 SLOT(responded(QDBusMessage)));
}

void PortalScreenGrabber::unsubscribe()
{
    if (requestPath_.isEmpty())
        return;
    bus_.disconnect(QString(), requestPath_, RequestInterface, QStringLiteral("Response"), this,
                    SLOT(responded(QDBusMessage)));
    requestPath_.clear();
}

void PortalScreenGrabber::responded(const QDBusMessage &message)
{
    if (!waiting_ || message.path() != requestPath_)
        return;
    if (portal_.isEmpty()) {
        early_.append(message);
        return;
    }
    // Anyone on the bus can send a signal for this path; only the portal's answer counts, as
    // it names a file that is deleted once read.
    if (message.service() != portal_)
        return;
    unsubscribe();
    waiting_ = false;
    timeout_.stop();
    answer(message);
}

void PortalScreenGrabber::answer(const QDBusMessage &response)
{
    const QList<QVariant> arguments = response.arguments();
    if (arguments.size() < 2 || arguments.at(0).toUInt() != 0) {
        emit failed();
        return;
    }
    const QUrl uri(results(arguments.at(1)).value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        emit failed();
        return;
    }
    QFile file(uri.toLocalFile());
    QByteArray png;
    if (file.open(QIODevice::ReadOnly))
        png = file.readAll();
    file.close();
    // A screen picture is never kept, whether or not it could be read.
    file.remove();
    if (png.isEmpty()) {
        emit failed();
        return;
    }
    // Unpacking a whole screen takes longer than a frame of the UI: off the main thread.
    QThreadPool::globalInstance()->start([self = QPointer(this), png = std::move(png)]() mutable {
        QImage picture = QImage::fromData(png, "PNG");
        Totp::wipe(png);
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [self = std::move(self), picture = std::move(picture)] {
                                      if (!self)
                                          return;
                                      if (picture.isNull())
                                          emit self->failed();
                                      else
                                          emit self->grabbed(picture);
                                  });
    });
}

void PortalScreenGrabber::fail()
{
    unsubscribe();
    waiting_ = false;
    timeout_.stop();
    emit failed();
}
