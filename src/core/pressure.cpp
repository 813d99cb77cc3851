/*
 * Handles the pressure readings of WeatherCore. It stores the offset-corrected pressure, checks
 * the all-time and today's extremes and the two pressure alarms, and sets the trend text and the
 * forecast. The settings choose whether those come from the station's text or from the program's
 * own calculation. Pressures stay in the configured unit; only the forecaster's inputs are
 * converted to mb.
 */
#include "core/weather_core.h"

#include "core/forecast.h"
#include "core/text_format.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "settings/settings.h"

#include <cmath>

namespace brezmor {
namespace {

constexpr double kInHgPerMb = 0.0295333727;

}  // namespace

float WeatherCore::pressureOffset() const
{
    // A non-finite offset setting counts as 0, since adding NaN or infinity would spoil every
    // reading.
    const float offset = m_settings.single(Setting::PressOffset);
    return std::isfinite(offset) ? offset : 0.0f;
}

void WeatherCore::DoPressure(float pressure, TDateTime time)
{
    const float p = pressure + pressureOffset();
    m_conditions.pressure = p;
    showField(Display::Pressure);

    if (beatsHigh(p, m_records.record(HighPressureRecord).value))
        newRecord(HighPressureRecord, time, p);
    checkAlarm(AlarmId::HighPress, p);
    if (beatsLow(p, m_records.record(LowPressureRecord).value))
        newRecord(LowPressureRecord, time, p);
    checkAlarm(AlarmId::LowPress, p);

    TodayExtremes& today = m_conditions.today;
    if (beatsHigh(p, today.highPressure))
        setTodayExtreme(today.highPressure, today.highPressureTime, p, time, Display::TodayHighPressure,
                        Display::TodayHighPressureTime);
    if (beatsLow(p, today.lowPressure))
        setTodayExtreme(today.lowPressure, today.lowPressureTime, p, time, Display::TodayLowPressure,
                        Display::TodayLowPressureTime);

    m_conditions.pressureReceived = true;
}

void WeatherCore::PressureTrendText()
{
    // The trend is per hour in the configured unit. Tripled and converted, it becomes the
    // three-hour change in mb that the text limits are set in.
    const double threeHourChangeMb = m_units.PressureInMB(m_conditions.pressureTrend * 3.0f);
    storePressureTrendText(PressureTendencyText(threeHourChangeMb));
}

void WeatherCore::storePressureTrendText(const QString& text)
{
    m_conditions.pressureTrendText = text;
    showField(Display::PressureTrendText);
    showField(Display::BarometerCaption);
}

void WeatherCore::DoPressureTrendText(const QString& text)
{
    if (m_settings.boolean(Setting::UseBrezmorPresstrendstr))
        PressureTrendText();
    else
        storePressureTrendText(text);
}

void WeatherCore::DoForecast(const QString& text)
{
    QString forecast = text;
    if (m_settings.boolean(Setting::UseBrezmorForecast)) {
        const int month = DateOf(m_clock.now()).month();
        const std::optional<int> windSector = ForecastWindSector(m_conditions.windAverage, m_conditions.averageBearing);
        double lowMb = m_settings.single(Setting::FClowpress);
        double highMb = m_settings.single(Setting::FChighpress);
        // The range settings are taken as inches unless FCpressinMB is set.
        if (!m_settings.boolean(Setting::FCpressinMB)) {
            lowMb /= kInHgPerMb;
            highMb /= kInHgPerMb;
        }
        const Hemisphere hemisphere =
            m_settings.real(Setting::Latitude) > 0.0 ? Hemisphere::Northern : Hemisphere::Southern;
        forecast = ZambrettiForecast(month, windSector, TendencyOfTrend(m_conditions.pressureTrend), lowMb, highMb,
                                     hemisphere, m_units.PressureInMB(m_conditions.pressure));
    }
    m_conditions.forecast = forecast;
    showField(Display::Forecast);
}

}  // namespace brezmor
