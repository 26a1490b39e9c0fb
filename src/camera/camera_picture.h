#pragma once

#include <QQuickPaintedItem>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqml.h>

// The live camera picture for Qt Quick's software scene graph, whose renderer cannot draw the
// shader-based VideoOutput: frames written into `videoSink` are painted filling the item,
// cropped where they overflow. Only the newest frame is kept, and it is converted only when the
// item is painted, so a camera faster than the screen costs no conversions that are not shown.
class CameraPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)

public:
    explicit CameraPicture(QQuickItem *parent = nullptr);

    QVideoSink *videoSink() { return &sink_; }
    void paint(QPainter *painter) override;

private:
    void take(const QVideoFrame &frame);

    QVideoSink sink_;
    QVideoFrame frame_;
};
