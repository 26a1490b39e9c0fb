/*
 * Splits the input into a name, an issuer and a key, and checks what an accepted setup key
 * promises about the account made from it.
 */
#include "fuzz_support.h"
#include "totp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The key comes last, so it takes all the remaining bytes, 0xFF included.
    const QList<QString> texts = fuzzedTexts(data, size, 3);
    const QString &name = texts[0];
    const QString &issuer = texts[1];
    const QString &key = texts[2];
    const auto account =
        Totp::parseSetupKey(name, key, issuer, [] { return QStringLiteral("ID"); });
    if (!account)
        return 0;
    FUZZ_CHECK(account->secret.size() >= 8);
    FUZZ_CHECK(!account->secret.contains(u' ') && !account->secret.contains(u'-'));
    FUZZ_CHECK(Totp::decodeBase32(account->secret).has_value());
    FUZZ_CHECK(!account->label.isEmpty() && account->label == account->label.trimmed());
    // Unlike the label, the issuer may keep outer spaces; it just cannot be blank.
    FUZZ_CHECK(!account->issuer.trimmed().isEmpty());
    // A stored secret is already in its final form: entering it again changes nothing.
    const auto again =
        Totp::parseSetupKey(name, account->secret, issuer, [] { return QStringLiteral("ID"); });
    FUZZ_CHECK(again && again->secret == account->secret);
    return 0;
}
