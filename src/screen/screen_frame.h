#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One frame of a screen cast as its producer hands it over, described by what the producer
// claims: nothing here is trusted until luminanceOf() has checked it against the bytes given.
struct ScreenFrame {
    // The 8-bit packed layouts a screen cast offers, named by their bytes in memory.
    enum class Layout { Bgrx, Rgbx, Xrgb, Xbgr, Bgra, Rgba, Argb, Abgr, Rgb, Bgr };

    Layout layout = Layout::Bgrx;
    int width = 0;
    int height = 0;
    // Bytes from one row to the next, as claimed.
    std::int64_t stride = 0;
    // The bytes the buffer really holds, and where the frame starts in them.
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
};

// A frame's brightness, one byte a pixel, row after row.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The largest frame side taken: larger than any screen, small enough that a picture's bytes
// stay far from overflowing.
constexpr int MaxFrameSide = 16384;

// Bytes per pixel of a layout.
int bytesPerPixel(ScreenFrame::Layout layout);

// The brightness of `frame`, or nothing when the frame does not fit in its bytes, has no
// pixels or is larger than any screen.
std::optional<GreyPicture> luminanceOf(const ScreenFrame &frame);
