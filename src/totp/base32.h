#pragma once

#include "secret_bytes.h"

#include <QStringView>

#include <optional>

namespace Totp::detail {

// RFC 4648 section 6 alphabet, case-insensitive; "=" and U+0020 are skipped wherever they
// stand; leftover bits are dropped. Absent when any other character appears.
std::optional<SecretBytes> decodeBase32Secret(QStringView text);

} // namespace Totp::detail
