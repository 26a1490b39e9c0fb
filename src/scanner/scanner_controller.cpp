#include "scanner_controller.h"

#include "totp.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

ScannerController::ScannerController(std::unique_ptr<CameraSource> source, QObject *parent)
    : QObject(parent)
    , source_(std::move(source))
{
}

// The source may hold callbacks into this object; they go with it.
ScannerController::~ScannerController() = default;

QString ScannerController::permissionMessage()
{
    return tr("Camera access is off. Turn it on in Settings to scan a QR code.");
}

QString ScannerController::cameraMessage()
{
    return tr("This phone could not open the camera.");
}

void ScannerController::viewLoaded()
{
    if (!source_) {
        report(cameraMessage());
        return;
    }
    switch (source_->authorizationStatus()) {
    case CameraSource::Authorization::NotDetermined:
        // The answer may come on any thread; it is acted on here, and only if this controller
        // still exists: a cover closed meanwhile must not start a camera nobody sees.
        source_->requestAccess([self = QPointer(this)](bool granted) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, granted] {
                    if (!self)
                        return;
                    if (granted)
                        self->setUpCapture();
                    else
                        self->report(permissionMessage());
                },
                Qt::QueuedConnection);
        });
        return;
    case CameraSource::Authorization::Authorized:
        setUpCapture();
        return;
    default:
        report(permissionMessage());
        return;
    }
}

void ScannerController::viewGone()
{
    onFound = nullptr;
    onFailure = nullptr;
    handled_ = true;
    if (source_)
        source_->stopRunning();
}

void ScannerController::setUpCapture()
{
    if (!source_->findDefaultCamera() || !source_->makeInput() || !source_->canAddInput()) {
        report(cameraMessage());
        return;
    }
    source_->addInput();
    // Without the output no code could ever be found: say so rather than show a camera that
    // can never scan.
    if (!source_->canAddOutput()) {
        report(cameraMessage());
        return;
    }
    source_->addOutput();
    source_->setDetectionHandler(
        [this](const QList<DetectedObject> &objects) { receive(objects); });
    source_->setFailureHandler([this] { report(cameraMessage()); });
    source_->limitToQrCodes();
    source_->showPreview();
    // Started from the event loop, not inside set-up; the timer's context drops the start if
    // this controller is gone by then. Qt's camera objects belong to this thread.
    QTimer::singleShot(0, this, [this] { source_->startRunning(); });
}

void ScannerController::receive(const QList<DetectedObject> &objects)
{
    // A detection arriving while the owner is still answering the last one waits for no one.
    if (handled_ || failed_ || answering_ || objects.isEmpty())
        return;
    // Only the first object of a frame counts, acceptable or not.
    const DetectedObject &first = objects.first();
    if (!first.machineReadable || !first.text)
        return;
    const QString &text = *first.text;
    if (!text.contains(Totp::LinkScheme, Qt::CaseSensitive) || !onFound)
        return;
    // The owner may close the view, and with it this controller, before it answers: call a copy
    // and look again afterwards.
    const Found found = onFound;
    QPointer self(this);
    answering_ = true;
    const bool taken = found(text);
    if (!self)
        return;
    answering_ = false;
    if (!taken)
        return;
    handled_ = true;
    if (source_)
        source_->stopRunning();
}

void ScannerController::report(const QString &message)
{
    if (handled_ || failed_)
        return;
    failed_ = true;
    if (const Failure failure = onFailure)
        failure(message);
}
