#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstring>

namespace Totp {

// Zeroes memory that held a secret in a way the compiler may not drop as a dead store.
// A plain memset with a barrier: as cheap as memset, which matters once a second per account.
inline void wipe(void *data, std::size_t size)
{
    std::memset(data, 0, size);
    asm volatile("" : : "r"(data) : "memory");
}

// Zeroes the bytes and lets them go. Bytes shared with another array are left to their last
// owner: writing through a shared array would copy the secret first.
inline void wipe(QByteArray &data)
{
    if (data.isDetached())
        wipe(data.data(), std::size_t(data.size()));
    data.clear();
}

} // namespace Totp
