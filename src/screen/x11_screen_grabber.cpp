#include "x11_screen_grabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

X11ScreenGrabber::X11ScreenGrabber(Fallback fallback, QObject *parent)
    : ScreenGrabber(parent)
    , makeFallback_(std::move(fallback))
{
}

X11ScreenGrabber::~X11ScreenGrabber() = default;

void X11ScreenGrabber::grab()
{
    if (fallbackGrabber_) {
        fallbackGrabber_->grab();
        return;
    }
    // The answer never comes from within grab(): callers may not be ready for it yet.
    QTimer::singleShot(0, this, &X11ScreenGrabber::grabNow);
}

bool X11ScreenGrabber::continuous() const
{
    return fallbackGrabber_ ? fallbackGrabber_->continuous() : true;
}

bool X11ScreenGrabber::asking() const
{
    return fallbackGrabber_ && fallbackGrabber_->asking();
}

void X11ScreenGrabber::release()
{
    if (fallbackGrabber_)
        fallbackGrabber_->release();
}

void X11ScreenGrabber::grabNow()
{
    QImage picture = grabScreens();
    if (!picture.isNull()) {
        emit grabbed(picture);
        return;
    }
    if (handOver(makeFallback_, fallbackGrabber_))
        fallbackGrabber_->grab();
}

QImage X11ScreenGrabber::grabScreens()
{
    struct Part {
        QPoint at;
        QImage image;
    };
    QList<Part> parts;
    QRect whole;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QImage image = screen->grabWindow(0).toImage();
        // One screen that cannot be read makes the picture a lie about what the user sees.
        if (image.isNull())
            return {};
        // Device pixels: the decoder wants every pixel the screen shows.
        const QPoint at = screen->geometry().topLeft() * screen->devicePixelRatio();
        parts.append({at, image});
        whole |= QRect(at, image.size());
    }
    if (parts.isEmpty())
        return {};
    if (parts.size() == 1)
        return parts.first().image;
    QImage picture(whole.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (const Part &part : parts)
        painter.drawImage(part.at - whole.topLeft(), part.image);
    painter.end();
    return picture;
}
