#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Totp::detail {

// Zeroes memory that held key material in a way the compiler may not drop as a dead store.
// A plain memset with a barrier: as cheap as memset, which matters once a second per account.
inline void wipe(void *data, std::size_t size)
{
    std::memset(data, 0, size);
    asm volatile("" : : "r"(data) : "memory");
}

// A fixed-capacity byte buffer for key material: kept on the stack when small (the common
// case, so decoding a secret every second costs no allocation) and wiped when it goes away.
class SecretBytes {
public:
    explicit SecretBytes(std::size_t capacity);
    SecretBytes(SecretBytes &&other) noexcept;
    ~SecretBytes() { wipe(data_, size_); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    SecretBytes &operator=(SecretBytes &&) = delete;

    void append(std::uint8_t byte) { data_[size_++] = byte; }
    const std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t InlineCapacity = 64;
    std::array<std::uint8_t, InlineCapacity> inline_; // only the first size_ bytes are ever set
    std::unique_ptr<std::uint8_t[]> heap_;
    std::uint8_t *data_ = inline_.data();
    std::size_t size_ = 0;
};

} // namespace Totp::detail
