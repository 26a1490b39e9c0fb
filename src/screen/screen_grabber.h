#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

// A source of pictures of every screen, one per request. Exactly one of grabbed() or failed()
// answers each grab(), on the main thread and never from within grab() itself.
class ScreenGrabber : public QObject {
    Q_OBJECT

public:
    using Fallback = std::function<std::unique_ptr<ScreenGrabber>()>;
    using QObject::QObject;

    // Main thread only; one request at a time.
    virtual void grab() = 0;
    // Whether pictures may be asked for again and again, unseen by the user. False for a source
    // that shows or stores something each time (a desktop's screenshot flashes the screen, or
    // writes a file): that one is asked once per request of the user's.
    virtual bool continuous() const { return true; }
    // The desktop is asking the user which screen to share: the answer waits for them.
    virtual bool asking() const { return false; }
    // No more pictures are wanted for now: what was opened to take them can close. A grab()
    // after it opens it again.
    virtual void release() {}

signals:
    void grabbed(const QImage &picture);
    // This grabber cannot read the screen (refused, no way to grab): asking again is pointless.
    void failed();
    void continuousChanged();
    void askingChanged();

protected:
    // Puts the grabber `make` gives into `slot`, for a grabber that hands every request to it
    // from now on: its answers and changes become this grabber's own. False, with failed()
    // emitted, when there is none.
    bool handOver(const Fallback &make, std::unique_ptr<ScreenGrabber> &slot);
};

// The grabber for this session: Qt's screens where it can read them; on Wayland, and wherever
// they read as nothing, the desktop portal's screen cast, and its screenshot where there is no
// screen cast.
std::unique_ptr<ScreenGrabber> makeScreenGrabber();
