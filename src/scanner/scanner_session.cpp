#include "scanner_session.h"

#include "screen_reader.h"

#include <QThread>
#include <QTimer>

namespace {

ScannerSession::SourceFactory &sourceFactory()
{
    static ScannerSession::SourceFactory factory;
    return factory;
}

} // namespace

ScannerSession::ScannerSession(QObject *parent)
    : QObject(parent)
{
}

namespace {

// A scanner may be torn down from inside one of its own calls (an accepted code closes the
// cover), so it goes once that call has returned; until then it does nothing. With no event
// loop left (the app is quitting) it goes at once.
template <typename Scanner> void endScanner(Scanner *scanner)
{
    if (scanner == nullptr)
        return;
    scanner->viewGone();
    if (QThread::currentThread()->loopLevel() > 0)
        scanner->deleteLater();
    else
        delete scanner;
}

} // namespace

ScannerSession::~ScannerSession()
{
    endScanner(controller_.data());
    endScanner(screen_.data());
}

void ScannerSession::setActions(const ScannerActions &actions)
{
    // Kept for a controller not made yet; one that exists keeps what it was made with.
    actions_ = actions;
    emit actionsChanged();
}

void ScannerSession::setCamera(QObject *camera)
{
    if (camera_ == camera)
        return;
    camera_ = camera;
    emit cameraChanged();
}

void ScannerSession::setPreview(QObject *preview)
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
    onFailure_ = actions_.onFailure;
    controller_ = new ScannerController(makeSource());
    controller_->onFound = actions_.onFound;
    controller_->onFailure = [self = QPointer(this)](const QString &message) {
        if (self)
            self->cameraFailed(message);
    };
    screen_ = new ScreenScanner(std::make_unique<ScreenReader>());
    screen_->onFound = actions_.onFound;
    screen_->onFailure = [self = QPointer(this)] {
        if (self)
            self->screenFailed();
    };
    connect(screen_, &ScreenScanner::waitsForRequestChanged, this,
            &ScannerSession::screenOnRequestChanged);
    connect(screen_, &ScreenScanner::askingChanged, this, &ScannerSession::screenAskingChanged);
    emit screenOnRequestChanged();
    emit screenAskingChanged();
    emit startedChanged();
    // The view finishes loading first: a failure closes the cover, which must not happen while
    // the cover is still being made.
    QTimer::singleShot(0, controller_, &ScannerController::viewLoaded);
    QTimer::singleShot(0, screen_, &ScreenScanner::start);
}

void ScannerSession::readScreenAgain()
{
    if (screen_)
        screen_->readAgain();
}

std::unique_ptr<CameraSource> ScannerSession::makeSource()
{
    if (const auto &factory = sourceFactory())
        return factory(preview_);
    if (auto *maker = qobject_cast<CameraSourceMaker *>(camera_.data()))
        return maker->makeSource(preview_);
    return nullptr;
}

// Without a camera the screen goes on alone; the camera's message is for when nothing is left.
void ScannerSession::cameraFailed(const QString &message)
{
    cameraWorking_ = false;
    emit cameraWorkingChanged();
    if (screen_ && screen_->failed())
        report(ScreenScanner::screenMessage());
    else if (!screen_)
        report(message);
}

void ScannerSession::screenFailed()
{
    emit screenOnRequestChanged();
    emit screenAskingChanged();
    if (!cameraWorking_)
        report(ScreenScanner::screenMessage());
}

void ScannerSession::report(const QString &message)
{
    if (std::exchange(reported_, true))
        return;
    if (const ScannerController::Failure failure = onFailure_)
        failure(message);
}
