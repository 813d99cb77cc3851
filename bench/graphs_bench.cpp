/*
 * Measures the graph work: the start-up load of recent graph data on two kinds of folder, reading,
 * thinning and drawing a year for one graph, and rendering a large chart picture. MinuteFolder
 * builds a temporary program folder with a settings file, a data-log line every minute and a daily
 * summary file; TenYearFolder supplies the other folder. Each benchmark builds its folder and
 * Program once, outside the timed loop, calls FormCreate, and repeats only the measured call.
 */
#include "core/weather_core.h"
#include "graphs/chart_description.h"
#include "graphs/graph_data.h"
#include "graphs/thinning.h"
#include "logging/data_log.h"
#include "logging/log_range.h"
#include "logging/recent_graph_data.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "program.h"
#include "settings/settings.h"
#include "ten_year_folder.h"
#include "ui/graph_chart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace brezmor {
namespace {

// A program folder with a data-log line every minute for `days` days up to
// `now`, and a daily summary line for each of those days.
class MinuteFolder {
public:
    MinuteFolder(const RegionalSettings& regional, const SimulatedClock& clock, int days)
    {
        // The data files go in the "data" folder under the temporary root.
        const QString data = m_root.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        QFile settings(m_root.filePath(QStringLiteral("Brezmor.ini")));
        // m_ready turns false for good if the settings file cannot be written.
        m_ready = settings.open(QIODevice::WriteOnly)
                  && settings.write("[Station]\r\nDataLogInterval=0\r\n[Graphs]\r\nGraphHours=24\r\n") > 0;
        settings.close();
        const FieldText field(regional);
        // The list separator of the regional settings, so the lines match what the program reads
        // with the same settings.
        const char sep = field.list();
        const TDateTime now = clock.now();
        const QDate today = DateOf(now);
        QByteArray log;
        QByteArray summary;
        QString logPath;
        // Runs from days before today through today inclusive: days + 1 days in all.
        for (QDate day = today.addDays(-days); day <= today; day = day.addDays(1)) {
            const QString path = DataLogFileName(data, ToDateTime(day), 0, clock, regional.locale);
            // A new file name closes the previous file: its gathered lines are written under the
            // old name, so days sharing one file name land in one file.
            if (path != logPath) {
                m_ready = m_ready && WriteBenchFile(logPath, log);
                log.clear();
                logPath = path;
            }
            // Stops at the clock's time, so today is partial; at 12:05 minutes 0 to 725 give 726
            // lines.
            for (int minute = 0; minute < 24 * 60 && ToDateTime(day) + minute * kOneMinute <= now; ++minute) {
                // One period a day around 10: 5 at 03:00, 10 rising at 09:00 (minute 540) and 15
                // at 15:00 (minute 900).
                const double temp = 10.0 + 5.0 * std::sin(2.0 * std::numbers::pi * (minute - 540) / 1440.0);
                log += field.date(day) + sep + field.time(minute) + sep + field.number(temp) + sep + "80" + sep
                       + field.number(temp - 3.0) + sep + field.number(3.0) + sep + field.number(6.5) + sep + "225"
                       + sep + field.number(0.0) + sep + field.number(1.2) + sep + field.number(1013.0 + temp) + sep
                       + field.number(100.0) + sep + field.number(20.0) + sep + "45" + sep + field.number(3.5)
                       + "\r\n";
            }
            // Only finished days get a summary line; today has none.
            if (day < today)
                summary += field.date(day) + sep + field.number(12.3) + sep + "270" + sep + field.time(843) + sep
                           + field.number(5.0) + sep + field.time(371) + sep + field.number(15.0) + sep
                           + field.time(902) + sep + field.number(1003.1) + sep + field.time(12) + sep
                           + field.number(1023.4) + sep + field.time(1320) + sep + field.number(4.2) + sep
                           + field.time(600) + sep + field.number(1.6) + sep + field.number(10.0) + sep
                           + field.number(250.0) + "\r\n";
        }
        // The last file is written after the loop, since no later name change flushes it; then the
        // summary file.
        m_ready = m_ready && WriteBenchFile(logPath, log) && WriteBenchFile(QDir(data).filePath(QStringLiteral("dayfile.txt")), summary);
    }

    // Also false if the temporary folder could not be made.
    [[nodiscard]] bool ready() const { return m_ready && m_root.isValid(); }
    [[nodiscard]] QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    bool m_ready = false;
};

// The start-up load of the last 24 hours and the 31 days. Late in a month of
// minute lines, the whole month's file comes before the hours wanted; on
// ten years of ten-minute lines the summary file holds 3 650 days.
void LoadRecentGraphDataAt(benchmark::State& state, bool minuteLines)
{
    const RegionalSettings regional = RegionalSettings::fromSystem();
    // The 28th of the month at 12:05, so the month's file holds 27½ days of lines before the 24
    // hours wanted.
    SimulatedClock clock(EncodeDateTime(2026, 1, 28, 12, 5));
    std::unique_ptr<MinuteFolder> minutes;
    std::unique_ptr<TenYearFolder> tenYears;
    QString root;
    if (minuteLines) {
        // Sixty days of minute lines, so the folder reaches back past the previous month.
        minutes = std::make_unique<MinuteFolder>(regional, clock, 60);
        root = minutes->ready() ? minutes->root() : QString();
    } else {
        tenYears = std::make_unique<TenYearFolder>(regional, clock);
        root = tenYears->ready() ? tenYears->root() : QString();
    }
    // An empty root stands for a folder that could not be built.
    if (root.isEmpty()) {
        state.SkipWithError("cannot build the folder");
        return;
    }
    Program program(root, clock, regional, ClockDrive::Replay);
    if (!program.FormCreate()) {
        state.SkipWithError("cannot use the program folder");
        return;
    }
    // Set before the timed loop so every load covers 24 hours.
    program.settings().setInteger(Setting::GraphHours, 24);
    for (auto _ : state)
        LoadRecentGraphData(program.core(), program.dataFolder(), program.graphs());
    // Counted after the loop, from the temperature series the last load left.
    state.counters["points"] = static_cast<double>(program.graphs().series(Chart::Temperature).points().size());
    program.FormClose();
}

void BM_LoadRecentGraphData24HoursOfMinuteLines(benchmark::State& state)
{
    LoadRecentGraphDataAt(state, true);
}
BENCHMARK(BM_LoadRecentGraphData24HoursOfMinuteLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadRecentGraphData24HoursOnTenYears(benchmark::State& state)
{
    LoadRecentGraphDataAt(state, false);
}
BENCHMARK(BM_LoadRecentGraphData24HoursOnTenYears)->Unit(benchmark::kMillisecond)->UseRealTime();

// Select-a-graph over a year of minute lines: read, thinned and drawn.
void BM_SelectAGraphYearOfMinutes(benchmark::State& state)
{
    const RegionalSettings regional = RegionalSettings::fromSystem();
    // Midnight on 1 January, so the 365 days back span all of 2025, and today holds a single line
    // at 00:00.
    SimulatedClock clock(EncodeDateTime(2026, 1, 1, 0, 0));
    const MinuteFolder folder(regional, clock, 365);
    if (!folder.ready()) {
        state.SkipWithError("cannot build the folder");
        return;
    }
    Program program(folder.root(), clock, regional, ClockDrive::Replay);
    if (!program.FormCreate()) {
        state.SkipWithError("cannot use the program folder");
        return;
    }
    const DataLogRangeReader reader(program.core(), program.dataFolder());
    const TDateTime start = EncodeDateTime(2025, 1, 1, 0, 0);
    const TDateTime end = EncodeDateTime(2026, 1, 1, 0, 0);
    const QSize size(600, 300);
    ChartDescription description = DescribeChart(GraphPanel::Temperature, ChartSize::Large, program.view().units());
    // Only the first series of the temperature panel is kept, so one quantity is read and drawn.
    description.series.resize(1);
    GraphChart chart(description, GraphOptions::from(program.settings()), regional);
    std::size_t read = 0;
    for (auto _ : state) {
        read = 0;
        // A fresh thinner per pass, one column for each of the 600 pixels across.
        ColumnThinner thinner(start, end, size.width());
        ReadLogQuantity(reader, LogQuantity::Temperature, start, end, [&](TDateTime time, float value) {
            ++read;
            thinner.add(time, value);
        });
        chart.setPoints(ChartPoints{{thinner.take()}, TimeRange{start, end}});
        benchmark::DoNotOptimize(chart.render(size));
    }
    // The line count of the last pass.
    state.counters["lines"] = static_cast<double>(read);
    program.FormClose();
}
BENCHMARK(BM_SelectAGraphYearOfMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A large chart of 24 hours of minute points into a 750 x 300 picture, as
// the web images draw them.
void BM_RenderChart750x300(benchmark::State& state)
{
    GraphSeriesSet series;
    const TDateTime now = EncodeDateTime(2026, 3, 10, 22, 0);
    // 1 441 points, one a minute from 24 hours before now up to now inclusive.
    for (int minute = 0; minute <= 24 * 60; ++minute) {
        const TDateTime at = now - (24 * 60 - minute) * kOneMinute;
        series.series(Chart::Temperature).addAndTrim(at, 8.0f + 4.0f * std::sin(minute / 90.0f), now - 1.0);
        series.series(Chart::DewPoint).addAndTrim(at, 3.0f + std::cos(minute / 60.0f), now - 1.0);
    }
    const ChartDescription description = DescribeChart(GraphPanel::Temperature, ChartSize::Large, Units());
    GraphOptions options;
    options.graphHours = 24;
    // The series are built once; each pass only draws.
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderChart(description, options, RegionalSettings(), series, now, QSize(750, 300)));
}
BENCHMARK(BM_RenderChart750x300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brezmor
