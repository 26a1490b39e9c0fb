#include "scripted_camera_source.h"

#include <QThread>

ScriptedCameraSource::ScriptedCameraSource(Script script, QObject *parent)
    : QObject(parent)
    , script_(script)
{
}

void ScriptedCameraSource::deliver(const QList<DetectedObject> &objects)
{
    // Not gated on running: detections already queued when the camera stops still arrive.
    if (qrOnly_ && detections_)
        detections_(objects);
}

void ScriptedCameraSource::deliverText(const QString &text)
{
    deliver({DetectedObject{true, text}});
}

void ScriptedCameraSource::failWhileRunning()
{
    if (running_ && failure_)
        failure_();
}

void ScriptedCameraSource::answerRequest(bool granted)
{
    if (!pending_)
        return;
    Completion completion = std::move(pending_);
    pending_ = nullptr;
    QThread *answering = QThread::create([completion, granted] { completion(granted); });
    answering->start();
    answering->wait();
    delete answering;
}

CameraSource::Authorization ScriptedCameraSource::authorizationStatus()
{
    steps_ << QStringLiteral("status");
    return script_.status;
}

void ScriptedCameraSource::requestAccess(Completion completion)
{
    steps_ << QStringLiteral("request");
    pending_ = std::move(completion);
    if (script_.grant)
        answerRequest(*script_.grant);
}

bool ScriptedCameraSource::findDefaultCamera()
{
    steps_ << QStringLiteral("camera");
    return script_.hasCamera;
}

bool ScriptedCameraSource::makeInput()
{
    steps_ << QStringLiteral("input");
    return script_.inputMade;
}

bool ScriptedCameraSource::canAddInput()
{
    steps_ << QStringLiteral("canAddInput");
    return script_.inputTaken;
}

void ScriptedCameraSource::addInput()
{
    steps_ << QStringLiteral("addInput");
}

bool ScriptedCameraSource::canAddOutput()
{
    steps_ << QStringLiteral("canAddOutput");
    return script_.outputTaken;
}

void ScriptedCameraSource::addOutput()
{
    steps_ << QStringLiteral("addOutput");
}

void ScriptedCameraSource::setDetectionHandler(Detections handler)
{
    steps_ << QStringLiteral("receiver");
    detections_ = std::move(handler);
}

void ScriptedCameraSource::limitToQrCodes()
{
    steps_ << QStringLiteral("qrOnly");
    qrOnly_ = true;
}

void ScriptedCameraSource::showPreview()
{
    steps_ << QStringLiteral("preview");
}

void ScriptedCameraSource::setFailureHandler(Failure handler)
{
    failure_ = std::move(handler);
}

void ScriptedCameraSource::startRunning()
{
    steps_ << QStringLiteral("start");
    running_ = true;
}

void ScriptedCameraSource::stopRunning()
{
    steps_ << QStringLiteral("stop");
    running_ = false;
}
