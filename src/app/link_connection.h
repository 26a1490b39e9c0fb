#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QLocalSocket;

// One client of the running instance: reads newline-terminated UTF-8 lines, each an offered
// link, and nothing else. Any local process of the user can connect, so a client gets little:
// a line longer than MaxLine bytes, a line past the first MaxLines, or a connection still open
// after its deadline ends the connection, and whatever else it sent is dropped.
class LinkConnection : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype MaxLine = 8 * 1024;
    static constexpr qsizetype MaxLines = 16;
    static constexpr std::chrono::milliseconds Deadline{5000};
    // A launch's activation token travels on a line of its own, first, which no link can be.
    static constexpr char TokenLine[] = "#activation-token ";
    static constexpr qsizetype MaxToken = 256;

    explicit LinkConnection(QLocalSocket *socket, QObject *parent = nullptr,
                            std::chrono::milliseconds deadline = Deadline);

    // What a launch sends a running instance for its arguments: each trimmed, on a line of its
    // own. One the running instance would refuse whole (a line break inside, too long, past
    // MaxLines) is left out rather than cut or let end the connection. With nothing left it is
    // one empty line: a launch that still asks for the window. The launch's activation token,
    // which lets the running window come to the front on Wayland, goes first when it is one.
    static QByteArray message(const QStringList &links, const QString &activationToken = {});
    // A token as the desktop hands them out: printable ASCII without spaces, not too long.
    static bool isActivationToken(QByteArrayView token);

signals:
    // Once, at the first complete line: the client did hand something over, with the launch's
    // activation token if that line was one.
    void contacted(const QString &activationToken);
    void linkOffered(const QString &link);

private:
    void readAvailable();
    void end();

    QLocalSocket *socket_;
    QTimer deadline_;
    QByteArray line_;
    qsizetype lines_ = 0;
    bool ended_ = false;
};
