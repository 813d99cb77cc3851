#pragma once

#include "alarms/alarms.h"
#include "astro/sun_moon.h"
#include "core/conditions.h"
#include "core/display.h"
#include "core/meteo.h"
#include "core/records.h"
#include "core/units.h"
#include "core/wind.h"

#include <QDate>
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

    // What the web pages and the realtime file show beyond the window's
    // fields.
    // The wind-rose entries in storage order, 0 to roseFill inclusive.
    [[nodiscard]] const WindHistory& windHistory() const;
    // Humidex of the outdoor temperature and humidity, on the °C scale, with
    // the regional decimal separator.
    [[nodiscard]] QString humidexText() const;
    // A record's value in the units of its kind, as the records window shows it.
    [[nodiscard]] QString recordValueText(int index) const;
    // [Station] LocDesc, LatTxt and LonTxt (spaces already "&nbsp;").
    [[nodiscard]] QString locationDescription() const;
    [[nodiscard]] QString latitudeText() const;
    [[nodiscard]] QString longitudeText() const;
    // [Station] Altitude, in the height unit of the altitude and the cloud base.
    [[nodiscard]] int altitude() const;
    [[nodiscard]] HeightUnit heightUnit() const;
    // [Station] Model, and the station type code (-1 for none).
    [[nodiscard]] QString stationModel() const;
    [[nodiscard]] int stationTypeCode() const;
    // [Web Site] ForumURL and WebcamURL.
    [[nodiscard]] QString forumUrl() const;
    [[nodiscard]] QString webcamUrl() const;
    // [FTP site] UpdateInterval (minutes) and RealtimeInterval (ms).
    [[nodiscard]] int webUpdateIntervalMinutes() const;
    [[nodiscard]] int realtimeIntervalMs() const;
    // [Graphs] GraphHours.
    [[nodiscard]] int graphHours() const;
    // [Station] RolloverHour: 0 for midnight, 9 for 9 am (10 am in summer time).
    [[nodiscard]] int rolloverHour() const;
    // [Station] StartDate, read as a regional short date; invalid when unreadable.
    [[nodiscard]] QDate recordsBeganDate() const;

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
