#pragma once

#include <QString>

#include <optional>

namespace brezmor {

// The nearest whole number, halves to even (2.5 gives 2, 3.5 gives 4), as
// the services have always rounded; nothing for a value that is not finite.
[[nodiscard]] std::optional<double> NearestEven(double value);

// A number with a decimal point whatever the locale, as every online
// service wants it: rounded to whichever is coarser, `significantDigits`
// or `decimals`, and shown with exactly `decimals` decimals.
[[nodiscard]] QString PointDecimal(float value, int significantDigits, int decimals);

}  // namespace brezmor
