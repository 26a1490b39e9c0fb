// Cost of reading one picture of a 1920x1080 screen on the decoder's thread, as the screen
// reader hands it over (32-bit RGB, read in place), with a code on screen and without (the
// usual case while the user finds the setup page).
#include "qr_decoder.h"
#include "qr_frames.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

const QString Link =
    QStringLiteral("otpauth://totp/ACME:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME");

enum class View { Nothing, Code, DarkCode };

void readScreens(benchmark::State &state, View view)
{
    QList<QrFrames::Placed> codes;
    if (view != View::Nothing)
        codes.append({Link, {0.7, 0.4}, 270});
    const QImage picture = QrFrames::screen({1920, 1080}, codes, view == View::DarkCode);
    QrDecoder decoder;
    // A light-on-dark code is found from the second picture on; start there.
    decoder.decode(picture);
    std::size_t found = 0;
    for (auto _ : state)
        found += std::size_t(decoder.decode(picture).size());
    if (view != View::Nothing && found != std::size_t(state.iterations()))
        state.SkipWithError("the code was not read from every picture");
    if (view == View::Nothing && found != 0)
        state.SkipWithError("a code was read from an empty screen");
}

} // namespace

BENCHMARK_CAPTURE(readScreens, FullHd_Nothing, View::Nothing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readScreens, FullHd_Code, View::Code)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readScreens, FullHd_DarkCode, View::DarkCode)->Unit(benchmark::kMillisecond);

// The pictures are drawn with text, which needs a platform for its fonts.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
