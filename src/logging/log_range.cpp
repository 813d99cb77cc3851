#include "logging/log_range.h"

#include "core/diagnostics.h"
#include "core/today_files.h"
#include "core/units.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "settings/settings.h"

#include <cmath>

namespace brezmor {
namespace {

// Moments compared to the millisecond, whatever the rounding of the day
// fractions: a line of 23:30 is inside a span that starts at 00:30 less one hour.
qint64 Milliseconds(TDateTime moment)
{
    return std::llround(moment * kSecondsPerDay * 1000.0);
}

QDate FirstOfMonth(const QDate& date)
{
    return {date.year(), date.month(), 1};
}

}  // namespace

DataLogRangeReader::DataLogRangeReader(QString dataFolder, int rolloverHour, const Clock& clock,
                                       const RegionalSettings& regional, Diagnostics& diagnostics)
    : m_dataFolder(std::move(dataFolder)),
      m_rolloverHour(rolloverHour),
      m_clock(clock),
      m_regional(regional),
      m_diagnostics(diagnostics)
{
}

DataLogRangeReader::DataLogRangeReader(WeatherCore& core, QString dataFolder)
    : DataLogRangeReader(std::move(dataFolder), core.settings().integer(Setting::RolloverHour), core.clock(),
                         core.units().regional(), core.diagnostics())
{
}

QStringList DataLogRangeReader::files(TDateTime start, TDateTime end) const
{
    QStringList paths;
    const QDate last = FirstOfMonth(LogDate(end, m_rolloverHour, m_clock));
    for (QDate month = FirstOfMonth(LogDate(start, m_rolloverHour, m_clock)); month <= last;
         month = month.addMonths(1)) {
        // Noon on the 1st is past any rollover, so it names the month itself.
        paths.append(DataLogFileName(m_dataFolder, ToDateTime(month, QTime(12, 0)), m_rolloverHour, m_clock,
                                     m_regional.locale));
    }
    return paths;
}

void DataLogRangeReader::read(TDateTime start, TDateTime end, const LineTaker& take) const
{
    const DataFileReader reader(m_regional, m_clock, m_diagnostics);
    const qint64 first = Milliseconds(start);
    const qint64 last = Milliseconds(end);
    bool reachedEnd = false;
    for (const QString& path : files(start, end)) {
        const DataFileRead result = reader.read(path, [&](const DataLine& line) {
            const std::optional<TDateTime> time = line.dateTime();
            if (!time)
                return LineUse::Unreadable;
            const qint64 at = Milliseconds(*time);
            const LineUse use = at < first || at > last ? LineUse::Used : take(line, *time);
            if (at >= last) {
                reachedEnd = true;
                return use == LineUse::Unreadable ? LineUse::Unreadable : LineUse::Stop;
            }
            return use;
        });
        if (result.status == DataFileRead::Status::Failed)
            m_diagnostics.debug.writeLine(DateTimeLogText(m_clock.now(), m_regional) + QStringLiteral(" Error reading ")
                                          + path + QStringLiteral(": ") + result.error);
        if (reachedEnd)
            return;
    }
}

DataLogColumn ColumnOf(LogQuantity quantity)
{
    switch (quantity) {
    case LogQuantity::Temperature:
        return DataLogColumn::OutdoorTemp;
    case LogQuantity::Pressure:
        return DataLogColumn::Pressure;
    case LogQuantity::RainfallRate:
        return DataLogColumn::RainRate;
    case LogQuantity::TotalRainfall:
        return DataLogColumn::RainToday;
    case LogQuantity::WindGust:
        return DataLogColumn::WindGust;
    case LogQuantity::WindSpeed:
        return DataLogColumn::WindAverage;
    case LogQuantity::InsideTemperature:
        return DataLogColumn::IndoorTemp;
    case LogQuantity::OutsideHumidity:
        return DataLogColumn::OutdoorHumidity;
    case LogQuantity::InsideHumidity:
        return DataLogColumn::IndoorHumidity;
    }
    return DataLogColumn::OutdoorTemp;
}

QString LogQuantityEntry(LogQuantity quantity)
{
    switch (quantity) {
    case LogQuantity::Temperature:
        return QStringLiteral("Temperature");
    case LogQuantity::Pressure:
        return QStringLiteral("Pressure");
    case LogQuantity::RainfallRate:
        return QStringLiteral("Rainfall Rate");
    case LogQuantity::TotalRainfall:
        return QStringLiteral("Total Rainfall");
    case LogQuantity::WindGust:
        return QStringLiteral("Wind Gust");
    case LogQuantity::WindSpeed:
        return QStringLiteral("Wind Speed");
    case LogQuantity::InsideTemperature:
        return QStringLiteral("Inside Temperature");
    case LogQuantity::OutsideHumidity:
        return QStringLiteral("Outside Humidity");
    case LogQuantity::InsideHumidity:
        return QStringLiteral("Inside Humidity");
    }
    return {};
}

QString LogQuantityTitle(LogQuantity quantity, const Units& units)
{
    const auto inUnit = [](const char* name, const QString& unit) {
        return QString::fromLatin1(name) + QStringLiteral(" (") + unit + u')';
    };
    switch (quantity) {
    case LogQuantity::Temperature:
        return inUnit("Temperature", units.tempLabel());
    case LogQuantity::Pressure:
        return inUnit("Pressure", units.pressLabel());
    case LogQuantity::RainfallRate:
        return inUnit("Rainfall Rate", units.rainLabel() + QStringLiteral("/hr"));
    case LogQuantity::TotalRainfall:
        return inUnit("Rainfall", units.rainLabel());
    case LogQuantity::WindGust:
        return inUnit("Wind Gust", units.windLabel());
    case LogQuantity::WindSpeed:
        return inUnit("Wind Speed", units.windLabel());
    case LogQuantity::InsideTemperature:
        return inUnit("Inside Temperature", units.tempLabel());
    case LogQuantity::OutsideHumidity:
        return QStringLiteral("Outside Humidity (%)");
    case LogQuantity::InsideHumidity:
        return QStringLiteral("Inside Humidity (%)");
    }
    return {};
}

void ReadLogQuantity(const DataLogRangeReader& reader, LogQuantity quantity, TDateTime start, TDateTime end,
                     const std::function<void(TDateTime time, float value)>& take)
{
    const DataLogColumn column = ColumnOf(quantity);
    reader.read(start, end, [&](const DataLine& line, TDateTime time) {
        if (const std::optional<float> value = line.number(column))
            take(time, *value);
        return LineUse::Used;
    });
}

}  // namespace brezmor
