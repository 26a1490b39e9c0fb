/*
 * Gives the decoder a view of a frame's brightness, copying pixels only when it has to. The
 * constructor looks the pixel format up in two tables: a match maps the frame and points the view
 * into it, while other formats go through a grey QImage into the caller's buffer. An empty view
 * means there is nothing to decode. A mapping made here lasts until the destructor, so the view
 * must not outlive the object.
 */
#include "frame_luminance.h"

#include <QImage>

namespace {

using Layout = Luminance::Layout;
using Format = QVideoFrameFormat::PixelFormat;

// Luma samples: plane 0 for planar and semi-planar YUV, every other byte for packed 4:2:2.
// 16-bit samples are little-endian, so their high byte is the one that matters.
struct LumaLayout {
    int offset;
    // Sample x of a row lies at offset + x * pixStride: in UYVY (1, 2), the first three are bytes
    // 1, 3 and 5.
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
    case QVideoFrameFormat::Format_AYUV:
    case QVideoFrameFormat::Format_AYUV_Premultiplied:
        return LumaLayout{1, 4};
    case QVideoFrameFormat::Format_Y16:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return LumaLayout{1, 2};
    default:
        return std::nullopt;
    }
}

// Names the byte order in memory, with x for the alpha or unused byte, so formats differing only
// in alpha share a layout.
std::optional<Layout> packedRgbLayout(Format format)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_XRGB8888:
        return Layout::Xrgb;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRX8888:
        return Layout::Bgrx;
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
        return Layout::Xbgr;
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        return Layout::Rgbx;
    default:
        return std::nullopt;
    }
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
    if (luma || rgb) {
        // On failure mapped_ stays false, so the view is empty and the destructor does not unmap.
        mapped_ = frame_.map(QVideoFrame::ReadOnly);
        if (!mapped_)
            return;
        if (luma) {
            // Rows may be padded, so the step between them is the frame's bytesPerLine, not its
            // width.
            view_ = Luminance{frame_.bits(0) + luma->offset, width,           height,
                              frame_.bytesPerLine(0),        luma->pixStride, Layout::Luma};
        } else {
            view_ = Luminance{frame_.bits(0), width, height, frame_.bytesPerLine(0), 0, *rgb};
        }
        return;
    }
    const QImage grey = frame_.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return;
    // Resizing may move the buffer, so the view is made only afterwards, and one made earlier over
    // the same scratch is no longer valid.
    scratch.resize(std::size_t(grey.width()) * std::size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        // QImage pads its rows to four bytes: a grey row of 638 pixels takes 640. Copying row by
        // row drops the padding, so the view's row step equals the width.
        std::copy(line, line + grey.width(), scratch.begin() + std::ptrdiff_t(y) * grey.width());
    }
    view_ = Luminance{scratch.data(), grey.width(), grey.height(), grey.width(), 1, Layout::Luma};
}

FrameLuminance::~FrameLuminance()
{
    if (mapped_)
        frame_.unmap();
}
