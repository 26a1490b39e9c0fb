#pragma once

#include <cstdint>
#include <vector>

// A picture's brightness as the decoder reads it, in place: luma bytes, or packed 8-bit RGB
// whose brightness the decoder works out itself. Borrowed: valid while its owner keeps it.
struct Luminance {
    enum class Layout { Luma, Xrgb, Bgrx, Xbgr, Rgbx, Rgb, Bgr };

    const std::uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int rowStride = 0;
    // Bytes from one pixel to the next; 0 means the layout's own size.
    int pixelStride = 0;
    Layout layout = Layout::Luma;
};

// Light-on-dark codes read as dark-on-light: the brightness of `picture`, inverted, into `out`.
Luminance invertedLuminance(const Luminance &picture, std::vector<std::uint8_t> &out);
