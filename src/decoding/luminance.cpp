/*
 * Makes a tightly packed, inverted grey copy of a picture in the caller's buffer, with rgbOrder
 * telling the loop where each colour byte sits within a pixel.
 */
#include "luminance.h"

namespace {

struct RgbOrder {
    int red;
    int green;
    int blue;
    int size;
};

RgbOrder rgbOrder(Luminance::Layout layout)
{
    switch (layout) {
    case Luminance::Layout::Xrgb:
        return {1, 2, 3, 4};
    case Luminance::Layout::Bgrx:
        return {2, 1, 0, 4};
    case Luminance::Layout::Xbgr:
        return {3, 2, 1, 4};
    case Luminance::Layout::Rgbx:
        return {0, 1, 2, 4};
    case Luminance::Layout::Rgb:
        return {0, 1, 2, 3};
    case Luminance::Layout::Bgr:
        return {2, 1, 0, 3};
    case Luminance::Layout::Luma:
        break;
    }
    // Luma ends up here: its size of 1 gives the default step, and its offsets go unread.
    return {0, 0, 0, 1};
}

} // namespace

Luminance invertedLuminance(const Luminance &picture, std::vector<std::uint8_t> &out)
{
    const int width = picture.width;
    const int height = picture.height;
    out.resize(std::size_t(width) * std::size_t(height));
    std::uint8_t *target = out.data();
    const RgbOrder order = rgbOrder(picture.layout);
    const int step = picture.pixelStride > 0 ? picture.pixelStride : order.size;
    for (int y = 0; y < height; ++y) {
        // Starting each row from rowStride skips any padding at the end of the row before.
        const std::uint8_t *pixel = picture.data + std::ptrdiff_t(y) * picture.rowStride;
        if (picture.layout == Luminance::Layout::Luma) {
            for (int x = 0; x < width; ++x, pixel += step)
                *target++ = std::uint8_t(255 - *pixel);
            continue;
        }
        // Rec. 601 weights in fixed point, the same the decoder uses for RGB input.
        for (int x = 0; x < width; ++x, pixel += step) {
            // Pure green gives (601 * 255 + 512) >> 10 = 150, which is stored as 105.
            const int r = pixel[order.red];
            const int g = pixel[order.green];
            const int b = pixel[order.blue];
            *target++ = std::uint8_t(255 - ((306 * r + 601 * g + 117 * b + 0x200) >> 10));
        }
    }
    // The result borrows `out`: growing or destroying the buffer leaves it dangling.
    return {out.data(), width, height, width, 1, Luminance::Layout::Luma};
}
