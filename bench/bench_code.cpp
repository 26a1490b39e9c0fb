// Cost of one code for the account row, which makes one per visible account every second:
// Totp::code with the secret decoded on every call, against a floor of the four SHA-1 block
// compressions that any HMAC-SHA-1 needs, run through the same hash.
#include "base32.h"
#include "hmac_sha1.h"
#include "totp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

void codeFor(benchmark::State &state, const QString &secret)
{
    double now = 1'700'000'000.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Totp::code(secret, now));
        now += 30.0; // a new counter every call, as across periods
    }
}

void BM_Code16(benchmark::State &state)
{
    codeFor(state, QStringLiteral("JBSWY3DPEHPK3PXP"));
}

void BM_Code32(benchmark::State &state)
{
    codeFor(state, QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
}

// Inner hash: one pad block plus the 8-byte counter; outer hash: one pad block plus the inner
// digest. Each pads to two blocks, so four compressions in all.
void BM_Floor(benchmark::State &state)
{
    std::array<std::uint8_t, 64> pad{};
    std::array<std::uint8_t, 8> message{};
    Totp::detail::Sha1Digest inner{};
    Totp::detail::Sha1Digest outer{};
    for (auto _ : state) {
        Totp::detail::sha1(pad, message, inner);
        Totp::detail::sha1(pad, inner, outer);
        benchmark::DoNotOptimize(outer);
        ++message[7];
    }
}

// The two parts of a code on their own, to see where the time over the floor goes.
void BM_Decode16(benchmark::State &state)
{
    const QString secret = QStringLiteral("JBSWY3DPEHPK3PXP");
    for (auto _ : state)
        benchmark::DoNotOptimize(Totp::detail::decodeBase32Secret(secret));
}

void BM_Hmac10ByteKey(benchmark::State &state)
{
    const std::array<std::uint8_t, 10> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::array<std::uint8_t, 8> message{};
    Totp::detail::Sha1Digest mac;
    for (auto _ : state) {
        Totp::detail::hmacSha1(key, message, mac);
        benchmark::DoNotOptimize(mac);
        ++message[7];
    }
}

BENCHMARK(BM_Code16);
BENCHMARK(BM_Code32);
BENCHMARK(BM_Floor);
BENCHMARK(BM_Decode16);
BENCHMARK(BM_Hmac10ByteKey);

// Prints the usual table, then each benchmark's time as a multiple of the floor, from the
// medians when run with repetitions. The ratio is what to compare across machines: the
// floor moves with the processor and the load on it, the ratio much less.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = nanoseconds_.find("BM_Floor");
        if (floor == nanoseconds_.end())
            return;
        for (const auto &[name, ns] : nanoseconds_) {
            if (name != "BM_Floor")
                std::printf("%s: %.0f ns per call, %.2f x floor (%.0f ns)\n", name.c_str(), ns,
                            ns / floor->second, floor->second);
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
