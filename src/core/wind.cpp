/*
 * Handles each wind reading: DoWind calibrates the bearing, stores the raw speed and its
 * gust-multiplied value, then runs the updates in a fixed order: the rose ring, the latest-gust
 * checks, the speed ring that yields the average and gust, the vector ring that yields the average
 * bearing, and last the average-speed alarm and record. All rings live in m_wind and are read back
 * only within the ten-minute window. Free functions map bearings to the 16 compass sectors, and
 * speeds to Beaufort forces and wind-run increments.
 */
#include "core/wind.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "core/weather_core.h"
#include "settings/settings.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace brezmor {
namespace {

// One force per row, in rising order; BeaufortNumber returns the index of the first row whose
// limit the speed is below.
struct BeaufortRow {
    // Exclusive limit; the Hurricane row's 0 is never compared, because the scan stops before
    // index kHurricane.
    int tenthsMsBelow;
    const char16_t* description;
};

// The upper limit of each force in tenths of a metre per second; force 12
// has none.
constexpr std::array<BeaufortRow, 13> kBeaufort = {{
    {3, u"Calm"},
    {16, u"Light Air"},
    {34, u"Light breeze"},
    {55, u"Gentle breeze"},
    {80, u"Moderate breeze"},
    {108, u"Fresh breeze"},
    {139, u"Strong breeze"},
    {172, u"Near gale"},
    {208, u"Gale"},
    {245, u"Strong gale"},
    {285, u"Storm"},
    {327, u"Violent storm"},
    {0, u"Hurricane"},
}};

// One metre per second, in thousandths of each wind unit.
constexpr std::array<int, 4> kThousandthsPerMs = {1000, 2237, 3600, 1944};

// Index of the last Beaufort row, and also the bound of the scan in BeaufortNumber.
constexpr int kHurricane = 12;

// Unit codes index kThousandthsPerMs directly, so any code outside 0 to 3 must be turned away
// before a lookup.
bool IsKnownWindUnit(WindUnit unit)
{
    const int code = static_cast<int>(unit);
    return code >= 0 && code < static_cast<int>(kThousandthsPerMs.size());
}

double Radians(int degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Hundredths of a degree, so the 11.25-degree half-sector is a whole
// number; brought into 0..35999 so a negative bearing cannot index before
// the table.
constexpr int SectorArithmetic(int bearing)
{
    // Worked through: bearing 11 gives 2225 and sector 0, bearing 12 gives 2325 and sector 1. The
    // 64-bit product keeps the multiplication by 100 from overflowing for any int.
    const std::int64_t centred = (static_cast<std::int64_t>(bearing) * 100 + 1125) % 36000;
    // C++ remainders take the dividend's sign. For example, bearing -20 gives -875, which becomes
    // 35125 and so sector 15.
    return static_cast<int>((centred < 0 ? centred + 36000 : centred) / 2250);
}

// Calibrated bearings are 0 to 360; a table spares the 3600 divisions of
// each recount of the rose.
constexpr std::array<std::uint8_t, 361> kSectorOfBearing = [] {
    std::array<std::uint8_t, 361> sectors{};
    // 360 is included because a calibrated bearing may be 360, which lands in sector 0 (37125 %
    // 36000 = 1125).
    for (int bearing = 0; bearing <= 360; ++bearing)
        sectors[static_cast<std::size_t>(bearing)] = static_cast<std::uint8_t>(SectorArithmetic(bearing));
    return sectors;
}();

}  // namespace

WindHistory::RecentSpeeds WindHistory::recentSpeeds(TDateTime now) const
{
    // updateSpeedHistory advances speedIndex after writing, so the slot just before it holds the
    // entry written last. With speedIndex 0, that slot is 199.
    const int newest = (speedIndex + kRingSize - 1) % kRingSize;
    double total = 0.0;
    int count = 0;
    float highest = 0.0f;
    for (int i = 0; i < kRingSize; ++i) {
        const SpeedEntry& entry = speeds[static_cast<std::size_t>(i)];
        const bool recent = inWindow(entry.time, now);
        // Counting the newest entry even when it falls outside the window keeps count at 1 or
        // more, so the division below never divides by zero.
        if (recent || i == newest) {
            total += entry.speed;
            ++count;
        }
        // The newest entry adds to the gust only when it is in the window. Because highest starts
        // at 0, the gust is never negative.
        if (recent && entry.speed > highest)
            highest = entry.speed;
    }
    return {static_cast<float>(total / count), highest};
}

WindHistory::VectorSums WindHistory::recentVectorSums(TDateTime now) const
{
    VectorSums sums;
    for (const VectorEntry& entry : vectors) {
        if (inWindow(entry.time, now)) {
            sums.x += static_cast<float>(entry.x);
            sums.y += static_cast<float>(entry.y);
        }
    }
    return sums;
}

// The table and SectorArithmetic agree for 0 to 360; any other value is computed.
int CompassSector(int bearing)
{
    return bearing >= 0 && bearing <= 360 ? kSectorOfBearing[static_cast<std::size_t>(bearing)]
                                          : SectorArithmetic(bearing);
}

int BeaufortNumber(float speed, WindUnit unit)
{
    if (!IsKnownWindUnit(unit))
        return 0;
    // Rounded to tenths in the reading's own unit before any conversion; for example, 12.34
    // becomes 123.
    const double tenths = std::round(static_cast<double>(speed) * 10.0);
    // Written as a negation so that NaN, like zero and negatives, also gives force 0.
    if (!(tenths > 0.0))
        return 0;
    // Far beyond any force limit, and small enough for exact integer steps.
    if (tenths >= 1e9)
        return kHurricane;
    // Integer division truncates. Example for unit code 3 (1944): 10.0 gives 100 tenths, then 100
    // * 1000 / 1944 = 51, which is below 55, so the result is force 3.
    const std::int64_t tenthsMs =
        static_cast<std::int64_t>(tenths) * 1000 / kThousandthsPerMs[static_cast<std::size_t>(unit)];
    for (int force = 0; force < kHurricane; ++force) {
        if (tenthsMs < kBeaufort[static_cast<std::size_t>(force)].tenthsMsBelow)
            return force;
    }
    return kHurricane;
}

QString BeaufortForce(float speed, WindUnit unit)
{
    return QString::number(BeaufortNumber(speed, unit));
}

QString BeaufortDescription(float speed, WindUnit unit)
{
    // BeaufortNumber returns only 0 to 12, so this index always falls within the 13 rows.
    return QString::fromUtf16(kBeaufort[static_cast<std::size_t>(BeaufortNumber(speed, unit))].description);
}

float WindRunIncrement(float average, WindUnit unit, int minutes)
{
    // Only MetresPerSecond is rescaled, to km per hour. For example, 5 m/s for 10 minutes gives 5
    // * 3.6 * 10 / 60 = 3.0 km.
    const double factor = unit == WindUnit::MetresPerSecond ? 3.6 : 1.0;
    return static_cast<float>(average * factor * minutes / 60.0);
}

void WeatherCore::DoWind(int bearing, float speed, float average, TDateTime time)
{
    const bool zeroBearing = m_settings.boolean(Setting::UseZeroBearing);
    const float gustMult = m_settings.single(Setting::WindGustMult);

    // The offset is applied first, so the rose, the gust bearing and the vectors all see the
    // calibrated bearing.
    int b = CalibrateBearing(bearing, m_settings.integer(Setting::WindDirOffset));
    // When calm and UseZeroBearing is set, bearing 0 is reported, and 0 is also what goes into the
    // rose and the vector ring.
    if (speed == 0.0f && zeroBearing)
        b = 0;
    m_conditions.bearing = b;
    showField(Display::Bearing);
    showField(Display::BearingCompass);

    m_conditions.rawWindSpeed = speed;
    // The rose and the speed ring keep the raw speed; only the latest and gust values carry the
    // multiplier.
    const float latest = speed * gustMult;
    m_conditions.latestWindSpeed = latest;
    showField(Display::LatestWind);

    updateWindRose(b, speed);
    checkLatestGust(latest, b, time);
    // The average returned here drives both the zero-bearing override and checkAverageSpeed below.
    const float windAverage = updateSpeedHistory(speed, average, gustMult, time);
    updateAverageBearing(b, latest, time);
    // This must follow updateAverageBearing, which would otherwise overwrite the 0.
    if (windAverage == 0.0f && zeroBearing)
        m_conditions.averageBearing = 0;
    showField(Display::AverageBearing);
    showField(Display::AverageBearingCompass);
    checkAverageSpeed(windAverage, time);
    // Set only after every field has been updated.
    m_conditions.windReceived = true;
}

void WeatherCore::checkLatestGust(float latest, int bearing, TDateTime time)
{
    if (beatsHigh(latest, m_records.record(HighGustRecord).value))
        newRecord(HighGustRecord, time, latest);
    checkAlarm(AlarmId::HighGust, latest);
    TodayExtremes& today = m_conditions.today;
    if (beatsHigh(latest, today.highGust)) {
        // The bearing is stored alongside today's new high gust, before the gust value itself.
        today.highGustBearing = bearing;
        showField(Display::TodayHighGustBearing);
        showField(Display::TodayHighGustCompass);
        setTodayExtreme(today.highGust, today.highGustTime, latest, time, Display::TodayHighGust,
                        Display::TodayHighGustTime);
    }
}

float WeatherCore::updateSpeedHistory(float speed, float stationAverage, float gustMult, TDateTime time)
{
    // Written at speedIndex and then advanced, so recentSpeeds treats this entry as the newest.
    m_wind.speeds[static_cast<std::size_t>(m_wind.speedIndex)] = {speed, time};
    m_wind.speedIndex = (m_wind.speedIndex + 1) % WindHistory::kRingSize;

    const WindHistory::RecentSpeeds recent = m_wind.recentSpeeds(time);
    // Either the ring's ten-minute mean of raw speeds or the station's own average; WindComp and
    // WindSpeedMult are applied to both.
    const float uncorrected = m_settings.boolean(Setting::Wind10MinAverage) ? recent.mean : stationAverage;
    const auto windAverage = static_cast<float>(uncorrected * m_settings.real(Setting::WindComp)
                                                * m_settings.single(Setting::WindSpeedMult));
    m_conditions.windAverage = windAverage;

    // The gust is the ring's highest raw speed times the gust multiplier, without WindComp or
    // WindSpeedMult.
    m_conditions.windGust = recent.highest * gustMult;
    showField(Display::WindGust);

    TodayExtremes& today = m_conditions.today;
    if (beatsHigh(windAverage, today.highWind))
        setTodayExtreme(today.highWind, today.highWindTime, windAverage, time, Display::TodayHighWind,
                        Display::TodayHighWindTime);
    return windAverage;
}

void WeatherCore::checkAverageSpeed(float windAverage, TDateTime time)
{
    checkAlarm(AlarmId::HighWind, windAverage);

    showField(Display::WindAverage);
    showField(Display::WindCaption);

    if (beatsHigh(windAverage, m_records.record(HighWindRecord).value))
        newRecord(HighWindRecord, time, windAverage);
}

void WeatherCore::updateWindRose(int bearing, float rawSpeed)
{
    const auto index = static_cast<std::size_t>(m_wind.roseIndex);
    m_wind.roseSpeeds[index] = rawSpeed;
    m_wind.roseBearings[index] = bearing;
    Q_EMIT m_hub.windRoseChanged();
    // roseFill stops at 3599, so the loop in windRoseTotals never reads past the arrays.
    if (m_wind.roseFill < WindHistory::kRoseSize - 1)
        ++m_wind.roseFill;
    m_wind.roseIndex = (m_wind.roseIndex + 1) % WindHistory::kRoseSize;
}

std::array<float, 16> WeatherCore::windRoseTotals() const
{
    std::array<float, WindHistory::kRoseSectors> totals{};
    // Before the first wrap, this also reads the empty slot at roseIndex. Its speed of 0 adds
    // nothing to the totals.
    for (int i = 0; i <= m_wind.roseFill; ++i) {
        const auto entry = static_cast<std::size_t>(i);
        // CompassSector returns 0 to 15, matching the kRoseSectors totals.
        totals[static_cast<std::size_t>(CompassSector(m_wind.roseBearings[entry]))] += m_wind.roseSpeeds[entry];
    }
    return totals;
}

void WeatherCore::updateAverageBearing(int bearing, float latest, TDateTime time)
{
    const double radians = Radians(bearing);
    // x is the east component and y the north one. For example, bearing 90 gives x = latest and y
    // = 0.
    m_wind.vectors[static_cast<std::size_t>(m_wind.vectorIndex)] = {std::sin(radians) * latest,
                                                                    std::cos(radians) * latest, time};
    m_wind.vectorIndex = (m_wind.vectorIndex + 1) % WindHistory::kRingSize;

    const WindHistory::VectorSums sums = m_wind.recentVectorSums(time);
    // When either sum is not finite, the failure is logged and flagged, and averageBearing keeps
    // its previous value.
    if (!std::isfinite(sums.x) || !std::isfinite(sums.y)) {
        m_diagnostics.debug.writeLineForced(QStringLiteral("***Error in average bearing calc: X = ")
                                            + QString::number(sums.x) + QStringLiteral(" Y = ")
                                            + QString::number(sums.y));
        m_conditions.averageBearingFailed = true;
        showField(Display::Heading);
        return;
    }
    // This avoids dividing by zero. It covers a calm ten minutes, and also winds only from bearing
    // 0, since sin(0) is exactly 0.
    if (sums.x == 0.0f) {
        m_conditions.averageBearing = 0;
        return;
    }
    // atan returns -90 to 90 degrees, measured from east towards north.
    const double degrees = std::atan(static_cast<double>(sums.y) / sums.x) * 180.0 / std::numbers::pi;
    // The angle is cut to whole degrees, but single sums carry noise of about
    // 1e-5 degrees either way: a steady wind from 3 degrees may come out at
    // 86.99999 and read as 4, and one from north as 359. Allowing a
    // thousandth of a degree before the cut keeps whole bearings whole.
    constexpr double kSumNoiseDegrees = 1e-3;
    const int a = static_cast<int>(std::trunc(degrees + std::copysign(kSumNoiseDegrees, degrees)));
    // Example from the eastern half: bearing 30 gives y/x = 1.732, so a = 60 and the result is 90
    // - 60 = 30. From the western half: bearing 300 gives y/x = -0.577, so a = -30 and the result
    // is 270 + 30 = 300.
    const int averageBearing = sums.x > 0.0f ? 90 - a : 270 - a;
    // A computed north reads 360, keeping it apart from the 0 set for calm or a zero x sum.
    m_conditions.averageBearing = averageBearing == 0 ? 360 : averageBearing;
}

void WeatherCore::addWindRun(int minutes)
{
    const float increment =
        WindRunIncrement(m_conditions.windAverage, static_cast<WindUnit>(m_units.choice().wind), minutes);
    // One bad reading must not spoil the whole day's run.
    if (std::isfinite(increment))
        m_conditions.windRunToday += increment;
    showField(Display::WindRunToday);
}

}  // namespace brezmor
