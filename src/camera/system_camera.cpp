/*
 * Makes a new camera source per call; a preview that is no QVideoSink becomes null.
 */
#include "system_camera.h"

#include "qt_camera_source.h"

SystemCamera::SystemCamera(QObject *parent)
    : QObject(parent)
{
}

std::unique_ptr<CameraSource> SystemCamera::makeSource(QObject *preview)
{
    return std::make_unique<QtCameraSource>(qobject_cast<QVideoSink *>(preview));
}
