/*
 * Chooses the source of screen pictures for the session and lets one source take the place of
 * another. A Wayland session starts with the screen cast, which gets a maker for the portal
 * screenshot; elsewhere the X11 grabber gets a maker for that same chain. A replaced grabber stays
 * the object its listeners know, since handOver() passes its successor's signals on.
 */
#include "screen_grabber.h"

#include "portal_screen_grabber.h"
#include "screen_cast_grabber.h"
#include "x11_screen_grabber.h"

#include <QGuiApplication>

bool ScreenGrabber::handOver(const Fallback &make, std::unique_ptr<ScreenGrabber> &slot)
{
    slot = make ? make() : nullptr;
    if (!slot) {
        emit failed();
        return false;
    }
    connect(slot.get(), &ScreenGrabber::grabbed, this, &ScreenGrabber::grabbed);
    connect(slot.get(), &ScreenGrabber::failed, this, &ScreenGrabber::failed);
    connect(slot.get(), &ScreenGrabber::continuousChanged, this, &ScreenGrabber::continuousChanged);
    connect(slot.get(), &ScreenGrabber::askingChanged, this, &ScreenGrabber::askingChanged);
    // The slot is already filled here, so a listener that asks continuous() again can be given the
    // new grabber's answer.
    if (!slot->continuous())
        emit continuousChanged();
    return true;
}

namespace {

std::unique_ptr<ScreenGrabber> portalGrabber()
{
    return std::make_unique<ScreenCastGrabber>(
        [] { return std::make_unique<PortalScreenGrabber>(); });
}

} // namespace

std::unique_ptr<ScreenGrabber> makeScreenGrabber()
{
    // Under XWayland the X screens show only X windows, most of the desktop black: a picture
    // that reads fine and holds nothing.
    const QString platform = QGuiApplication::platformName();
    const bool wayland = platform.startsWith(QLatin1String("wayland")) ||
                         (platform == QLatin1String("xcb") &&
                          qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"));
    if (wayland)
        return portalGrabber();
    return std::make_unique<X11ScreenGrabber>(&portalGrabber);
}
