#pragma once

#include "camera_source.h"
#include "frame_reader.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QVideoSink>

#include <cstdint>
#include <memory>
#include <vector>

// The default camera through Qt Multimedia. Every frame goes to the preview, if shown, and to
// the QR reader, whose results come back on the main thread.
class QtCameraSource : public QObject, public CameraSource {
    Q_OBJECT

public:
    // `preview` shows the live picture; it may be absent, and may go before this source does.
    explicit QtCameraSource(QVideoSink *preview, QObject *parent = nullptr);
    ~QtCameraSource() override;

    Authorization authorizationStatus() override;
    void requestAccess(Completion completion) override;
    bool findDefaultCamera() override;
    bool makeInput() override;
    bool canAddInput() override;
    void addInput() override;
    bool canAddOutput() override;
    void addOutput() override;
    void setDetectionHandler(Detections handler) override;
    void limitToQrCodes() override;
    void showPreview() override;
    void setFailureHandler(Failure handler) override;
    void startRunning() override;
    void stopRunning() override;

    // The sink the camera writes its frames into; tests write their own frames here.
    QVideoSink *frameInput() { return &output_; }

private:
    void frameArrived(const QVideoFrame &frame);

    QPointer<QVideoSink> preview_;
    QCameraDevice device_;
    std::unique_ptr<QCamera> camera_;
    QMediaCaptureSession session_;
    QVideoSink output_;
    FrameReader reader_;
    // The reader's worker uses it, one frame at a time.
    std::shared_ptr<std::vector<std::uint8_t>> scratch_ =
        std::make_shared<std::vector<std::uint8_t>>();
    Detections detections_;
    Failure failure_;
    bool reporting_ = false;
    bool previewShown_ = false;
};
