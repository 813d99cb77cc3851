/*
 * Produces the simulated weather as seeded random walks. advanceTo splits the elapsed time into
 * one-minute steps plus a fractional remainder, and step recomputes every reading from the time of
 * day and the walks. Pressure and rain totals go into rolling histories through Keep, and
 * ChangeOver turns those into the three-hour pressure change and the last-hour rain.
 */
#include "weather_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brezmor {
namespace {

constexpr double kStationHeightOffsetHpa = 12.5;

// Magnus form: 20 °C at 50 % gives gamma ≈ 0.646 and a dew point of about 9.3 °C.
double DewPointC(double tempC, double humidityPct)
{
    const double gamma = std::log(humidityPct / 100.0) + 17.62 * tempC / (243.12 + tempC);
    return 243.12 * gamma / (17.62 - gamma);
}

double WindChillC(double tempC, double windKph)
{
    // Above 10 °C, or at 4.8 km/h or less, there is no chill. Below that, 0 °C in 20 km/h gives
    // about -5.2 °C, and min keeps the chill from rising above the air temperature.
    if (tempC > 10.0 || windKph <= 4.8)
        return tempC;
    const double factor = std::pow(windKph, 0.16);
    return std::min(tempC, 13.12 + 0.6215 * tempC - 11.37 * factor + 0.3965 * tempC * factor);
}

// The change from the oldest entry kept to the newest.
double ChangeOver(const std::deque<std::pair<TDateTime, double>>& history)
{
    return history.empty() ? 0.0 : history.back().second - history.front().second;
}

void Keep(std::deque<std::pair<TDateTime, double>>& history, TDateTime time, double value, TDateTime span)
{
    history.emplace_back(time, value);
    // The entry just added is never older than the span, so the deque never empties here.
    while (history.front().first < time - span)
        history.pop_front();
}

}  // namespace

WeatherModel::WeatherModel(unsigned seed, TDateTime start) : m_random(seed), m_time(start)
{
    m_weather.relativePressureHpa = 1013.0;
    m_weather.pressureOffsetHpa = kStationHeightOffsetHpa;
    m_weather.windMs = 3.0;
    m_weather.bearingDeg = 225.0;
    m_weather.rainTotalMm = 120.0;
    step(start, 0.0);
}

const SimWeather& WeatherModel::advanceTo(TDateTime now)
{
    // From 12:00 to 12:02:30 this steps to 12:01 and 12:02, a minute each, and then half a minute
    // to 12:02:30.
    while (m_time + kOneMinute <= now)
        step(m_time + kOneMinute, 1.0);
    if (now > m_time)
        step(now, (now - m_time) / kOneMinute);
    return m_weather;
}

void WeatherModel::step(TDateTime time, double minutes)
{
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // Noise grows with the square root of the minutes, so one long step spreads as far as that
    // many one-minute steps. The constructor's zero-minute step leaves every walk where it is.
    const double scale = std::sqrt(minutes);
    m_time = time;
    SimWeather& w = m_weather;

    // Warmest mid-afternoon, coolest before dawn, with a wandering offset.
    m_temperatureDrift = std::clamp(m_temperatureDrift + 0.05 * scale * noise(m_random), -3.0, 3.0);
    const double hourOfDay = MinuteOfDay(time) / 60.0;
    // The sine peaks at 15:00 and bottoms at 03:00, swinging 6 °C about 9 °C.
    w.outdoorTempC = 9.0 + 6.0 * std::sin(2.0 * std::numbers::pi * (hourOfDay - 9.0) / 24.0) + m_temperatureDrift;
    w.outdoorHumidityPct = std::clamp(static_cast<int>(std::lround(75.0 - 2.5 * (w.outdoorTempC - 9.0))), 20, 99);
    w.indoorTempC = 20.5 + 0.1 * (w.outdoorTempC - 9.0);
    w.indoorHumidityPct = 45;
    w.dewPointC = DewPointC(w.outdoorTempC, w.outdoorHumidityPct);

    w.relativePressureHpa = std::clamp(w.relativePressureHpa + 0.05 * scale * noise(m_random), 980.0, 1040.0);
    Keep(m_pressureHistory, time, w.relativePressureHpa, 3 * kOneHour);
    w.pressureChange3hHpa = ChangeOver(m_pressureHistory);

    // Pulled back towards 3 m/s, so it neither dies nor runs away.
    w.windMs = std::clamp(w.windMs + 0.1 * minutes * (3.0 - w.windMs) + 0.4 * scale * noise(m_random), 0.0, 20.0);
    w.bearingDeg = std::fmod(w.bearingDeg + 5.0 * scale * noise(m_random) + 360.0, 360.0);
    w.windChillC = WindChillC(w.outdoorTempC, w.windMs * 3.6);

    // Checked only between showers, so chance is drawn only then. About 0.2 % a minute starts a
    // 40-minute shower that adds 2 to 6 mm an hour.
    if (m_showerMinutesLeft <= 0 && chance(m_random) < 0.002 * minutes)
        m_showerMinutesLeft = 40;
    if (m_showerMinutesLeft > 0) {
        m_showerMinutesLeft -= static_cast<int>(std::ceil(minutes));
        w.rainTotalMm += (2.0 + 4.0 * chance(m_random)) * minutes / 60.0;
    }
    Keep(m_rainHistory, time, w.rainTotalMm, kOneHour);
    w.rainLastHourMm = ChangeOver(m_rainHistory);
}

}  // namespace brezmor
