#pragma once

#include "luminance.h"

#include <QVideoFrame>

#include <cstdint>
#include <optional>
#include <vector>

// The brightness of one camera frame as the decoder reads it, valid while this object lives.
// Formats with a luma plane or luma bytes are read in place from the mapped frame; packed RGB
// is read by the decoder itself; anything else (JPEG, 10-bit) is converted by Qt into
// `scratch`.
class FrameLuminance {
public:
    FrameLuminance(const QVideoFrame &frame, std::vector<std::uint8_t> &scratch);
    ~FrameLuminance();
    FrameLuminance(const FrameLuminance &) = delete;
    FrameLuminance &operator=(const FrameLuminance &) = delete;

    const std::optional<Luminance> &view() const { return view_; }

private:
    QVideoFrame frame_;
    // Copies of a frame share its mapping (the preview may hold one): only ours is undone.
    bool mapped_ = false;
    std::optional<Luminance> view_;
};
