#pragma once

#include "camera_source.h"
#include "scanner_actions.h"
#include "scanner_controller.h"
#include "screen_scanner.h"

#include <QObject>
#include <QPointer>
#include <QVideoSink>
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
    Q_PROPERTY(ScannerActions actions READ actions WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(QVideoSink *preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    // False once the camera cannot be used: the screen is then the only source.
    Q_PROPERTY(bool cameraWorking READ cameraWorking NOTIFY cameraWorkingChanged)

public:
    using SourceFactory = std::function<std::unique_ptr<CameraSource>(QVideoSink *preview)>;

    explicit ScannerSession(QObject *parent = nullptr);
    ~ScannerSession() override;

    ScannerActions actions() const { return actions_; }
    void setActions(const ScannerActions &actions);
    QVideoSink *preview() const { return preview_; }
    void setPreview(QVideoSink *preview);
    bool shown() const { return shown_; }
    void setShown(bool shown);
    bool started() const { return controller_ != nullptr; }
    bool cameraWorking() const { return cameraWorking_; }

    // Where cameras come from; tests put a scripted one here. An empty factory restores the
    // real camera.
    static void setSourceFactory(SourceFactory factory);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void actionsChanged();
    void previewChanged();
    void shownChanged();
    void startedChanged();
    void cameraWorkingChanged();

private:
    void startIfShown();
    void cameraFailed(const QString &message);
    void screenFailed();
    void report(const QString &message);

    ScannerActions actions_;
    QPointer<QVideoSink> preview_;
    bool shown_ = false;
    bool complete_ = false;
    QPointer<ScannerController> controller_;
    QPointer<ScreenScanner> screen_;
    ScannerController::Failure onFailure_; // the one the scanners were made with
    bool cameraWorking_ = true;
    bool reported_ = false;
};
