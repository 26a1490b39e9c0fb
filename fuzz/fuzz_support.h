#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// An invariant that does not hold is a finding: stop the run so libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__,           \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Texts the way they reach the parsers. The first byte picks the form: raw UTF-16 when it is
// a multiple of 8 (reaching every code unit and lone surrogates), else UTF-8, as links and
// typed keys arrive. The rest holds `count` fields split at 0xFF bytes, which never occur in
// UTF-8; the last field takes all that remains.
inline QList<QString> fuzzedTexts(const std::uint8_t *data, std::size_t size, int count)
{
    QList<QString> texts;
    if (size == 0) {
        texts.resize(count);
        return texts;
    }
    const bool utf16 = data[0] % 8 == 0;
    std::size_t start = 1;
    for (int field = 0; field < count; ++field) {
        std::size_t end = start;
        while (end < size && (field == count - 1 || data[end] != 0xFF))
            ++end;
        const auto *bytes = reinterpret_cast<const char *>(data + start);
        const auto length = static_cast<qsizetype>(end - start);
        texts.append(utf16 ? QString(reinterpret_cast<const QChar *>(bytes), length / 2)
                           : QString::fromUtf8(bytes, length));
        start = end < size ? end + 1 : end;
    }
    return texts;
}
