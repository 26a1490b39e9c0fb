#include "single_instance.h"

#include "link_connection.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <utility>

namespace {

constexpr int ForwardTimeoutMs = 3000;

} // namespace

SingleInstance::SingleInstance(const QString &runtimeFolder, QObject *parent)
    : QObject(parent)
    , socketPath_(runtimeFolder + QStringLiteral("/varnok-authenticator.socket"))
    , lock_(runtimeFolder + QStringLiteral("/varnok-authenticator.lock"))
{
    // A live instance may hold the lock for days: only a dead owner makes it stale.
    lock_.setStaleLockTime(0);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            auto *connection = new LinkConnection(socket, this);
            // Queued: handling a link writes the secure store, which may wait in a nested event
            // loop; the connection must not be inside its own read when that happens.
            connect(connection, &LinkConnection::linkOffered, this, &SingleInstance::offer,
                    Qt::QueuedConnection);
            if (onContact_)
                onContact_();
        }
    });
}

bool SingleInstance::claim()
{
    return lock_.tryLock(0);
}

bool SingleInstance::listen()
{
    // Holding the lock, any socket file left here belongs to an instance that crashed.
    QLocalServer::removeServer(socketPath_);
    return server_.listen(socketPath_);
}

// Links can arrive while the store is still loading (a secure-store call runs a nested event
// loop), before anything is ready to take them.
void SingleInstance::offer(const QString &link)
{
    if (onLink_)
        onLink_(link);
    else
        held_.append(link);
}

void SingleInstance::startDelivering(std::function<void(const QString &)> onLink,
                                     std::function<void()> onContact)
{
    onLink_ = std::move(onLink);
    onContact_ = std::move(onContact);
    for (const QString &link : std::exchange(held_, {}))
        onLink_(link);
}

bool SingleInstance::forward(const QStringList &links)
{
    // The lock's owner may have started a moment ago and not be listening yet.
    QElapsedTimer waited;
    waited.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(ForwardTimeoutMs))
            break;
        if (waited.elapsed() > ForwardTimeoutMs)
            return false;
        QThread::msleep(20);
    }
    QByteArray message;
    // A line break never stands inside an acceptable link, so splitting there loses nothing.
    for (const QString &link : links)
        message += link.toUtf8() + '\n';
    socket.write(message);
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(ForwardTimeoutMs);
}
