#include "core/weather_core.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/regional.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace brezmor {

float WeatherCore::rainMultiplier() const
{
    const float mult = m_settings.single(Setting::RainMult);
    return std::isfinite(mult) ? mult : 1.0f;
}

std::optional<float> WeatherCore::takeStationRainCounter(std::optional<float> counter, RainDayStart dayStart)
{
    if (!counter) {
        m_conditions.rainNotInitialised = true;
        return std::nullopt;
    }
    m_conditions.rainCounter = *counter;
    if (dayStart == RainDayStart::IfUnknown && m_conditions.rainCounterDayStart >= 0.0f)
        return std::nullopt;
    const float mult = rainMultiplier();
    // As for a counter reset: with a multiplier of 0 rain today is 0 whatever
    // the day start.
    m_conditions.rainCounterDayStart = mult != 0.0f ? *counter - m_conditions.rainToday / mult : *counter;
    m_conditions.rainNotInitialised = false;
    WriteTodayfile();
    return m_conditions.rainCounterDayStart;
}

void WeatherCore::DoRain(float counter, float rate, TDateTime time)
{
    m_conditions.rainCounter = counter;

    if (m_conditions.rainNotInitialised) {
        m_conditions.rainCounterDayStart = counter;
        m_diagnostics.program.LogMessage(QStringLiteral(" First rain data, raindaystart = ")
                                         + ShortestNumberText(counter, m_regional.decimalSeparator));
        m_conditions.rainNotInitialised = false;
        WriteTodayfile();
        return;
    }

    const float mult = rainMultiplier();
    if (counter < m_conditions.rainCounterDayStart) {
        m_diagnostics.debug.writeLine(FormatDateTime(u"tt", m_clock.now(), m_regional)
                                      + QStringLiteral(" Rain reset? raindaystart = ")
                                      + ShortestNumberText(m_conditions.rainCounterDayStart, m_regional.decimalSeparator)
                                      + QStringLiteral(", raintotal = ")
                                      + ShortestNumberText(counter, m_regional.decimalSeparator));
        // The day start moves so that rain today stays as it was. With a
        // multiplier of 0 rain today is 0 whatever the day start, and
        // dividing by it would leave no number at all.
        m_conditions.rainCounterDayStart =
            mult != 0.0f ? counter - m_conditions.rainToday / mult : counter;
    }

    if (rate > -1.0f)
        updateRainRate(rate * mult, time);

    const float rainToday = (counter - m_conditions.rainCounterDayStart) * mult;
    m_conditions.rainToday = rainToday;
    showField(Display::RainToday);

    const float rainThisMonth = m_view.rainThisMonth();
    showField(Display::RainMonth);
    showField(Display::RainYear);

    if (beatsHigh(rainToday, m_records.record(HighDailyRainRecord).value))
        newRecord(HighDailyRainRecord, time, rainToday);
    if (beatsHigh(rainThisMonth, m_records.record(HighMonthlyRainRecord).value))
        newRecord(HighMonthlyRainRecord, time, rainThisMonth);

    checkAlarm(AlarmId::HighRainToday, rainToday);

    showField(Display::RainYesterday);

    m_conditions.rainReceived = true;
}

void WeatherCore::updateRainRate(float rate, TDateTime time)
{
    m_conditions.rainRate = rate;
    showField(Display::RainRate);

    if (beatsHigh(rate, m_records.record(HighRainRateRecord).value))
        newRecord(HighRainRateRecord, time, rate);
    checkAlarm(AlarmId::HighRainRate, rate);

    TodayExtremes& today = m_conditions.today;
    if (beatsHigh(rate, today.highRainRate))
        setTodayExtreme(today.highRainRate, today.highRainRateTime, rate, time, Display::TodayHighRainRate,
                        Display::TodayHighRainRateTime);
}

// A station that reports no rate gets it from the counter's rise over
// the last five and a half minutes of samples.
void WeatherCore::updateRainRateFromCounter(TDateTime now)
{
    const std::deque<TLastHourData>& samples = m_trends.lastHour();
    if (samples.size() < 2)
        return;
    const TDateTime windowStart = now - 330.0 / kSecondsPerDay;
    const TLastHourData& last = samples.back();
    const auto beforeLast = std::prev(samples.end());
    const auto start = std::find_if(samples.begin(), beforeLast,
                                    [windowStart](const TLastHourData& sample) { return sample.time > windowStart; });
    if (start == beforeLast)
        return;
    // A sample from a log line without a rain field has no counter, and two
    // samples of the same moment span no time: neither gives a rate.
    if (start->rainCounter == -1.0f || last.rainCounter == -1.0f)
        return;
    const double hours = (last.time - start->time) * 24.0;
    if (!(hours > 0.0))
        return;
    const double rate = (static_cast<double>(last.rainCounter) - start->rainCounter) * rainMultiplier() / hours;
    if (std::isnan(rate))
        return;
    updateRainRate(static_cast<float>(std::clamp(rate, 0.0, static_cast<double>(std::numeric_limits<float>::max()))),
                   now);
}

}  // namespace brezmor
