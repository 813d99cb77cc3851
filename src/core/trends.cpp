#include "core/trends.h"

#include "core/text_format.h"
#include "core/weather_core.h"
#include "platform/regional.h"

#include <cmath>

namespace brezmor {
namespace {

// Moments are day fractions: a sample taken exactly an hour before now may
// come out a hair earlier than now - 1 hour. Only a sample older by more
// than a millisecond has left the window.
constexpr TDateTime kTolerance = 0.001 / kSecondsPerDay;

template <typename List>
void TrimOlderThan(List& list, TDateTime limit)
{
    while (!list.empty() && list.front().time < limit - kTolerance)
        list.pop_front();
}

// Halves away from zero. The lists hold singles, so a change of 0.15 arrives
// as 0.1500244 or as 0.1499756; a nudge away from zero far below any
// station's resolution sends such a half the same way whichever it is.
float RoundHalfAwayFromZero(double value, int decimals)
{
    constexpr double kSingleNoise = 0.005;  // of the last decimal kept
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    return static_cast<float>(std::round(scaled + std::copysign(kSingleNoise, scaled)) / scale);
}

// A trend with its sign and one decimal, "0" when it rounds to nothing.
QString SignedTrendText(double trend, QChar decimalSeparator)
{
    const float rounded = RoundHalfAwayFromZero(trend, 1);
    if (!std::isfinite(rounded))
        return FormatSignificant(rounded, 7, 1, decimalSeparator);
    if (rounded == 0.0f)
        return QStringLiteral("0");
    const QString sign = rounded > 0.0f ? QStringLiteral("+") : QStringLiteral("-");
    return sign + FormatSignificant(std::fabs(rounded), 7, 1, decimalSeparator);
}

}  // namespace

void TrendSamples::AddLastHourSample(TDateTime time, float rainCounter)
{
    m_lastHour.push_back({time, rainCounter});
}

void TrendSamples::TrimLastHour(TDateTime now)
{
    TrimOlderThan(m_lastHour, now - kOneHour);
}

void TrendSamples::AddLast3HourSample(TDateTime time, float temperature, float pressure)
{
    m_last3Hours.push_back({time, pressure, temperature});
}

void TrendSamples::TrimLast3Hours(TDateTime now)
{
    TrimOlderThan(m_last3Hours, now - 3.0 * kOneHour);
}

void WeatherCore::sampleTrends(TDateTime time)
{
    m_trends.AddLastHourSample(time, m_conditions.rainCounter);
    m_trends.TrimLastHour(time);
    m_trends.AddLast3HourSample(time, m_conditions.outdoorTemp, m_conditions.pressure);
    m_trends.TrimLast3Hours(time);
    DoTrends(time);
}

void WeatherCore::DoTrends(TDateTime now)
{
    const std::deque<TLastHourData>& lastHour = m_trends.lastHour();
    if (lastHour.empty())
        return;

    // Over whatever span the list covers, divided by 3 all the same: right
    // after start-up it may be much shorter than three hours.
    const std::deque<TLast3HourData>& last3Hours = m_trends.last3Hours();
    if (!last3Hours.empty()) {
        const TLast3HourData& first = last3Hours.front();
        const TLast3HourData& last = last3Hours.back();
        const double temperatureTrend = (static_cast<double>(last.temperature) - first.temperature) / 3.0;
        m_conditions.temperatureTrendText = SignedTrendText(temperatureTrend, m_regional.decimalSeparator);
        showField(Display::TempTrend);

        const float pressureTrend = RoundHalfAwayFromZero(
            (static_cast<double>(last.pressure) - first.pressure) / 3.0, m_units.pressDecimals());
        m_conditions.pressureTrend = pressureTrend;
        showField(Display::PressureTrend);
    }

    // A first counter of -1 comes from log lines without a rain field; a
    // counter that went down was reset, so the hour's rain is unknown.
    const float firstCounter = lastHour.front().rainCounter;
    const float lastCounter = lastHour.back().rainCounter;
    const float rainLastHour =
        firstCounter != -1.0f && firstCounter <= lastCounter ? (lastCounter - firstCounter) * rainMultiplier() : 0.0f;
    m_conditions.rainLastHour = rainLastHour;
    showField(Display::RainLastHour);
    if (beatsHigh(rainLastHour, m_records.record(HighHourlyRainRecord).value))
        newRecord(HighHourlyRainRecord, now, rainLastHour);

    if (m_stationNeeds.rainRateFromCounter && !m_catchUpRunning)
        updateRainRateFromCounter(now);
}

}  // namespace brezmor
