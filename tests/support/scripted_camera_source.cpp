/*
 * Plays a camera from a script: the set-up calls log their names and return the scripted answers,
 * while the test pushes detections, failures and access answers through the stored handlers.
 * Detections pass only once a handler is set and limitToQrCodes() was called.
 */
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

void ScriptedCameraSource::fail()
{
    if (failure_)
        failure_();
}

// The journal is shared through a pointer, so a test can still read it after this source is gone.
void ScriptedCameraSource::step(const QString &name)
{
    steps_ << name;
    if (script_.journal)
        *script_.journal << name;
}

void ScriptedCameraSource::answerRequest(bool granted)
{
    if (!pending_)
        return;
    // The member is emptied before the completion runs, so a second answer finds nothing pending
    // and returns early.
    Completion completion = std::move(pending_);
    pending_ = nullptr;
    QThread *answering = QThread::create([completion, granted] { completion(granted); });
    answering->start();
    // Blocks until the completion has returned on the other thread, so a completion that waits for
    // this thread would deadlock.
    answering->wait();
    delete answering;
}

CameraSource::Authorization ScriptedCameraSource::authorizationStatus()
{
    step(QStringLiteral("status"));
    return script_.status;
}

void ScriptedCameraSource::requestAccess(Completion completion)
{
    step(QStringLiteral("request"));
    // Stored first because answerRequest() takes it from here. With a scripted grant, the
    // completion has run before this call returns.
    pending_ = std::move(completion);
    if (script_.grant)
        answerRequest(*script_.grant);
}

bool ScriptedCameraSource::findDefaultCamera()
{
    step(QStringLiteral("camera"));
    return script_.hasCamera;
}

bool ScriptedCameraSource::makeInput()
{
    step(QStringLiteral("input"));
    return script_.inputMade;
}

bool ScriptedCameraSource::canAddInput()
{
    step(QStringLiteral("canAddInput"));
    return script_.inputTaken;
}

void ScriptedCameraSource::addInput()
{
    step(QStringLiteral("addInput"));
}

bool ScriptedCameraSource::canAddOutput()
{
    step(QStringLiteral("canAddOutput"));
    return script_.outputTaken;
}

void ScriptedCameraSource::addOutput()
{
    step(QStringLiteral("addOutput"));
}

void ScriptedCameraSource::setDetectionHandler(Detections handler)
{
    step(QStringLiteral("receiver"));
    detections_ = std::move(handler);
}

void ScriptedCameraSource::limitToQrCodes()
{
    step(QStringLiteral("qrOnly"));
    qrOnly_ = true;
}

void ScriptedCameraSource::showPreview()
{
    step(QStringLiteral("preview"));
}

// Logs no step, so it does not show up in the recorded order.
void ScriptedCameraSource::setFailureHandler(Failure handler)
{
    failure_ = std::move(handler);
}

void ScriptedCameraSource::startRunning()
{
    step(QStringLiteral("start"));
    running_ = true;
}

void ScriptedCameraSource::stopRunning()
{
    step(QStringLiteral("stop"));
    // The handlers and qrOnly_ stay as they are, which lets late detections and failures through.
    running_ = false;
}
