#pragma once

#include "screen_grabber.h"

// Pictures of Qt's screens (X11, and any platform whose screens Qt can read), all of them in
// one picture. Once the screens read as nothing it hands every request to a fallback for good.
class X11ScreenGrabber : public ScreenGrabber {
    Q_OBJECT

public:
    // `fallback` is only made when needed; without one, a screen that reads as nothing fails.
    explicit X11ScreenGrabber(Fallback fallback, QObject *parent = nullptr);
    ~X11ScreenGrabber() override;

    void grab() override;
    bool continuous() const override;
    bool asking() const override;
    void release() override;
    bool usesFallback() const { return bool(fallbackGrabber_); }

protected:
    // The screens as they are now; null when they cannot be read.
    virtual QImage grabScreens();

private:
    void grabNow();

    Fallback makeFallback_;
    std::unique_ptr<ScreenGrabber> fallbackGrabber_;
};
