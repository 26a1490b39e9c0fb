#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

class QDBusMessage;

// Tells when another program may have changed what the Secret Service holds: an item or a
// collection created, changed or deleted, a collection locked or unlocked, or the service
// itself started or gone. It only listens, so an idle app does no work; a burst of signals
// (a password manager saving many items) comes out as one.
class SecretServiceWatch final : public QObject {
    Q_OBJECT

public:
    static inline const QString ServiceName = QStringLiteral("org.freedesktop.secrets");

    explicit SecretServiceWatch(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);

    // Whether the bus took every subscription: without them no change is seen.
    bool listening() const { return listening_; }

signals:
    void changed();

private slots:
    void notice(const QDBusMessage &message);

private:
    QDBusConnection bus_;
    QDBusServiceWatcher owner_;
    QTimer burst_;
    bool listening_ = true;
};
