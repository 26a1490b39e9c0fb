#pragma once

#include "screen_grabber.h"

#include <QImage>

#include <memory>

// A screen whose pictures a test decides: none ever (a portal that never answers), a refusal,
// or the same picture for every grab; read continuously, or once per request as a desktop's
// screenshot is. Answers come from the event loop, as real ones do.
class ScriptedScreenGrabber final : public ScreenGrabber {
    Q_OBJECT

public:
    struct Script {
        enum class Answer { Nothing, Refusal, Picture } answer = Answer::Nothing;
        QImage picture;
        bool continuous = true;
        // The desktop is asking the user which screen to share, for as long as this grabber
        // lives.
        bool asking = false;
    };

    explicit ScriptedScreenGrabber(Script script);

    void grab() override;
    bool continuous() const override { return script_.continuous; }
    bool asking() const override { return script_.asking; }
    void release() override;

    // Grabs asked for, and releases, by every scripted grabber so far.
    static int grabs();
    static int releases();

private:
    Script script_;
};
