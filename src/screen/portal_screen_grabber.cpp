/*
 * Asks the portal for a screenshot without interaction and turns the file it names into an image.
 * grab() sends the request, answer() reads and removes the file, a pool thread decodes the PNG,
 * and the outcome is posted back to the main thread as grabbed() or failed(). While request_ is
 * set, a further grab() adds nothing.
 */
#include "portal_screen_grabber.h"

#include "portal_request.h"
#include "wipe.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <QUrl>

#include <utility>

PortalScreenGrabber::PortalScreenGrabber(QDBusConnection bus, QObject *parent)
    : ScreenGrabber(parent)
    , bus_(std::move(bus))
{
}

PortalScreenGrabber::~PortalScreenGrabber() = default;

void PortalScreenGrabber::grab()
{
    if (request_)
        return;
    request_ = new PortalRequest(bus_, this);
    // The request is done once it answers; it goes after its own signal has returned.
    connect(request_, &PortalRequest::answered, this, [this](uint response, const QVariantMap &r) {
        // request_ is null before answer() runs, so a listener that calls grab() from failed()
        // starts a new request.
        std::exchange(request_, nullptr)->deleteLater();
        answer(response, r);
    });
    connect(request_, &PortalRequest::failed, this, [this] {
        std::exchange(request_, nullptr)->deleteLater();
        emit failed();
    });
    request_->start(QStringLiteral("org.freedesktop.portal.Screenshot"),
                    QStringLiteral("Screenshot"), {QString()},
                    {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}});
}

void PortalScreenGrabber::answer(uint response, const QVariantMap &results)
{
    if (response != 0) {
        emit failed();
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    // A missing "uri" gives an empty URL, which is not a local file and so fails here too.
    if (!uri.isLocalFile()) {
        emit failed();
        return;
    }
    QFile file(uri.toLocalFile());
    QByteArray png;
    if (file.open(QIODevice::ReadOnly))
        png = file.readAll();
    file.close();
    // A screen picture is never kept, whether or not it could be read.
    file.remove();
    // Covers a file that could not be opened as well as an empty one.
    if (png.isEmpty()) {
        emit failed();
        return;
    }
    // Unpacking a whole screen takes longer than a frame of the UI: off the main thread.
    QThreadPool::globalInstance()->start([self = QPointer(this), png = std::move(png)]() mutable {
        QImage picture = QImage::fromData(png, "PNG");
        Totp::wipe(png);
        // Posted to the application object because the grabber may be deleted while the picture is
        // decoded; the QPointer is tested only once back on the main thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [self = std::move(self), picture = std::move(picture)] {
                                      if (!self)
                                          return;
                                      if (picture.isNull())
                                          emit self->failed();
                                      else
                                          emit self->grabbed(picture);
                                  });
    });
}
