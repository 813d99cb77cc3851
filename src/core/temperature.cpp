/*
 * Handlers on WeatherCore for the station's outdoor temperature, humidity, dew point and wind
 * chill readings. Each one calibrates or chooses its value, stores it in the current conditions
 * and shows its field. A temperature reading also checks the all-time high and low records and
 * alarms, moves today's extremes, and then recomputes dew point, cloud base and heat index from
 * the humidity and dew point already held. A calculated wind chill reads the stored temperature
 * and wind average, so it reflects whatever arrived before it. The day's average grows from the
 * stored temperature each time addTemperatureSample runs.
 */
#include "core/weather_core.h"

#include "core/meteo.h"
#include "core/text_format.h"
#include "settings/settings.h"

#include <cmath>

namespace brezmor {

bool WeatherCore::isFahrenheit() const
{
    return m_units.choice().temperature == static_cast<int>(TempUnit::Fahrenheit);
}

void WeatherCore::DoOutsideTemp(float temperature, TDateTime time)
{
    const float t =
        CalibrateTemperature(temperature, m_settings.single(Setting::TempMult), m_settings.single(Setting::TempOffset));
    m_conditions.outdoorTemp = t;
    m_conditions.noOutdoorTempYet = false;
    showField(Display::OutdoorTemp);

    // Records and alarms are judged on the calibrated value t, never on the raw reading.
    if (beatsHigh(t, m_records.record(HighTempRecord).value))
        newRecord(HighTempRecord, time, t);
    checkAlarm(AlarmId::HighTemp, t);
    if (beatsLow(t, m_records.record(LowTempRecord).value))
        newRecord(LowTempRecord, time, t);
    checkAlarm(AlarmId::LowTemp, t);

    updateTodayTemperature(t, time);
    computeDerivedFromTemperature(t);
    m_conditions.outdoorTempReceived = true;
}

void WeatherCore::updateTodayTemperature(float temp, TDateTime time)
{
    TodayExtremes& today = m_conditions.today;
    if (beatsHigh(temp, today.highTemp))
        setTodayExtreme(today.highTemp, today.highTempTime, temp, time, Display::TodayHighTemp,
                        Display::TodayHighTempTime);
    if (beatsLow(temp, today.lowTemp))
        setTodayExtreme(today.lowTemp, today.lowTempTime, temp, time, Display::TodayLowTemp, Display::TodayLowTempTime);
}

void WeatherCore::computeDerivedFromTemperature(float temp)
{
    const int humidity = m_conditions.outdoorHumidity;
    // Humidity 0 means none has arrived yet: the dew point stays as it was.
    if (m_settings.boolean(Setting::CalculatedDP) && humidity != 0) {
        const double dewPointC = DewPointC(m_units.UserTempToC(temp), humidity);
        // Dew point is computed in Celsius and converted back for display: 10 °C reads 10 × 1.8 +
        // 32 = 50 °F.
        m_conditions.dewPoint = isFahrenheit() ? dewPointC * 1.8 + 32.0 : dewPointC;
        showField(Display::DewPoint);
    }

    const float tempF = m_units.UserTempToF(temp);
    // Whichever dew point is held, the station's or the calculated one, feeds the cloud base.
    const float dewPointF = m_units.UserTempToF(static_cast<float>(m_conditions.dewPoint));
    const HeightUnit heightUnit = m_settings.boolean(Setting::AltitudeInFeet) ? HeightUnit::Feet : HeightUnit::Metres;
    m_conditions.cloudBase = CloudBase(tempF, dewPointF, heightUnit);
    showField(Display::CloudBase);

    const double heatIndexF = HeatIndexF(tempF, humidity);
    // Heat index comes out in Fahrenheit; for Celsius display, 95 °F becomes (95 − 32) / 1.8 = 35
    // °C.
    m_conditions.heatIndex = static_cast<float>(isFahrenheit() ? heatIndexF : (heatIndexF - 32.0) / 1.8);
    showField(Display::HeatIndex);
}

void WeatherCore::DoOutsideHumidity(int humidity)
{
    m_conditions.outdoorHumidity =
        CalibrateHumidity(humidity, m_settings.boolean(Setting::Humidity98Fix), m_settings.single(Setting::HumMult),
                          m_settings.integer(Setting::HumOffset));
    showField(Display::OutdoorHumidity);
}

void WeatherCore::DoOutsideDewpoint(float dewpoint)
{
    // While the dew point is calculated here, the station's value is ignored so that it cannot
    // overwrite the computed one.
    if (m_settings.boolean(Setting::CalculatedDP))
        return;
    m_conditions.dewPoint = dewpoint;
    showField(Display::DewPoint);
}

void WeatherCore::DoWindChill(float chill, TDateTime time)
{
    // The calculated chill converts the stored temperature to Celsius and the wind average to km/h
    // before WindChillC, then converts the result back to the user's unit.
    const float windChill =
        m_settings.boolean(Setting::CalculatedWC)
            ? m_units.TempCToUser(WindChillC(m_units.UserTempToC(m_conditions.outdoorTemp),
                                             m_units.UserWindToKPH(m_conditions.windAverage)))
            : chill;
    m_conditions.windChill = windChill;
    showField(Display::WindChill);

    if (beatsLow(windChill, m_records.record(LowWindChillRecord).value))
        newRecord(LowWindChillRecord, time, windChill);
}

// Adds the current temperature to the day's total once per call; nothing is added before the first
// reading.
void WeatherCore::addTemperatureSample()
{
    // A reading spoilt by a non-finite calibration setting would spoil the
    // whole day's average.
    if (!m_conditions.noOutdoorTempYet && std::isfinite(m_conditions.outdoorTemp)) {
        ++m_conditions.tempSamples;
        m_conditions.tempTotal += m_conditions.outdoorTemp;
    }
    if (m_conditions.tempSamples > 0) {
        showField(Display::AverageTemp);
    }
}

}  // namespace brezmor
