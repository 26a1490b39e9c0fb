/*
 * Turns Base32 text into key bytes held in a SecretBytes. Pure ASCII text goes straight through a
 * 128-entry lookup table, and everything else takes a slower Unicode path. Both feed 5-bit values
 * to a BitSink, which packs them into bytes. Appending to a SecretBytes checks no bounds, so each
 * path first sizes the buffer for its whole input.
 */
#include "base32.h"

#include "text.h"
#include "totp.h"

#include <QTextBoundaryFinder>

#include <array>
#include <cstdint>

namespace Totp::detail {

namespace {

// Both markers lie above the 5-bit values 0 to 31, and Skip is the lower, so `value >= Skip`
// catches both.
constexpr std::uint8_t Bad = 0xFF;
constexpr std::uint8_t Skip = 0xFE;

// ASCII to 5-bit value; lower case maps like upper case (ASCII upper-casing), "=" and " " skip.
constexpr std::array<std::uint8_t, 128> makeTable()
{
    std::array<std::uint8_t, 128> table{};
    table.fill(Bad);
    for (std::uint8_t i = 0; i < 26; ++i) {
        table['A' + i] = i;
        table['a' + i] = i;
    }
    for (std::uint8_t i = 0; i < 6; ++i)
        table['2' + i] = 26 + i;
    table['='] = Skip;
    table[' '] = Skip;
    return table;
}
constexpr auto Table = makeTable();

class BitSink {
public:
    explicit BitSink(SecretBytes &out)
        : out_(out)
    {
    }
    // High bits come first. "ME" pushes 12 and 4: the accumulator holds 12 * 32 + 4 = 388 with 10
    // bits pending, so 388 >> 2 = 97 is written and 2 bits wait. Bits already written stay above
    // and are cut off by the cast.
    void push(std::uint8_t value)
    {
        accumulator_ = (accumulator_ << 5) | value;
        bits_ += 5;
        if (bits_ >= 8) {
            bits_ -= 8;
            out_.append(static_cast<std::uint8_t>(accumulator_ >> bits_));
        }
    }

private:
    SecretBytes &out_;
    std::uint64_t accumulator_ = 0;
    int bits_ = 0;
};

std::size_t capacityFor(qsizetype characters)
{
    // Rounding down is enough, as leftover bits are never written: 5 characters carry 25 bits,
    // hence 3 bytes.
    return static_cast<std::size_t>(characters) * 5 / 8;
}

std::optional<SecretBytes> decodeAscii(QStringView text)
{
    std::optional<SecretBytes> out(std::in_place, capacityFor(text.size()));
    BitSink sink(*out);
    for (QChar c : text) {
        const std::uint8_t value = Table[c.unicode()];
        if (value == Bad)
            return std::nullopt;
        if (value != Skip)
            sink.push(value);
    }
    return out;
}

// Beyond ASCII: Unicode upper-casing, then one alphabet letter per user-perceived character,
// compared under canonical equivalence (so KELVIN SIGN counts as "K").
std::optional<SecretBytes> decodeUnicode(QStringView text)
{
    QString upper = text.toString().toUpper();
    upper.remove(QChar(u'='));
    upper.remove(QChar(u' '));
    // Measured after upper-casing, which can lengthen the text.
    std::optional<SecretBytes> out(std::in_place, capacityFor(upper.size()));
    BitSink sink(*out);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, upper);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        QString character = upper.sliced(start, end - start);
        start = end;
        if (character.size() != 1 || !isAscii(character))
            character = character.normalized(QString::NormalizationForm_C);
        if (character.size() != 1 || !isAscii(character))
            return std::nullopt;
        const std::uint8_t value = Table[character.front().unicode()];
        // Skip is refused too, since both skipped characters were removed above.
        if (value >= Skip || character.front().isLower())
            return std::nullopt;
        sink.push(value);
    }
    return out;
}

} // namespace

std::optional<SecretBytes> decodeBase32Secret(QStringView text)
{
    return isAscii(text) ? decodeAscii(text) : decodeUnicode(text);
}

} // namespace Totp::detail

namespace Totp {

// Empty text gives an empty array, not an absent one.
std::optional<QByteArray> decodeBase32(const QString &text)
{
    const auto bytes = detail::decodeBase32Secret(text);
    if (!bytes)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(bytes->data()),
                      static_cast<qsizetype>(bytes->size()));
}

} // namespace Totp
