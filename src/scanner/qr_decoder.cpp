#include "qr_decoder.h"

#include "frame_luminance.h"

#include <QPainter>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <optional>
#include <vector>

struct QrDecoder::Library {
    QList<DetectedObject> decode(const ZXing::ImageView &image);

    ZXing::DecodeHints hints;
    // Light-on-dark codes (setup pages in dark mode) are found by reading the picture inverted:
    // while nothing is found the decoder takes turns, so each polarity costs one decode per frame.
    bool inverted = false;
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> invertedScratch;
};

namespace {

// Where the decoder can read a picture's pixels in place: 32-bit RGB in memory order, and
// packed 24-bit and grey ones.
std::optional<ZXing::ImageFormat> inPlaceFormat(QImage::Format format)
{
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return littleEndian ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return ZXing::ImageFormat::RGBX;
    case QImage::Format_RGB888:
        return ZXing::ImageFormat::RGB;
    case QImage::Format_BGR888:
        return ZXing::ImageFormat::BGR;
    case QImage::Format_Grayscale8:
        return ZXing::ImageFormat::Lum;
    default:
        return std::nullopt;
    }
}

// Transparent pixels often hold black: over white they read as the page they were drawn on.
QImage opaque(const QImage &picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

} // namespace

QrDecoder::QrDecoder()
    : library_(std::make_unique<Library>())
{
    ZXing::DecodeHints &hints = library_->hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // A QR code is found at any angle without turning the picture.
    hints.setTryRotate(false);
    // Reading a scaled-down copy as well, when nothing is found, nearly doubles the cost of the
    // usual frame (nothing in view yet) and is not needed for a code at arm's length.
    hints.setTryDownscale(false);
}

QrDecoder::~QrDecoder() = default;

QList<DetectedObject> QrDecoder::decode(const QVideoFrame &frame)
{
    const FrameLuminance luminance(frame, library_->scratch);
    if (!luminance.view())
        return {};
    return library_->decode(*luminance.view());
}

QList<DetectedObject> QrDecoder::decode(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QImage readable = picture;
    if (readable.hasAlphaChannel())
        readable = opaque(readable);
    auto format = inPlaceFormat(readable.format());
    if (!format) {
        readable = readable.convertToFormat(QImage::Format_Grayscale8);
        format = ZXing::ImageFormat::Lum;
    }
    return library_->decode(ZXing::ImageView(readable.constBits(), readable.width(),
                                             readable.height(), *format,
                                             int(readable.bytesPerLine())));
}

QList<DetectedObject> QrDecoder::Library::decode(const ZXing::ImageView &image)
{
    const ZXing::Results results =
        inverted ? ZXing::ReadBarcodes(invertedLuminance(image, invertedScratch), hints)
                 : ZXing::ReadBarcodes(image, hints);
    QList<DetectedObject> found;
    for (const ZXing::Result &result : results) {
        if (!result.isValid())
            continue;
        found.append({true, QString::fromStdString(result.text())});
    }
    if (found.isEmpty())
        inverted = !inverted;
    return found;
}
