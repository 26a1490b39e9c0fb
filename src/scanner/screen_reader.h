#pragma once

#include "camera_source.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class FrameReader;
class ScreenGrabber;

// Reads QR codes off this computer's screen(s): a picture of every screen a few times a second
// while running, each decoded on the frame reader's worker thread, as camera frames are. Where
// each picture shows (a desktop's screenshot flashes the screen), one is taken at the start and
// then one each time the user asks with readAgain(). Our window stays where it is; the pictures
// are never kept anywhere.
class ScreenReader : public QObject {
    Q_OBJECT

public:
    using GrabberFactory = std::function<std::unique_ptr<ScreenGrabber>()>;

    // The grabber for this session: X11 screens, or the desktop portal where they cannot be
    // read (Wayland).
    explicit ScreenReader(QObject *parent = nullptr);
    explicit ScreenReader(std::unique_ptr<ScreenGrabber> grabber, QObject *parent = nullptr);
    ~ScreenReader() override;

    // The first picture is taken at once.
    void start();
    // Ends the pictures, and with them what the grabber opened to take them.
    void stop();
    bool running() const;
    // The last picture is read and the next waits for the user's readAgain().
    bool waitsForRequest() const;
    void readAgain();
    // The desktop is asking the user which screen to share.
    bool asking() const;

    // Where grabbers come from; tests put a scripted one here. Empty restores the default.
    static void setGrabberFactory(GrabberFactory factory);

signals:
    // On the main thread, once for each picture decoded, the codes in the decoder's order.
    void detected(const QList<DetectedObject> &objects);
    // The screen cannot be read (no grab allowed, the portal refused): no more pictures come.
    void failed();
    void waitsForRequestChanged();
    void askingChanged();

private:
    enum class Step { Idle, Grabbing, Decoding };

    void grab();
    void grabbed(const QImage &picture);
    void decoded(const QList<DetectedObject> &objects);
    void grabFailed();
    void setStep(Step step);

    std::unique_ptr<ScreenGrabber> grabber_;
    std::unique_ptr<FrameReader> reader_;
    QTimer next_;
    QElapsedTimer sinceGrab_;
    Step step_ = Step::Idle;
    bool running_ = false;
    // The step in progress began before the last start(): its picture is out of date.
    bool stale_ = false;
};
