#pragma once

#include "camera_source.h"

#include <QImage>
#include <QPointer>
#include <QVideoSink>

// A camera that always sees the same picture: the scanner cover can be drawn with something
// in its view on a machine without a camera.
class StillCamera final : public CameraSource {
public:
    StillCamera(QVideoSink *preview, QImage picture);

    Authorization authorizationStatus() override { return Authorization::Authorized; }
    void requestAccess(Completion completion) override { completion(true); }
    bool findDefaultCamera() override { return true; }
    bool makeInput() override { return true; }
    bool canAddInput() override { return true; }
    void addInput() override {}
    bool canAddOutput() override { return true; }
    void addOutput() override {}
    void setDetectionHandler(Detections) override {}
    void limitToQrCodes() override {}
    void showPreview() override;
    void setFailureHandler(Failure) override {}
    void startRunning() override {}
    void stopRunning() override {}

private:
    QPointer<QVideoSink> preview_;
    QImage picture_;
};
