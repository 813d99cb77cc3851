/*
 * Reads the monthly data-log files that cover a span of time. files lists one file per log month.
 * scan walks those files in order, and scanFile reads each one in blocks, parses only the date and
 * time of each line, and passes on only the lines inside the span. read turns such a line into a
 * DataLine, while readColumn cuts a single field out of the raw bytes and parses it as a float.
 * The remaining functions map Select-a-graph's quantities to a column, a list entry and a series
 * title, and ReadLogQuantity joins the column to readColumn.
 */
#include "logging/log_range.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "core/today_files.h"
#include "core/units.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "platform/file_access.h"
#include "platform/log_excerpt.h"
#include "platform/numbers.h"
#include "platform/windows1252.h"
#include "settings/settings.h"

#include <QFile>

#include <cmath>
#include <string_view>

namespace brezmor {
namespace {

// Moments compared to the millisecond, whatever the rounding of the day
// fractions: a line of 23:30 is inside a span that starts at 00:30 less one hour.
qint64 Milliseconds(TDateTime moment)
{
    // Rounding to the nearest integer makes two day fractions that differ only by floating-point
    // error compare equal.
    return std::llround(moment * kSecondsPerDay * 1000.0);
}

QDate FirstOfMonth(const QDate& date)
{
    // Stepping from the 1st keeps addMonths from clipping, as it would from the 31st of January.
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
    // The log date is used, not the calendar date, so an end before the rollover on the 1st stays
    // in the previous month's file.
    const QDate last = FirstOfMonth(LogDate(end, m_rolloverHour, m_clock));
    for (QDate month = FirstOfMonth(LogDate(start, m_rolloverHour, m_clock)); month <= last;
         month = month.addMonths(1)) {
        // Noon on the 1st is past any rollover, so it names the month itself.
        paths.append(DataLogFileName(m_dataFolder, ToDateTime(month, QTime(12, 0)), m_rolloverHour, m_clock,
                                     m_regional.locale));
    }
    return paths;
}

void DataLogRangeReader::scan(TDateTime start, TDateTime end, const SpanLine& take) const
{
    // The span bounds are converted once, so each line is compared as integers.
    const qint64 first = Milliseconds(start);
    const qint64 last = Milliseconds(end);
    // A false result from one file stops the reading of every later month.
    for (const QString& path : files(start, end))
        if (!scanFile(path, first, last, take))
            return;
}

bool DataLogRangeReader::scanFile(const QString& path, qint64 first, qint64 last, const SpanLine& take) const
{
    QFile file(path);
    // A month without a file is not an error: the next month is tried.
    if (!file.exists())
        return true;
    const DataFileReader notes(m_regional, m_clock, m_diagnostics);
    // This returns true, so a file that cannot be opened or read gives way to the next month.
    const auto failed = [&](const QString& error) {
        (void)notes.noteFailure(path, error);
        m_diagnostics.debug.writeLine(DateTimeLogText(m_clock.now(), m_regional) + QStringLiteral(" Error reading ")
                                      + path + QStringLiteral(": ") + error);
        return true;
    };
    if (const std::optional<QString> problem = OpenRegularFile(file, QIODevice::ReadOnly))
        return failed(*problem);

    const char separator = m_regional.listSeparator.toLatin1();
    // Lines of one day share their date text: it is read once per day.
    QByteArray dayText;
    QDate day;
    const auto lineTime = [&](QByteArrayView line) -> std::optional<TDateTime> {
        const qsizetype dateEnd = line.indexOf(separator);
        if (dateEnd < 0)
            return std::nullopt;
        const QByteArrayView date = line.first(dateEnd);
        // The date is parsed only when its text changes from the line before, so a day of minute
        // lines parses it once.
        if (date != dayText) {
            dayText = date.toByteArray();
            day = DateFromLogText(QString::fromLatin1(date));
        }
        const QByteArrayView rest = line.sliced(dateEnd + 1);
        const qsizetype timeEnd = rest.indexOf(separator);
        // The time field ends at the next separator or, when there is none, at the end of the
        // line.
        const QTime time = TimeFromLogText(QString::fromLatin1(timeEnd < 0 ? rest : rest.first(timeEnd)));
        // If either part fails to parse, the caller marks the whole line unreadable.
        if (!day.isValid() || !time.isValid())
            return std::nullopt;
        return ToDateTime(day, time);
    };

    // Blocks of a megabyte, each line cut out of them in place; a line longer
    // than any data line can be is skipped to its end without being kept.
    constexpr qint64 kBlockBytes = 1 << 20;
    QByteArray data;
    qsizetype position = 0;
    int lineNumber = 0;
    bool overlong = false;
    for (;;) {
        const qsizetype newline = data.indexOf('\n', position);
        // No newline is left in the buffer while the file has more bytes, so the next block is
        // appended to the unconsumed tail.
        if (newline < 0 && !file.atEnd()) {
            data = data.sliced(position) + file.read(kBlockBytes);
            position = 0;
            if (file.error() != QFileDevice::NoError)
                return failed(file.errorString());
            // When a buffer longer than any line holds no newline, it is dropped and flagged.
            // Later blocks without a newline are dropped too, until the newline that ends the long
            // line arrives.
            if (data.size() > kLineMaxBytes + 2 && data.indexOf('\n') < 0) {
                overlong = true;
                data.clear();
            }
            continue;
        }
        // A last line without a newline ends at the end of the data.
        const qsizetype lineEnd = newline < 0 ? data.size() : newline;
        QByteArrayView line = QByteArrayView(data).sliced(position, lineEnd - position);
        position = lineEnd + 1;
        // At the end of the file with nothing left, reading ends, so a final newline yields no
        // extra line.
        if (newline < 0 && line.isEmpty())
            return true;
        ++lineNumber;
        // The remainder up to the newline belongs to the long line: it is counted as one line and
        // reported without being parsed.
        if (overlong) {
            overlong = false;
            notes.noteUnreadable(path, lineNumber, QStringLiteral("longer than %1 KiB").arg(kLineMaxBytes >> 10));
        } else {
            if (line.endsWith('\r'))
                line.chop(1);
            if (!line.trimmed().isEmpty()) {
                const std::optional<TDateTime> time = lineTime(line);
                const std::optional<qint64> at = time ? std::optional(Milliseconds(*time)) : std::nullopt;
                // Lines outside the span count as used without reaching the handler, so they are
                // passed over silently.
                const LineUse use = !at                        ? LineUse::Unreadable
                                    : *at < first || *at > last ? LineUse::Used
                                                                : take(line, lineNumber, *time);
                if (use == LineUse::Unreadable)
                    notes.noteUnreadable(path, lineNumber, LogExcerpt(fromWindows1252(line)));
                // A line exactly at end is still handed over before the stop. Example: with an end
                // of 10:00, the 10:00 line is taken, then this file and the whole scan stop.
                if (use == LineUse::Stop || (at && *at >= last))
                    return false;
            }
        }
        if (newline < 0)
            return true;
    }
}

void DataLogRangeReader::read(TDateTime start, TDateTime end, const LineTaker& take) const
{
    scan(start, end, [&](QByteArrayView bytes, int lineNumber, TDateTime time) {
        // A DataLine is built only for lines inside the span.
        const DataLine line(fromWindows1252(bytes), lineNumber, m_regional);
        return take(line, time);
    });
}

void DataLogRangeReader::readColumn(TDateTime start, TDateTime end, DataLogColumn column, const ValueTaker& take) const
{
    const char separator = m_regional.listSeparator.toLatin1();
    const char decimal = m_regional.decimalSeparator.toLatin1();
    scan(start, end, [&](QByteArrayView bytes, int, TDateTime time) {
        qsizetype from = 0;
        // Skips one separator per earlier column: column 2 skips two. A line with too few fields
        // is passed over.
        for (int field = 0; field < static_cast<int>(column); ++field) {
            const qsizetype next = bytes.indexOf(separator, from);
            if (next < 0)
                return LineUse::Used;
            from = next + 1;
        }
        const qsizetype next = bytes.indexOf(separator, from);
        const QByteArrayView field = bytes.sliced(from, (next < 0 ? bytes.size() : next) - from);
        // A field that does not parse is passed over silently, not noted as unreadable.
        if (const std::optional<float> value =
                ParseFloat(std::string_view(field.data(), static_cast<std::size_t>(field.size())), decimal,
                           DecimalMark::SeparatorOnly))
            take(time, *value);
        return LineUse::Used;
    });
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
    // Reached only for a value outside the enumeration; it falls back to the outdoor temperature.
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
    // An out-of-range value gives an empty entry.
    return {};
}

QString LogQuantityTitle(LogQuantity quantity, const Units& units)
{
    const auto inUnit = [](const char* name, const QString& unit) {
        // Example: inUnit("Pressure", "hPa") gives "Pressure (hPa)".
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
        // Humidity is always a percentage, so no unit label is asked for.
        return QStringLiteral("Outside Humidity (%)");
    case LogQuantity::InsideHumidity:
        return QStringLiteral("Inside Humidity (%)");
    }
    return {};
}

void ReadLogQuantity(const DataLogRangeReader& reader, LogQuantity quantity, TDateTime start, TDateTime end,
                     const std::function<void(TDateTime time, float value)>& take)
{
    // Only the column of the quantity is read; the rest of each line is never parsed.
    reader.readColumn(start, end, ColumnOf(quantity), take);
}

}  // namespace brezmor
