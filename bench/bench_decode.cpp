// Cost of reading one camera frame on the decoder's thread, at the two common camera sizes,
// with a code in view and without (the usual case while the user aims). The frames are NV12,
// what most webcams deliver once GStreamer has decoded their MJPEG, and include mapping.
#include "frame_decoding.h"
#include "qr_decoder.h"
#include "qr_frames.h"

#include <benchmark/benchmark.h>

namespace {

const QString Link =
    QStringLiteral("otpauth://totp/ACME:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME");

enum class View { Nothing, Code, DarkPageCode };

void readFrames(benchmark::State &state, QSize size, View view)
{
    QList<QrFrames::Placed> codes;
    if (view != View::Nothing)
        codes.append({Link, {0.5, 0.5}, size.height() / 2});
    const QVideoFrame frame = QrFrames::frame(
        QrFrames::scene(size, codes, view == View::DarkPageCode), QVideoFrameFormat::Format_NV12);
    QrDecoder decoder;
    std::vector<std::uint8_t> scratch;
    // A light-on-dark code is found from the second frame on; start there.
    decodeFrame(decoder, frame, scratch);
    std::size_t found = 0;
    for (auto _ : state)
        found += std::size_t(decodeFrame(decoder, frame, scratch).size());
    if (view != View::Nothing && found != std::size_t(state.iterations()))
        state.SkipWithError("the code was not read from every frame");
    if (view == View::Nothing && found != 0)
        state.SkipWithError("a code was read from an empty frame");
}

const QSize Hd(1280, 720);
const QSize FullHd(1920, 1080);

} // namespace

BENCHMARK_CAPTURE(readFrames, Hd_Nothing, Hd, View::Nothing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFrames, Hd_Code, Hd, View::Code)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFrames, Hd_DarkPageCode, Hd, View::DarkPageCode)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFrames, FullHd_Nothing, FullHd, View::Nothing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFrames, FullHd_Code, FullHd, View::Code)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFrames, FullHd_DarkPageCode, FullHd, View::DarkPageCode)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
