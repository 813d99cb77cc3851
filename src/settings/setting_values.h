#pragma once

#include "platform/datetime.h"
#include "platform/regional.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace brezmor {

// The value texts of the settings file. Numbers and dates follow the user's
// regional settings, as they always have, so a file is read back under the
// locale it was written in. Decimal numbers are those of platform/numbers.h,
// a point read as well, with exponents for the tiny and the huge.

// A decimal integer, or a hexadecimal one after "$" or "0x", with an optional
// sign in front. Hexadecimal covers all 32 bits, so "$FF00000F" reads as the
// system colour -16777201 that the file holds in decimal.
[[nodiscard]] std::optional<int> parseIniInteger(QStringView text);

// The regional short date, a space and the long time; the time is left out
// at exactly midnight.
[[nodiscard]] QString formatIniDateTime(TDateTime moment, const RegionalSettings& regional);
[[nodiscard]] std::optional<TDateTime> parseIniDateTime(QStringView text, const RegionalSettings& regional);
[[nodiscard]] QString shortDateText(TDateTime moment, const RegionalSettings& regional);

}  // namespace brezmor
