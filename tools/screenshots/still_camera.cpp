/*
 * Sends one fixed picture to the preview sink on request.
 */
#include "still_camera.h"

#include "qr_frames.h"

StillCamera::StillCamera(QVideoSink *preview, QImage picture)
    : preview_(preview)
    , picture_(std::move(picture))
{
}

void StillCamera::showPreview()
{
    // Null if no sink was given or it has been destroyed.
    if (preview_)
        preview_->setVideoFrame(QrFrames::frame(picture_, QVideoFrameFormat::Format_BGRA8888));
}
