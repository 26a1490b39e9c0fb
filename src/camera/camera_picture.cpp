#include "camera_picture.h"

#include <QPainter>

CameraPicture::CameraPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(&sink_, &QVideoSink::videoFrameChanged, this, &CameraPicture::take);
}

void CameraPicture::take(const QVideoFrame &frame)
{
    frame_ = frame;
    update();
}

void CameraPicture::paint(QPainter *painter)
{
    if (!frame_.isValid())
        return;
    // The frame is mapped and converted here, once per painted picture.
    QVideoFrame frame = frame_;
    frame.paint(painter, boundingRect(), {Qt::black, Qt::KeepAspectRatioByExpanding, {}});
}
