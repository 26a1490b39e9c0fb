#pragma once

#include "wipe.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Totp::detail {

using Totp::wipe;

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
