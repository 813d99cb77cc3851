/*
 * End-to-end check that a replayed run and a reload of its saved files give the same graphs. Each
 * case writes a minimal ini file into a fresh folder and starts the program on a simulated clock.
 * It feeds a generated minute-by-minute replay, counts the minute graph updates the hub signals,
 * and copies what six charts plotted. LoadRecentGraphData then rebuilds those same series from the
 * data folder, and the test compares them point by point. The cases cross a month end, the spring
 * summer-time change and the autumn change back.
 */
#include "core/weather_core.h"
#include "graphs/graph_data.h"
#include "logging/recent_graph_data.h"
#include "platform/clock.h"
#include "program.h"
#include "replay.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace brezmor {
namespace {

// A replay with a reading every minute whose values tell the minutes apart.
// Its times are the wall clock's, as the station's are: counted in UTC they
// never skip or repeat an hour.
std::string ReplayOf(const QDateTime& from, int minutes)
{
    // The wall-clock date and time are re-labelled as UTC without any conversion.
    const QDateTime wall(from.date(), from.time(), Qt::UTC);
    std::ostringstream replay;
    // Inclusive bound: minutes + 1 readings, one per minute. Minute 125, for example, gives
    // temperature 12.5, pressure 995, humidity 65, wind 2.5 and 2.5, and bearing 126.
    for (int minute = 0; minute <= minutes; ++minute) {
        const std::string at = wall.addSecs(60LL * minute).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        replay << at << ",outtemp," << (minute % 200) / 10.0 << '\n';
        replay << at << ",pressure," << 990 + (minute % 40) << '\n';
        replay << at << ",outhum,,," << 40 + minute % 50 << '\n';
        replay << at << ",wind," << (minute % 30) / 2.0 << ',' << (minute % 20) / 2.0 << ',' << 1 + minute % 360 << '\n';
    }
    return replay.str();
}

// Runs a replay on a fresh program folder, then loads the graphs from the
// files it wrote: the load must give back what the minute clock plotted.
TEST(GraphsReplay, ALoadAfterAReplayGivesThePointsTheMinuteClockPlotted)
{
    // The replay's start and length, plus the rollover hour and graph span written to the ini
    // file.
    struct Case {
        const char* why;
        QDateTime from;
        int minutes;
        int rolloverHour;
        int graphHours;
    };
    const Case cases[] = {
        {"a month end in summer time with a 9 am rollover: the 1st's night is in March's file",
         QDateTime(QDate(2026, 3, 31), QTime(12, 0)), 26 * 60, 9, 12},
        {"the spring change to summer time", QDateTime(QDate(2026, 3, 28), QTime(20, 0)), 12 * 60, 0, 12},
        {"the autumn change back, with a 9 am rollover", QDateTime(QDate(2026, 10, 24), QTime(20, 0)), 16 * 60, 9, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir root;
        QFile ini(root.filePath(QStringLiteral("Brezmor.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The file holds just the station's rollover hour, a zero log interval and the graph span
        // in hours.
        ini.write(QStringLiteral("[Station]\r\nDataLogInterval=0\r\nRolloverHour=%1\r\n[Graphs]\r\nGraphHours=%2\r\n")
                      .arg(c.rolloverHour)
                      .arg(c.graphHours)
                      .toLatin1());
        ini.close();
        SimulatedClock clock(ToDateTime(c.from));
        // ClockDrive::Replay runs the program from the simulated clock, which RunReplay then
        // advances.
        Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
        ASSERT_TRUE(program.FormCreate());
        program.startStation(ReaderChoice::None);
        // The spy is attached before the replay runs, so it records every graph update.
        QSignalSpy told(&program.hub(), &EngineHub::graphPointsAdded);
        std::istringstream replay(ReplayOf(c.from, c.minutes));
        // An empty message from RunReplay means the whole replay was accepted.
        ASSERT_EQ(RunReplay(replay, program, clock), QString());

        int minutesTold = 0;
        // Only Minute and TenMinutes updates count, each as one minute tick.
        for (const QList<QVariant>& arguments : told) {
            const auto update = arguments.at(0).value<GraphUpdate>();
            minutesTold += update == GraphUpdate::Minute || update == GraphUpdate::TenMinutes ? 1 : 0;
        }
        EXPECT_EQ(minutesTold, c.minutes) << "once per minute";
        const GraphData& graphs = program.graphs();
        std::vector<std::vector<GraphPoint>> plotted;
        const std::vector<Chart> charts{Chart::Temperature, Chart::Pressure, Chart::OutdoorHumidity, Chart::WindSpeed,
                                        Chart::WindGust, Chart::WindAverageBearing};
        for (const Chart chart : charts) {
            const auto& points = graphs.series(chart).points();
            plotted.emplace_back(points.begin(), points.end());
        }
        // A point at each minute crossed, and the one at the cut-off itself.
        ASSERT_EQ(plotted.front().size(), static_cast<std::size_t>(std::min(c.minutes, c.graphHours * 60 + 1)));

        // Reloads into the same GraphData the program plotted into, so its series are read again
        // afterwards.
        LoadRecentGraphData(program.core(), program.dataFolder(), program.graphs());

        for (std::size_t i = 0; i < charts.size(); ++i) {
            SCOPED_TRACE(static_cast<int>(charts[i]));
            const auto& loaded = graphs.series(charts[i]).points();
            ASSERT_EQ(loaded.size(), plotted[i].size());
            for (std::size_t p = 0; p < loaded.size(); ++p) {
                // The time tolerance is one second, expressed as a fraction of a day.
                ASSERT_NEAR(loaded[p].time, plotted[i][p].time, 1.0 / kSecondsPerDay) << "point " << p;
                // 0.051 allows for values stored to one decimal place.
                ASSERT_NEAR(loaded[p].value, plotted[i][p].value, 0.051) << "point " << p;
                if (p > 0) {
                    // Strictly rising times show that the autumn change produced no repeated hour
                    // and no reordering.
                    ASSERT_GT(loaded[p].time, loaded[p - 1].time) << "in order, point " << p;
                }
            }
        }
        program.FormClose();
    }
}

}  // namespace
}  // namespace brezmor
