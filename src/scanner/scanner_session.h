#pragma once

#include "camera_source.h"
#include "scanner_actions.h"
#include "scanner_controller.h"
#include "screen_scanner.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlparserstatus.h>

#include <functional>
#include <memory>

// The scanners' place in a scanner view: the first time the view is shown it makes the camera's
// controller and the screen's scanner, both with the actions the view has then, and keeps them
// for the view's life. Either may find the code; the view closes with a message only when
// neither the camera nor the screen can be read.
class ScannerSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ScannerActions actions READ actions WRITE setActions NOTIFY actionsChanged FINAL)
    // The system's camera, a CameraSourceMaker; the one the first start finds is the one used.
    Q_PROPERTY(QObject *camera READ camera WRITE setCamera NOTIFY cameraChanged FINAL)
    // The video sink that shows the live picture.
    Q_PROPERTY(QObject *preview READ preview WRITE setPreview NOTIFY previewChanged FINAL)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged FINAL)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged FINAL)
    // False once the camera cannot be used: the screen is then the only source.
    Q_PROPERTY(bool cameraWorking READ cameraWorking NOTIFY cameraWorkingChanged FINAL)
    // The screen's picture was read and the next is taken when the user asks (readScreenAgain),
    // where each one shows on the desktop.
    Q_PROPERTY(bool screenOnRequest READ screenOnRequest NOTIFY screenOnRequestChanged FINAL)
    // The desktop is asking the user which screen to share.
    Q_PROPERTY(bool screenAsking READ screenAsking NOTIFY screenAskingChanged FINAL)

public:
    using SourceFactory = std::function<std::unique_ptr<CameraSource>(QObject *preview)>;

    explicit ScannerSession(QObject *parent = nullptr);
    ~ScannerSession() override;

    ScannerActions actions() const { return actions_; }
    void setActions(const ScannerActions &actions);
    QObject *camera() const { return camera_; }
    void setCamera(QObject *camera);
    QObject *preview() const { return preview_; }
    void setPreview(QObject *preview);
    bool shown() const { return shown_; }
    void setShown(bool shown);
    bool started() const { return controller_ != nullptr; }
    bool cameraWorking() const { return cameraWorking_; }
    bool screenOnRequest() const { return screen_ && screen_->waitsForRequest(); }
    bool screenAsking() const { return screen_ && screen_->asking(); }
    Q_INVOKABLE void readScreenAgain();

    // Where cameras come from; tests put a scripted one here. An empty factory restores the
    // `camera` given.
    static void setSourceFactory(SourceFactory factory);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void actionsChanged();
    void cameraChanged();
    void previewChanged();
    void shownChanged();
    void startedChanged();
    void cameraWorkingChanged();
    void screenOnRequestChanged();
    void screenAskingChanged();

private:
    void startIfShown();
    std::unique_ptr<CameraSource> makeSource();
    void cameraFailed(const QString &message);
    void screenFailed();
    void report(const QString &message);

    ScannerActions actions_;
    QPointer<QObject> camera_;
    QPointer<QObject> preview_;
    bool shown_ = false;
    bool complete_ = false;
    QPointer<ScannerController> controller_;
    QPointer<ScreenScanner> screen_;
    ScannerController::Failure onFailure_; // the one the scanners were made with
    bool cameraWorking_ = true;
    bool reported_ = false;
};
