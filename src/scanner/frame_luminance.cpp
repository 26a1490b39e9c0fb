/*
 * Gives the decoder a brightness view of a video frame, in place where the pixel format allows.
 * The constructor looks the format up in two tables, maps the frame and points the view into it; a
 * format in neither table is converted to grey and copied into the caller's scratch buffer. The
 * view stays unset when a step fails, and must not outlive its FrameLuminance, whose destructor
 * unmaps the frame. invertedLuminance works on a finished view and writes its copy to a separate
 * buffer.
 */
#include "frame_luminance.h"

#include <QImage>

namespace {

using ZXing::ImageFormat;
using ZXing::ImageView;
using Format = QVideoFrameFormat::PixelFormat;

// Luma samples: plane 0 for planar and semi-planar YUV, every other byte for packed 4:2:2.
// 16-bit samples are little-endian, so their high byte is the one that matters.
struct LumaLayout {
    // Bytes from the start of plane 0 to the first luma sample.
    int offset;
    int pixStride;
};

std::optional<LumaLayout> lumaLayout(Format format)
{
    switch (format) {
    case QVideoFrameFormat::Format_Y8:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
        return LumaLayout{0, 1};
    case QVideoFrameFormat::Format_YUYV:
        return LumaLayout{0, 2};
    case QVideoFrameFormat::Format_UYVY:
        return LumaLayout{1, 2};
    // Alpha comes first in each four-byte pixel, so luma is the second byte.
    case QVideoFrameFormat::Format_AYUV:
    case QVideoFrameFormat::Format_AYUV_Premultiplied:
        return LumaLayout{1, 4};
    case QVideoFrameFormat::Format_Y16:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        // A sample of 0xAB40 is stored as 40 AB, so offset 1 reads AB.
        return LumaLayout{1, 2};
    default:
        return std::nullopt;
    }
}

std::optional<ImageFormat> packedRgbLayout(Format format)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_XRGB8888:
        return ImageFormat::XRGB;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRX8888:
        return ImageFormat::BGRX;
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
        return ImageFormat::XBGR;
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        return ImageFormat::RGBX;
    default:
        return std::nullopt;
    }
}

// Rec. 601 weights in fixed point, the same the decoder uses for RGB input.
std::uint8_t luma(const std::uint8_t *pixel, ImageFormat format)
{
    const int r = pixel[ZXing::RedIndex(format)];
    const int g = pixel[ZXing::GreenIndex(format)];
    const int b = pixel[ZXing::BlueIndex(format)];
    // The weights add up to 1024, so white stays 255 and the result fits a byte; 0x200 rounds to
    // nearest.
    return std::uint8_t((306 * r + 601 * g + 117 * b + 0x200) >> 10);
}

} // namespace

FrameLuminance::FrameLuminance(const QVideoFrame &frame, std::vector<std::uint8_t> &scratch)
    : frame_(frame)
{
    const int width = frame_.width();
    const int height = frame_.height();
    if (width <= 0 || height <= 0)
        return;
    const Format format = frame_.pixelFormat();
    const auto luma = lumaLayout(format);
    const auto rgb = packedRgbLayout(format);
    // No format is in both tables, so at most one of the two is set.
    if (luma || rgb) {
        // The pixels can be read only while the frame is mapped, so it stays mapped until the
        // destructor.
        mapped_ = frame_.map(QVideoFrame::ReadOnly);
        if (!mapped_)
            return;
        if (luma) {
            view_.emplace(frame_.bits(0) + luma->offset, width, height, ImageFormat::Lum,
                          frame_.bytesPerLine(0), luma->pixStride);
        } else {
            view_.emplace(frame_.bits(0), width, height, *rgb, frame_.bytesPerLine(0));
        }
        return;
    }
    const QImage grey = frame_.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return;
    // Sized from the converted image, whose dimensions the view below also uses.
    scratch.resize(std::size_t(grey.width()) * std::size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        // Copied line by line because QImage pads lines to four bytes: a width of 6 takes 8 bytes
        // there but 6 in scratch.
        std::copy(line, line + grey.width(), scratch.begin() + std::ptrdiff_t(y) * grey.width());
    }
    view_.emplace(scratch.data(), grey.width(), grey.height(), ImageFormat::Lum);
}

FrameLuminance::~FrameLuminance()
{
    // Unset when mapping failed or the grey copy was used, so there is nothing to undo.
    if (mapped_)
        frame_.unmap();
}

ImageView invertedLuminance(const ImageView &view, std::vector<std::uint8_t> &out)
{
    const int width = view.width();
    const int height = view.height();
    out.resize(std::size_t(width) * std::size_t(height));
    std::uint8_t *target = out.data();
    const int step = view.pixStride();
    for (int y = 0; y < height; ++y) {
        // Asking the view for each row's start respects its row stride.
        const std::uint8_t *pixel = view.data(0, y);
        if (view.format() == ImageFormat::Lum) {
            for (int x = 0; x < width; ++x, pixel += step)
                *target++ = std::uint8_t(255 - *pixel);
        } else {
            for (int x = 0; x < width; ++x, pixel += step)
                *target++ = std::uint8_t(255 - luma(pixel, view.format()));
        }
    }
    // Rows in `out` have no padding, so the default strides fit; the view is valid only while that
    // buffer is left alone.
    return ImageView(out.data(), width, height, ImageFormat::Lum);
}
