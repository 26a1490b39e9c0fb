/*
 * Answers each grab as scripted and counts grabs and releases across all instances. The counts are
 * never reset, so compare them before and after.
 */
#include "scripted_screen_grabber.h"

#include <QTimer>

namespace {

int grabCount = 0;
int releaseCount = 0;

} // namespace

ScriptedScreenGrabber::ScriptedScreenGrabber(Script script)
    : script_(std::move(script))
{
}

void ScriptedScreenGrabber::grab()
{
    ++grabCount;
    switch (script_.answer) {
    case Script::Answer::Nothing:
        return;
    case Script::Answer::Refusal:
        // With this as context, a pending answer is dropped if the grabber is destroyed first.
        QTimer::singleShot(0, this, &ScreenGrabber::failed);
        return;
    case Script::Answer::Picture:
        QTimer::singleShot(0, this, [this] { emit grabbed(script_.picture); });
        return;
    }
}

int ScriptedScreenGrabber::grabs()
{
    return grabCount;
}

void ScriptedScreenGrabber::release()
{
    ++releaseCount;
}

int ScriptedScreenGrabber::releases()
{
    return releaseCount;
}
