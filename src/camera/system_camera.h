#pragma once

#include "camera_source.h"

#include <QObject>
#include <QtQml/qqml.h>

// The system's default camera, through Qt Multimedia, as the scanner session asks for it.
class SystemCamera : public QObject, public CameraSourceMaker {
    Q_OBJECT
    Q_INTERFACES(CameraSourceMaker)
    QML_ELEMENT

public:
    explicit SystemCamera(QObject *parent = nullptr);

    std::unique_ptr<CameraSource> makeSource(QObject *preview) override;
};
