#pragma once

#include "detected_object.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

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

// What makes the system's camera sources: an element of the camera's own QML module, which the
// app loads only when the scanner first opens. Found with qobject_cast, which matches this
// interface by name and so works across that library's boundary.
class CameraSourceMaker {
public:
    virtual ~CameraSourceMaker() = default;
    // `preview`, a video sink, is where the live picture goes; it may be absent.
    virtual std::unique_ptr<CameraSource> makeSource(QObject *preview) = 0;
};
Q_DECLARE_INTERFACE(CameraSourceMaker, "invalid.varnok.authenticator.CameraSourceMaker/1")
