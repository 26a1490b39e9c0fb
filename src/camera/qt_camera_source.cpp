#include "qt_camera_source.h"

#include "frame_decoding.h"

#include <QCameraFormat>
#include <QMediaDevices>
#include <QtGlobal>

// The permission API arrived in Qt 6.5, and a Qt build may leave it out.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#if QT_CONFIG(permissions)
#define VARNOK_CAMERA_PERMISSION 1
#include <QCoreApplication>
#include <QPermissions>
#endif
#endif

namespace {

// The decoder's cost grows with the picture: above 1080 lines it would drop most frames and
// gain nothing at arm's length.
constexpr int TallestUsefulFrame = 1080;

// The largest picture up to that height, at the best frame rate it offers; none when the
// camera lists no formats.
QCameraFormat preferredFormat(const QCameraDevice &device)
{
    QCameraFormat best;
    for (const QCameraFormat &format : device.videoFormats()) {
        const QSize size = format.resolution();
        if (size.height() > TallestUsefulFrame)
            continue;
        const QSize bestSize = best.resolution();
        const qint64 area = qint64(size.width()) * size.height();
        const qint64 bestArea = qint64(bestSize.width()) * bestSize.height();
        if (best.isNull() || area > bestArea ||
            (area == bestArea && format.maxFrameRate() > best.maxFrameRate()))
            best = format;
    }
    return best;
}

} // namespace

QtCameraSource::QtCameraSource(QVideoSink *preview, QObject *parent)
    : QObject(parent)
    , preview_(preview)
{
    connect(&output_, &QVideoSink::videoFrameChanged, this, &QtCameraSource::frameArrived);
    connect(&reader_, &FrameReader::detected, this, [this](const QList<DetectedObject> &objects) {
        if (reporting_ && detections_)
            detections_(objects);
    });
}

QtCameraSource::~QtCameraSource()
{
    if (camera_)
        camera_->stop();
    session_.setVideoSink(nullptr);
    session_.setCamera(nullptr);
}

CameraSource::Authorization QtCameraSource::authorizationStatus()
{
#ifdef VARNOK_CAMERA_PERMISSION
    switch (qApp->checkPermission(QCameraPermission{})) {
    case Qt::PermissionStatus::Undetermined:
        return Authorization::NotDetermined;
    case Qt::PermissionStatus::Denied:
        return Authorization::Denied;
    case Qt::PermissionStatus::Granted:
        return Authorization::Authorized;
    }
    return Authorization::Denied;
#else
    // No permission system: a camera that can be opened may be used, and one that cannot is
    // reported as a camera failure.
    return Authorization::Authorized;
#endif
}

void QtCameraSource::requestAccess(Completion completion)
{
#ifdef VARNOK_CAMERA_PERMISSION
    qApp->requestPermission(QCameraPermission{}, qApp,
                            [completion = std::move(completion)](const QPermission &permission) {
                                completion(permission.status() == Qt::PermissionStatus::Granted);
                            });
#else
    completion(true);
#endif
}

bool QtCameraSource::findDefaultCamera()
{
    device_ = QMediaDevices::defaultVideoInput();
    return !device_.isNull();
}

bool QtCameraSource::makeInput()
{
    camera_ = std::make_unique<QCamera>(device_);
    if (const QCameraFormat format = preferredFormat(device_); !format.isNull())
        camera_->setCameraFormat(format);
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError && failure_)
            failure_();
    });
    return camera_->isAvailable() && camera_->error() == QCamera::NoError;
}

bool QtCameraSource::canAddInput()
{
    return camera_ && !session_.camera();
}

void QtCameraSource::addInput()
{
    session_.setCamera(camera_.get());
}

bool QtCameraSource::canAddOutput()
{
    return !session_.videoSink();
}

void QtCameraSource::addOutput()
{
    session_.setVideoSink(&output_);
}

void QtCameraSource::setDetectionHandler(Detections handler)
{
    detections_ = std::move(handler);
}

void QtCameraSource::limitToQrCodes()
{
    // The reader knows QR codes only; until this step nothing is reported at all.
    reporting_ = true;
}

void QtCameraSource::showPreview()
{
    previewShown_ = true;
}

void QtCameraSource::setFailureHandler(Failure handler)
{
    failure_ = std::move(handler);
}

void QtCameraSource::startRunning()
{
    if (camera_)
        camera_->start();
}

void QtCameraSource::stopRunning()
{
    reporting_ = false;
    if (camera_)
        camera_->stop();
}

void QtCameraSource::frameArrived(const QVideoFrame &frame)
{
    if (previewShown_ && preview_)
        preview_->setVideoFrame(frame);
    if (reporting_ && frame.isValid())
        reader_.read([frame, scratch = scratch_](QrDecoder &decoder) {
            return decodeFrame(decoder, frame, *scratch);
        });
}
