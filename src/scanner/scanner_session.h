#pragma once

#include "camera_source.h"
#include "scanner_actions.h"
#include "scanner_controller.h"

#include <QObject>
#include <QPointer>
#include <QVideoSink>
#include <QtQml/qqml.h>
#include <QtQml/qqmlparserstatus.h>

#include <functional>
#include <memory>

// The controller's place in a scanner view: it makes the one controller the first time the view
// is shown, with the actions the view has then, and keeps both for the view's life.
class ScannerSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ScannerActions actions READ actions WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(QVideoSink *preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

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
    ScannerController *controller() const { return controller_; }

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

private:
    void startIfShown();

    ScannerActions actions_;
    QPointer<QVideoSink> preview_;
    bool shown_ = false;
    bool complete_ = false;
    QPointer<ScannerController> controller_;
};
