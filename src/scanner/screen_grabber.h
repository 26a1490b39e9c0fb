#pragma once

#include <QImage>
#include <QObject>

#include <memory>

// A source of pictures of every screen, one per request. Exactly one of grabbed() or failed()
// answers each grab(), on the main thread and never from within grab() itself.
class ScreenGrabber : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Main thread only; one request at a time.
    virtual void grab() = 0;

signals:
    void grabbed(const QImage &picture);
    // This grabber cannot read the screen (refused, no way to grab): asking again is pointless.
    void failed();
};

// The grabber for this session: Qt's screens where it can read them, the desktop portal on
// Wayland and wherever they read as nothing.
std::unique_ptr<ScreenGrabber> makeScreenGrabber();
