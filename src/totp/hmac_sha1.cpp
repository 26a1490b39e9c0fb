#include "hmac_sha1.h"
#include "secret_bytes.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace Totp::detail {

namespace {

constexpr std::size_t BlockSize = 64;

// Fetched once: an implicit fetch inside every EVP_DigestInit costs a provider lookup.
const EVP_MD *sha1Digest()
{
    static EVP_MD *const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md;
}

struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

EVP_MD_CTX *threadContext()
{
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    return context.get();
}

} // namespace

bool sha1(Bytes first, Bytes second, Sha1Digest &digest)
{
    const EVP_MD *md = sha1Digest();
    EVP_MD_CTX *context = threadContext();
    if (md == nullptr || context == nullptr)
        return false;
    unsigned int length = 0;
    return EVP_DigestInit_ex2(context, md, nullptr) == 1 &&
           EVP_DigestUpdate(context, first.data(), first.size()) == 1 &&
           EVP_DigestUpdate(context, second.data(), second.size()) == 1 &&
           EVP_DigestFinal_ex(context, digest.data(), &length) == 1 && length == digest.size();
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
