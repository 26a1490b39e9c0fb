#include "qr_decoder.h"

#include "frame_luminance.h"

#include <ZXing/ReadBarcode.h>

QrDecoder::QrDecoder()
{
    hints_.setFormats(ZXing::BarcodeFormat::QRCode);
    // A QR code is found at any angle without turning the picture.
    hints_.setTryRotate(false);
    // Reading a scaled-down copy as well, when nothing is found, nearly doubles the cost of the
    // usual frame (nothing in view yet) and is not needed for a code at arm's length.
    hints_.setTryDownscale(false);
}

QList<DetectedObject> QrDecoder::decode(const QVideoFrame &frame)
{
    const FrameLuminance luminance(frame, scratch_);
    if (!luminance.view())
        return {};
    return decode(*luminance.view());
}

QList<DetectedObject> QrDecoder::decode(const ZXing::ImageView &image)
{
    const ZXing::Results results =
        inverted_ ? ZXing::ReadBarcodes(invertedLuminance(image, invertedScratch_), hints_)
                  : ZXing::ReadBarcodes(image, hints_);
    QList<DetectedObject> found;
    for (const ZXing::Result &result : results) {
        if (!result.isValid())
            continue;
        found.append({true, QString::fromStdString(result.text())});
    }
    if (found.isEmpty())
        inverted_ = !inverted_;
    return found;
}
