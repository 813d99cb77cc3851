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

private:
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
