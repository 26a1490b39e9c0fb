#include "qr_decoder.h"

#include <QPainter>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <optional>
#include <vector>

struct QrDecoder::Library {
    QList<DetectedObject> decode(const Luminance &image);

    ZXing::DecodeHints hints;
    // Light-on-dark codes (setup pages in dark mode) are found by reading the picture inverted:
    // while nothing is found the decoder takes turns, so each polarity costs one decode per frame.
    bool inverted = false;
    std::vector<std::uint8_t> invertedScratch;
};

namespace {

ZXing::ImageFormat libraryFormat(Luminance::Layout layout)
{
    switch (layout) {
    case Luminance::Layout::Luma:
        return ZXing::ImageFormat::Lum;
    case Luminance::Layout::Xrgb:
        return ZXing::ImageFormat::XRGB;
    case Luminance::Layout::Bgrx:
        return ZXing::ImageFormat::BGRX;
    case Luminance::Layout::Xbgr:
        return ZXing::ImageFormat::XBGR;
    case Luminance::Layout::Rgbx:
        return ZXing::ImageFormat::RGBX;
    case Luminance::Layout::Rgb:
        return ZXing::ImageFormat::RGB;
    case Luminance::Layout::Bgr:
        return ZXing::ImageFormat::BGR;
    }
    return ZXing::ImageFormat::None;
}

// Where the decoder can read a picture's pixels in place: 32-bit RGB in memory order, and
// packed 24-bit and grey ones.
std::optional<Luminance::Layout> inPlaceLayout(QImage::Format format)
{
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return littleEndian ? Luminance::Layout::Bgrx : Luminance::Layout::Xrgb;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return Luminance::Layout::Rgbx;
    case QImage::Format_RGB888:
        return Luminance::Layout::Rgb;
    case QImage::Format_BGR888:
        return Luminance::Layout::Bgr;
    case QImage::Format_Grayscale8:
        return Luminance::Layout::Luma;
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

QList<DetectedObject> QrDecoder::decode(const Luminance &frame)
{
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0)
        return {};
    return library_->decode(frame);
}

QList<DetectedObject> QrDecoder::decode(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QImage readable = picture;
    if (readable.hasAlphaChannel())
        readable = opaque(readable);
    auto layout = inPlaceLayout(readable.format());
    if (!layout) {
        readable = readable.convertToFormat(QImage::Format_Grayscale8);
        layout = Luminance::Layout::Luma;
    }
    return library_->decode({readable.constBits(), readable.width(), readable.height(),
                             int(readable.bytesPerLine()), 0, *layout});
}

QList<DetectedObject> QrDecoder::Library::decode(const Luminance &image)
{
    const Luminance read = inverted ? invertedLuminance(image, invertedScratch) : image;
    const ZXing::ImageView view(read.data, read.width, read.height, libraryFormat(read.layout),
                                read.rowStride, read.pixelStride);
    const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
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
