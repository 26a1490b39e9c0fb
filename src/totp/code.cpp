#include "base32.h"
#include "hmac_sha1.h"
#include "totp.h"

#include <cmath>

namespace Totp {

namespace {

constexpr std::uint32_t Modulus = 1'000'000;
constexpr int Digits = 6;

QString fallbackCode()
{
    return QStringLiteral("------");
}

// Whole seconds since 1970, truncated toward zero. The clock never gives an instant outside
// this range; it is refused rather than converted, which would be undefined behaviour.
std::optional<qint64> wholeSeconds(double now)
{
    constexpr double Limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(now) || now >= Limit || now < -Limit)
        return std::nullopt;
    return static_cast<qint64>(now);
}

} // namespace

std::optional<QString> hotp(const QString &secret, qint64 counter)
{
    const auto key = detail::decodeBase32Secret(secret);
    if (!key || key->size() == 0)
        return std::nullopt;

    // RFC 4226 section 5.2: the counter as 8 big-endian bytes; a negative counter keeps its
    // two's-complement pattern.
    auto moving = static_cast<std::uint64_t>(counter);
    std::array<std::uint8_t, 8> message;
    for (auto it = message.rbegin(); it != message.rend(); ++it, moving >>= 8)
        *it = static_cast<std::uint8_t>(moving);

    detail::Sha1Digest mac;
    if (!detail::hmacSha1({key->data(), key->size()}, message, mac))
        return std::nullopt;

    // RFC 4226 section 5.3, dynamic truncation.
    const unsigned offset = mac[19] & 0x0F;
    std::uint32_t value = (std::uint32_t(mac[offset] & 0x7F) << 24) |
                          (std::uint32_t(mac[offset + 1]) << 16) |
                          (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
    detail::wipe(mac.data(), mac.size());
    value %= Modulus;

    QString digits(Digits, Qt::Uninitialized);
    for (int i = Digits - 1; i >= 0; --i, value /= 10)
        digits[i] = QChar(u'0' + value % 10);
    return digits;
}

QString code(const QString &secret, double now)
{
    const auto seconds = wholeSeconds(now);
    if (!seconds)
        return fallbackCode(); // as an unusable secret
    return hotp(secret, *seconds / Period).value_or(fallbackCode());
}

int secondsLeft(double now)
{
    const qint64 elapsed = (wholeSeconds(now).value_or(0) % Period + Period) % Period;
    return int(Period - elapsed);
}

} // namespace Totp
