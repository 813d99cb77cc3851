/*
 * Checks LoadRainTotals, which reads the summary file dayfile.txt in the data folder and sets the
 * month and year rain totals in the current conditions. Each test calls start(), fixes the clock
 * and the settings, and writes the summary file before calling LoadRainTotals. Its results depend
 * on the log day that the clock and RolloverHour give. The tests also pin down what goes to the
 * program log and what to the debug log for skipped lines and for an unreadable file, and that a
 * file written by DayRollover in a comma-decimal locale reads back.
 */
#include "logging/rain_totals.h"

#include "logging/day_rollover.h"
#include "logging_fixture.h"

#include <optional>

namespace brezmor {
namespace {

// A summary line of the given date with the given rain today (field 14).
QByteArray DayLine(const char* date, const char* rain)
{
    // Counting the date as field 0, the rain argument lands in field 14; every other field is
    // fixed filler, so lines differ only in date and rain.
    return QByteArray(date) + ",12.5,240,14:32,-1.6,06:47,7.2,13:05,1015.3,03:10,1024.1,23:58,4.8,16:20," + rain
           + ",3.5,153.4\r\n";
}

const QByteArray kTwoMonths = DayLine("30/12/08", "10.0")  // last year
                              + DayLine("01/02/09", "2.0") + DayLine("15/02/09", "3.0")
                              + DayLine("01/03/09", "4.0")
                              + "02/03/09,12.5,240\r\n"      // too few fields
                              + DayLine("03/03/09", "x")     // text where the rain belongs
                              + DayLine("14/03/09", "5.5")
                              + "15/03/0";                   // half written at a power cut

// Ends on 27 February 2009, so February sums to 2.0 + 3.0 = 5.0, March has nothing, and December
// 2008 holds only the 10.0.
const QByteArray kFebruaryOnly = DayLine("30/12/08", "10.0") + DayLine("01/02/09", "2.0") + DayLine("27/02/09", "3.0");

struct RainTotalsCase {
    const char* why;
    // std::nullopt means no summary file is written for the case.
    std::optional<QByteArray> dayfile;
    TDateTime now;
    int rolloverHour;
    // Year put in Setting::YTDrainyear; the YTDrain amount of 100.0 set in the loop joins the year
    // total only when this matches the year of the log day.
    int ytdRainYear;
    float month;
    float year;
};

class RainTotalsTest : public LoggingTest {};

TEST_F(RainTotalsTest, SumsTheLogDaysMonthAndYear)
{
    const TDateTime midMarch = EncodeDateTime(2009, 3, 15, 12, 0);
    // Mid-March 2009 gives 9.5 and 14.5, plus 100 when YTDrainyear is 2009. At 05:00 on 1 March
    // with a 9 am rollover the log day is 28 February, so the month is February's 5.0; at 09:00 it
    // is March, with nothing yet. At 05:00 on 1 January 2009 the log day is 31 December 2008, so
    // both totals are that line's 10.0, and YTDrainyear 2008 adds 100 to make the year 110.
    const RainTotalsCase cases[] = {
        {"other years add nothing, the year and the month add up, bad lines cost only themselves", kTwoMonths,
         midMarch, 0, 0, 9.5f, 14.5f},
        {"YTDrain of this year joins the year total", kTwoMonths, midMarch, 0, 2009, 9.5f, 114.5f},
        {"YTDrain of another year is ignored", kTwoMonths, midMarch, 0, 2008, 9.5f, 14.5f},
        {"LF line ends read the same", QByteArray(kTwoMonths).replace("\r\n", "\n"), midMarch, 0, 0, 9.5f, 14.5f},
        {"no summary file yet", std::nullopt, midMarch, 0, 0, 0.0f, 0.0f},
        {"before the 9 am rollover on the 1st the log day is still February's", kFebruaryOnly,
         EncodeDateTime(2009, 3, 1, 5, 0), 9, 0, 5.0f, 5.0f},
        {"from the 9 am rollover on the 1st it is March", kFebruaryOnly, EncodeDateTime(2009, 3, 1, 9, 0), 9, 0,
         0.0f, 5.0f},
        {"before the 9 am rollover on New Year's Day the year is the old one", kFebruaryOnly,
         EncodeDateTime(2009, 1, 1, 5, 0), 9, 2008, 10.0f, 110.0f},
    };
    for (const RainTotalsCase& c : cases) {
        SCOPED_TRACE(c.why);
        start();
        m_clock.setNow(c.now);
        settings().setInteger(Setting::RolloverHour, c.rolloverHour);
        settings().setInteger(Setting::YTDrainyear, c.ytdRainYear);
        settings().setSingle(Setting::YTDrain, 100.0f);
        if (c.dayfile)
            writeDataFile(QStringLiteral("dayfile.txt"), *c.dayfile);
        // Both totals start at 999, so each expectation, the zeros of the no-file case included,
        // shows that LoadRainTotals wrote the value rather than left it.
        conditions().rainMonth = 999.0f;
        conditions().rainYear = 999.0f;

        LoadRainTotals(core(), dataFolder());

        EXPECT_FLOAT_EQ(conditions().rainMonth, c.month);
        EXPECT_FLOAT_EQ(conditions().rainYear, c.year);
    }
}

TEST_F(RainTotalsTest, LogsTheMonthAndEachSkippedLine)
{
    start();
    m_clock.setNow(EncodeDateTime(2009, 3, 15, 12, 0));
    writeDataFile(QStringLiteral("dayfile.txt"), kTwoMonths);

    LoadRainTotals(core(), dataFolder());

    const QStringList log = programLogLines();
    // Of the three unreadable lines only the first reaches the program log, followed by the March
    // total; the debug log gets all three.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Skipped unreadable line 5 of "))) << "the first one is said";
    EXPECT_EQ(log[1], QStringLiteral("Rainthismonth from dayfile.txt: 9.5"));
    const QString debug = debugLogText();
    EXPECT_EQ(debug.count(QStringLiteral(" Skipped unreadable line ")), 3);
    EXPECT_TRUE(debug.contains(QStringLiteral("line 5 of ")));
    EXPECT_TRUE(debug.contains(QStringLiteral("line 6 of ")));
    EXPECT_TRUE(debug.contains(QStringLiteral("line 8 of ")));
}

TEST_F(RainTotalsTest, UnreadableFileLeavesZeroTotalsAndSaysWhy)
{
    start();
    m_clock.setNow(EncodeDateTime(2009, 3, 15, 12, 0));
    // A directory named dayfile.txt exists but cannot be read as a file, which takes the
    // read-failure path rather than the no-file path.
    QDir(dataFolder()).mkdir(QStringLiteral("dayfile.txt"));

    LoadRainTotals(core(), dataFolder());

    EXPECT_EQ(conditions().rainMonth, 0.0f);
    EXPECT_EQ(conditions().rainYear, 0.0f);
    // The debug line is stamped with the clock's time in the regional format, here 15/03/2009
    // 12:00:00.
    EXPECT_TRUE(debugLogText().contains(QStringLiteral("15/03/2009 12:00:00 Error reading Dayfile: ")));
    const QStringList log = programLogLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Could not read ") + dataPath(QStringLiteral("dayfile.txt"))))
        << log[0].toStdString();
}

TEST_F(RainTotalsTest, CommaDecimalSummaryReadsBack)
{
    // German settings make DayRollover write dates with dots, semicolons between fields and
    // decimal commas, which LoadRainTotals must then parse.
    start(QLocale(QLocale::German, QLocale::Germany));
    conditions().rainNotInitialised = false;
    conditions().rainCounterDayStart = 10.0f;
    conditions().rainCounter = 12.5f;
    conditions().rainToday = 2.5f;
    m_clock.setNow(EncodeDateTime(2009, 3, 15));
    // The reset at midnight on 15 March writes the summary line of 14 March with 2.5 of rain
    // today; the reset on the 16th writes the 15th with 1.25.
    DayRollover(core(), dataFolder()).DayReset(m_clock.now());
    conditions().rainCounter = 13.75f;
    conditions().rainToday = 1.25f;
    m_clock.setNow(EncodeDateTime(2009, 3, 16));
    DayRollover(core(), dataFolder()).DayReset(m_clock.now());
    ASSERT_TRUE(ReadBytes(dataPath(QStringLiteral("dayfile.txt"))).startsWith("14.03.09;"));

    LoadRainTotals(core(), dataFolder());

    // The rain is written with one decimal, so the second day reads back as 1,3 rather than 1.25;
    // both days lie in March 2009, so month and year agree.
    EXPECT_FLOAT_EQ(conditions().rainMonth, 3.8f) << "2,5 + 1,3 as written";
    EXPECT_FLOAT_EQ(conditions().rainYear, 3.8f);
}

}  // namespace
}  // namespace brezmor
