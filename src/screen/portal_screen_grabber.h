#pragma once

#include "screen_grabber.h"

#include <QDBusConnection>
#include <QPointer>

class PortalRequest;

// Pictures of the screens from the desktop portal's Screenshot interface, where there is no
// other way to see them. Each picture may flash the screen, play a sound or leave a file
// behind, so it is taken only when the user asks: never continuous. Every step is asynchronous:
// the main thread never waits on the portal, which may be asking the user. The picture file the
// portal writes is deleted as soon as it is read.
class PortalScreenGrabber : public ScreenGrabber {
    Q_OBJECT

public:
    explicit PortalScreenGrabber(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject *parent = nullptr);
    ~PortalScreenGrabber() override;

    void grab() override;
    bool continuous() const override { return false; }

private:
    void answer(uint response, const QVariantMap &results);

    QDBusConnection bus_;
    QPointer<PortalRequest> request_;
};
