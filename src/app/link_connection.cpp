#include "link_connection.h"

#include <QLocalSocket>

#include <algorithm>
#include <utility>

namespace {

// Unicode's mandatory breaks: LF, VT, FF, CR, NEL, LS and PS.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

LinkConnection::LinkConnection(QLocalSocket *socket, QObject *parent,
                               std::chrono::milliseconds deadline)
    : QObject(parent)
    , socket_(socket)
{
    connect(socket_, &QLocalSocket::readyRead, this, &LinkConnection::readAvailable);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        readAvailable();
        end();
    });
    // A launch sends all at once and leaves: one that lingers only holds a slot.
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &LinkConnection::end);
    deadline_.start(deadline);
}

bool LinkConnection::isActivationToken(QByteArrayView token)
{
    return !token.isEmpty() && token.size() <= MaxToken &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

QByteArray LinkConnection::message(const QStringList &links, const QString &activationToken)
{
    QByteArray message;
    qsizetype lines = 0;
    if (const QByteArray token = activationToken.toLatin1();
        activationToken.size() == token.size() && isActivationToken(token)) {
        message += TokenLine + token + '\n';
        ++lines;
    }
    for (const QString &link : links) {
        // The link parser trims the same way and refuses a link with a break left inside; sent
        // as it is, the part after the break would arrive as a link of its own.
        const QString trimmed = link.trimmed();
        if (std::any_of(trimmed.begin(), trimmed.end(), isLineBreak))
            continue;
        const QByteArray line = trimmed.toUtf8();
        if (line.size() > MaxLine || lines == MaxLines)
            continue;
        message += line + '\n';
        ++lines;
    }
    return message.isEmpty() ? QByteArray("\n") : message;
}

void LinkConnection::readAvailable()
{
    if (ended_)
        return;
    const QByteArray chunk = socket_->readAll();
    qsizetype start = 0;
    while (start < chunk.size()) {
        if (lines_ == MaxLines) {
            end();
            return;
        }
        const qsizetype newline = chunk.indexOf('\n', start);
        const qsizetype lineEnd = newline < 0 ? chunk.size() : newline;
        line_.append(chunk.constData() + start, lineEnd - start);
        if (line_.size() > MaxLine) {
            end();
            return;
        }
        if (newline < 0)
            break;
        const QByteArray line = std::exchange(line_, {});
        // Only a launch's first line may carry its token; a token is never offered as a link.
        const bool tokenLine = line.startsWith(TokenLine);
        if (lines_++ == 0) {
            const QByteArrayView token =
                tokenLine ? QByteArrayView(line).sliced(qsizetype(sizeof(TokenLine)) - 1)
                          : QByteArrayView();
            emit contacted(isActivationToken(token) ? QString::fromLatin1(token) : QString());
        }
        if (!tokenLine)
            emit linkOffered(QString::fromUtf8(line));
        start = newline + 1;
    }
}

void LinkConnection::end()
{
    if (std::exchange(ended_, true))
        return;
    deadline_.stop();
    line_.clear();
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    deleteLater();
}
