#include "link_connection.h"

#include <QLocalSocket>

LinkConnection::LinkConnection(QLocalSocket *socket, QObject *parent)
    : QObject(parent)
    , socket_(socket)
{
    connect(socket_, &QLocalSocket::readyRead, this, &LinkConnection::readAvailable);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        readAvailable();
        socket_->deleteLater();
        deleteLater();
    });
}

void LinkConnection::readAvailable()
{
    const QByteArray chunk = socket_->readAll();
    qsizetype start = 0;
    while (start < chunk.size()) {
        const qsizetype newline = chunk.indexOf('\n', start);
        const qsizetype end = newline < 0 ? chunk.size() : newline;
        if (!discarding_) {
            line_.append(chunk.constData() + start, end - start);
            if (line_.size() > MaxLine) {
                line_.clear();
                discarding_ = true;
            }
        }
        if (newline < 0)
            break;
        if (!discarding_)
            emit linkOffered(QString::fromUtf8(line_));
        line_.clear();
        discarding_ = false;
        start = newline + 1;
    }
}
