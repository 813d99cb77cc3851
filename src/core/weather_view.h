#pragma once

#include "alarms/alarms.h"
#include "astro/sun_moon.h"
#include "core/conditions.h"
#include "core/display.h"
#include "core/records.h"
#include "core/units.h"

#include <QString>
#include <QStringList>

#include <array>

namespace brezmor {

class WeatherCore;

// What windows, web pages, the realtime file, uploads and reports read: the
// engine's state, read-only, and the one text of each display field. A
// consumer holds this view and follows the hub; it never needs the weather
// core, the settings or the logs themselves. Main thread only, like the
// state it shows.
class WeatherView {
public:
    explicit WeatherView(const WeatherCore& core) : m_core(core) {}

    [[nodiscard]] const CurrentConditions& conditions() const;
    [[nodiscard]] const TodayExtremes& today() const { return conditions().today; }
    [[nodiscard]] const YesterdayTexts& yesterday() const { return conditions().yesterday; }
    [[nodiscard]] const Units& units() const;
    [[nodiscard]] const TAllTimeRecord& record(int index) const;
    [[nodiscard]] AlarmState alarm(AlarmId alarm) const;

    // The totals as shown: this month and this year include today; rain
    // yesterday is calibrated.
    [[nodiscard]] float rainThisMonth() const;
    [[nodiscard]] float rainThisYear() const;
    [[nodiscard]] float rainYesterday() const;
    // Whether a station reading has arrived since the start: until then the
    // conditions hold nothing worth publishing.
    [[nodiscard]] bool readingArrived() const;
    // Today's average temperature, 0 before the first sample.
    [[nodiscard]] float averageTemp() const;

    // The sixteen wind-rose sector totals over the rose entries, north first.
    [[nodiscard]] std::array<float, 16> windRoseTotals() const;

    // The text a window shows for a field, with units where the window shows
    // them ("Forecast: ...", "Barometer - ..."). Pages and reports use the
    // same texts, so they never differ from the window.
    [[nodiscard]] QString displayText(Display field) const;

    // The heading's sun and moon, and the moon picture's inputs.
    [[nodiscard]] const SunMoonTexts& sunMoon() const;
    // [Station] LocName, the station's name for reports and pages.
    [[nodiscard]] QString locationName() const;

    // The error log behind the error lamp.
    [[nodiscard]] QStringList errorLines() const;
    [[nodiscard]] bool errorLampOn() const;

private:
    [[nodiscard]] QString todayText(Display field) const;
    [[nodiscard]] QString yesterdayText(Display field) const;
    [[nodiscard]] QString sunMoonText(Display field) const;
    [[nodiscard]] QString windText(Display field) const;
    [[nodiscard]] QString rainText(Display field) const;
    [[nodiscard]] QString temperatureText(Display field) const;
    [[nodiscard]] QString pressureText(Display field) const;

    const WeatherCore& m_core;
};

}  // namespace brezmor
