#include "qr_decoder.h"

#include "frame_luminance.h"

#include <ZXing/ReadBarcode.h>

QrDecoder::QrDecoder()
{
    hints_.setFormats(ZXing::BarcodeFormat::QRCode);
    // A QR code is found at any angle without turning the picture.
    hints_.setTryRotate(false);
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
