#pragma once

#include <QByteArray>
#include <QObject>

class QLocalSocket;

// One client of the running instance: reads newline-terminated UTF-8 lines, each an offered
// link, and nothing else. A line longer than MaxLine bytes is dropped whole, so a client
// cannot make the instance hold unbounded input.
class LinkConnection : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype MaxLine = 64 * 1024;

    explicit LinkConnection(QLocalSocket *socket, QObject *parent = nullptr);

signals:
    void linkOffered(const QString &link);

private:
    void readAvailable();

    QLocalSocket *socket_;
    QByteArray line_;
    bool discarding_ = false; // inside a line that grew past MaxLine
};
