#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One object found in a video frame. Only machine-readable codes carry text, and even then the
// text can be missing (a code whose payload is not text).
struct DetectedObject {
    bool machineReadable = true;
    std::optional<QString> text;
};

// The camera as the scanner controller sees it: exactly the steps it takes, each of which can
// fail on its own, so the controller's decisions can be driven by a scripted source in tests.
// Every call is made on the main thread unless its comment says otherwise.
class CameraSource {
public:
    // Values as the permission systems report them; a source may report one not listed here.
    enum class Authorization : int {
        NotDetermined = 0,
        Restricted = 1,
        Denied = 2,
        Authorized = 3
    };
    using Completion = std::function<void(bool granted)>;
    using Detections = std::function<void(const QList<DetectedObject> &objects)>;
    using Failure = std::function<void()>;

    virtual ~CameraSource() = default;

    virtual Authorization authorizationStatus() = 0;
    // Shows the platform's prompt; `completion` is called once, possibly on another thread.
    virtual void requestAccess(Completion completion) = 0;
    // Picks the default video camera; false when there is none.
    virtual bool findDefaultCamera() = 0;
    // Makes the input that reads the camera found; false when it cannot be made.
    virtual bool makeInput() = 0;
    virtual bool canAddInput() = 0;
    virtual void addInput() = 0;
    // The output that reports the codes found in each frame.
    virtual bool canAddOutput() = 0;
    virtual void addOutput() = 0;
    // Detections arrive on the main thread, one call per frame, in the order the decoder
    // reported them. Set before the camera starts.
    virtual void setDetectionHandler(Detections handler) = 0;
    // Called once the output is attached: report QR codes only.
    virtual void limitToQrCodes() = 0;
    // Shows the live picture, filling the view and cropping what overflows.
    virtual void showPreview() = 0;
    // Called on the main thread when the camera stops working after it was started (unplugged,
    // taken by another program).
    virtual void setFailureHandler(Failure handler) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
};
