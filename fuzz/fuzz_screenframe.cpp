// A screen cast frame as a producer could describe it: any layout, size, stride and offset over
// any bytes. The brightness is read only when every pixel lies inside the bytes given.
#include "screen_frame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Layout, width, height, stride and offset first; the rest is the buffer.
    constexpr std::size_t Header = 1 + 2 + 2 + 4 + 2;
    if (size < Header)
        return 0;
    auto take = [&data](std::size_t bytes) {
        std::uint64_t value = 0;
        std::memcpy(&value, data, bytes);
        data += bytes;
        return value;
    };
    ScreenFrame frame;
    frame.layout = ScreenFrame::Layout(take(1) % 10);
    // Signed, so that negative sizes and strides come up too.
    frame.width = std::int16_t(take(2));
    frame.height = std::int16_t(take(2));
    frame.stride = std::int32_t(take(4));
    frame.offset = take(2);
    frame.size = size - Header;
    // The buffer on the heap of its exact size: a read past it is the sanitizer's to report.
    auto *buffer = static_cast<std::uint8_t *>(std::malloc(frame.size == 0 ? 1 : frame.size));
    std::memcpy(buffer, data, frame.size);
    frame.data = buffer;
    const std::optional<GreyPicture> grey = luminanceOf(frame);
    if (grey && grey->pixels.size() != std::size_t(grey->width) * std::size_t(grey->height))
        std::abort();
    std::free(buffer);
    return 0;
}
