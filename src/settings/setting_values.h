#pragma once

#include <QStringView>

#include <optional>

namespace brezmor {

// The value texts of the settings file. Numbers and dates follow the user's
// regional settings, as they always have, so a file is read back under the
// locale it was written in. Decimal numbers are those of platform/numbers.h,
// a point read as well, with exponents for the tiny and the huge; date-times
// those of platform/date_text.h, the time left out at exactly midnight.

// A decimal integer, or a hexadecimal one after "$" or "0x", with an optional
// sign in front. Hexadecimal covers all 32 bits, so "$FF00000F" reads as the
// system colour -16777201 that the file holds in decimal.
[[nodiscard]] std::optional<int> parseIniInteger(QStringView text);

}  // namespace brezmor
