#include "scanner_session.h"

#include "qt_camera_source.h"

#include <QThread>
#include <QTimer>

namespace {

ScannerSession::SourceFactory &sourceFactory()
{
    static ScannerSession::SourceFactory factory;
    return factory;
}

std::unique_ptr<CameraSource> makeSource(QVideoSink *preview)
{
    if (const auto &factory = sourceFactory())
        return factory(preview);
    return std::make_unique<QtCameraSource>(preview);
}

} // namespace

ScannerSession::ScannerSession(QObject *parent)
    : QObject(parent)
{
}

// The view may be torn down from inside one of the controller's own calls (an accepted code
// closes the cover), so the controller goes once that call has returned; until then it does
// nothing. With no event loop left (the app is quitting) it goes at once.
ScannerSession::~ScannerSession()
{
    if (!controller_)
        return;
    controller_->viewGone();
    if (QThread::currentThread()->loopLevel() > 0)
        controller_->deleteLater();
    else
        delete controller_;
}

void ScannerSession::setActions(const ScannerActions &actions)
{
    // Kept for a controller not made yet; one that exists keeps what it was made with.
    actions_ = actions;
    emit actionsChanged();
}

void ScannerSession::setPreview(QVideoSink *preview)
{
    if (preview_ == preview)
        return;
    preview_ = preview;
    emit previewChanged();
}

void ScannerSession::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    emit shownChanged();
    startIfShown();
}

void ScannerSession::setSourceFactory(SourceFactory factory)
{
    sourceFactory() = std::move(factory);
}

void ScannerSession::componentComplete()
{
    complete_ = true;
    startIfShown();
}

void ScannerSession::startIfShown()
{
    if (!complete_ || !shown_ || controller_)
        return;
    controller_ = new ScannerController(makeSource(preview_));
    controller_->onFound = actions_.onFound;
    controller_->onFailure = actions_.onFailure;
    emit startedChanged();
    // The view finishes loading first: a camera that cannot be used closes the cover, which
    // must not happen while the cover is still being made.
    QTimer::singleShot(0, controller_, &ScannerController::viewLoaded);
}
