/*
 * Turns a pressure, its tendency, the mean wind and the month into one of 26 fixed forecast texts,
 * and sorts pressure trends into tendencies and descriptive texts. The forecaster shifts the
 * pressure by a wind fraction and a summer fraction of the configured range, and cuts the range
 * into 22 steps. It then looks the step up in the row of kTextIndex for the tendency, and that
 * entry picks the text from kForecastTexts. The functions read only their arguments and the
 * constant tables.
 */
#include "core/forecast.h"

#include "core/wind.h"

#include <array>
#include <cmath>
#include <limits>

namespace brezmor {
namespace {

constexpr std::array<const char16_t*, 26> kForecastTexts = {
    u"Settled fine",
    u"Fine weather",
    u"Becoming fine",
    u"Fine, becoming less settled",
    u"Fine, possible showers",
    u"Fairly fine, improving",
    u"Fairly fine, possible showers early",
    u"Fairly fine, showery later",
    u"Showery early, improving",
    u"Changeable, mending",
    u"Fairly fine, showers likely",
    u"Rather unsettled clearing later",
    u"Unsettled, probably improving",
    u"Showery, bright intervals",
    u"Showery, becoming less settled",
    u"Changeable, some precipitation",
    u"Unsettled, short fine intervals",
    u"Unsettled, precipitation later",
    u"Unsettled, some precipitation",
    u"Mostly very unsettled",
    u"Occasional precipitation, worsening",
    u"Precipitation at times, very unsettled",
    u"Precipitation at frequent intervals",
    u"Precipitation, very unsettled",
    u"Stormy, may improve",
    u"Stormy, much precipitation",
};

// Each row has one entry per step of the range, lowest pressure first; the whole number of steps a
// pressure lies above the low end selects the entry.
constexpr int kSteps = 22;
using TextIndices = std::array<int, kSteps>;

// Indexed by PressureTendency: steady, rising, falling.
constexpr std::array<TextIndices, 3> kTextIndex = {{
    {25, 25, 25, 25, 25, 25, 23, 23, 22, 18, 15, 13, 10, 4, 1, 1, 0, 0, 0, 0, 0, 0},
    {25, 25, 25, 24, 24, 19, 16, 12, 11, 9, 8, 6, 5, 2, 1, 1, 0, 0, 0, 0, 0, 0},
    {25, 25, 25, 25, 25, 25, 25, 25, 23, 23, 21, 20, 17, 14, 7, 3, 1, 1, 1, 0, 0, 0},
}};

// Fraction of the range added for the wind from each compass sector, north
// first, in the northern hemisphere. South of the equator the weather comes
// round the other way, so each fraction belongs to the opposite point.
constexpr std::array<double, 16> kWindFraction = {
    0.06, 0.05, 0.05, 0.02, -0.005, -0.02, -0.05, -0.085,
    -0.12, -0.10, -0.06, -0.045, -0.03, -0.005, 0.015, 0.03};

// In summer a rising tendency adds this fraction of the range and a falling one subtracts it; with
// a 100 mb range that is ±7 mb.
constexpr double kSeasonFraction = 0.07;

double WindFraction(std::optional<int> windSector, Hemisphere hemisphere)
{
    const auto sectors = static_cast<int>(kWindFraction.size());
    if (!windSector || *windSector < 0 || *windSector >= sectors)
        return 0.0;
    // South of the equator the sector is turned half round. North (0) then reads entry 8, so a
    // north wind subtracts 0.12 of the range instead of adding 0.06.
    const int halfTurn = hemisphere == Hemisphere::Southern ? sectors / 2 : 0;
    return kWindFraction[static_cast<std::size_t>((*windSector + halfTurn) % sectors)];
}

bool IsSummer(int month, Hemisphere hemisphere)
{
    const bool aprilToSeptember = month >= 4 && month <= 9;
    if (hemisphere == Hemisphere::Northern)
        return aprilToSeptember;
    // Southern summer is October to March. A month outside 1-12 is never summer in either
    // hemisphere, since the northern test also needs 4-9.
    return month >= 1 && month <= 12 && !aprilToSeptember;
}

double SeasonAdjustment(int month, Hemisphere hemisphere, PressureTendency trend, double range)
{
    if (!IsSummer(month, hemisphere))
        return 0.0;
    switch (trend) {
    case PressureTendency::Rising:
        return kSeasonFraction * range;
    case PressureTendency::Falling:
        return -kSeasonFraction * range;
    case PressureTendency::Steady:
        break;
    }
    return 0.0;
}

}  // namespace

PressureTendency TendencyOfTrend(float trendPerHour)
{
    if (trendPerHour > 0.1f)
        return PressureTendency::Rising;
    if (trendPerHour < -0.1f)
        return PressureTendency::Falling;
    return PressureTendency::Steady;
}

QString PressureTendencyText(double threeHourChangeMb)
{
    if (std::isnan(threeHourChangeMb))
        return QStringLiteral("Steady");
    // Rounding to four decimals removes single-precision noise: 1.50004 becomes 1.5, which is not
    // above 1.5 and so stays "Rising slowly".
    const double x = std::round(threeHourChangeMb * 1e4) / 1e4;
    if (x > 6.0)
        return QStringLiteral("Rising very rapidly");
    if (x > 3.5)
        return QStringLiteral("Rising quickly");
    if (x > 1.5)
        return QStringLiteral("Rising");
    if (x > 0.1)
        return QStringLiteral("Rising slowly");
    // Falling mirrors rising: a limit reached exactly keeps the milder text,
    // so -6.0 is "Falling quickly" as +6.0 is "Rising quickly".
    if (x < -6.0)
        return QStringLiteral("Falling very rapidly");
    if (x < -3.5)
        return QStringLiteral("Falling quickly");
    if (x < -1.5)
        return QStringLiteral("Falling");
    if (x < -0.1)
        return QStringLiteral("Falling slowly");
    return QStringLiteral("Steady");
}

std::optional<int> ForecastWindSector(float windAverage, int averageBearing)
{
    if (windAverage < 0.1f || averageBearing == 0)
        return std::nullopt;
    return CompassSector(averageBearing);
}

QString ZambrettiForecast(int month, std::optional<int> windSector, PressureTendency trend, double lowMb,
                          double highMb, Hemisphere hemisphere, double pressureMb)
{
    const double range = highMb - lowMb;
    const double step = range / kSteps;

    double adjusted = pressureMb + WindFraction(windSector, hemisphere) * range
                      + SeasonAdjustment(month, hemisphere, trend, range);
    // A pressure at or above the high end is pulled 1 mb below it. For example, with 950-1050 and
    // an adjusted 1060, the pressure becomes 1049, the offset 99, the position 21.78 and the step
    // 21, the last one.
    if (adjusted >= highMb)
        adjusted = highMb - 1.0;

    // Steps above the low end. With no range at all the pressure, held below
    // the high end just above, is below the low end as well.
    const double offset = adjusted - lowMb;
    // A zero step would divide by zero. Multiplying by infinity instead keeps the sign, so the
    // always negative offset of a zero range gives minus infinity and the low "Exceptional
    // Weather" end. A NaN offset still gives NaN.
    const double position = step != 0.0 ? offset / step : offset * std::numeric_limits<double>::infinity();
    if (std::isnan(position))
        return QStringLiteral("Not available");

    QString text;
    int z = 0;
    if (position < 0.0) {
        text = QStringLiteral("Exceptional Weather, ");
    } else if (position >= kSteps) {
        text = QStringLiteral("Exceptional Weather, ");
        z = kSteps - 1;
    } else {
        // Worked example: with a range of 950-1050 the step is about 4.545. A pressure of 1000
        // with a north wind, in July, rising, becomes 1000 + 6 + 7 = 1013. That gives an offset of
        // 63 and a position of 13.86, so entry 13 of the rising row is used.
        z = static_cast<int>(std::floor(position));
    }
    const int index = kTextIndex[static_cast<std::size_t>(trend)][static_cast<std::size_t>(z)];
    return text + QString::fromUtf16(kForecastTexts[static_cast<std::size_t>(index)]);
}

}  // namespace brezmor
