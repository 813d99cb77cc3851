/*
 * Rebuilds the last-hour and last-three-hour trend samples, and the latest dew point, from
 * data-log lines in a time window. ReadWindow reads the file for the window start's month and up
 * to two following months, skipping any path it has already read. It hands each line inside the
 * window to a taker and stops at the first line at or past now. Times are compared as whole
 * milliseconds.
 */
#include "logging/recent_samples.h"

#include "core/diagnostics.h"
#include "core/weather_core.h"
#include "logging/data_log.h"
#include "platform/clock.h"
#include "settings/settings.h"

#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>

namespace brezmor {
namespace {

// Moments compared to the millisecond: a line of 23:30 must count as inside
// a window that starts at 00:30 less one hour, whatever the rounding of the
// day fractions.
qint64 Milliseconds(TDateTime moment)
{
    return std::llround(moment * kSecondsPerDay * 1000.0);
}

// Takes one line inside the window; false when a field it needs is unreadable.
using SampleTaker = std::function<bool(const DataLine& line, TDateTime time)>;

void ReadWindow(WeatherCore& core, const QString& dataFolder, TDateTime start, TDateTime now, const SampleTaker& take)
{
    const int rolloverHour = core.settings().integer(Setting::RolloverHour);
    const RegionalSettings& regional = core.units().regional();
    const DataFileReader reader(core);
    const qint64 first = Milliseconds(start);
    const qint64 last = Milliseconds(now);
    bool reachedNow = false;
    QStringList pathsRead;
    // Months are stepped on from the window start. Two steps that map to the same file name give
    // the same path, which the check below skips.
    for (int months = 0; months <= 2 && !reachedNow; ++months) {
        const TDateTime moment = ToDateTime(DateOf(start).addMonths(months), TimeOf(start));
        const QString path = DataLogFileName(dataFolder, moment, rolloverHour, core.clock(), regional.locale);
        if (pathsRead.contains(path))
            continue;
        pathsRead.append(path);
        const DataFileRead result = reader.read(path, [&](const DataLine& line) {
            const std::optional<TDateTime> time = line.dateTime();
            if (!time)
                return LineUse::Unreadable;
            const qint64 at = Milliseconds(*time);
            // Lines outside the window count as readable without calling take. Only lines from
            // first to last inclusive are passed to it.
            const bool readable = at < first || at > last || take(line, *time);
            // A line exactly at now is taken first and then ends the read. reachedNow also ends
            // the month loop, so no later file is opened.
            if (at >= last) {
                reachedNow = true;
                return LineUse::Stop;
            }
            return readable ? LineUse::Used : LineUse::Unreadable;
        });
        if (result.status == DataFileRead::Status::Failed)
            core.diagnostics().debug.writeLine(DateTimeLogText(core.clock().now(), regional)
                                               + QStringLiteral(" Error reading ") + path + result.error);
    }
}

}  // namespace

void LoadRecentSamples(WeatherCore& core, const QString& dataFolder)
{
    const TDateTime now = core.clock().now();
    CurrentConditions& conditions = core.conditions();
    TrendSamples& trends = core.trends();

    ReadWindow(core, dataFolder, now - kOneHour, now, [&](const DataLine& line, TDateTime time) {
        const std::optional<float> dewPoint = line.number(DataLogColumn::DewPoint);
        const std::optional<float> counter =
            line.hasField(DataLogColumn::RainCounter) ? line.number(DataLogColumn::RainCounter) : -1.0f;
        if (!dewPoint || !counter)
            return false;
        // Each line in the window overwrites the dew point, so the last line read wins.
        conditions.dewPoint = *dewPoint;
        trends.AddLastHourSample(time, *counter);
        return true;
    });

    ReadWindow(core, dataFolder, now - 3.0 * kOneHour, now, [&](const DataLine& line, TDateTime time) {
        const std::optional<float> temperature = line.number(DataLogColumn::OutdoorTemp);
        const std::optional<float> pressure = line.number(DataLogColumn::Pressure);
        if (!temperature || !pressure)
            return false;
        trends.AddLast3HourSample(time, *temperature, *pressure);
        return true;
    });
}

}  // namespace brezmor
