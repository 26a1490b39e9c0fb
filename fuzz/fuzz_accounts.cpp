#include "fuzz_support.h"
#include "totp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto accounts = Totp::decodeAccounts(bytes);
    if (!accounts)
        return 0;
    // What is written reads back as the same list, and writing that again is stable.
    const QByteArray written = Totp::encodeAccounts(*accounts);
    const auto reread = Totp::decodeAccounts(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == *accounts);
    FUZZ_CHECK(Totp::encodeAccounts(*reread) == written);
    return 0;
}
