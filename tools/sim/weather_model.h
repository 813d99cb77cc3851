#pragma once

#include "platform/datetime.h"

#include <deque>
#include <random>
#include <utility>

namespace brezmor {

// The weather at one moment, in metric units, as a station's sensors see it.
struct SimWeather {
    double outdoorTempC = 0.0;
    double indoorTempC = 0.0;
    int outdoorHumidityPct = 0;
    int indoorHumidityPct = 0;
    double dewPointC = 0.0;
    double windChillC = 0.0;
    double relativePressureHpa = 0.0;
    // Relative minus absolute pressure: the station's height.
    double pressureOffsetHpa = 0.0;
    double windMs = 0.0;
    double bearingDeg = 0.0;
    double rainTotalMm = 0.0;
    double rainLastHourMm = 0.0;
    // Pressure change over the last three hours.
    double pressureChange3hHpa = 0.0;
};

// Plausible, slowly changing weather shared by every simulated station: a
// daily temperature swing, humidity that falls as it warms, drifting
// pressure, gusty wind that veers and backs, and the odd shower. Seeded, so
// a run can be repeated; it only moves forward in time.
class WeatherModel {
public:
    WeatherModel(unsigned seed, TDateTime start);

    // Moves the weather on to `now` a minute at a time (a moment before the
    // last one changes nothing) and returns it.
    const SimWeather& advanceTo(TDateTime now);

private:
    void step(TDateTime time, double minutes);

    std::mt19937 m_random;
    TDateTime m_time;
    SimWeather m_weather;
    double m_temperatureDrift = 0.0;
    int m_showerMinutesLeft = 0;
    // The rain total and pressure of the last three hours, oldest first.
    std::deque<std::pair<TDateTime, double>> m_rainHistory;
    std::deque<std::pair<TDateTime, double>> m_pressureHistory;
};

}  // namespace brezmor
