#pragma once

#include "logging/data_log.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace brezmor {

class Clock;
class Units;
class WeatherCore;

// Reads the monthly data-log lines of a span of time, for the graphs and
// Select-a-graph. The files are those of every log month the span touches:
// with a 9 am rollover the lines of 00:00-08:59 (09:59 in summer) on the 1st
// are in the previous month's file, so that file is read first.
//
// Files are read as the data-file reader reads them (Windows-1252, LF or
// CR LF, empty lines passed over, an unreadable line noted and skipped), but
// a line is only split into fields once its time is known to be inside the
// span, and a single quantity is taken straight from the bytes: a month of
// minute lines before the span, or a year of them inside it, reads in a
// fraction of the time the general reader needs.
class DataLogRangeReader {
public:
    DataLogRangeReader(QString dataFolder, int rolloverHour, const Clock& clock, const RegionalSettings& regional,
                       Diagnostics& diagnostics);
    DataLogRangeReader(WeatherCore& core, QString dataFolder);

    // The file of each log month from that of `start` to that of `end`, in order.
    [[nodiscard]] QStringList files(TDateTime start, TDateTime end) const;

    // Hands over each line whose time lies in [start, end], in file order.
    // A file ends at its first line at or after `end`, and so does the
    // reading. A line whose date and time cannot be read, or that the handler
    // calls unreadable, is skipped with a debug-log line; a file that cannot
    // be read is noted in the debug log and the next month is tried.
    using LineTaker = std::function<LineUse(const DataLine& line, TDateTime time)>;
    void read(TDateTime start, TDateTime end, const LineTaker& take) const;
    // The same for one column: (time, value) of each line of the span whose
    // field reads as a number; other lines of the span are passed over.
    using ValueTaker = std::function<void(TDateTime time, float value)>;
    void readColumn(TDateTime start, TDateTime end, DataLogColumn column, const ValueTaker& take) const;

private:
    // What to do with a line of the span: its bytes, number and time.
    using SpanLine = std::function<LineUse(QByteArrayView bytes, int lineNumber, TDateTime time)>;
    void scan(TDateTime start, TDateTime end, const SpanLine& take) const;
    // One file; false once a line at or after `end` was met.
    bool scanFile(const QString& path, qint64 first, qint64 last, const SpanLine& take) const;

    QString m_dataFolder;
    int m_rolloverHour;
    const Clock& m_clock;
    RegionalSettings m_regional;
    Diagnostics& m_diagnostics;
};

// The quantities Select-a-graph offers, in the order of its list.
enum class LogQuantity {
    Temperature, Pressure, RainfallRate, TotalRainfall, WindGust, WindSpeed, InsideTemperature,
    OutsideHumidity, InsideHumidity,
};
inline constexpr int kLogQuantityCount = static_cast<int>(LogQuantity::InsideHumidity) + 1;

[[nodiscard]] DataLogColumn ColumnOf(LogQuantity quantity);
// The list entry ("Total Rainfall").
[[nodiscard]] QString LogQuantityEntry(LogQuantity quantity);
// The series title in the configured units ("Rainfall (mm)").
[[nodiscard]] QString LogQuantityTitle(LogQuantity quantity, const Units& units);

// Hands over (time, value) of the quantity for each line of [start, end]; a
// value that cannot be read as a number is passed over.
void ReadLogQuantity(const DataLogRangeReader& reader, LogQuantity quantity, TDateTime start, TDateTime end,
                     const std::function<void(TDateTime time, float value)>& take);

}  // namespace brezmor
