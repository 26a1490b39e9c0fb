#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QVideoFrame>

// Camera-like frames of QR codes drawn by the decoder library's own writer, so the decoding
// path can be driven without a camera.
namespace QrFrames {

// One code in a scene: its text, where its centre goes (as fractions of the frame), its side
// in pixels and its turn in degrees.
struct Placed {
    QString text;
    QPointF centre{0.5, 0.5};
    int side = 360;
    qreal angle = 0;
};

// A code with its four-module quiet zone, black on white, one pixel per module.
QImage code(const QString &text);
// A page under uneven light with the codes on it. A dark page shows its codes light on dark.
QImage scene(QSize size, const QList<Placed> &codes, bool darkPage = false);
// A desktop as a screen shows it: flat panels, lines of text, and the codes drawn crisp at
// `side` pixels. A dark desktop shows its codes light on dark.
QImage screen(QSize size, const QList<Placed> &codes, bool dark = false);
// The picture as a camera delivers it in `format`: packed RGB, packed 4:2:2, NV12 or I420.
QVideoFrame frame(const QImage &picture, QVideoFrameFormat::PixelFormat format);

} // namespace QrFrames
