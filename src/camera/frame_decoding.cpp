#include "frame_decoding.h"

#include "frame_luminance.h"
#include "qr_decoder.h"

QList<DetectedObject> decodeFrame(QrDecoder &decoder, const QVideoFrame &frame,
                                  std::vector<std::uint8_t> &scratch)
{
    // Must stay alive through the decode, since the view points into the mapped frame or scratch.
    const FrameLuminance luminance(frame, scratch);
    if (!luminance.view())
        return {};
    return decoder.decode(*luminance.view());
}
