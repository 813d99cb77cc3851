/*
 * Drives TimedWork minute by minute through a MinuteHourClock on the fixture's settable clock,
 * with a DataLog, DayRollover and GraphData wired in, and checks the files and conditions left
 * behind. startAt sets the clock before start() and builds the objects in dependency order, since
 * the clock's callbacks call into TimedWork. readings then feeds one set of station values, and
 * time advances by runMinutes or by a single tick after a clock jump. The tests cover the order of
 * day reset and data logging, interval alignment, the wait for a first pressure, wind run, graph
 * trimming and rollovers crossed by a jump.
 */
#include "logging/timed_work.h"

#include "graphs/graph_data.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "logging/logging_fixture.h"
#include "logging/minute_clock.h"

namespace brezmor {
namespace {

class TimedWorkTest : public LoggingTest {
protected:
    // The clock is set before start() so the fixture starts at that moment. TimedWork needs the
    // DataLog and DayRollover first, and the clock's callbacks dereference m_work, so m_work must
    // exist before the clock does.
    void startAt(TDateTime moment)
    {
        m_clock.setNow(moment);
        start();
        m_dataLog = std::make_unique<DataLog>(core(), dataFolder());
        m_rollover = std::make_unique<DayRollover>(core(), dataFolder());
        m_work = std::make_unique<TimedWork>(core(), *m_dataLog, *m_rollover, m_graphs);
        m_minuteClock = std::make_unique<MinuteHourClock>(
            m_clock, [this](int hour) { m_work->ClockHoursChanged(hour); },
            [this](int minute) { m_work->ClockMinutesChanged(minute); });
        m_work->setStationStarted(true);
        m_minuteClock->activate(false);
    }

    // Steps the clock minute by minute, as live time would pass.
    void runMinutes(int minutes)
    {
        for (int i = 0; i < minutes; ++i) {
            m_clock.setNow(m_clock.now() + kOneMinute);
            m_minuteClock->tick();
        }
    }

    // Feeds rain as two counter readings, 5.0 then 5.4, and gives a pressure only when the
    // argument is above zero, so a test can withhold it.
    void readings(float pressure = 1012.0f)
    {
        core().DoOutsideHumidity(70);
        core().DoOutsideTemp(8.0f, m_clock.now());
        core().DoWind(200, 10.0f, 10.0f, m_clock.now());
        core().DoRain(5.0f, -1.0f, m_clock.now());
        core().DoRain(5.4f, -1.0f, m_clock.now());
        if (pressure > 0)
            core().DoPressure(pressure, m_clock.now());
    }

    GraphData m_graphs;
    std::unique_ptr<DataLog> m_dataLog;
    std::unique_ptr<DayRollover> m_rollover;
    std::unique_ptr<TimedWork> m_work;
    // Declared last so it is destroyed first, before the TimedWork its callbacks call; TimedWork
    // in turn goes before the DataLog and DayRollover it refers to.
    std::unique_ptr<MinuteHourClock> m_minuteClock;
};

TEST_F(TimedWorkTest, MidnightResetRunsBeforeTheFirstLineOfTheNewDay)
{
    // Five minutes from 23:55 end at 00:00 on the 16th. The summary line of the 15th is written,
    // and the only data line, stamped 00:00 on the 16th, already shows rain today (field 9)
    // zeroed, so the reset ran first.
    startAt(EncodeDateTime(2026, 1, 15, 23, 55));
    readings();
    runMinutes(5);
    const QStringList summary = dataFileLines(QStringLiteral("dayfile.txt"));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_TRUE(summary.front().startsWith(QStringLiteral("15/01/26,"))) << summary.front().toStdString();
    const QStringList lines = dataFileLines(QStringLiteral("Jan26log.txt"));
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = lines.front().split(u',');
    EXPECT_EQ(fields[0] + u' ' + fields[1], QStringLiteral("16/01/26 00:00"));
    EXPECT_EQ(fields[9], QStringLiteral("0.0")) << "rain today after the reset";
}

TEST_F(TimedWorkTest, TwentyMinuteIntervalLogsOnTheHourAndAtTwentyAndForty)
{
    // Index 4 is 20 minutes, as the table test shows. From 10:07 the minutes 10:08 to 11:07 pass,
    // and lines fall only on minutes that are multiples of 20.
    startAt(EncodeDateTime(2026, 1, 15, 10, 7));
    settings().setInteger(Setting::DataLogInterval, 4);
    readings();
    runMinutes(60);
    QStringList times;
    for (const QString& line : dataFileLines(QStringLiteral("Jan26log.txt")))
        times << line.section(u',', 1, 1);
    EXPECT_EQ(times, (QStringList{"10:20", "10:40", "11:00"}));
}

TEST_F(TimedWorkTest, NoStationWorkBeforeTheFirstPressure)
{
    startAt(EncodeDateTime(2026, 1, 15, 10, 0));
    int everyMinute = 0;
    QObject::connect(&core().hub(), &EngineHub::minutePassed, [&] { ++everyMinute; });
    readings(/*pressure=*/0.0f);
    runMinutes(30);
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("Jan26log.txt"))));
    EXPECT_FLOAT_EQ(conditions().windRunToday, 0.0f);
    EXPECT_TRUE(m_graphs.series(Chart::Temperature).points().empty());
    EXPECT_EQ(everyMinute, 30) << "the minute is still raised for the xAP broadcasts";
}

TEST_F(TimedWorkTest, WindRunGrowsByTheAverageSpeedEachMinute)
{
    startAt(EncodeDateTime(2026, 1, 15, 10, 0));
    readings();
    runMinutes(1);
    EXPECT_NEAR(conditions().windRunToday, 0.6f, 1e-5f) << "10 m/s for a minute is 0.6 km";
}

TEST_F(TimedWorkTest, GraphSeriesKeepOnlyTheConfiguredHours)
{
    startAt(EncodeDateTime(2026, 1, 15, 10, 0));
    settings().setInteger(Setting::GraphHours, 1);
    readings();
    // From 10:00, 150 minutes end at 12:30. With one graph hour the temperature series keeps 11:30
    // to 12:30 at one point a minute, 61 in all.
    runMinutes(150);
    const auto& points = m_graphs.series(Chart::Temperature).points();
    ASSERT_FALSE(points.empty());
    EXPECT_GE(points.front().time, m_clock.now() - kOneHour - 1e-9);
    EXPECT_EQ(points.size(), 61u);
    EXPECT_EQ(m_graphs.series(Chart::SmallTemperature).points().size(), 7u);
}

// A laptop closed before the rollover and opened after it sees no rollover
// hour on its clock; the days crossed are still rolled over, each once, and
// the time asleep counts as no minute of readings.
TEST_F(TimedWorkTest, AClockThatJumpsOverTheRolloverRollsEachDayCrossedOnce)
{
    // summaryDates are the first eight characters of each dayfile.txt line; resets are the text
    // after "=== Day reset for " in the program log.
    struct Case {
        const char* why;
        int rolloverHour;
        TDateTime asleep;
        TDateTime awake;
        QStringList summaryDates;
        QStringList resets;
    };
    // A 9 am day makes the 8:30 readings the 14th's and 09:00 the only reset crossed. From 23:50
    // to 02:10 two days on, both midnights are crossed, but only the 15th had readings. In July
    // the 9 am day begins at 10:00 on the clock, which the 9:30 to 11:05 jump passes. After six
    // weeks only the first midnight and 25 February are rolled.
    const Case cases[] = {
        {"closed at 8:30, opened at 10:15 with a 9 am day", 9, EncodeDateTime(2026, 1, 15, 8, 30),
         EncodeDateTime(2026, 1, 15, 10, 15), {"14/01/26"}, {"15/01/2026 09:00:00"}},
        {"stopped at 23:50, resumed at 02:10 two days later", 0, EncodeDateTime(2026, 1, 15, 23, 50),
         EncodeDateTime(2026, 1, 17, 2, 10), {"15/01/26"}, {"16/01/2026 00:00:00", "17/01/2026 00:00:00"}},
        {"asleep for exactly a day", 0, EncodeDateTime(2026, 1, 15, 10, 15), EncodeDateTime(2026, 1, 16, 10, 15),
         {"15/01/26"}, {"16/01/2026 00:00:00"}},
        {"summer time: the 9 am day starts at 10", 9, EncodeDateTime(2026, 7, 15, 9, 30),
         EncodeDateTime(2026, 7, 15, 11, 5), {"14/07/26"}, {"15/07/2026 10:00:00"}},
        {"six weeks away: the empty days after a month are not rolled one by one", 0,
         EncodeDateTime(2026, 1, 15, 23, 50), EncodeDateTime(2026, 2, 25, 2, 10), {"15/01/26"},
         {"16/01/2026 00:00:00", "25/02/2026 00:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Three minutes before the sleep, so runMinutes(3) ends at c.asleep with 3 × 0.6 = 1.8 of
        // wind run.
        startAt(c.asleep - 3 * kOneMinute);
        settings().setInteger(Setting::RolloverHour, c.rolloverHour);
        core().applyUnitSettings();
        readings();
        runMinutes(3);
        const float windRunBefore = conditions().windRunToday;

        m_clock.setNow(c.awake);
        // This single tick after the jump must do every rollover the jump crossed.
        m_minuteClock->tick();

        QStringList dates;
        for (const QString& line : dataFileLines(QStringLiteral("dayfile.txt")))
            dates << line.left(8);
        EXPECT_EQ(dates, c.summaryDates);
        QStringList resets;
        for (const QString& line : programLogLines().filter(QStringLiteral("=== Day reset for ")))
            resets << line.mid(18);
        EXPECT_EQ(resets, c.resets);
        EXPECT_NEAR(windRunBefore, 1.8f, 1e-4f) << "three minutes at 10 m/s";
        EXPECT_FLOAT_EQ(conditions().windRunToday, 0.0f) << "the time asleep is no wind run";
        EXPECT_EQ(conditions().tempSamples, 1) << "the new day starts from one sample, and the wake adds none";
        EXPECT_EQ(programLogLines().filter(QStringLiteral("The clock moved on from ")).size(), 1);
    }
}

// A day slept through has no summary line, whose starting extremes would
// spoil the month's means; it is still rolled over, so yesterday's rain is
// that empty day's nothing.
TEST_F(TimedWorkTest, ADaySleptThroughGetsNoSummaryLine)
{
    // Readings from 23:40 to 23:50 on the 15th, then a jump over the whole 16th. The last day
    // rolled, the 16th, had no rain, so rainYesterday is 0.
    startAt(EncodeDateTime(2026, 1, 15, 23, 40));
    readings();
    runMinutes(10);
    m_clock.setNow(EncodeDateTime(2026, 1, 17, 2, 10));
    m_minuteClock->tick();
    const QStringList summary = dataFileLines(QStringLiteral("dayfile.txt"));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary[0].section(u',', 6, 6), QStringLiteral("8.0")) << "the 15th had its readings";
    EXPECT_FLOAT_EQ(conditions().rainYesterday, 0.0f);
}

TEST(TimedWorkTable, DataLogMinutesByInterval)
{
    // Minutes for setting indexes 0 to 5; any index outside that range falls back to 10.
    const int expected[] = {1, 5, 10, 15, 20, 30};
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(TimedWork::dataLogMinutes(index), expected[index]);
    EXPECT_EQ(TimedWork::dataLogMinutes(9), 10) << "an unknown index logs every ten minutes";
    EXPECT_EQ(TimedWork::dataLogMinutes(-1), 10);
}

}  // namespace
}  // namespace brezmor
