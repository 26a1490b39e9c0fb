#pragma once

#include "camera_source.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// A camera whose every step answers as its script says. It records the steps it was asked to
// take, in order, and lets a test deliver detections and failures as a real camera would.
class ScriptedCameraSource : public QObject, public CameraSource {
    Q_OBJECT

public:
    struct Script {
        Authorization status = Authorization::Authorized;
        // The answer to a request for access; absent leaves the request pending.
        std::optional<bool> grant;
        bool hasCamera = true;
        bool inputMade = true;
        bool inputTaken = true;
        bool outputTaken = true;
        // Also receives every step, and outlives the source.
        std::shared_ptr<QStringList> journal;
    };

    explicit ScriptedCameraSource(Script script, QObject *parent = nullptr);

    const QStringList &steps() const { return steps_; }
    bool running() const { return running_; }

    // As the camera would, once the output reports QR codes.
    void deliver(const QList<DetectedObject> &objects);
    void deliverText(const QString &text);
    // As a camera that breaks: also after it was stopped, as a real one may report late.
    void fail();
    // Answers a pending request for access, from a thread of its own as platforms may.
    void answerRequest(bool granted);
    // The pending request's completion, for a test that answers after this source is gone.
    Completion takeRequest() { return std::exchange(pending_, nullptr); }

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

private:
    void step(const QString &name);

    Script script_;
    QStringList steps_;
    Completion pending_;
    Detections detections_;
    Failure failure_;
    bool qrOnly_ = false;
    bool running_ = false;
};
