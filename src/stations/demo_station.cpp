/*
 * Simulates a weather station for demonstrations. The StationThread, made with a ten-second
 * interval, calls readOnce, which moves pressure, wind speed, bearing and rain on a random walk
 * drawn from the seeded mt19937 and takes temperature from the hour of the clock's time. It then
 * posts one TThreadMessage per quantity to the ThreadToVCL buffer, already in the user's units and
 * stamped with one reading time. A deque of the last three hours of pressure supplies the
 * console's own trend text. PrepareDemoSettings fills in the settings of a demo folder only while
 * its Type setting is -1.
 */
#include "stations/demo_station.h"

#include "core/forecast.h"
#include "core/messages.h"
#include "platform/clock.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brezmor {

DemoStation::DemoStation(ThreadToVCL& buffer, Units units, const Clock& clock, unsigned seed)
    : m_buffer(buffer),
      m_units(std::move(units)),
      m_clock(clock),
      m_random(seed),
      m_thread("demostation", std::chrono::seconds(10))
{
}

void DemoStation::start()
{
    // The stop token is ignored, so each run of the worker is exactly one readOnce.
    m_thread.start([this](const std::stop_token&) { readOnce(); }, {});
}

void DemoStation::stop()
{
    m_thread.terminate();
}

ReaderAbilities DemoStation::abilities() const
{
    ReaderAbilities abilities;
    // True because readOnce posts its own "presstrend" text.
    abilities.ownPressureTrendText = true;
    return abilities;
}

void DemoStation::post(const char* kind, float value1, float value2, int intValue, QString text)
{
    // Every message carries m_readingTime, set at the top of readOnce, so all quantities of one
    // cycle share one timestamp.
    m_buffer.post(std::make_unique<TThreadMessage>(
        TThreadMessage{QString::fromLatin1(kind), value1, value2, intValue, std::move(text), m_readingTime}));
}

// The console's own tendency text from the change over the last three hours.
QString DemoStation::pressureTrendText(TDateTime now)
{
    // The entry just added is never older than three hours, so the loop never empties the deque
    // and front() stays valid. An entry exactly three hours old is kept, because the test is
    // strict.
    m_pressureHistory.emplace_back(now, m_pressureHpa);
    while (m_pressureHistory.front().first < now - 3 * kOneHour)
        m_pressureHistory.pop_front();
    return PressureTendencyText(m_pressureHpa - m_pressureHistory.front().second);
}

void DemoStation::readOnce()
{
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    m_readingTime = m_clock.now();
    // For example, 14:30 gives 14.5. The sine in tempC peaks at hour 15 (9 + 6 = 15 °C) and
    // bottoms at hour 3 (9 − 6 = 3 °C).
    const double hourOfDay = MinuteOfDay(m_readingTime) / 60.0;

    // Warmest mid-afternoon, coolest before dawn.
    const double tempC = 9.0 + 6.0 * std::sin(2.0 * std::numbers::pi * (hourOfDay - 9.0) / 24.0) + 0.2 * noise(m_random);
    // Humidity falls 2.5 % for each degree above 9 °C: 15 °C gives about 60 %, before noise and
    // the 20–99 clamp.
    const int humidity = std::clamp(static_cast<int>(std::lround(75.0 - 2.5 * (tempC - 9.0) + noise(m_random))), 20, 99);
    m_pressureHpa = std::clamp(m_pressureHpa + 0.02 * noise(m_random), 980.0, 1040.0);
    m_windMs = std::clamp(m_windMs + 0.3 * noise(m_random), 0.0, 15.0);
    // Adding 360 before the second modulo keeps the bearing in 0–359 when a step goes below zero.
    // For example, 3 − 8 = −5, then −5 % 360 = −5, then (−5 + 360) % 360 = 355.
    m_bearing = ((m_bearing + static_cast<int>(std::lround(8.0 * noise(m_random)))) % 360 + 360) % 360;
    // The absolute value keeps the gust at or above the average speed.
    const double gustMs = m_windMs * (1.0 + 0.3 * std::abs(noise(m_random)));
    // A new shower can start only when none is running, with a chance of 0.002 per cycle, and it
    // lasts 90 cycles.
    if (m_showerCycles == 0 && chance(m_random) < 0.002)
        m_showerCycles = 90;
    double rateMmHr = 0.0;
    if (m_showerCycles > 0) {
        --m_showerCycles;
        rateMmHr = 2.0 + 4.0 * chance(m_random);
        // With ten-second cycles there are 360 per hour, so a rate of 4 mm/hr adds about 0.011 mm
        // per cycle.
        m_rainMm += rateMmHr / 360.0;
    }

    post("inhum", 0.0f, 0.0f, 45);
    post("outhum", 0.0f, 0.0f, humidity);
    post("outtemp", m_units.TempCToUser(static_cast<float>(tempC)));
    // Due north goes out as 360, never 0.
    post("wind", m_units.WindMSToUser(static_cast<float>(gustMs)), m_units.WindMSToUser(static_cast<float>(m_windMs)),
         m_bearing == 0 ? 360 : m_bearing);
    // Wind chill is calculated from temperature and wind (CalculatedWC).
    post("windchill", 0.0f);
    // The rain gauge counts in tenths of a millimetre, as real gauges do.
    post("rain", m_units.RainMMToUser(static_cast<float>(std::floor(m_rainMm * 10.0) / 10.0)),
         m_units.RainMMToUser(static_cast<float>(rateMmHr)));
    post("intemp", m_units.TempCToUser(20.5f));
    post("pressure", m_units.PressMBToUser(static_cast<float>(m_pressureHpa)));
    // The trend text travels in the message's text field; the numbers are unused.
    post("presstrend", 0.0f, 0.0f, 0, pressureTrendText(m_readingTime));
    post("statuspanel", 0.0f);
}

void PrepareDemoSettings(Settings& settings)
{
    // Any Type other than -1 returns at once and leaves every setting as it is.
    if (settings.integer(Setting::Type) != -1)
        return;
    settings.setInteger(Setting::DataLogInterval, 0);
    settings.setText(Setting::LocName, QStringLiteral("Brezmor demo station"));
    settings.setText(Setting::Heading, QStringLiteral("Brezmor demo"));
    // Greenwich, where the sun and the moon rise and set every day.
    settings.setReal(Setting::Latitude, 51.4769);
    settings.setReal(Setting::Longitude, -0.0005);
    settings.setBoolean(Setting::CalculatedDP, true);
    settings.setBoolean(Setting::CalculatedWC, true);
    settings.setBoolean(Setting::Wind10MinAverage, true);
    settings.setBoolean(Setting::ConfirmClose, false);
}

}  // namespace brezmor
