/*
 * Number helpers for the services' upload formats, built on FormatSignificant with a fixed point.
 */
#include "services/service_numbers.h"

#include "core/text_format.h"

#include <cmath>

namespace brezmor {

std::optional<double> NearestEven(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1.0;
    // A half rounds to the even side: -2.5 has floor -3, and fmod gives -1, so the result is -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

QString PointDecimal(float value, int significantDigits, int decimals)
{
    return FormatSignificant(value, significantDigits, decimals, u'.');
}

}  // namespace brezmor
