#pragma once

#include "alarms/alarms.h"
#include "core/conditions.h"
#include "core/display.h"
#include "core/hub.h"
#include "core/messages.h"
#include "core/records.h"
#include "core/today_files.h"
#include "core/trends.h"
#include "core/units.h"
#include "core/weather_view.h"
#include "core/wind.h"

#include <array>
#include <cmath>
#include <optional>

namespace brezmor {

class Clock;
struct Diagnostics;
struct RegionalSettings;
class Settings;

// What the station in use needs of the core. The core never asks which
// station type it serves; the station start-up tells it this.
struct StationNeeds {
    // The console reports pressure finely enough for one more decimal.
    bool extraPressureDecimal = false;
    // The station sends a rain counter but no rate: the rate comes from the
    // counter's rise over the last minutes, once no catch-up is running.
    bool rainRateFromCounter = false;
};

// How the rain-day start follows a rain counter a reader sets at the end of
// its start.
enum class RainDayStart {
    // Only when none is known yet.
    IfUnknown,
    // Always, keeping rain today: the day start was taken from a counter on
    // another base than the one now set.
    Follow,
};

// The weather data core: the quantity handlers and the program-wide stores
// they keep (current conditions, today's extremes, all-time records, alarms).
// Main thread only. Handlers never touch a window: they update the stores and
// tell the hub what changed; consumers read the state through view().
class WeatherCore final : public QuantityHandlers {
public:
    WeatherCore(Settings& settings, const Clock& clock, const RegionalSettings& regional,
                Diagnostics& diagnostics, EngineHub& hub, QString dataFolder);

    // Rebuilds the units and decimals from the settings (start-up and after
    // the station dialog).
    void applyUnitSettings();
    // Set at station start-up, before today's values are shown.
    void setStationNeeds(StationNeeds needs);
    [[nodiscard]] const StationNeeds& stationNeeds() const { return m_stationNeeds; }
    // While a logger catch-up replays records, nothing is derived for "now".
    void setCatchUpRunning(bool running) { m_catchUpRunning = running; }

    void DoWind(int bearing, float speed, float average, TDateTime time) override;
    void DoWindChill(float chill, TDateTime time) override;
    void DoInsideHumidity(int humidity) override;
    void DoOutsideHumidity(int humidity) override;
    void DoOutsideDewpoint(float dewpoint) override;
    void DoPressure(float pressure, TDateTime time) override;
    void DoPressureTrendText(const QString& text) override;
    void DoInsideTemp(float temperature) override;
    void DoOutsideTemp(float temperature, TDateTime time) override;
    void DoRain(float counter, float rate, TDateTime time) override;
    void DoConsoleBattery(float volts) override;
    void DoTransmitterBattery(const QString& text) override;
    void DoForecast(const QString& text) override;
    void DoStatusPanel() override;
    void DoET(float value) override;
    void DoUV(float value) override;
    void DoSolarRad(int value) override;

    [[nodiscard]] CurrentConditions& conditions() { return m_conditions; }
    [[nodiscard]] const CurrentConditions& conditions() const { return m_conditions; }
    [[nodiscard]] const Units& units() const { return m_units; }
    [[nodiscard]] AllTimeRecords& records() { return m_records; }
    [[nodiscard]] const AllTimeRecords& records() const { return m_records; }
    [[nodiscard]] const Alarms& alarms() const { return m_alarms; }
    [[nodiscard]] TodayFiles& todayFiles() { return m_todayFiles; }
    [[nodiscard]] const WindHistory& windHistory() const { return m_wind; }
    [[nodiscard]] EngineHub& hub() { return m_hub; }
    [[nodiscard]] const WeatherView& view() const { return m_view; }
    [[nodiscard]] TrendSamples& trends() { return m_trends; }
    [[nodiscard]] Settings& settings() { return m_settings; }
    [[nodiscard]] const Settings& settings() const { return m_settings; }
    [[nodiscard]] const Clock& clock() const { return m_clock; }
    [[nodiscard]] Diagnostics& diagnostics() { return m_diagnostics; }
    [[nodiscard]] const Diagnostics& diagnostics() const { return m_diagnostics; }

    // Tells the hub that a field's text changed.
    void showField(Display field) const { Q_EMIT m_hub.displayChanged(field); }
    // Stores and saves a new all-time record and raises it on the hub.
    void newRecord(int index, TDateTime time, float value);
    // A caption click acknowledges its alarms.
    void acknowledgeAlarms(AlarmCaption caption);
    // The rain calibration, neutral when not a number.
    [[nodiscard]] float rainMultiplier() const;
    // A console that keeps no running rain counter has one built by its
    // reader from the console's own totals; at the end of the reader's start
    // it becomes the rain counter, and the rain-day start becomes it less
    // rain today as `dayStart` says. Without one (the console gave no total)
    // the next rain reading starts the day. Returns the rain-day start set.
    std::optional<float> takeStationRainCounter(std::optional<float> counter, RainDayStart dayStart);

    // The sixteen wind-rose sector totals over the rose entries, north first.
    [[nodiscard]] std::array<float, 16> windRoseTotals() const;

    // Minute-clock steps. The wind run adds a minute at the average speed; the
    // average temperature takes the outdoor temperature as one more sample
    // once a reading has arrived, and shows the average.
    void addWindRunMinute() { addWindRun(1); }
    void addTemperatureSample();
    // A history catch-up record covers a whole logger interval.
    void addWindRun(int minutes);

    // The program's own pressure-trend text from the trend per hour; the
    // readers without a trend text of their own call it directly.
    void PressureTrendText();
    // The minute's trends from the sample lists, for the moment `now`.
    void DoTrends(TDateTime now);
    // The current rain counter, temperature and pressure join the trend
    // lists at `time`, the lists are trimmed to the hour and the three hours
    // before it, and the trends follow: each live minute and each replayed
    // logger record.
    void sampleTrends(TDateTime time);

    // A today's value changed, or a data-log line was written: the today
    // file must follow. Live, it is written once the reading cycle (or the
    // minute's work) that changed it is done, so that a cycle costs at most
    // one replacement and a crash loses at most the cycle in flight.
    void WriteTodayfile() { m_todayFileDirty = true; }
    // Writes the today file now if a change awaits it (live only).
    void flushTodayfile();
    [[nodiscard]] bool todayFileDirty() const { return m_todayFileDirty; }
    // The rollover and the close write the file whatever the policy.
    void SaveTodayfile();
    void setTodayFileWrites(TodayFileWrites writes) { m_todayFileWrites = writes; }
    [[nodiscard]] TodayFileWrites todayFileWrites() const { return m_todayFileWrites; }
    // Shows every today's extreme (after a restore).
    void showTodayExtremes() const;
    // Shows every field of yesterday's column (after the rollover).
    void showYesterdayTexts() const;

    // Sunrise, sunset, day length, moonrise, moonset and the moon's phase for
    // now at the configured position: at start-up, every hour and after the
    // station settings change. Worked out at once while a window shows them,
    // else when first asked for (the moon's series is costly, and a replay
    // passes many hours nobody looks at).
    void DoSunAndMoon();
    [[nodiscard]] const SunMoonTexts& sunMoon() const;

private:
    // The steps of a wind reading, in the order DoWind takes them.
    void updateWindRose(int bearing, float rawSpeed);
    void checkLatestGust(float latest, int bearing, TDateTime time);
    // Stores the speed, the average and the ten-minute gust; returns the average.
    [[nodiscard]] float updateSpeedHistory(float speed, float stationAverage, float gustMult, TDateTime time);
    // Stores the wind vector and the average bearing; a failed calculation
    // keeps the previous one.
    void updateAverageBearing(int bearing, float latest, TDateTime time);
    void checkAverageSpeed(float windAverage, TDateTime time);
    void updateTodayTemperature(float temp, TDateTime time);
    // Dew point, cloud base and heat index from a calibrated outdoor
    // temperature in the configured unit.
    void computeDerivedFromTemperature(float temp);
    [[nodiscard]] bool isFahrenheit() const;
    // Whether a reading beats a record or today's extreme. An infinite
    // reading (an overflowing multiplier, a garbled frame) never does: it
    // would be kept in the files for good and could never be beaten.
    [[nodiscard]] static bool beatsHigh(float reading, float mark) { return std::isfinite(reading) && reading > mark; }
    [[nodiscard]] static bool beatsLow(float reading, float mark) { return std::isfinite(reading) && reading < mark; }
    // A reading that beat one of today's extremes becomes it, with the
    // reading's time; both are shown and the today file follows.
    void setTodayExtreme(float& extreme, QString& extremeTime, float reading, TDateTime time, Display field,
                         Display timeField);
    void storePressureTrendText(const QString& text);
    void checkAlarm(AlarmId alarm, float reading);
    // The pressure calibration, neutral when not a number.
    [[nodiscard]] float pressureOffset() const;
    // Stores, shows and offers a calibrated rain rate to the record, the
    // alarm and today's highest.
    void updateRainRate(float rate, TDateTime time);
    void updateRainRateFromCounter(TDateTime now);

    Settings& m_settings;
    const Clock& m_clock;
    const RegionalSettings& m_regional;
    Diagnostics& m_diagnostics;
    EngineHub& m_hub;
    StationNeeds m_stationNeeds;
    Units m_units;
    CurrentConditions m_conditions;
    WeatherView m_view{*this};
    AllTimeRecords m_records;
    Alarms m_alarms;
    TodayFiles m_todayFiles;
    WindHistory m_wind;
    TrendSamples m_trends;
    mutable SunMoonCalculator m_sunMoonCalculator;
    mutable SunMoonTexts m_sunMoon;
    mutable bool m_sunMoonStale = true;
    TodayFileWrites m_todayFileWrites = TodayFileWrites::EachCycle;
    bool m_todayFileDirty = false;
    bool m_catchUpRunning = false;
};

}  // namespace brezmor
