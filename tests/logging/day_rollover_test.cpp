/*
 * Tests DayRollover::DayReset through the LoggingTest fixture with the rollover hour at 9. Each
 * test prepares current conditions, all-time records or data files, sets the simulated clock and
 * resets at 09:00 on 1 March 2009. It then checks what the reset left behind: records, signals on
 * the engine hub, the today, yesterday and day files, and the program and debug logs. Table tests
 * call start() again for every row, and start() empties the data folder, so no row sees another
 * row's files.
 */
#include "logging/day_rollover.h"

#include "core/weather_core_fixture.h"
#include "logging/rain_totals.h"
#include "logging_fixture.h"

#include <vector>

namespace brezmor {
namespace {

class DayRolloverTest : public LoggingTest {
protected:
    // start() builds the core on default settings, so the rollover hour must be set and applied
    // afterwards; with hour 9, a reset at 09:00 on 1 March closes the day dated 28 February.
    void SetUp() override
    {
        start();
        settings().setInteger(Setting::RolloverHour, 9);
        core().applyUnitSettings();
    }

    void resetAt(TDateTime moment)
    {
        // The clock is set first so that anything stamped during the reset, such as the debug log
        // line "01/03/2009 09:00:00 …", carries the reset moment.
        m_clock.setNow(moment);
        DayRollover(core(), dataFolder()).DayReset(moment);
    }

    // 09:00 matches the rollover hour set in SetUp, so a reset at this moment is a real day
    // boundary.
    const TDateTime m_resetTime = EncodeDateTime(2009, 3, 1, 9, 0);
};

struct RecordCase {
    const char* why;
    float highTemp;
    float lowTemp;
    float lowestMaximum;   // record 12 before
    float highestMinimum;  // record 11 before
    // Expected values after the reset; a row whose value is unchanged also expects the record's
    // time to be unchanged.
    float lowestMaximumAfter;
    float highestMinimumAfter;
};

TEST_F(DayRolloverTest, HighAndLowOfTheDayOfferedToRecordsDatedAnHourBefore)
{
    const RecordCase cases[] = {
        {"a cold day beats the lowest maximum", 2.0f, -3.0f, 5.0f, 10.0f, 2.0f, 10.0f},
        {"a warm night beats the highest minimum", 25.0f, 12.0f, 5.0f, 10.0f, 5.0f, 12.0f},
        {"equal values are no record", 5.0f, 10.0f, 5.0f, 10.0f, 5.0f, 10.0f},
    };
    // An old record time, so a record the reset replaces can be told from one it leaves alone.
    const TDateTime before = EncodeDateTime(2008, 1, 6, 15, 0);
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh core and data folder per row, so a record beaten in one row does not become the
        // starting record of the next.
        start();
        core().records().setRecord(LowMaxTempRecord, c.lowestMaximum, before);
        core().records().setRecord(HighMinTempRecord, c.highestMinimum, before);
        conditions().today.highTemp = c.highTemp;
        conditions().today.lowTemp = c.lowTemp;

        resetAt(m_resetTime);

        const TAllTimeRecord& lowestMaximum = core().records().record(LowMaxTempRecord);
        const TAllTimeRecord& highestMinimum = core().records().record(HighMinTempRecord);
        EXPECT_EQ(lowestMaximum.value, c.lowestMaximumAfter);
        EXPECT_EQ(highestMinimum.value, c.highestMinimumAfter);
        // A beaten record is dated one hour before the 09:00 reset, which falls inside the closed
        // day. In the first row the high of 2 beats the lowest maximum of 5 and is dated 08:00,
        // while the highest minimum of 10 against a low of -3 keeps the old time. Equal values
        // keep both.
        const QDateTime anHourBefore(QDate(2009, 3, 1), QTime(8, 0));
        const QDateTime unchanged = ToQDateTime(before);
        EXPECT_EQ(ToQDateTime(lowestMaximum.time),
                  c.lowestMaximumAfter != c.lowestMaximum ? anHourBefore : unchanged);
        EXPECT_EQ(ToQDateTime(highestMinimum.time),
                  c.highestMinimumAfter != c.highestMinimum ? anHourBefore : unchanged);
    }
}

TEST_F(DayRolloverTest, MonthlyRainRecordAnnouncedAgainOnlyAfterTheMonthTurns)
{
    // One entry per HighMonthlyRainRecord signal, holding whether that record was announced.
    std::vector<bool> signalled;
    QObject::connect(&core().hub(), &EngineHub::recordSet, [&](const RecordEvent& event) {
        if (event.index == HighMonthlyRainRecord)
            signalled.push_back(event.signalled);
    });
    // 100 is announced and 101 is not, because the record was already announced this month. The
    // reset at 09:00 on 28 February closes 27 February, still within the month, so 102 stays
    // quiet. The reset on 1 March turns the month, so 103 is announced again.
    core().newRecord(HighMonthlyRainRecord, m_resetTime, 100.0f);
    core().newRecord(HighMonthlyRainRecord, m_resetTime, 101.0f);
    resetAt(EncodeDateTime(2009, 2, 28, 9, 0));
    core().newRecord(HighMonthlyRainRecord, m_resetTime, 102.0f);
    resetAt(m_resetTime);
    core().newRecord(HighMonthlyRainRecord, m_resetTime, 103.0f);

    EXPECT_EQ(signalled, (std::vector<bool>{true, false, false, true}));
}

TEST_F(DayRolloverTest, FinishedDayReachesObserversEvenWhenTheSummaryCannotBeWritten)
{
    // A folder named like the day file makes writing the summary fail while every other file can
    // still be written.
    QDir(dataFolder()).mkdir(QStringLiteral("dayfile.txt"));
    conditions().today.lowTemp = -1.5f;
    conditions().today.highTemp = 8.5f;
    conditions().tempTotal = 4320.0f;
    // 4320 over 1440 samples gives the expected average of 3.0.
    conditions().tempSamples = 1440;
    conditions().rainToday = 2.5f;
    conditions().outdoorTemp = 4.0f;
    std::vector<FinishedDay> days;
    DayRollover rollover(core(), dataFolder());
    QObject::connect(&core().hub(), &EngineHub::dayFinished, [&](const FinishedDay& day) { days.push_back(day); });

    m_clock.setNow(m_resetTime);
    rollover.DayReset(m_resetTime);

    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].date, QDate(2009, 2, 28));
    EXPECT_EQ(days[0].lowTemp, -1.5f);
    EXPECT_EQ(days[0].highTemp, 8.5f);
    EXPECT_EQ(days[0].averageTemp, 3.0f);
    EXPECT_EQ(days[0].rainToday, 2.5f);
    EXPECT_TRUE(debugLogText().contains(QStringLiteral("01/03/2009 09:00:00 Error writing Dayfile: ")));
    // The rest of the reset went on: the new day started and its files were saved.
    EXPECT_EQ(conditions().today.highTemp, 4.0f);
    EXPECT_EQ(conditions().today.lowTempTime, QStringLiteral("09:00"));
    EXPECT_TRUE(ReadBytes(dataPath(QStringLiteral("today.ini"))).contains("Date=01/03/2009"));
    EXPECT_TRUE(ReadBytes(dataPath(QStringLiteral("yesterday.ini"))).contains("Low=-1.5"));
    EXPECT_EQ(programLogLines().back(), QStringLiteral("=== Day reset complete"));
}

// A replay or catch-up run again over days already summarised: the day file
// keeps its one line per day.
TEST_F(DayRolloverTest, ADayAlreadyInTheDayFileIsNotWrittenAgain)
{
    // written is true when the reset should append a line for 28/02/09.
    struct Case {
        const char* why;
        QByteArray before;
        bool written;
    };
    // The last dated line decides. An earlier day means the summary is appended; the same or a
    // later day means nothing is written. Per the third row, a trailing empty line does not count
    // as the last line, and per the fifth, a truncated line without a readable date does not block
    // the write.
    const Case cases[] = {
        {"the day before is the last line", "27/02/09,1.0\r\n", true},
        {"the same day is the last line", "27/02/09,1.0\r\n28/02/09,2.0\r\n", false},
        {"a later day is the last line", "28/02/09,2.0\r\n01/03/09,3.0\r\n\r\n", false},
        {"the same day, LF line ends and no end to the last", "27/02/09,1.0\n28/02/09,2.0", false},
        {"a cut-off last line carries no date", "27/02/09,1.0\r\n28/0", true},
        {"an empty file", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start();
        // start() makes new Settings and WeatherCore objects, so each row sets and applies the
        // hour again.
        settings().setInteger(Setting::RolloverHour, 9);
        core().applyUnitSettings();
        writeDataFile(QStringLiteral("dayfile.txt"), c.before);

        resetAt(m_resetTime);

        const QByteArray after = ReadBytes(dataPath(QStringLiteral("dayfile.txt")));
        // A written day leaves exactly one 28/02/09 line. A skipped day leaves as many as there
        // were before, which is one in each skipped row.
        EXPECT_EQ(after.count("28/02/09,"), c.written ? 1 : c.before.count("28/02/09,"));
        // Written means appended: the old bytes stay as the prefix and the file grows. Skipped
        // means the file is neither extended nor rewritten.
        EXPECT_EQ(after.startsWith(c.before) && after.size() > c.before.size(), c.written);
        EXPECT_EQ(programLogLines().filter(QStringLiteral("is not written again")).size(), c.written ? 0 : 1);
        EXPECT_EQ(programLogLines().back(), QStringLiteral("=== Day reset complete")) << "the rest of the reset ran";
    }
}

// The totals kept across rollovers must equal what start-up rebuilds from the
// summary file, whatever the rain multiplier: otherwise a restart changes the
// month's rain.
TEST_F(DayRolloverTest, TotalsAgreeWithTheSummaryFileAfterARestart)
{
    // Hour 0 makes each reset at midnight close the previous calendar day.
    settings().setInteger(Setting::RolloverHour, 0);
    settings().setSingle(Setting::RainMult, 1.25f);
    core().applyUnitSettings();
    conditions().rainNotInitialised = false;
    conditions().rainCounter = 40.0f;
    // The counter starts where the day starts, so the first day's rain is only what the loop adds.
    conditions().rainCounterDayStart = 40.0f;

    const float dailyCounts[] = {2.0f, 4.0f, 0.8f};
    TDateTime reset = EncodeDateTime(2009, 3, 2);
    for (const float count : dailyCounts) {
        conditions().rainCounter += count;
        // With multiplier 1.25, the three days give 2.5, 5.0 and 1.0. This holds only if each
        // DayReset moves rainCounterDayStart up to the counter; otherwise the second day would
        // count 6 × 1.25.
        conditions().rainToday = (conditions().rainCounter - conditions().rainCounterDayStart) * 1.25f;
        // Resets on 2, 3 and 4 March close 1, 2 and 3 March, all in one month, so the month adds
        // up to 8.5.
        resetAt(reset);
        reset += 1.0;
    }
    const float month = conditions().rainMonth;
    const float year = conditions().rainYear;
    EXPECT_FLOAT_EQ(month, 8.5f);

    // reset has already been advanced past the last reset, so this is one hour after the final
    // midnight, still inside March.
    m_clock.setNow(reset - 1.0 + kOneHour);
    // Rebuilds the totals from the data folder as start-up does; they must match what the
    // rollovers accumulated.
    LoadRainTotals(core(), dataFolder());
    EXPECT_FLOAT_EQ(conditions().rainMonth, month);
    EXPECT_FLOAT_EQ(conditions().rainYear, year);
}

// A window showing today's column sees every extreme start again from the
// current readings at the rollover time.
TEST_F(DayRolloverTest, AWatchingWindowSeesTodaysColumnStartAgain)
{
    CurrentConditions& c = conditions();
    c.outdoorTemp = 7.5f;
    c.pressure = 1012.3f;
    c.windAverage = 3.1f;
    c.latestWindSpeed = 5.2f;
    c.bearing = 90;
    c.rainRate = 0.4f;
    c.windRunToday = 12.0f;
    // Old extremes are set deliberately so the test can see them replaced by the current readings.
    c.today.highTemp = 11.0f;
    c.today.highGust = 20.0f;
    // The observer records the text of each display field it is sent between follow() and stop().
    RecordingObserver observer;
    observer.follow(core(), core().hub());
    resetAt(m_resetTime);
    observer.stop();

    const Units& units = core().units();
    // Today's extremes restart from the readings: temperature 7.5 replaces the high of 11, the
    // gust takes the latest speed 5.2 instead of 20, and bearing 90 shows as "E". Today's wind run
    // restarts at 0, while yesterday's takes the 12.0 run so far.
    const std::map<Display, QString> expected = {
        {Display::TodayHighTemp, units.FormatTemp(7.5f)},
        {Display::TodayHighTempTime, QStringLiteral("09:00")},
        {Display::TodayLowTemp, units.FormatTemp(7.5f)},
        {Display::TodayLowTempTime, QStringLiteral("09:00")},
        {Display::TodayHighPressure, units.FormatPress(1012.3f)},
        {Display::TodayLowPressureTime, QStringLiteral("09:00")},
        {Display::TodayHighGust, units.FormatWind(5.2f)},
        {Display::TodayHighGustBearing, QStringLiteral("90")},
        {Display::TodayHighGustCompass, QStringLiteral("E")},
        {Display::TodayHighWind, units.FormatWind(3.1f)},
        {Display::TodayHighRainRate, units.FormatRain(0.4f)},
        {Display::TodayHighRainRateTime, QStringLiteral("09:00")},
        {Display::WindRunToday, units.FormatWindRun(0.0f)},
        {Display::WindRunYesterday, units.FormatWindRun(12.0f)},
        {Display::AverageTemp, units.FormatTemp(7.5f)},
    };
    // The field's number is printed so a failing row can be identified.
    for (const auto& [field, text] : expected)
        EXPECT_EQ(observer.text(field), text) << static_cast<int>(field);
}

}  // namespace
}  // namespace brezmor
