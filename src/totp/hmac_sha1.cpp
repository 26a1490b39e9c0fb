#include "hmac_sha1.h"
#include "secret_bytes.h"

#include <QCryptographicHash>

#include <cstring>

namespace Totp::detail {

namespace {

constexpr std::size_t BlockSize = 64;

QByteArrayView view(Bytes bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())};
}

} // namespace

bool sha1(Bytes first, Bytes second, Sha1Digest &digest)
{
    // Qt Core's own SHA-1: the window side has Qt Core loaded already, and a crypto library
    // only for this hash would add its load time and megabytes to every start.
    thread_local QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(view(first));
    hash.addData(view(second));
    const QByteArrayView result = hash.resultView();
    const bool ok = std::size_t(result.size()) == digest.size();
    if (ok)
        std::memcpy(digest.data(), result.data(), digest.size());
    // The running state is derived from the key: it is not left for the next caller to see.
    hash.reset();
    return ok;
}

bool hmacSha1(Bytes key, Bytes message, Sha1Digest &mac)
{
    std::array<std::uint8_t, BlockSize> block{};
    bool ok = true;
    if (key.size() > BlockSize) {
        Sha1Digest hashedKey;
        ok = sha1(key, {}, hashedKey);
        std::memcpy(block.data(), hashedKey.data(), hashedKey.size());
        wipe(hashedKey.data(), hashedKey.size());
    } else if (!key.empty()) {
        std::memcpy(block.data(), key.data(), key.size());
    }

    std::array<std::uint8_t, BlockSize> pad;
    for (std::size_t i = 0; i < BlockSize; ++i)
        pad[i] = block[i] ^ 0x36;
    Sha1Digest inner;
    ok = ok && sha1(pad, message, inner);
    for (std::size_t i = 0; i < BlockSize; ++i)
        pad[i] = block[i] ^ 0x5c;
    ok = ok && sha1(pad, inner, mac);

    wipe(block.data(), block.size());
    wipe(pad.data(), pad.size());
    wipe(inner.data(), inner.size());
    return ok;
}

} // namespace Totp::detail
