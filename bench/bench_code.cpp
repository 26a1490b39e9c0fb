// Cost of one code for the account row, which makes one per visible account every second:
// Totp::code with the secret decoded on every call, against a floor of the four SHA-1 block
// compressions that any HMAC-SHA-1 needs, run through the same hash.
#include "base32.h"
#include "hmac_sha1.h"
#include "totp.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv, "BM_Floor");
}
