/*
 * Tests the graphs window, its chart renderer and the select-a-graph window against a program that
 * runs on a simulated clock. The fixture writes a one-line settings file into a temporary root,
 * creates the program, builds a GraphsWindow over the program's graph data, hub, clock and units,
 * and records every colour the window asks to store. Replays pass through RunReplay, which moves
 * the clock and feeds the program. The charts are then read back through their series. Helpers
 * find a named line series and turn a TDateTime into the chart's millisecond x value, and some
 * tests save screenshots into the BREZMOR_SCREENSHOTS folder.
 */
#include "ui/graphs_window.h"

#include "core/weather_core.h"
#include "desktop.h"
#include "graphs/graph_data.h"
#include "logging/log_range.h"
#include "platform/clock.h"
#include "program.h"
#include "replay.h"
#include "settings/settings.h"
#include "ui/graph_chart.h"
#include "ui/main_window.h"
#include "ui/select_graph_window.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace brezmor {
namespace {

QString ScreenshotPath(const QString& name)
{
    // mkpath also makes missing parents and succeeds when the folder already exists, so every
    // screenshot test may call this.
    QDir().mkpath(QStringLiteral(BREZMOR_SCREENSHOTS));
    // BREZMOR_SCREENSHOTS is a string literal macro, so the slash is joined to it at compile time.
    return QStringLiteral(BREZMOR_SCREENSHOTS "/") + name;
}

QLineSeries* LineSeries(QChart* chart, const QString& name)
{
    // Returns the first series with exactly this name; null when there is none, or when that
    // series is not a line series, since qobject_cast then yields null.
    for (QAbstractSeries* series : chart->series())
        if (series->name() == name)
            return qobject_cast<QLineSeries*>(series);
    return nullptr;
}

double AxisTime(TDateTime moment)
{
    // The charts' time axis holds milliseconds since the epoch, so an expected x is built the same
    // way and compared with EXPECT_DOUBLE_EQ.
    return static_cast<double>(ToQDateTime(moment).toMSecsSinceEpoch());
}

// Readings every minute from 10:00; the temperature tells the minutes apart.
std::string ReplayOfMinutes(int minutes)
{
    // Each minute gives four lines: outside temperature, pressure, humidity and wind. For minute
    // 44: temperature 5 + 4.4 = 9.4, pressure 1000 + 44 % 7 = 1002, humidity 50 + 44 % 30 = 64,
    // bearing 1 + 1628 % 360 = 189.
    std::ostringstream replay;
    // In UTC, at the same 10:00 on 10 March where the fixture's simulated clock starts.
    const QDateTime from(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC);
    // The bound is inclusive, so ReplayOfMinutes(45) gives 46 times, 10:00 to 10:45.
    for (int minute = 0; minute <= minutes; ++minute) {
        const std::string at = from.addSecs(60LL * minute).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        replay << at << ",outtemp," << 5 + minute / 10.0 << '\n' << at << ",pressure," << 1000 + minute % 7 << '\n'
               << at << ",outhum,,," << 50 + minute % 30 << '\n' << at << ",wind,6.0,3.0," << 1 + (minute * 37) % 360
               << '\n';
    }
    return replay.str();
}

// A program on simulated time with the graphs window following it.
class GraphsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written before FormCreate so that the program reads it when it starts.
        QFile ini(m_root.filePath(QStringLiteral("Brezmor.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Station]\r\nDataLogInterval=0\r\n");
        ini.close();
        // The window takes the program's graphs, hub, units and settings, so it can only be built
        // after FormCreate, and it is built before startStation so that it follows from the first
        // reading.
        ASSERT_TRUE(m_program.FormCreate());
        m_window = std::make_unique<GraphsWindow>(
            m_program.graphs(), m_program.hub(), m_clock, m_program.view().units(),
            GraphOptions::from(m_program.settings()),
            [this](Setting setting, int colour) { m_stored.emplace_back(setting, colour); });
        // No reader is started: the test's replay is the only source of readings.
        m_program.startStation(ReaderChoice::None);
    }
    void TearDown() override { m_program.FormClose(); }

    // Members are built in this order, so the temporary root and the clock exist before the
    // program that uses them; the window, declared later, is destroyed before the program.
    QTemporaryDir m_root;
    SimulatedClock m_clock{EncodeDateTime(2026, 3, 10, 10, 0)};
    Program m_program{m_root.path(), m_clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay};
    std::unique_ptr<GraphsWindow> m_window;
    // Each pair is what the window's store callback received, in call order.
    std::vector<std::pair<Setting, int>> m_stored;
};

TEST_F(GraphsWindowTest, TheChartsFollowTheMinuteClockOfAReplay)
{
    // The window is shown before the replay because the test expects the series to be renamed with
    // units once shown.
    m_window->show();
    m_window->showPanel(GraphPanel::Temperature);
    std::istringstream replay(ReplayOfMinutes(45));
    ASSERT_EQ(RunReplay(replay, m_program, m_clock), QString());

    QChart* large = m_window->largeChart(GraphPanel::Temperature).chart();
    QLineSeries* temperature = LineSeries(large, QStringLiteral("Outside Temperature (\u00B0C)"));
    ASSERT_NE(temperature, nullptr) << "renamed once the window was shown";
    // 45 points for minutes 10:01 to 10:45: no point is made at the starting 10:00.
    ASSERT_EQ(temperature->count(), 45) << "a point a minute, from 10:01";
    EXPECT_DOUBLE_EQ(temperature->at(44).x(), AxisTime(EncodeDateTime(2026, 3, 10, 10, 45)));
    // The point stamped 10:45 holds 9.4 = 5 + 44/10, the 10:44 reading: the minute's work runs
    // before the 10:45 reading arrives.
    EXPECT_NEAR(temperature->at(44).y(), 9.4, 1e-4) << "the minute's work comes before the minute's reading";

    QChart* small = m_window->smallChart(GraphPanel::Temperature).chart();
    auto* thumbnail = qobject_cast<QLineSeries*>(small->series().front());
    // The thumbnail keeps only ten-minute points; 10:50 is never reached, so it holds four.
    ASSERT_EQ(thumbnail->count(), 4) << "10:10, 10:20, 10:30, 10:40";
    EXPECT_DOUBLE_EQ(thumbnail->at(3).x(), AxisTime(EncodeDateTime(2026, 3, 10, 10, 40)));

    // A chart hidden while the points came is drawn when it is shown.
    m_window->showPanel(GraphPanel::Pressure);
    // The pressure panel was hidden during the replay, yet it holds all 45 points once shown.
    auto* pressure = qobject_cast<QLineSeries*>(m_window->largeChart(GraphPanel::Pressure).chart()->series().front());
    EXPECT_EQ(pressure->count(), 45);

    m_window->showPanel(GraphPanel::Temperature);
    // The charts lay themselves out on the event loop, as they do live.
    QTest::qWait(100);
    // save returns false when the image cannot be written, which fails the expectation.
    EXPECT_TRUE(m_window->grab().save(ScreenshotPath(QStringLiteral("graphs-window.png"))));
}

TEST_F(GraphsWindowTest, AClickOnAThumbnailShowsItsLargeChart)
{
    m_window->show();
    for (const GraphPanel panel : kGraphPanels) {
        // The click goes to the view's viewport, the widget in which the view receives its mouse
        // events.
        QTest::mouseClick(m_window->smallChart(panel).viewport(), Qt::LeftButton);
        EXPECT_EQ(m_window->shownPanel(), panel);
        EXPECT_TRUE(m_window->largeChart(panel).isVisible());
    }
}

TEST_F(GraphsWindowTest, AColourChosenFromAMenuIsStoredAndDrawn)
{
    m_window->show();
    // 0x12, 0x34, 0x56 is stored as 0x563412: the setting holds blue in its high byte, then green,
    // then red.
    m_window->setSeriesColour(Setting::RainTodayColour, QColor(0x12, 0x34, 0x56));
    ASSERT_EQ(m_stored.size(), 1u);
    EXPECT_EQ(m_stored.front(), std::pair(Setting::RainTodayColour, 0x563412));
    auto* rainToday = qobject_cast<QLineSeries*>(m_window->largeChart(GraphPanel::RainToday).chart()->series().front());
    EXPECT_EQ(rainToday->pen().color(), QColor(0x12, 0x34, 0x56));
    auto* rainRate = qobject_cast<QLineSeries*>(m_window->largeChart(GraphPanel::RainRate).chart()->series().front());
    // Only the series tied to RainTodayColour changes, even though the rain rate's chart sits
    // beside it.
    EXPECT_NE(rainRate->pen().color(), QColor(0x12, 0x34, 0x56)) << "the rain rate keeps its own colour";
}

TEST_F(GraphsWindowTest, AFinishedDayReachesTheDailyCharts)
{
    m_window->show();
    m_window->showPanel(GraphPanel::DailyRain);
    // Adding a day to the graph data must reach the daily chart with no replay or clock step.
    m_program.graphs().addDay(ToDateTime(QDate(2026, 3, 9)), 1.0f, 9.0f, 5.0f, 4.2f);
    auto* bars = qobject_cast<QBarSeries*>(m_window->largeChart(GraphPanel::DailyRain).chart()->series().front());
    ASSERT_EQ(bars->barSets().front()->count(), 1);
    // The rain is held as a float, so 4.2f is compared with a tolerance and not exactly.
    EXPECT_NEAR(bars->barSets().front()->at(0), 4.2, 1e-5);
}

TEST(GraphsDesktop, TheMainWindowsMenuOpensBothGraphWindows)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 3, 10, 10, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    {
        Desktop desktop(program, clock);
        // Keys are "menu/entry" with the texts as shown, mnemonic ampersands included.
        std::map<QString, QAction*> entries;
        for (QAction* menu : desktop.window().menuBar()->actions())
            if (menu->menu())
                for (QAction* entry : menu->menu()->actions())
                    entries[menu->text() + u'/' + entry->text()] = entry;
        // operator[] yields null for a missing entry, which the ASSERT below catches before any
        // use.
        QAction* graphs = entries[QStringLiteral("&View/Graphs")];
        QAction* selectAGraph = entries[QStringLiteral("&View/Select-A-Graph")];
        ASSERT_TRUE(graphs && selectAGraph);
        EXPECT_TRUE(graphs->isEnabled());
        EXPECT_TRUE(selectAGraph->isEnabled());
        graphs->trigger();
        EXPECT_TRUE(desktop.graphsWindow().isVisible());
        selectAGraph->trigger();
        EXPECT_TRUE(desktop.selectAGraphWindow().isVisible());
    }
    program.FormClose();
}

TEST(GraphChartImage, ARenderedChartHasTheRequestedSizeAndIsNotBlank)
{
    GraphSeriesSet series;
    const TDateTime now = EncodeDateTime(2026, 3, 10, 22, 0);
    // 721 minutes spanning the twelve hours up to 22:00; the sine moves the temperature between 4
    // and 12 so that the line is not flat.
    for (int minute = 0; minute <= 12 * 60; ++minute) {
        const TDateTime at = now - (12 * 60 - minute) * kOneMinute;
        series.series(Chart::Temperature).addAndTrim(at, 8.0f + 4.0f * std::sin(minute / 90.0f), now - 0.5);
        series.series(Chart::DewPoint).addAndTrim(at, 3.0f + std::cos(minute / 60.0f), now - 0.5);
    }
    const ChartDescription description = DescribeChart(GraphPanel::Temperature, ChartSize::Large, Units());
    GraphOptions options;
    // In blue-green-red order 0x0000FF is red and 0xFF0000 is blue, so the temperature line is the
    // red one counted below.
    options.colours = {{Setting::TempColour, 0x0000FF}, {Setting::DewPointColour, 0xFF0000}};
    for (const QSize size : {QSize(750, 300), QSize(400, 200), QSize(150, 100)}) {
        // Each call renders the same data at a new size; the smallest checks that little room
        // still gives a drawn line.
        const QImage image = RenderChart(description, options, RegionalSettings(), series, now, size);
        EXPECT_EQ(image.size(), size);
        std::set<QRgb> colours;
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                colours.insert(pixel.rgb());
                red += pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80 ? 1 : 0;
            }
        // A blank or single-colour image gives only a few colours; axes, text and lines give more
        // than 20.
        EXPECT_GT(colours.size(), 20u) << "more than a background";
        // More strongly red pixels than half the width means the line spans much of the plot in
        // its own colour.
        EXPECT_GT(red, size.width() / 2) << "the temperature line is drawn in its colour";
        if (size == QSize(750, 300)) {
            EXPECT_TRUE(image.save(ScreenshotPath(QStringLiteral("chart-750x300.png"))));
        }
    }
}

TEST(SelectAGraph, ShowsTheChosenQuantityOverTheChosenRange)
{
    QTemporaryDir root;
    // 1 April 14:00, so both the log files written below lie in the past.
    SimulatedClock clock(EncodeDateTime(2026, 4, 1, 14, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    // Two days of ten-minute lines: pressure 1000 + hour, temperature by minute of the day.
    for (const QDate& date : {QDate(2026, 3, 31), QDate(2026, 4, 1)}) {
        // The file name holds the month and two-digit year of each day.
        QFile file(QDir(program.dataFolder()).filePath(date.month() == 3 ? QStringLiteral("Mar26log.txt")
                                                                         : QStringLiteral("Apr26log.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 144 lines a day, one every ten minutes; the temperature is minute/100 to one decimal and
        // the pressure 1000 + hour.
        for (int minute = 0; minute < 1440; minute += 10)
            file.write(QStringLiteral("%1,%2:%3,%4,80,1.5,3.0,6.0,180,0.0,0.4,%5,100.0,20.0,50,7.0\r\n")
                           .arg(date.toString(QStringLiteral("dd/MM/yy")))
                           .arg(minute / 60, 2, 10, QChar(u'0'))
                           .arg(minute % 60, 2, 10, QChar(u'0'))
                           .arg(minute / 100.0, 0, 'f', 1)
                           .arg(1000 + minute / 60)
                           .toLatin1());
    }
    // The window reads the log files through the range reader over the program's data folder;
    // 0xC0C0C0 is passed in the same blue-green-red setting form.
    SelectAGraphWindow window(DataLogRangeReader(program.core(), program.dataFolder()), clock,
                              program.view().units(), 0xC0C0C0, GraphOptions::from(program.settings()));
    window.show();
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("DisplayItem"))->count(), kLogQuantityCount);

    window.choose(LogQuantity::Pressure, EncodeDateTime(2026, 3, 31, 18, 0), EncodeDateTime(2026, 4, 1, 6, 0));
    // Called twice so that the count below also shows that a repeated update does not add the
    // points again.
    window.update();
    window.update();
    QChart* chart = window.chartView().chart();
    auto* line = qobject_cast<QLineSeries*>(chart->series().front());
    EXPECT_EQ(line->name(), QStringLiteral("Pressure (mb)"));
    // 18:00 to 06:00 is twelve hours of six lines each, plus the line at the end: 73.
    ASSERT_EQ(line->count(), 73) << "twelve hours of ten-minute lines, both ends, once";
    EXPECT_DOUBLE_EQ(line->at(0).x(), AxisTime(EncodeDateTime(2026, 3, 31, 18, 0)));
    // Hour 18 gives pressure 1018 at the start; hour 6 gives 1006 at the end.
    EXPECT_DOUBLE_EQ(line->at(0).y(), 1018.0);
    EXPECT_DOUBLE_EQ(line->at(72).y(), 1006.0);
    // Lets the chart lay itself out before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(ScreenshotPath(QStringLiteral("select-a-graph.png"))));

    // With no quantity chosen, the chart keeps the points it already has.
    window.choose(std::nullopt, EncodeDateTime(2026, 3, 31, 0, 0), EncodeDateTime(2026, 4, 1, 0, 0));
    window.update();
    EXPECT_EQ(qobject_cast<QLineSeries*>(chart->series().front())->count(), 73) << "nothing chosen: nothing read";
    program.FormClose();
}

}  // namespace
}  // namespace brezmor
