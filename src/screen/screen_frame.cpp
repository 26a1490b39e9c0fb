/*
 * Turns a raw screen frame of three or four bytes per pixel into a tightly packed grey picture.
 * luminanceOf() first holds the frame's size, stride and offset against its buffer, and only then
 * reads pixels at the positions channelsOf() gives. A frame that fails a check yields nullopt
 * before any picture memory is allocated.
 */
#include "screen_frame.h"

namespace {

// Where red, green and blue sit within a pixel.
struct Channels {
    int red;
    int green;
    int blue;
};

Channels channelsOf(ScreenFrame::Layout layout)
{
    using Layout = ScreenFrame::Layout;
    switch (layout) {
    case Layout::Bgrx:
    case Layout::Bgra:
    case Layout::Bgr:
        return {2, 1, 0};
    case Layout::Rgbx:
    case Layout::Rgba:
    case Layout::Rgb:
        return {0, 1, 2};
    case Layout::Xrgb:
    case Layout::Argb:
        return {1, 2, 3};
    case Layout::Xbgr:
    case Layout::Abgr:
        return {3, 2, 1};
    }
    return {0, 1, 2};
}

} // namespace

int bytesPerPixel(ScreenFrame::Layout layout)
{
    using Layout = ScreenFrame::Layout;
    return layout == Layout::Rgb || layout == Layout::Bgr ? 3 : 4;
}

std::optional<GreyPicture> luminanceOf(const ScreenFrame &frame)
{
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0 ||
        frame.width > MaxFrameSide || frame.height > MaxFrameSide)
        return std::nullopt;
    const int pixelBytes = bytesPerPixel(frame.layout);
    const std::int64_t rowBytes = std::int64_t(frame.width) * pixelBytes;
    if (frame.stride < rowBytes || frame.stride > std::int64_t(MaxFrameSide) * 4 * 4)
        return std::nullopt;
    // The last row needs only its pixels, not a whole stride.
    const std::uint64_t needed =
        std::uint64_t(frame.stride) * std::uint64_t(frame.height - 1) + std::uint64_t(rowBytes);
    // The offset is tested first so that the subtraction cannot wrap. Four-byte pixels, 2 wide and
    // 3 high with stride 12, need 12 * 2 + 8 = 32 bytes: in a buffer of 40, offset 8 fits and
    // offset 9 does not.
    if (frame.offset > frame.size || needed > frame.size - frame.offset)
        return std::nullopt;

    const Channels at = channelsOf(frame.layout);
    GreyPicture picture{frame.width, frame.height,
                        std::vector<std::uint8_t>(std::size_t(frame.width) * frame.height)};
    std::uint8_t *out = picture.pixels.data();
    for (int y = 0; y < frame.height; ++y) {
        // Worked out afresh for each row, which skips any padding between the last pixel and the
        // stride.
        const std::uint8_t *pixel = frame.data + frame.offset + std::size_t(y) * frame.stride;
        // Adding 128, half of 256, makes the shift round to nearest: pure red gives (77 * 255 +
        // 128) >> 8 = 77.
        for (int x = 0; x < frame.width; ++x, pixel += pixelBytes) {
            // ITU-R BT.601 weights in 8.8 fixed point; they sum to 256, so white stays 255.
            *out++ = std::uint8_t(
                (77 * pixel[at.red] + 150 * pixel[at.green] + 29 * pixel[at.blue] + 128) >> 8);
        }
    }
    return picture;
}
