/*
 * Tests how a day's running extremes and yesterday's display texts are saved to today.ini and
 * yesterday.ini in a data folder, and how the log-day arithmetic decides whether a saved file
 * still belongs to the current day. Each fixture test builds a TodayFiles over a SimulatedClock,
 * RegionalSettings and Diagnostics, moves the clock to chosen moments, then writes and reads the
 * files. It checks both the resulting CurrentConditions and the entries added to the program log.
 * The process time zone is set to Europe/London so that summer time moves the rollover hour. Exact
 * byte output, regional formats, code-page text, corrupt input and failed writes each have their
 * own tests.
 */
#include "core/today_files.h"

#include "core/diagnostics.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <limits>

namespace brezmor {
namespace {

// The asserts inside this void helper end only the helper on failure, not the calling test.
// Opening WriteOnly truncates any existing file, so the bytes replace the whole file.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The program-log texts without their "{now}: " prefix.
QStringList LogTexts(const ProgramLog& log)
{
    // Reads the whole program log as Latin-1 and splits it on CRLF, so each entry must end with
    // CRLF; empty pieces, such as the one after the final terminator, are dropped.
    const QString text = QString::fromLatin1(ReadBytes(log.filePath()));
    QStringList texts;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        texts.append(line.mid(QStringLiteral("2024-01-15 14:30:00: ").size()));
    return texts;
}

// A full day of extremes whose every value differs from every default.
CurrentConditions SampleDay()
{
    CurrentConditions c;
    TodayExtremes& t = c.today;
    t.highWind = 12.1f;
    t.highWindTime = QStringLiteral("12:50");
    t.highGust = 23.4f;
    t.highGustTime = QStringLiteral("13:05");
    // A bearing of 247 comes out as the compass text WSW in the written file, so the direction is
    // derived from the bearing rather than stored.
    t.highGustBearing = 247;
    t.lowTemp = -2.3f;
    t.lowTempTime = QStringLiteral("06:45");
    t.highTemp = 18.7f;
    t.highTempTime = QStringLiteral("14:10");
    t.lowPressure = 1009.8f;
    t.lowPressureTime = QStringLiteral("23:10");
    t.highPressure = 1021.4f;
    t.highPressureTime = QStringLiteral("09:00");
    t.highRainRate = 4.2f;
    t.highRainRateTime = QStringLiteral("16:20");
    c.windRunToday = 187.35f;
    c.tempTotal = 7321.6f;
    c.tempSamples = 870;
    // A positive day-start counter, so reading it back ends rain initialisation; see the
    // rain-start test for zero and -1.
    c.rainCounterDayStart = 152.4f;
    c.rainYesterday = 3.3f;
    // This is the same moment the fixture clock starts at, so a file written from this sample
    // belongs to the current log day under both rollover hours the tests use: 14:30 on the 15th is
    // past both midnight and 09:00.
    c.lastUpdateTime = EncodeDateTime(2024, 1, 15, 14, 30);
    return c;
}

YesterdayTexts SampleYesterday()
{
    // Yesterday's values are held as display texts and are written to yesterday.ini exactly as
    // given, including the separate direction text.
    YesterdayTexts y;
    y.highWind = QStringLiteral("11.2");
    y.highWindTime = QStringLiteral("11:40");
    y.highGust = QStringLiteral("30.5");
    y.highGustTime = QStringLiteral("15:02");
    y.highGustBearing = QStringLiteral("315");
    y.highGustDirection = QStringLiteral("NW");
    y.lowTemp = QStringLiteral("-4.1");
    y.lowTempTime = QStringLiteral("07:12");
    y.highTemp = QStringLiteral("6.8");
    y.highTempTime = QStringLiteral("13:33");
    y.lowPressure = QStringLiteral("998.2");
    y.lowPressureTime = QStringLiteral("03:15");
    y.highPressure = QStringLiteral("1004.9");
    y.highPressureTime = QStringLiteral("22:47");
    y.highRainRate = QStringLiteral("7.6");
    y.highRainRateTime = QStringLiteral("08:05");
    return y;
}

// Flattens all sixteen texts into one list, so a whole column compares in a single EXPECT_EQ and a
// mismatch prints every field.
QStringList Fields(const YesterdayTexts& y)
{
    return {y.highWind,     y.highWindTime,     y.highGust,     y.highGustTime,
            y.highGustBearing, y.highGustDirection,
            y.lowTemp,      y.lowTempTime,      y.highTemp,     y.highTempTime,
            y.lowPressure,  y.lowPressureTime,  y.highPressure, y.highPressureTime,
            y.highRainRate, y.highRainRateTime};
}

// Floats are compared with exact equality, because a value written to the file is expected to read
// back unchanged.
void ExpectSameExtremes(const TodayExtremes& actual, const TodayExtremes& expected)
{
    EXPECT_EQ(actual.highWind, expected.highWind);
    EXPECT_EQ(actual.highWindTime, expected.highWindTime);
    EXPECT_EQ(actual.highGust, expected.highGust);
    EXPECT_EQ(actual.highGustTime, expected.highGustTime);
    EXPECT_EQ(actual.highGustBearing, expected.highGustBearing);
    EXPECT_EQ(actual.lowTemp, expected.lowTemp);
    EXPECT_EQ(actual.lowTempTime, expected.lowTempTime);
    EXPECT_EQ(actual.highTemp, expected.highTemp);
    EXPECT_EQ(actual.highTempTime, expected.highTempTime);
    EXPECT_EQ(actual.lowPressure, expected.lowPressure);
    EXPECT_EQ(actual.lowPressureTime, expected.lowPressureTime);
    EXPECT_EQ(actual.highPressure, expected.highPressure);
    EXPECT_EQ(actual.highPressureTime, expected.highPressureTime);
    EXPECT_EQ(actual.highRainRate, expected.highRainRate);
    EXPECT_EQ(actual.highRainRateTime, expected.highRainRateTime);
}

// Everything a restore from the file carries.
void ExpectRestored(const CurrentConditions& actual, const CurrentConditions& written)
{
    ExpectSameExtremes(actual.today, written.today);
    EXPECT_EQ(actual.windRunToday, written.windRunToday);
    EXPECT_EQ(actual.tempTotal, written.tempTotal);
    EXPECT_EQ(actual.tempSamples, written.tempSamples);
    EXPECT_EQ(actual.rainCounterDayStart, written.rainCounterDayStart);
    EXPECT_EQ(actual.rainYesterday, written.rainYesterday);
}

// Changes the process-wide TZ and reloads it, so local-time conversions see UK summer time: one
// hour ahead from the last Sunday of March to the last Sunday of October. The setting persists for
// every later test in the process.
void UseLondonTime()
{
    qputenv("TZ", "Europe/London");
    tzset();
}

// One row per scenario: a trace label, the rollover hour, the moment to convert, and the expected
// dd/MM/yyyy log date.
struct LogDateCase {
    const char* why;
    int rolloverHour;
    TDateTime moment;
    const char* expected;
};

TEST(LogDateTextTest, ShiftsBackByTheRolloverOffset)
{
    UseLondonTime();
    // A 9 am rollover is nine standard-time hours, so in summer the log day turns at 10:00 local.
    // For example, 15 Jul 09:30 minus 10 hours is 14 Jul 23:30, giving 14/07/2024. On 31 March the
    // clocks have already gone forward, so the shift is 10 hours; on 27 October they have gone
    // back, so 09:30 minus 9 hours is 00:30 the same day. A midnight rollover never shifts for
    // summer time.
    const LogDateCase cases[] = {
        {"summer 09:30 is still yesterday (10 hours back)", 9, EncodeDateTime(2024, 7, 15, 9, 30), "14/07/2024"},
        {"summer 09:59 is still yesterday", 9, EncodeDateTime(2024, 7, 15, 9, 59, 59), "14/07/2024"},
        {"summer day starts at 10:00", 9, EncodeDateTime(2024, 7, 15, 10, 0), "15/07/2024"},
        {"winter 08:59 is still yesterday (9 hours back)", 9, EncodeDateTime(2024, 1, 15, 8, 59), "14/01/2024"},
        {"winter day starts at 09:00", 9, EncodeDateTime(2024, 1, 15, 9, 0), "15/01/2024"},
        {"clocks went forward overnight: 09:30 is summer time", 9, EncodeDateTime(2024, 3, 31, 9, 30), "30/03/2024"},
        {"clocks went back overnight: 09:30 is winter time", 9, EncodeDateTime(2024, 10, 27, 9, 30), "27/10/2024"},
        {"9 am rollover crosses the year", 9, EncodeDateTime(2025, 1, 1, 8, 0), "31/12/2024"},
        {"midnight rollover: last minute of the day", 0, EncodeDateTime(2024, 7, 15, 23, 59, 59), "15/07/2024"},
        {"midnight rollover: midnight is the new day", 0, EncodeDateTime(2024, 7, 16, 0, 0), "16/07/2024"},
        {"midnight rollover ignores summer time", 0, EncodeDateTime(2024, 7, 16, 0, 30), "16/07/2024"},
    };
    const SimulatedClock clock;
    const RegionalSettings regional;
    // Each case checks that the formatted text and the QDate form give the same day.
    for (const LogDateCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(LogDateText(c.moment, c.rolloverHour, clock, regional), QString::fromLatin1(c.expected));
        EXPECT_EQ(LogDate(c.moment, c.rolloverHour, clock).toString(QStringLiteral("dd/MM/yyyy")),
                  QString::fromLatin1(c.expected));
    }
}

TEST(LogDateTextTest, UsesTheRegionalShortDateFormat)
{
    const SimulatedClock clock;
    // The German short date is dd.MM.yyyy, and 08:00 in January is before the 09:00 rollover, so
    // the log date is the previous day.
    const RegionalSettings german = RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LogDateText(EncodeDateTime(2024, 1, 15, 8, 0), 9, clock, german), QStringLiteral("14.01.2024"));
}

class TodayFilesTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the zone is in place before any fixture converts
    // a moment.
    static void SetUpTestSuite() { UseLondonTime(); }

    // Creates the data folder so writes can succeed; the folder-blocking test builds its own
    // TodayFiles over a different path.
    TodayFilesTest() { QDir().mkpath(dataFolder); }

    // Every call builds a fresh TodayFiles, so nothing an earlier instance read, such as its
    // snapshot, carries over. Tests that need the snapshot keep a single instance.
    TodayFiles filesWith(int rolloverHour)
    {
        TodayFiles files(dataFolder, clock, regional, diagnostics);
        files.setRolloverHour(rolloverHour);
        return files;
    }

    // Returns the entries logged so far, in order, with their timestamp prefixes removed.
    QStringList log() const { return LogTexts(diagnostics.program); }
    bool logged(const QString& text) const { return log().contains(text); }

    // Members initialise in declaration order. The folder must come before dataFolder and
    // diagnostics, which take their paths from it, and the clock must come before diagnostics. The
    // temporary directory and its contents are deleted when the fixture ends.
    QTemporaryDir folder;
    QString dataFolder = folder.filePath(QStringLiteral("data"));
    SimulatedClock clock{EncodeDateTime(2024, 1, 15, 14, 30)};
    RegionalSettings regional;
    Diagnostics diagnostics{folder.path(), clock};
};

TEST_F(TodayFilesTest, WritesEveryKeyInOrderWithCrLf)
{
    // A byte-exact check of section and key order, CRLF line ends and the default dd/MM/yyyy
    // format. Date is the clock's log date and Timestamp is lastUpdateTime; the two coincide here.
    filesWith(0).WriteTodayfile(SampleDay());
    const QByteArray expected =
        "[General]\r\nDate=15/01/2024\r\nTimestamp=15/01/2024 14:30:00\r\n"
        "[Wind]\r\nSpeed=12.1\r\nSpTime=12:50\r\nGust=23.4\r\nTime=13:05\r\nBearing=247\r\nDirection=WSW\r\n"
        "Windrun=187.35\r\n"
        "[Temp]\r\nLow=-2.3\r\nLTime=06:45\r\nHigh=18.7\r\nHTime=14:10\r\nTotal=7321.6\r\nSamples=870\r\n"
        "[Pressure]\r\nLow=1009.8\r\nLTime=23:10\r\nHigh=1021.4\r\nHTime=09:00\r\n"
        "[Rain]\r\nHigh=4.2\r\nHTime=16:20\r\nStart=152.4\r\nYesterday=3.3\r\n";
    EXPECT_EQ(ReadBytes(dataFolder + QStringLiteral("/today.ini")), expected);
    EXPECT_EQ(log(),
              QStringList{QStringLiteral("Writing todayfile, LastUpdateTime = 15/01/2024 14:30:00 raindaystart = 152.4")});
}

TEST_F(TodayFilesTest, WritesTheYesterdayColumnInOrder)
{
    // The file is written at 09:00 on the 16th with a 9 am rollover, so its Date line shows
    // 16/01/2024, the new log day, rather than the day the values describe.
    clock.setNow(EncodeDateTime(2024, 1, 16, 9, 0));
    CurrentConditions conditions;
    conditions.yesterday = SampleYesterday();
    conditions.windRunYesterday = 201.5f;
    filesWith(9).WriteYesterdayfile(conditions);
    const QByteArray expected =
        "[General]\r\nDate=16/01/2024\r\n"
        "[Wind]\r\nSpeed=11.2\r\nSpTime=11:40\r\nGust=30.5\r\nTime=15:02\r\nBearing=315\r\nDirection=NW\r\n"
        "Windrun=201.5\r\n"
        "[Temp]\r\nLow=-4.1\r\nLTime=07:12\r\nHigh=6.8\r\nHTime=13:33\r\n"
        "[Pressure]\r\nLow=998.2\r\nLTime=03:15\r\nHigh=1004.9\r\nHTime=22:47\r\n"
        "[Rain]\r\nHigh=7.6\r\nHTime=08:05\r\n";
    EXPECT_EQ(ReadBytes(dataFolder + QStringLiteral("/yesterday.ini")), expected);
}

struct RestoreCase {
    const char* why;
    int rolloverHour;
    TDateTime written;
    TDateTime read;
    bool restored;
};

TEST_F(TodayFilesTest, RestoresOnlyOnTheSameLogDay)
{
    const TDateTime winterEvening = EncodeDateTime(2024, 1, 15, 23, 50);
    const TDateTime summerEvening = EncodeDateTime(2024, 7, 15, 23, 50);
    // With a 9 am rollover, a summer evening's file survives until 10:00 local the next morning
    // and a winter one until 09:00; with a midnight rollover, it lasts only until midnight.
    const RestoreCase cases[] = {
        {"midnight rollover, later that evening", 0, winterEvening, EncodeDateTime(2024, 1, 15, 23, 59), true},
        {"midnight rollover, after midnight", 0, winterEvening, EncodeDateTime(2024, 1, 16, 0, 0), false},
        {"9 am rollover, winter, next morning before 09:00", 9, winterEvening, EncodeDateTime(2024, 1, 16, 8, 59), true},
        {"9 am rollover, winter, at 09:00", 9, winterEvening, EncodeDateTime(2024, 1, 16, 9, 0), false},
        {"9 am rollover, summer, next morning at 09:59", 9, summerEvening, EncodeDateTime(2024, 7, 16, 9, 59), true},
        {"9 am rollover, summer, at 10:00", 9, summerEvening, EncodeDateTime(2024, 7, 16, 10, 0), false},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.why);
        TodayFiles files = filesWith(c.rolloverHour);
        CurrentConditions written = SampleDay();
        written.lastUpdateTime = c.written;
        // The write takes its Date from the clock, so the clock is moved to the written moment
        // first and to the read moment afterwards.
        clock.setNow(c.written);
        files.WriteTodayfile(written);

        clock.setNow(c.read);
        CurrentConditions read;
        TodayFiles reader = filesWith(c.rolloverHour);
        // Whether or not the day matches, lastUpdateTime comes from the file and the snapshot
        // holds the file's extremes; only the live conditions stay at defaults when the day is
        // stale.
        EXPECT_EQ(reader.ReadTodayfile(read), c.restored);
        EXPECT_EQ(read.lastUpdateTime, c.written);
        ExpectSameExtremes(reader.snapshot().extremes, written.today);
        if (c.restored) {
            ExpectRestored(read, written);
            EXPECT_FALSE(read.rainNotInitialised);
        } else {
            ExpectSameExtremes(read.today, TodayExtremes{});
            // A stale file leaves the rain day-start at -1 and rain still uninitialised.
            EXPECT_EQ(read.rainCounterDayStart, -1.0f);
            EXPECT_TRUE(read.rainNotInitialised);
        }
    }
}

TEST_F(TodayFilesTest, LogsWhatItReadAndRestored)
{
    filesWith(0).WriteTodayfile(SampleDay());
    CurrentConditions read;
    filesWith(0).ReadTodayfile(read);
    // The expected order is: the write's line, the read's date and timestamp, the rain start, the
    // same-day decision, and finally the change to the rain flag.
    const QStringList expected = {
        QStringLiteral("Writing todayfile, LastUpdateTime = 15/01/2024 14:30:00 raindaystart = 152.4"),
        QStringLiteral("Read today file: Date = 15/01/2024, LastUpdateTime = 15/01/2024 14:30:00"),
        QStringLiteral("Todayfileraindaystart = 152.4"),
        QStringLiteral("Todayfile is for today"),
        QStringLiteral("ReadTodayfile: set notraininit false"),
    };
    EXPECT_EQ(log(), expected);
}

struct RainStartCase {
    const char* why;
    float start;
    bool stillUninitialised;
};

TEST_F(TodayFilesTest, OnlyAPositiveDayStartCounterEndsRainInitialisation)
{
    // Only a counter strictly above zero clears rainNotInitialised. Both zero and -1 leave it set,
    // and in those cases the flag change is not logged.
    const RainStartCase cases[] = {
        {"never set", -1.0f, true},
        {"a zero counter may be a station that has not reported yet", 0.0f, true},
        {"a real counter", 0.2f, false},
    };
    for (const RainStartCase& c : cases) {
        SCOPED_TRACE(c.why);
        CurrentConditions written = SampleDay();
        written.rainCounterDayStart = c.start;
        filesWith(0).WriteTodayfile(written);
        CurrentConditions read;
        ASSERT_TRUE(filesWith(0).ReadTodayfile(read));
        EXPECT_EQ(read.rainCounterDayStart, c.start);
        EXPECT_EQ(read.rainNotInitialised, c.stillUninitialised);
        EXPECT_EQ(logged(QStringLiteral("ReadTodayfile: set notraininit false")), !c.stillUninitialised);

        // A catch-up restores the same way from the snapshot.
        TodayFiles files = filesWith(0);
        // The read fills the snapshot, which restoreSnapshot then applies to a separate
        // CurrentConditions; that path must give the same rain flag as a direct read.
        CurrentConditions unused;
        files.ReadTodayfile(unused);
        CurrentConditions caughtUp;
        files.restoreSnapshot(caughtUp);
        EXPECT_EQ(caughtUp.rainNotInitialised, c.stillUninitialised);
        // Deletes the program log so that the next case's logged() check sees only its own
        // entries.
        QFile::remove(diagnostics.program.filePath());
    }
}

TEST_F(TodayFilesTest, CatchUpRestoresTheSnapshotOfAnEarlierDay)
{
    const CurrentConditions written = SampleDay();
    filesWith(0).WriteTodayfile(written);
    // Five minutes past midnight with a midnight rollover is a new log day. The read therefore
    // declines the file, but the snapshot still records the file's date and timestamp.
    clock.setNow(EncodeDateTime(2024, 1, 16, 0, 5));
    TodayFiles files = filesWith(0);
    CurrentConditions conditions;
    ASSERT_FALSE(files.ReadTodayfile(conditions));
    EXPECT_EQ(files.snapshot().date, QStringLiteral("15/01/2024"));
    EXPECT_EQ(files.snapshot().timestamp, written.lastUpdateTime);

    // Applying the snapshot restores the earlier day's values that the read declined, including
    // the rain flag.
    files.restoreSnapshot(conditions);
    ExpectSameExtremes(conditions.today, written.today);
    EXPECT_EQ(conditions.windRunToday, written.windRunToday);
    EXPECT_EQ(conditions.tempTotal, written.tempTotal);
    EXPECT_EQ(conditions.tempSamples, written.tempSamples);
    EXPECT_EQ(conditions.rainCounterDayStart, written.rainCounterDayStart);
    EXPECT_FALSE(conditions.rainNotInitialised);
    // A catch-up that starts on the file's day restores yesterday's rain too.
    EXPECT_EQ(conditions.rainYesterday, written.rainYesterday);
}

struct TimestampCase {
    const char* why;
    TDateTime written;
    const char* text;
    TDateTime read;
};

TEST_F(TodayFilesTest, TimestampReadsBackAsWritten)
{
    // Captured once; the clock does not move during this test, so "now" is the same moment for
    // every case.
    const TDateTime now = clock.now();
    const TimestampCase cases[] = {
        {"time of day to the second", EncodeDateTime(2024, 1, 15, 9, 5, 7), "15/01/2024 09:05:07",
         EncodeDateTime(2024, 1, 15, 9, 5, 7)},
        {"midnight is the date alone", EncodeDateTime(2024, 1, 15), "15/01/2024", EncodeDateTime(2024, 1, 15)},
        {"never written reads as now", 0.0, "30/12/1899", now},
    };
    for (const TimestampCase& c : cases) {
        SCOPED_TRACE(c.why);
        CurrentConditions written = SampleDay();
        written.lastUpdateTime = c.written;
        filesWith(0).WriteTodayfile(written);
        EXPECT_TRUE(ReadBytes(dataFolder + QStringLiteral("/today.ini"))
                        .contains(QByteArray("\r\nTimestamp=") + c.text + "\r\n"));
        CurrentConditions read;
        filesWith(0).ReadTodayfile(read);
        EXPECT_EQ(read.lastUpdateTime, c.read);
    }
}

TEST_F(TodayFilesTest, FloatsReadBackBitForBit)
{
    // These values need many digits in decimal text or sit at the edges of the float range.
    // Comparing bits rather than values catches any rounding in the write-then-parse path.
    const float values[] = {0.1f + 0.2f, 1013.25f, -0.05f, 1e-7f, 16777217.0f, 3.4e38f,
                            std::numeric_limits<float>::min()};
    for (const float value : values) {
        SCOPED_TRACE(value);
        CurrentConditions written = SampleDay();
        written.today.highTemp = value;
        // Negating puts a negative counterpart of each value into a second field.
        written.tempTotal = -value;
        filesWith(0).WriteTodayfile(written);
        CurrentConditions read;
        ASSERT_TRUE(filesWith(0).ReadTodayfile(read));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.today.highTemp), std::bit_cast<std::uint32_t>(value));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.tempTotal), std::bit_cast<std::uint32_t>(-value));
    }
}

TEST_F(TodayFilesTest, CommaDecimalLocaleRoundTrip)
{
    // The settings are switched before any TodayFiles is built, so both writes and reads use comma
    // decimals and dd.MM.yyyy dates.
    regional = RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    const CurrentConditions written = SampleDay();
    filesWith(9).WriteTodayfile(written);
    const QByteArray text = ReadBytes(dataFolder + QStringLiteral("/today.ini"));
    // The Timestamp uses the regional date format as well, while the time keeps its colons.
    EXPECT_TRUE(text.contains("\r\nDate=15.01.2024\r\nTimestamp=15.01.2024 14:30:00\r\n"));
    EXPECT_TRUE(text.contains("\r\nLow=-2,3\r\n"));
    EXPECT_TRUE(text.contains("\r\nWindrun=187,35\r\n"));

    CurrentConditions read;
    ASSERT_TRUE(filesWith(9).ReadTodayfile(read));
    ExpectRestored(read, written);
    EXPECT_EQ(read.lastUpdateTime, written.lastUpdateTime);

    CurrentConditions yesterday;
    yesterday.yesterday = SampleYesterday();
    yesterday.windRunYesterday = 201.5f;
    filesWith(9).WriteYesterdayfile(yesterday);
    EXPECT_TRUE(ReadBytes(dataFolder + QStringLiteral("/yesterday.ini")).contains("\r\nWindrun=201,5\r\n"));
    CurrentConditions shown;
    ASSERT_TRUE(filesWith(9).ReadYesterdayfile(shown));
    EXPECT_EQ(shown.windRunYesterday, 201.5f);
}

TEST_F(TodayFilesTest, ReadsLowerCaseNamesAndBareLineFeeds)
{
    // Lower-case and mixed-case names with bare LF line ends, and only a few keys present; a read
    // must still succeed because the date matches.
    WriteBytes(dataFolder + QStringLiteral("/today.ini"),
               "[general]\ndate=15/01/2024\ntimestamp=15/01/2024 10:00:00\n[TEMP]\nhigh=12.5\nhtime=11:11\n"
               "[rain]\nSTART=40\n");
    CurrentConditions read;
    ASSERT_TRUE(filesWith(0).ReadTodayfile(read));
    EXPECT_EQ(read.today.highTemp, 12.5f);
    EXPECT_EQ(read.today.highTempTime, QStringLiteral("11:11"));
    EXPECT_EQ(read.rainCounterDayStart, 40.0f);
    EXPECT_EQ(read.lastUpdateTime, EncodeDateTime(2024, 1, 15, 10, 0));
    // Keys the file lacks take their read defaults, not the initial values.
    EXPECT_EQ(read.today.lowTemp, 0.0f);
    EXPECT_EQ(read.tempSamples, 1);
}

struct YesterdayCase {
    const char* why;
    TDateTime read;
    bool valid;
};

TEST_F(TodayFilesTest, YesterdayFileWrittenAtTheRolloverLastsTheWholeLogDay)
{
    // Written at 09:00 on the 16th with a 9 am rollover, the file must stay valid through 08:59 on
    // the 17th.
    clock.setNow(EncodeDateTime(2024, 1, 16, 9, 0));
    CurrentConditions rollover;
    rollover.yesterday = SampleYesterday();
    rollover.windRunYesterday = 201.5f;
    filesWith(9).WriteYesterdayfile(rollover);

    const YesterdayCase cases[] = {
        {"right after the rollover", EncodeDateTime(2024, 1, 16, 9, 0), true},
        {"late that evening", EncodeDateTime(2024, 1, 16, 23, 59), true},
        {"the next morning before the rollover", EncodeDateTime(2024, 1, 17, 8, 59), true},
        {"the next rollover makes it stale", EncodeDateTime(2024, 1, 17, 9, 0), false},
    };
    for (const YesterdayCase& c : cases) {
        SCOPED_TRACE(c.why);
        clock.setNow(c.read);
        CurrentConditions shown;
        EXPECT_EQ(filesWith(9).ReadYesterdayfile(shown), c.valid);
        // Each read starts from a fresh CurrentConditions, so a stale file shows up as the column
        // keeping its defaults.
        EXPECT_EQ(Fields(shown.yesterday), Fields(c.valid ? SampleYesterday() : YesterdayTexts{}));
        EXPECT_EQ(shown.windRunYesterday, c.valid ? 201.5f : 0.0f);
    }
    // Every read logs the file's date, four times in all, but only the three valid reads log that
    // the file is valid.
    EXPECT_EQ(log().count(QStringLiteral("Read yesterday file: Date = 16/01/2024")), 4);
    EXPECT_EQ(log().count(QStringLiteral("Yesterday file is valid")), 3);
}

TEST_F(TodayFilesTest, TextsAreWindows1252AndStayOnTheirLine)
{
    CurrentConditions conditions;
    // An embedded CRLF followed by a section line. On reading back, each CR and LF has become a
    // space, so the value stays on its own key and cannot add a section or override Date.
    conditions.yesterday.lowTemp = QStringLiteral("1\r\n[General]\r\nDate=01/01/2000");
    conditions.yesterday.highTemp = QStringLiteral("6.8\u00b0C");
    conditions.yesterday.highRainRate = QStringLiteral("\u20ac");
    conditions.yesterday.highGustDirection = QStringLiteral("\u03a9");
    filesWith(0).WriteYesterdayfile(conditions);
    const QByteArray bytes = ReadBytes(dataFolder + QStringLiteral("/yesterday.ini"));
    // The degree sign and the euro sign are each written as a single code-page byte. The literal
    // is split so that the hex escape ends before the letter C.
    EXPECT_TRUE(bytes.contains("\r\nHigh=6.8\xb0" "C\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nHigh=\x80\r\n"));
    // A character the code page lacks.
    EXPECT_TRUE(bytes.contains("\r\nDirection=?\r\n"));

    CurrentConditions shown;
    ASSERT_TRUE(filesWith(0).ReadYesterdayfile(shown));
    EXPECT_EQ(shown.yesterday.highTemp, QStringLiteral("6.8\u00b0C"));
    EXPECT_EQ(shown.yesterday.highRainRate, QStringLiteral("\u20ac"));
    EXPECT_EQ(shown.yesterday.lowTemp, QStringLiteral("1  [General]  Date=01/01/2000"));
}

TEST_F(TodayFilesTest, MissingFilesRestoreNothing)
{
    CurrentConditions conditions;
    // A text set beforehand shows whether a failed read of yesterday.ini touches the column.
    conditions.yesterday.highTemp = QStringLiteral("shown before");
    EXPECT_FALSE(filesWith(0).ReadTodayfile(conditions));
    EXPECT_FALSE(filesWith(0).ReadYesterdayfile(conditions));
    ExpectSameExtremes(conditions.today, TodayExtremes{});
    // With no file, lastUpdateTime falls back to the clock's now, and the log shows the default
    // date text and a rain start of -1.
    EXPECT_EQ(conditions.lastUpdateTime, clock.now());
    EXPECT_EQ(conditions.yesterday.highTemp, QStringLiteral("shown before"));
    const QStringList expected = {
        QStringLiteral("today.ini: not found, nothing to restore"),
        QStringLiteral("Read today file: Date = 00/00/00, LastUpdateTime = 15/01/2024 14:30:00"),
        QStringLiteral("Todayfileraindaystart = -1"),
        QStringLiteral("yesterday.ini: not found, nothing to restore"),
        QStringLiteral("Read yesterday file: Date = 00/00/00"),
    };
    EXPECT_EQ(log(), expected);
}

// The fixed seed makes the 4096 bytes identical on every run; each byte is the top eight bits of a
// linear congruential state.
QByteArray Junk()
{
    QByteArray bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

// One row per corrupt file: a trace label, the bytes to write, the entry expected in the log, and
// whether lastUpdateTime comes from the file or falls back to now.
struct CorruptCase {
    const char* why;
    QByteArray content;
    // Null: any line that names the file will do.
    const char* logLine;
    bool timestampSurvives;
};

TEST_F(TodayFilesTest, CorruptFilesGiveDefaultsAndTheNextWriteRepairs)
{
    filesWith(0).WriteTodayfile(SampleDay());
    const QByteArray good = ReadBytes(dataFolder + QStringLiteral("/today.ini"));
    QByteArray textForNumber = good;
    textForNumber.replace("High=18.7", "High=abc");
    QByteArray badCount = good;
    badCount.replace("Samples=870", "Samples=87x");
    QByteArray badTimestamp = good;
    badTimestamp.replace("Timestamp=15/01/2024 14:30:00", "Timestamp=soon");
    // Keeps only three characters of "Samples=", cutting the key itself, so Samples and every key
    // after it are reported missing.
    const QByteArray truncated = good.left(good.indexOf("Samples=") + 3);

    const CorruptCase cases[] = {
        {"text where a number belongs", textForNumber, "today.ini: Temp/High is not a number: abc", true},
        {"a count with junk after it", badCount, "today.ini: Temp/Samples is not a whole number: 87x", true},
        {"a time that is no time", badTimestamp, "today.ini: General/Timestamp is not a date and time: soon", false},
        {"cut off in the middle of a line",
         truncated,
         "today.ini: missing, read as defaults: Temp/Samples, Pressure/Low, Pressure/LTime, Pressure/High, "
         "Pressure/HTime, Rain/High, Rain/HTime, Rain/Start, Rain/Yesterday",
         true},
        {"empty, as a power cut used to leave it",
         QByteArray(),
         "today.ini: missing, read as defaults: General/Date, General/Timestamp, Wind/Speed, Wind/SpTime, "
         "Wind/Gust, Wind/Time, Wind/Bearing, Wind/Windrun, Temp/Low, Temp/LTime, Temp/High, Temp/HTime, "
         "Temp/Total, Temp/Samples, Pressure/Low, Pressure/LTime, Pressure/High, Pressure/HTime, Rain/High, "
         "Rain/HTime, Rain/Start, Rain/Yesterday",
         false},
        {"binary junk", Junk(), nullptr, false},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts with a fresh log. Writing the sample again afterwards must reproduce
        // the original bytes exactly, so a corrupt file never leaks into the next write.
        QFile::remove(diagnostics.program.filePath());
        WriteBytes(dataFolder + QStringLiteral("/today.ini"), c.content);
        CurrentConditions read;
        filesWith(0).ReadTodayfile(read);
        const QStringList lines = log();
        if (c.logLine != nullptr)
            EXPECT_TRUE(lines.contains(QString::fromLatin1(c.logLine))) << lines.join(u'\n').toStdString();
        else
            EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^today\\.ini: "))).isEmpty())
                << lines.join(u'\n').toStdString();
        EXPECT_EQ(read.lastUpdateTime, c.timestampSurvives ? SampleDay().lastUpdateTime : clock.now());

        filesWith(0).WriteTodayfile(SampleDay());
        EXPECT_EQ(ReadBytes(dataFolder + QStringLiteral("/today.ini")), good);
    }

    // The ones whose date survived restore with the read default in place.
    WriteBytes(dataFolder + QStringLiteral("/today.ini"), textForNumber);
    CurrentConditions read;
    ASSERT_TRUE(filesWith(0).ReadTodayfile(read));
    // The unparseable High takes its read default of 0, while the neighbouring Low keeps its value
    // from the file.
    EXPECT_EQ(read.today.highTemp, 0.0f);
    EXPECT_EQ(read.today.lowTemp, SampleDay().today.lowTemp);
    WriteBytes(dataFolder + QStringLiteral("/today.ini"), truncated);
    ASSERT_TRUE(filesWith(0).ReadTodayfile(read));
    // In the truncated file, Samples reads as 1 and Start as -1, while Total, which came before
    // the cut, is intact.
    EXPECT_EQ(read.tempSamples, 1);
    EXPECT_EQ(read.rainCounterDayStart, -1.0f);
    EXPECT_EQ(read.tempTotal, SampleDay().tempTotal);
}

// What the today file holds goes into the day's summary line as it stands,
// so a value that is not what its key holds takes its default.
TEST_F(TodayFilesTest, ATimeMustBeATimeAndANumberFinite)
{
    filesWith(0).WriteTodayfile(SampleDay());
    const QByteArray good = ReadBytes(dataFolder + QStringLiteral("/today.ini"));
    // A 1000-character value, used to check that the logged quote of a bad value is shortened.
    const QByteArray longJunk(1000, 'x');
    struct Case {
        const char* why;
        QByteArray from;
        QByteArray to;
        const char* said;
    };
    // Times must be exactly hh:mm within the day, and numbers must be finite and within float
    // range. Each rejection is logged with its section/key and the offending text.
    const Case cases[] = {
        {"a time with fields after it", "LTime=06:45", "LTime=02:35,9,9",
         "today.ini: Temp/LTime is not a time \"hh:mm\": 02:35,9,9"},
        {"an hour past the day", "HTime=14:10", "HTime=25:10", "today.ini: Temp/HTime is not a time \"hh:mm\": 25:10"},
        {"a time split by the list separator", "HTime=14:10", "HTime=14,10",
         "today.ini: Temp/HTime is not a time \"hh:mm\": 14,10"},
        {"an infinite number", "High=18.7", "High=inf", "today.ini: Temp/High is not a number: inf"},
        {"not a number", "High=18.7", "High=nan", "today.ini: Temp/High is not a number: nan"},
        {"a number past the float range", "High=18.7", "High=1e39", "today.ini: Temp/High is not a number: 1e39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QByteArray edited = good;
        ASSERT_TRUE(edited.contains(c.from));
        edited.replace(c.from, c.to);
        QFile::remove(diagnostics.program.filePath());
        WriteBytes(dataFolder + QStringLiteral("/today.ini"), edited);
        CurrentConditions read;
        ASSERT_TRUE(filesWith(0).ReadTodayfile(read));
        EXPECT_TRUE(logged(QString::fromLatin1(c.said))) << log().join(u'\n').toStdString();
        const TodayExtremes& t = read.today;
        // Each time field either keeps its sample value or falls back to the default "00:00", so
        // no rejected text gets through.
        for (const QString& time : {t.lowTempTime, t.highTempTime})
            EXPECT_TRUE(time == QStringLiteral("00:00") || time == QStringLiteral("06:45") || time == QStringLiteral("14:10"))
                << time.toStdString();
        EXPECT_TRUE(std::isfinite(t.highTemp));
    }

    QByteArray junk = good;
    junk.replace("HTime=14:10", "HTime=" + longJunk);
    QFile::remove(diagnostics.program.filePath());
    WriteBytes(dataFolder + QStringLiteral("/today.ini"), junk);
    CurrentConditions read;
    filesWith(0).ReadTodayfile(read);
    const QStringList said = log().filter(QStringLiteral("Temp/HTime is not a time"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_LT(said.front().size(), 400) << "a long value is quoted in part";
}

TEST_F(TodayFilesTest, CorruptYesterdayFileKeepsTheColumn)
{
    WriteBytes(dataFolder + QStringLiteral("/yesterday.ini"), Junk());
    CurrentConditions conditions;
    conditions.yesterday = SampleYesterday();
    // Binary junk makes the read return false and leaves the column that was shown before
    // untouched.
    EXPECT_FALSE(filesWith(0).ReadYesterdayfile(conditions));
    EXPECT_EQ(Fields(conditions.yesterday), Fields(SampleYesterday()));

    // A file with a valid date but a bad Windrun is accepted: wind run takes 0 and, with every
    // other key absent, each text takes its default.
    WriteBytes(dataFolder + QStringLiteral("/yesterday.ini"),
               "[General]\r\nDate=15/01/2024\r\n[Wind]\r\nWindrun=far\r\n");
    EXPECT_TRUE(filesWith(0).ReadYesterdayfile(conditions));
    EXPECT_EQ(conditions.windRunYesterday, 0.0f);
    EXPECT_EQ(Fields(conditions.yesterday), Fields(YesterdayTexts{}));
    EXPECT_TRUE(logged(QStringLiteral("yesterday.ini: Wind/Windrun is not a number: far")));
}

// Sets the largest file this process may write, and ignores the signal that
// exceeding it would raise, for as long as it lives.
class FileSizeLimit {
public:
    // Saves the current limits and ignores SIGXFSZ, so an oversized write fails with an error
    // instead of ending the process. Only the soft limit is lowered; keeping the saved hard limit
    // lets the destructor raise it back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first and then the signal handler, undoing the constructor's steps in
    // reverse order.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // Copying is deleted so the saved limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

TEST_F(TodayFilesTest, FailedWriteKeepsThePreviousFileWhole)
{
    filesWith(0).WriteTodayfile(SampleDay());
    const QByteArray previous = ReadBytes(dataFolder + QStringLiteral("/today.ini"));
    CurrentConditions changed = SampleDay();
    changed.today.highTemp = 19.9f;
    {
        // Room for the program-log line but not for a whole today file.
        const FileSizeLimit limit(static_cast<rlim_t>(previous.size() - 1));
        filesWith(0).WriteTodayfile(changed);
    }
    // The failed write leaves the old bytes intact, and no other file, hidden ones included, is
    // left in the folder.
    EXPECT_EQ(ReadBytes(dataFolder + QStringLiteral("/today.ini")), previous);
    EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("today.ini")});
    const QStringList lines = log();
    // Two entries are expected: the write's own line, then the failure, which names the path and
    // says the previous file is kept.
    ASSERT_EQ(lines.size(), 2);
    const QString expectedStart = QStringLiteral("Could not write ") + dataFolder + QStringLiteral("/today.ini: ");
    EXPECT_TRUE(lines.back().startsWith(expectedStart))
        << lines.back().toStdString();
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("; the previous file is kept")));
}

TEST_F(TodayFilesTest, WriteWhereNoFolderCanBeMadeIsLoggedNotThrown)
{
    // A plain file stands where the data folder should be, so even root cannot create it.
    const QString missing = folder.filePath(QStringLiteral("nowhere"));
    {
        QFile blocker(missing);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Built directly rather than through filesWith, because it needs a data folder path that
    // cannot be created.
    TodayFiles files(missing, clock, regional, diagnostics);
    files.WriteTodayfile(SampleDay());
    files.WriteYesterdayfile(SampleDay());
    const QStringList lines = log();
    // Exactly two entries, one failure per file; the usual "Writing todayfile" line is not among
    // them, and neither write throws.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Could not write ") + missing + QStringLiteral("/today.ini")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Could not write ") + missing + QStringLiteral("/yesterday.ini")));
    // The blocking file is still a plain file afterwards, so no folder replaced it.
    EXPECT_TRUE(QFileInfo(missing).isFile());
}

}  // namespace
}  // namespace brezmor
