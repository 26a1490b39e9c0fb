/*
 * Chooses inline or heap storage once, from the capacity, and keeps data_ pointing at storage this
 * object owns.
 */
#include "secret_bytes.h"

#include <utility>

namespace Totp::detail {

SecretBytes::SecretBytes(std::size_t capacity)
{
    if (capacity > InlineCapacity) {
        heap_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        data_ = heap_.get();
    }
}

SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : heap_(std::move(other.heap_))
    , size_(other.size_)
{
    if (heap_) {
        data_ = heap_.get();
        // With size 0, the moved-from destructor wipes nothing.
        other.data_ = other.inline_.data();
        other.size_ = 0;
    } else {
        std::memcpy(inline_.data(), other.inline_.data(), size_);
    }
}

} // namespace Totp::detail
