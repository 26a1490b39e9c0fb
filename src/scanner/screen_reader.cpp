#include "screen_reader.h"

#include "frame_reader.h"
#include "screen_grabber.h"

#include <QCoreApplication>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A few pictures a second find a code as soon as the user sees it, while leaving the cores to
// everything else on the desktop.
constexpr auto Interval = 250ms;
// How long a grab left in flight by a reader that is gone may take to answer.
constexpr auto LateAnswer = 60s;

ScreenReader::GrabberFactory &grabberFactory()
{
    static ScreenReader::GrabberFactory factory;
    return factory;
}

std::unique_ptr<ScreenGrabber> defaultGrabber()
{
    if (const auto &factory = grabberFactory())
        return factory();
    return makeScreenGrabber();
}

} // namespace

ScreenReader::ScreenReader(QObject *parent)
    : ScreenReader(defaultGrabber(), parent)
{
}

ScreenReader::ScreenReader(std::unique_ptr<ScreenGrabber> grabber, QObject *parent)
    : QObject(parent)
    , grabber_(std::move(grabber))
    , reader_(std::make_unique<FrameReader>())
{
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &ScreenReader::grab);
    connect(reader_.get(), &FrameReader::detected, this, &ScreenReader::decoded);
    if (grabber_) {
        connect(grabber_.get(), &ScreenGrabber::grabbed, this, &ScreenReader::grabbed);
        connect(grabber_.get(), &ScreenGrabber::failed, this, &ScreenReader::grabFailed);
        connect(grabber_.get(), &ScreenGrabber::askingChanged, this, &ScreenReader::askingChanged);
    }
}

// A screenshot still in flight ends before its grabber goes: the portal's answer names a
// picture of the screen that only the grabber deletes. Owned by the application meanwhile, so
// nothing outlives the process.
ScreenReader::~ScreenReader()
{
    if (grabber_)
        grabber_->release();
    if (step_ != Step::Grabbing || !grabber_ || grabber_->continuous() ||
        QCoreApplication::instance() == nullptr)
        return;
    ScreenGrabber *grabber = grabber_.release();
    grabber->disconnect(this);
    grabber->setParent(QCoreApplication::instance());
    connect(grabber, &ScreenGrabber::grabbed, grabber, &QObject::deleteLater);
    connect(grabber, &ScreenGrabber::failed, grabber, &QObject::deleteLater);
    QTimer::singleShot(LateAnswer, grabber, &QObject::deleteLater);
}

void ScreenReader::start()
{
    if (running_)
        return;
    running_ = true;
    if (!grabber_) {
        // Reported from the event loop, as a grabber would: the caller may not be listening yet.
        QTimer::singleShot(0, this, &ScreenReader::grabFailed);
        return;
    }
    if (step_ == Step::Idle)
        grab();
    else
        stale_ = true;
}

void ScreenReader::stop()
{
    const bool waited = waitsForRequest();
    running_ = false;
    next_.stop();
    if (grabber_) {
        grabber_->release();
        // A released stream answers no more; a screenshot in flight still does.
        if (step_ == Step::Grabbing && grabber_->continuous()) {
            step_ = Step::Idle;
            stale_ = false;
        }
    }
    if (waited)
        emit waitsForRequestChanged();
}

bool ScreenReader::waitsForRequest() const
{
    return running_ && step_ == Step::Idle && grabber_ && !grabber_->continuous() &&
           !next_.isActive();
}

void ScreenReader::readAgain()
{
    if (!waitsForRequest())
        return;
    grab();
}

bool ScreenReader::asking() const
{
    return grabber_ && grabber_->asking();
}

void ScreenReader::setStep(Step step)
{
    const bool waited = waitsForRequest();
    step_ = step;
    if (waitsForRequest() != waited)
        emit waitsForRequestChanged();
}

bool ScreenReader::running() const
{
    return running_;
}

void ScreenReader::setGrabberFactory(GrabberFactory factory)
{
    grabberFactory() = std::move(factory);
}

void ScreenReader::grab()
{
    if (!running_ || step_ != Step::Idle)
        return;
    setStep(Step::Grabbing);
    sinceGrab_.start();
    grabber_->grab();
}

void ScreenReader::grabbed(const QImage &picture)
{
    if (step_ != Step::Grabbing)
        return;
    if (!running_ || stale_) {
        setStep(Step::Idle);
        stale_ = false;
        grab();
        return;
    }
    setStep(Step::Decoding);
    reader_->read(picture);
}

void ScreenReader::decoded(const QList<DetectedObject> &objects)
{
    if (step_ != Step::Decoding)
        return;
    if (std::exchange(stale_, false)) {
        step_ = Step::Idle;
        grab();
        return;
    }
    // Announced once the codes are handed over: a code taken stops this reader first.
    step_ = Step::Idle;
    if (!running_)
        return;
    emit detected(objects);
    // Receivers may have stopped this reader.
    if (!running_ || step_ != Step::Idle)
        return;
    if (!grabber_->continuous()) {
        emit waitsForRequestChanged();
        return;
    }
    const auto elapsed = std::chrono::milliseconds(sinceGrab_.elapsed());
    next_.start(std::max(Interval - elapsed, std::chrono::milliseconds(0)));
}

void ScreenReader::grabFailed()
{
    // Waiting for neither a picture nor the user: no change to announce.
    step_ = Step::Idle;
    stale_ = false;
    if (!running_)
        return;
    running_ = false;
    next_.stop();
    emit failed();
}
