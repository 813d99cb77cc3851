/*
 * Builds the weather core and carries out its simpler quantity handlers. Each handler stores a
 * reading in the current conditions and tells the hub which display field changed; no window is
 * touched. Units and the rollover hour are rebuilt from the settings and the station's needs
 * whenever either changes. Today-file writes are deferred: a change only marks the file dirty, and
 * DoStatusPanel writes it, together with held-back records, when the policy is EachCycle. Sun and
 * moon texts are marked stale on request and worked out only when sunMoon() is next called.
 */
#include "core/weather_core.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "settings/settings.h"

#include <QDir>

namespace brezmor {

// The initialiser list builds m_units from a default UnitChoice; the constructor body replaces it
// with the configured units.
WeatherCore::WeatherCore(Settings& settings, const Clock& clock, const RegionalSettings& regional,
                         Diagnostics& diagnostics, EngineHub& hub, QString dataFolder)
    : m_settings(settings),
      m_clock(clock),
      m_regional(regional),
      m_diagnostics(diagnostics),
      m_hub(hub),
      m_units(UnitChoice{}, regional),
      m_records(QDir(dataFolder).filePath(QStringLiteral("alltime.rec")), clock, diagnostics),
      m_alarms(settings),
      m_todayFiles(dataFolder, clock, regional, diagnostics)
{
    // Replaces the default units with the configured ones and hands the rollover hour to the today
    // files.
    applyUnitSettings();
}

void WeatherCore::applyUnitSettings()
{
    // The four unit choices come from the settings, but the extra pressure decimal comes from the
    // station needs, so a change to either must come back through here.
    m_units = Units(UnitChoice{m_settings.integer(Setting::WindUnit), m_settings.integer(Setting::TempUnit),
                               m_settings.integer(Setting::PressureUnit), m_settings.integer(Setting::RainUnit),
                               m_stationNeeds.extraPressureDecimal},
                    m_regional);
    // The today files are told the rollover hour on every rebuild, so a changed RolloverHour
    // setting takes effect without a restart.
    m_todayFiles.setRolloverHour(m_settings.integer(Setting::RolloverHour));
}

void WeatherCore::setStationNeeds(StationNeeds needs)
{
    m_stationNeeds = needs;
    // The extra pressure decimal is part of the units, so they are rebuilt at once; values shown
    // before this call keep the old decimals.
    applyUnitSettings();
}

void WeatherCore::flushTodayfile()
{
    // Under any policy other than EachCycle, the dirty mark stays set until SaveTodayfile is
    // called directly.
    if (m_todayFileDirty && m_todayFileWrites == TodayFileWrites::EachCycle)
        SaveTodayfile();
}

void WeatherCore::SaveTodayfile()
{
    // The mark is cleared whatever the policy, because this write covers every change made so far.
    m_todayFileDirty = false;
    m_todayFiles.WriteTodayfile(m_conditions);
    // Records held back by a catch-up are saved with the today file, so that
    // a restart resuming from its last update time has lost neither.
    m_records.flush();
}

void WeatherCore::newRecord(int index, TDateTime time, float value)
{
    // Whatever NewRecord returns for the record is raised on the hub as recordSet.
    Q_EMIT m_hub.recordSet(m_records.NewRecord(index, time, value));
}

void WeatherCore::checkAlarm(AlarmId alarm, float reading)
{
    // The hub is told only when CheckAlarm returns an event; a reading that yields none emits
    // nothing.
    if (const std::optional<AlarmEvent> event = m_alarms.CheckAlarm(alarm, reading))
        Q_EMIT m_hub.alarmChanged(*event);
}

void WeatherCore::acknowledgeAlarms(AlarmCaption caption)
{
    // Each event that acknowledge returns for the caption is raised on the hub in turn; an empty
    // result emits nothing.
    for (const AlarmEvent& event : m_alarms.acknowledge(caption))
        Q_EMIT m_hub.alarmChanged(event);
}

void WeatherCore::DoInsideHumidity(int humidity)
{
    m_conditions.indoorHumidity = humidity;
    showField(Display::IndoorHumidity);
}

void WeatherCore::DoInsideTemp(float temperature)
{
    m_conditions.indoorTemp = temperature;
    showField(Display::IndoorTemp);
    // The received flag is one of the five that readingArrived in the view checks before anything
    // is published.
    m_conditions.indoorTempReceived = true;
}

void WeatherCore::DoConsoleBattery(float volts)
{
    m_conditions.consoleBatteryVolts = volts;
    showField(Display::ConsoleBattery);
}

void WeatherCore::DoTransmitterBattery(const QString& text)
{
    m_conditions.transmitterBattery = text;
    showField(Display::TransmitterBattery);
}

void WeatherCore::DoET(float value)
{
    m_conditions.evapotranspiration = value;
    showField(Display::Evapotranspiration);
}

void WeatherCore::DoUV(float value)
{
    m_conditions.uvIndex = value;
    showField(Display::UvIndex);
}

void WeatherCore::DoSolarRad(int value)
{
    m_conditions.solarRadiation = value;
    showField(Display::SolarRadiation);
}

void WeatherCore::DoStatusPanel()
{
    // The time shown in the status panel is the clock's time at this call, not a time carried by
    // the reading.
    m_conditions.lastDataRead = m_clock.now();
    showField(Display::StatusPanel);
    // The status panel is handled at the end of a reading cycle here, so a cycle that changed any
    // of today's values writes the today file at most once.
    flushTodayfile();
}

void WeatherCore::setTodayExtreme(float& extreme, QString& extremeTime, float reading, TDateTime time, Display field,
                                  Display timeField)
{
    // The time is kept as hour-and-minute text in the regional format, and the file is only marked
    // dirty, not written.
    extreme = reading;
    extremeTime = FormatTimeHM(time, m_regional);
    showField(field);
    showField(timeField);
    WriteTodayfile();
}

void WeatherCore::showTodayExtremes() const
{
    // When no display follows the hub, nothing is emitted; the extremes are still held in the
    // conditions.
    if (!m_hub.displayFollowed())
        return;
    for (const Display field :
         {Display::TodayHighGust, Display::TodayHighGustTime, Display::TodayHighGustBearing,
          Display::TodayHighGustCompass, Display::TodayHighWind, Display::TodayHighWindTime, Display::TodayHighTemp,
          Display::TodayHighTempTime, Display::TodayLowTemp, Display::TodayLowTempTime, Display::TodayHighPressure,
          Display::TodayHighPressureTime, Display::TodayLowPressure, Display::TodayLowPressureTime,
          Display::TodayHighRainRate, Display::TodayHighRainRateTime, Display::WindRunToday})
        showField(field);
}

void WeatherCore::showYesterdayTexts() const
{
    if (!m_hub.displayFollowed())
        return;
    // This walks the enumerators from YesterdayHighGust through YesterdayHighRainRateTime by their
    // integer values, so every field in that span is shown.
    for (int field = static_cast<int>(Display::YesterdayHighGust);
         field <= static_cast<int>(Display::YesterdayHighRainRateTime); ++field)
        showField(static_cast<Display>(field));
}

void WeatherCore::DoSunAndMoon()
{
    // The stale mark is set even when no display is followed, so the next sunMoon() call
    // recomputes the texts.
    m_sunMoonStale = true;
    if (!m_hub.displayFollowed())
        return;
    for (const Display field : {Display::DateToday, Display::Sunrise, Display::Sunset, Display::DayLength,
                                Display::Moonrise, Display::Moonset, Display::MoonPhase})
        showField(field);
}

const SunMoonTexts& WeatherCore::sunMoon() const
{
    // The costly calculation runs at most once per stale mark; the mutable members let this const
    // getter refresh the cache.
    if (m_sunMoonStale) {
        // The position is read from the Latitude and Longitude settings on each recompute, so a
        // settings change is picked up at the next refresh.
        const StationPlace place{m_settings.real(Setting::Latitude), m_settings.real(Setting::Longitude)};
        m_sunMoon = m_sunMoonCalculator.now(m_clock, place, m_regional);
        m_sunMoonStale = false;
    }
    return m_sunMoon;
}

}  // namespace brezmor
