#pragma once

#include "screen_grabber.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QTimer>

// Pictures of the screens from the desktop portal's Screenshot interface, the only way to see
// them under Wayland. Every step is asynchronous: the main thread never waits on the portal,
// which may be showing the user a question. The picture file the portal writes is deleted as
// soon as it is read.
class PortalScreenGrabber : public ScreenGrabber {
    Q_OBJECT

public:
    explicit PortalScreenGrabber(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject *parent = nullptr);
    ~PortalScreenGrabber() override;

    void grab() override;

private slots:
    void responded(const QDBusMessage &message);

private:
    void subscribe(const QString &path);
    void unsubscribe();
    void answer(const QDBusMessage &response);
    void fail();

    QDBusConnection bus_;
    // The request in progress: the object the answer comes from and who may send it.
    QString requestPath_;
    QString portal_;
    bool waiting_ = false;
    QTimer timeout_;
    // Responses seen before the call's reply names the portal's sender.
    QList<QDBusMessage> early_;
};
