#include "fuzz_support.h"
#include "totp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzedTexts(data, size, 1).front();
    const auto account = Totp::parse(text, [] { return QStringLiteral("ID"); });
    if (!account)
        return 0;
    // An accepted link always carries a usable-looking secret and an issuer.
    FUZZ_CHECK(!account->secret.isEmpty());
    FUZZ_CHECK(!account->secret.contains(u' '));
    FUZZ_CHECK(Totp::decodeBase32(account->secret).has_value());
    FUZZ_CHECK(!account->issuer.isEmpty());
    FUZZ_CHECK(account->id == QStringLiteral("ID"));
    FUZZ_CHECK(Totp::code(account->secret, 1.7e9).size() == 6);
    // Parsing is a function of the text: the same text gives the same account.
    FUZZ_CHECK(Totp::parse(text, [] { return QStringLiteral("ID"); }) == account);
    return 0;
}
