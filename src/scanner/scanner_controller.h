#pragma once

#include "camera_source.h"

#include <QObject>

#include <functional>
#include <memory>

// Asks for the camera, sets up capture and hands the first acceptable QR text to its owner.
// It never reads the text beyond the "otpauth://" test: what the text means is the owner's
// business. Once the owner takes a text the camera stops and nothing more is offered.
class ScannerController : public QObject {
    Q_OBJECT

public:
    // Answers true when the text was taken and scanning should end.
    using Found = std::function<bool(const QString &text)>;
    using Failure = std::function<void(const QString &message)>;

    // With no source there is no camera to open, and the view is told so once it is in place.
    explicit ScannerController(std::unique_ptr<CameraSource> source, QObject *parent = nullptr);
    ~ScannerController() override;

    // Both may stay absent; an absent action is simply not called.
    Found onFound;
    Failure onFailure;

    // The view is in place: check permission, then set up and start the camera.
    void viewLoaded();
    // The view is gone: stop the camera and call no action again, even for frames already
    // decoded, as if this controller were destroyed now.
    void viewGone();
    bool handled() const { return handled_; }

    static QString permissionMessage();
    static QString cameraMessage();

private:
    void setUpCapture();
    void receive(const QList<DetectedObject> &objects);
    void report(const QString &message);

    std::unique_ptr<CameraSource> source_;
    bool handled_ = false;
    bool answering_ = false; // inside onFound
    // A camera failure is reported at most once, and never after a text was taken.
    bool failed_ = false;
};
