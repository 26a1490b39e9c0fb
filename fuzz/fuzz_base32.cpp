/*
 * Runs one arbitrary text through the Base32 decoder and the code generator, and aborts when the
 * two disagree on whether it holds a key.
 */
#include "fuzz_support.h"
#include "totp.h"

#include <algorithm>

namespace {

bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzedTexts(data, size, 1).front();
    const auto bytes = Totp::decodeBase32(text);

    const QString code = Totp::code(text, 1.7e9);
    FUZZ_CHECK(code.size() == 6);
    FUZZ_CHECK((code == QStringLiteral("------")) == (!bytes || bytes->isEmpty()));

    // Past ASCII, lowercasing can turn a foreign character into an alphabet letter: U+212A becomes
    // k.
    if (!isAscii(text))
        return 0;
    // ASCII: case does not matter, and n alphabet characters give 5n/8 bytes.
    FUZZ_CHECK(Totp::decodeBase32(text.toLower()) == bytes);
    if (bytes) {
        const qsizetype letters = text.size() - text.count(u'=') - text.count(u' ');
        // Leftover bits are dropped: 2 letters hold 10 bits and give 1 byte.
        FUZZ_CHECK(bytes->size() == letters * 5 / 8);
    }
    return 0;
}
