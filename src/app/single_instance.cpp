#include "single_instance.h"

#include "link_connection.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>
#include <utility>

namespace {

constexpr int ForwardTimeoutMs = 3000;

} // namespace

SingleInstance::SingleInstance(const QString &runtimeFolder, QObject *parent,
                               LinkRateLimit::Clock clock)
    : QObject(parent)
    , socketPath_(runtimeFolder + QStringLiteral("/varnok-authenticator.socket"))
    , limit_(std::move(clock))
    , lock_(runtimeFolder + QStringLiteral("/varnok-authenticator.lock"))
{
    // A live instance may hold the lock for days: only a dead owner makes it stale.
    lock_.setStaleLockTime(0);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    // A coarse timer may fire early, while the window is still full.
    refusedReport_.setSingleShot(true);
    refusedReport_.setTimerType(Qt::PreciseTimer);
    connect(&refusedReport_, &QTimer::timeout, this, &SingleInstance::reportRefused);
}

// Links refused until the very end still get told.
SingleInstance::~SingleInstance()
{
    reportRefused();
}

bool SingleInstance::claim()
{
    return lock_.tryLock(0);
}

QStringList SingleInstance::takeLinks()
{
    return std::exchange(links_, {});
}

bool SingleInstance::listen()
{
    // Holding the lock, any socket file left here belongs to an instance that crashed.
    QLocalServer::removeServer(socketPath_);
    return server_.listen(socketPath_);
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        if (connections_ == MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        auto *connection = new LinkConnection(socket, this);
        connect(connection, &QObject::destroyed, this, [this] { --connections_; });
        // Queued: a link is handled outside the connection's own read, which may end it.
        connect(connection, &LinkConnection::linkOffered, this, &SingleInstance::offer,
                Qt::QueuedConnection);
        connect(connection, &LinkConnection::contacted, this, &SingleInstance::contact);
    }
}

void SingleInstance::contact(const QString &activationToken)
{
    if (onContact_)
        onContact_(activationToken);
}

// Links can arrive before the window side is ready to take them.
void SingleInstance::offer(const QString &link)
{
    // An empty window ends the stretch of refusals even before the timer sees it, so that the
    // count told is of that stretch alone.
    if (limit_.untilEmpty() == std::chrono::milliseconds(0))
        reportRefused();
    if (!limit_.admit()) {
        // Set at the first refusal only: a flood that takes each place as it frees keeps the
        // window from ever emptying, and is still told about once a window.
        if (!refusedReport_.isActive())
            refusedReport_.start(limit_.untilEmpty());
        return;
    }
    if (onLink_)
        onLink_(link);
    else
        held_.append(link);
}

void SingleInstance::reportRefused()
{
    refusedReport_.stop();
    static_assert(LinkRateLimit::Window == std::chrono::minutes(1), "the message says a minute");
    // The count alone: a link holds its account's secret.
    const int refused = limit_.takeRefused();
    if (refused == 1)
        std::fprintf(stderr,
                     "varnok-authenticator: 1 link from another program was refused: "
                     "more than %d a minute\n",
                     LinkRateLimit::MaxLinks);
    else if (refused > 1)
        std::fprintf(stderr,
                     "varnok-authenticator: %d links from other programs were refused: "
                     "more than %d a minute\n",
                     refused, LinkRateLimit::MaxLinks);
}

void SingleInstance::startDelivering(std::function<void(const QString &)> onLink,
                                     std::function<void(const QString &)> onContact)
{
    onLink_ = std::move(onLink);
    onContact_ = std::move(onContact);
    for (const QString &link : std::exchange(held_, {}))
        onLink_(link);
}

bool SingleInstance::forward(const QStringList &links, const QString &activationToken)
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
    socket.write(LinkConnection::message(links, activationToken));
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(ForwardTimeoutMs);
}
