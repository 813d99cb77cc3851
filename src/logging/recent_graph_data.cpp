/*
 * Rebuilds the chart series from files. The time charts come from data-log lines inside the graph
 * window, and the daily charts come from the daily summary file. Both are gathered into a new
 * GraphSeriesSet that replaces the graphs' series in one step. Each data-log line is turned into
 * chart and value pairs by walking two column tables, and one logged column can feed up to three
 * charts. A line with an unreadable required field is rejected whole, so no chart gets part of a
 * line.
 */
#include "logging/recent_graph_data.h"

#include "core/weather_core.h"
#include "graphs/graph_data.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "logging/log_range.h"
#include "platform/clock.h"
#include "settings/settings.h"

#include <array>
#include <optional>
#include <utility>

namespace brezmor {
namespace {

// The series each logged quantity feeds, large and small.
struct LoggedSeries {
    DataLogColumn column;
    // Empty slots are nullopt and are skipped by take in PointsOf.
    std::array<std::optional<Chart>, 3> charts;
};

// Every line holds these; a line without one of them is damaged.
const std::array<LoggedSeries, 8> kAlwaysLogged{{
    {DataLogColumn::WindAverage, {Chart::WindSpeed, Chart::SmallWind, std::nullopt}},
    {DataLogColumn::AverageBearing, {Chart::WindBearing, Chart::WindAverageBearing, Chart::SmallWindBearing}},
    {DataLogColumn::RainRate, {Chart::RainRate, Chart::SmallRainRate, std::nullopt}},
    {DataLogColumn::RainToday, {Chart::RainToday, Chart::SmallRainToday, std::nullopt}},
    {DataLogColumn::OutdoorTemp, {Chart::Temperature, Chart::SmallTemperature, std::nullopt}},
    {DataLogColumn::DewPoint, {Chart::DewPoint, std::nullopt, std::nullopt}},
    {DataLogColumn::Pressure, {Chart::Pressure, Chart::SmallPressure, std::nullopt}},
    {DataLogColumn::OutdoorHumidity, {Chart::OutdoorHumidity, Chart::SmallOutdoorHumidity, std::nullopt}},
}};

// Lines of older files end before these.
const std::array<LoggedSeries, 2> kLoggedLater{{
    {DataLogColumn::IndoorTemp, {Chart::IndoorTemp, Chart::SmallIndoorTemp, std::nullopt}},
    {DataLogColumn::IndoorHumidity, {Chart::IndoorHumidity, Chart::SmallIndoorHumidity, std::nullopt}},
}};

using Point = std::pair<Chart, float>;

// The points of one line, or nothing when a field it must have is unreadable.
std::optional<std::vector<Point>> PointsOf(const DataLine& line, DataLogColumn gustColumn)
{
    std::vector<Point> points;
    const auto take = [&](const LoggedSeries& logged, float value) {
        for (const std::optional<Chart>& chart : logged.charts)
            if (chart)
                points.emplace_back(*chart, value);
    };
    for (const LoggedSeries& logged : kAlwaysLogged) {
        const std::optional<float> value = line.number(logged.column);
        // Points are only collected here and are added to the series afterwards. A bad field
        // anywhere in the line therefore leaves every chart untouched.
        if (!value)
            return std::nullopt;
        take(logged, *value);
    }
    for (const LoggedSeries& logged : kLoggedLater) {
        // An absent later column is skipped, so an older file's shorter line still plots. A column
        // that is present but unreadable rejects the line.
        if (!line.hasField(logged.column))
            continue;
        const std::optional<float> value = line.number(logged.column);
        if (!value)
            return std::nullopt;
        take(logged, *value);
    }
    // The gust chart is fed from either the latest speed or the gust column, whichever
    // LoadTimeCharts chose from PlotLatestGust. A line without that column adds no gust point.
    if (line.hasField(gustColumn)) {
        const std::optional<float> gust = line.number(gustColumn);
        if (!gust)
            return std::nullopt;
        points.emplace_back(Chart::WindGust, *gust);
    }
    return points;
}

void LoadTimeCharts(WeatherCore& core, const QString& dataFolder, GraphSeriesSet& series)
{
    const TDateTime now = core.clock().now();
    // With GraphHours 24, start is now less 24 hours. It is also passed to addAndTrim as the
    // cut-off, so points older than the window are dropped.
    const TDateTime start = now - core.settings().integer(Setting::GraphHours) * kOneHour;
    const DataLogColumn gustColumn =
        core.settings().boolean(Setting::PlotLatestGust) ? DataLogColumn::LatestWindSpeed : DataLogColumn::WindGust;
    DataLogRangeReader(core, dataFolder).read(start, now, [&](const DataLine& line, TDateTime time) {
        const std::optional<std::vector<Point>> points = PointsOf(line, gustColumn);
        if (!points)
            return LineUse::Unreadable;
        for (const auto& [chart, value] : *points)
            series.series(chart).addAndTrim(time, value, start);
        return LineUse::Used;
    });
}

void LoadDailyCharts(WeatherCore& core, const QString& dataFolder, GraphSeriesSet& series)
{
    const auto number = [](const DataLine& line, DayfileColumn column) {
        return line.number(static_cast<int>(column));
    };
    (void)DataFileReader(core).read(DayfilePath(dataFolder), [&](const DataLine& line) {
        const QDate date = line.date();
        const std::optional<float> low = number(line, DayfileColumn::LowTemp);
        const std::optional<float> high = number(line, DayfileColumn::HighTemp);
        const std::optional<float> average = number(line, DayfileColumn::AverageTemp);
        const std::optional<float> rain = number(line, DayfileColumn::RainToday);
        if (!date.isValid() || !low || !high || !average || !rain)
            return LineUse::Unreadable;
        // A day the station gave nothing keeps its starting extremes, a high
        // of -500 below a low of 999, which would squash every other day.
        if (*high < *low)
            return LineUse::Used;
        series.addDay(ToDateTime(date), *low, *high, *average, *rain);
        return LineUse::Used;
    });
}

}  // namespace

void LoadRecentGraphData(WeatherCore& core, const QString& dataFolder, GraphData& graphs)
{
    // Both loaders write into this local set, and graphs only receives it once both have finished.
    GraphSeriesSet series;
    LoadTimeCharts(core, dataFolder, series);
    LoadDailyCharts(core, dataFolder, series);
    graphs.replaceAll(std::move(series));
}

}  // namespace brezmor
