#pragma once

#include "screen_grabber.h"

#include <QImage>

#include <memory>

// A screen whose pictures a test decides: none ever (a portal that never answers), a refusal,
// or the same picture for every grab. Answers come from the event loop, as real ones do.
class ScriptedScreenGrabber final : public ScreenGrabber {
    Q_OBJECT

public:
    struct Script {
        enum class Answer { Nothing, Refusal, Picture } answer = Answer::Nothing;
        QImage picture;
    };

    explicit ScriptedScreenGrabber(Script script);

    void grab() override;

    // Grabs asked for by every scripted grabber so far.
    static int grabs();

private:
    Script script_;
};
