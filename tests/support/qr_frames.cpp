/*
 * Draws QR codes into test pictures and turns such pictures into video frames byte by byte. A text
 * becomes a small image in code(), which scene() and screen() enlarge, turn and place on a
 * background they paint. frame() maps a new video frame and passes it to the writer for the
 * requested pixel format. The writers rely on that: they need a frame already mapped for writing
 * and a picture whose pixels can be read as QRgb.
 */
#include "qr_frames.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdint>

namespace QrFrames {

namespace {

struct Yuv {
    std::uint8_t y, u, v;
};

// BT.601 studio range, as cameras send it.
Yuv yuvOf(QRgb pixel)
{
    // The factors are scaled by 256, and the 128 added before the shift rounds to nearest. White
    // gives (56100 + 128) >> 8 = 219, plus 16 is 235; black gives 16. For a grey the chroma
    // factors cancel out, so u and v are both 128.
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return {std::uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            std::uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            std::uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

// r, g, b and x0 are byte offsets within a four-byte pixel, so one loop serves each packed RGB
// order.
void writePacked(const QImage &picture, QVideoFrame &frame, int r, int g, int b, int x0)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        // Rows are found by the frame's own stride, which may exceed width * 4 because of padding.
        uchar *out = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < picture.width(); ++x, out += 4) {
            // Where the format reads this byte as alpha, as BGRA does, 0xff makes the pixel
            // opaque.
            out[x0] = 0xff;
            out[r] = uchar(qRed(line[x]));
            out[g] = uchar(qGreen(line[x]));
            out[b] = uchar(qBlue(line[x]));
        }
    }
}

// Two neighbouring pixels share four bytes: each keeps its own luma, while the chroma is the left
// pixel's, not an average.
void writePacked422(const QImage &picture, QVideoFrame &frame, bool lumaFirst)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        uchar *out = frame.bits(0) + y * frame.bytesPerLine(0);
        // Testing x + 1 keeps the read of the right-hand pixel inside the row.
        for (int x = 0; x + 1 < picture.width(); x += 2, out += 4) {
            const Yuv left = yuvOf(line[x]);
            const Yuv right = yuvOf(line[x + 1]);
            if (lumaFirst) {
                out[0] = left.y, out[1] = left.u, out[2] = right.y, out[3] = left.v;
            } else {
                out[0] = left.u, out[1] = left.y, out[2] = left.v, out[3] = right.y;
            }
        }
    }
}

// Luma is written for each pixel, chroma once per 2x2 block, taken from the block's top-left
// pixel.
void writePlanar420(const QImage &picture, QVideoFrame &frame, bool interleavedChroma)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        uchar *luma = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < picture.width(); ++x)
            luma[x] = yuvOf(line[x]).y;
        if (y % 2)
            continue;
        for (int x = 0; x < picture.width(); x += 2) {
            const Yuv sample = yuvOf(line[x]);
            // At x = 6, y = 4 the chroma row is 2. Interleaved, u and v go to bytes 6 and 7 of it;
            // in separate planes each goes to byte 3 of its own.
            if (interleavedChroma) {
                uchar *uv = frame.bits(1) + (y / 2) * frame.bytesPerLine(1) + x;
                uv[0] = sample.u, uv[1] = sample.v;
            } else {
                frame.bits(1)[(y / 2) * frame.bytesPerLine(1) + x / 2] = sample.u;
                frame.bits(2)[(y / 2) * frame.bytesPerLine(2) + x / 2] = sample.v;
            }
        }
    }
}

} // namespace

QImage code(const QString &text)
{
    // A requested size of 0 by 0 leaves the modules unscaled: the smallest symbol, 21 modules
    // wide, comes out 29 pixels wide with its margins.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setMargin(4)
                                        .encode(text.toStdString(), 0, 0);
    QImage image(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

QImage scene(QSize size, const QList<Placed> &codes, bool darkPage)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    // Light falls off across the page, as on a screen photographed at an angle.
    QLinearGradient light(0, 0, size.width(), size.height());
    light.setColorAt(0, QColor(236, 236, 232));
    light.setColorAt(1, QColor(180, 182, 178));
    painter.fillRect(picture.rect(), light);
    // Without smoothing the enlarged modules keep hard edges instead of blending into grey.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Placed &placed : codes) {
        painter.save();
        // The origin moves to the code's centre before the turn, so the image rotates about its
        // own middle. In a 1280x720 picture the centre (0.5, 0.5) lands on (640, 360).
        painter.translate(placed.centre.x() * size.width(), placed.centre.y() * size.height());
        painter.rotate(placed.angle);
        painter.drawImage(QRectF(-placed.side / 2.0, -placed.side / 2.0, placed.side, placed.side),
                          code(placed.text));
        painter.restore();
    }
    // The painter has to let go of the picture before its pixels are inverted directly.
    painter.end();
    if (darkPage)
        picture.invertPixels();
    return picture;
}

QImage screen(QSize size, const QList<Placed> &codes, bool dark)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(58, 64, 74));
    QPainter painter(&picture);
    // Two windows side by side, each with a title bar and a page of text.
    const int margin = size.width() / 40;
    // Three margins frame two windows: at width 1280 the margin is 32, each window is 592 wide,
    // and they start at 32 and 656.
    const int windowWidth = (size.width() - 3 * margin) / 2;
    for (int window = 0; window < 2; ++window) {
        const QRect frame(margin + window * (windowWidth + margin), margin, windowWidth,
                          size.height() - 2 * margin);
        painter.fillRect(frame, QColor(250, 250, 250));
        // Adding 32 - height to the bottom edge leaves a bar 32 pixels high.
        painter.fillRect(frame.adjusted(0, 0, 0, 32 - frame.height()), QColor(222, 224, 228));
        painter.setPen(QColor(30, 30, 30));
        QFont font = painter.font();
        font.setPixelSize(15);
        painter.setFont(font);
        for (int line = 0, y = frame.top() + 60; y < frame.bottom() - 20; ++line, y += 22) {
            painter.drawText(frame.left() + 24, y,
                             QStringLiteral("%1. Account settings, two-step verification, "
                                            "recovery codes and sign-in devices")
                                 .arg(line + 1));
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Placed &placed : codes) {
        const QPointF centre(placed.centre.x() * size.width(), placed.centre.y() * size.height());
        const QRectF area(centre.x() - placed.side / 2.0, centre.y() - placed.side / 2.0,
                          placed.side, placed.side);
        painter.save();
        painter.translate(centre);
        painter.rotate(placed.angle);
        // Moving back after the turn lets the rectangle stay in picture coordinates while the
        // rotation is still about the centre.
        painter.translate(-centre);
        // Whole-pixel edges keep an unturned code crisp. The rectangle only grows: side 361 around
        // x = 640 spans 459 to 821.
        painter.drawImage(area.toAlignedRect(), code(placed.text));
        painter.restore();
    }
    painter.end();
    if (dark)
        picture.invertPixels();
    return picture;
}

QVideoFrame frame(const QImage &picture, QVideoFrameFormat::PixelFormat format)
{
    // The writers read each row as QRgb, so other image formats are converted first.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(rgb.size(), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    switch (format) {
    case QVideoFrameFormat::Format_XRGB8888:
        writePacked(rgb, frame, 1, 2, 3, 0);
        break;
    case QVideoFrameFormat::Format_BGRA8888:
        writePacked(rgb, frame, 2, 1, 0, 3);
        break;
    case QVideoFrameFormat::Format_RGBX8888:
        writePacked(rgb, frame, 0, 1, 2, 3);
        break;
    case QVideoFrameFormat::Format_YUYV:
        writePacked422(rgb, frame, true);
        break;
    case QVideoFrameFormat::Format_UYVY:
        writePacked422(rgb, frame, false);
        break;
    case QVideoFrameFormat::Format_NV12:
        writePlanar420(rgb, frame, true);
        break;
    case QVideoFrameFormat::Format_YUV420P:
        writePlanar420(rgb, frame, false);
        break;
    default:
        // An unsupported format gives an invalid frame, as a failed map does.
        frame.unmap();
        return {};
    }
    // The written frame must be unmapped before a reader can map it.
    frame.unmap();
    return frame;
}

} // namespace QrFrames
