#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Totp::detail {

using Bytes = std::span<const std::uint8_t>;
using Sha1Digest = std::array<std::uint8_t, 20>;

// SHA-1 of `first` followed by `second`, on this thread's reused hash.
bool sha1(Bytes first, Bytes second, Sha1Digest &digest);

// RFC 2104 HMAC over SHA-1, written out so that the key's pads and copies are wiped after use.
bool hmacSha1(Bytes key, Bytes message, Sha1Digest &mac);

} // namespace Totp::detail
