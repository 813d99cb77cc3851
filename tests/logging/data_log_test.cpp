/*
 * Tests the data-log pieces end to end: regional short month names, the monthly file name chosen
 * by log day and rollover hour, number and date parsing in a DataLine under regional settings,
 * DataFileReader's handling of line endings, unreadable lines and missing or unopenable files, and
 * DataLog writing. The fixtures build on LoggingTest, whose start() provides the core, settings,
 * current conditions, a data folder and the debug and program logs. Writing tests block a target
 * file by creating a directory with its name, then check that the failure is logged and the other
 * outputs still happen. The last test writes a line in a comma-decimal locale and reads every
 * column back through DataFileReader.
 */
#include "logging/data_log.h"

#include "logging_fixture.h"

#include <QFileInfo>

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace brezmor {
namespace {

struct MonthNameCase {
    const char* why;
    QLocale locale;
    int month;
    const char* expected;
};

// The name is the locale's short month name with punctuation such as dots removed. Letters and
// digits are kept, including non-ASCII ones, and four-letter names such as "Sept" are not cut to
// three.
TEST(DataLogMonthNameTest, RegionalShortNameWithoutPunctuation)
{
    const MonthNameCase cases[] = {
        {"plain three-letter name", QLocale(QLocale::English, QLocale::UnitedKingdom), 12, "Dec"},
        {"four-letter name stays whole", QLocale(QLocale::English, QLocale::UnitedKingdom), 9, "Sept"},
        {"trailing dot dropped", QLocale(QLocale::German, QLocale::Germany), 1, "Jan"},
        {"non-ASCII letters kept", QLocale(QLocale::German, QLocale::Germany), 3, "M\u00e4rz"},
        {"dot inside a French abbreviation dropped", QLocale(QLocale::French, QLocale::France), 2, "f\u00e9vr"},
        {"digits and letters of a CJK name kept", QLocale(QLocale::Japanese, QLocale::Japan), 11, "11\u6708"},
    };
    for (const MonthNameCase& c : cases)
        EXPECT_EQ(DataLogMonthName(c.month, c.locale).toStdString(), QString::fromUtf8(c.expected).toStdString())
            << c.why;
}

struct FileNameCase {
    const char* why;
    int rolloverHour;
    TDateTime lineTime;
    const char* expected;
};

// Which month a line belongs to depends on its log day: with a 9 am rollover, any time before the
// rollover on the 1st still belongs to the previous month. The cases show the July boundary
// falling at 10:00 instead.
TEST(DataLogFileNameTest, MonthOfTheLogDay)
{
    const SimulatedClock clock;
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const FileNameCase cases[] = {
        {"midnight rollover: calendar month", 0, EncodeDateTime(2009, 3, 1, 0, 0), "Mar09log.txt"},
        {"9 am rollover: 08:59 on the 1st is February's", 9, EncodeDateTime(2009, 3, 1, 8, 59), "Feb09log.txt"},
        {"9 am rollover: 09:00 starts March", 9, EncodeDateTime(2009, 3, 1, 9, 0), "Mar09log.txt"},
        {"summer: 09:59 on 1 July is June's", 9, EncodeDateTime(2009, 7, 1, 9, 59), "Jun09log.txt"},
        {"summer: 10:00 starts July", 9, EncodeDateTime(2009, 7, 1, 10, 0), "Jul09log.txt"},
        {"before 09:00 on New Year's Day: last year's December", 9, EncodeDateTime(2009, 1, 1, 8, 0),
         "Dec08log.txt"},
        {"two-digit year of 2000", 0, EncodeDateTime(2000, 5, 17, 12, 0), "May00log.txt"},
    };
    for (const FileNameCase& c : cases) {
        // The result is the folder, a '/', then the month name, the two-digit year and "log.txt".
        const QString path = DataLogFileName(QStringLiteral("/data"), c.lineTime, c.rolloverHour, clock, british);
        EXPECT_EQ(path.toStdString(), std::string("/data/") + c.expected) << c.why;
    }
}

struct NumberCase {
    const char* why;
    const char* text;
    std::optional<float> expected;
};

TEST(DataLineTest, NumbersUseOnlyTheRegionalDecimalSeparator)
{
    const RegionalSettings german = RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    // Under German settings only the comma is a decimal separator. "1.013" is rejected outright,
    // not read as 1.013 or as 1013. The whole field must be a number, so "5,3x", an empty field
    // and "NAN" all give no value, while exponent form is accepted.
    const NumberCase cases[] = {
        {"comma decimal", "5,3", 5.3f},
        {"negative", "-0,5", -0.5f},
        {"integer", "270", 270.0f},
        {"exponent form of a huge value", "1,23E+03", 1230.0f},
        {"a point is no decimal separator here (nor a thousands one)", "1.013", std::nullopt},
        {"empty field", "", std::nullopt},
        {"not a number", "NAN", std::nullopt},
        {"text", "abc", std::nullopt},
        {"trailing garbage", "5,3x", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        // The tested text is the third field, index 2, after the date and time, with fields
        // separated by ';' in this locale.
        const DataLine line(QStringLiteral("24.12.08;10:20;") + QString::fromLatin1(c.text), 1, german);
        const std::optional<float> parsed = line.number(2);
        // This is an ASSERT, so the dereference below runs only when both sides hold a value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.why;
        if (parsed) {
            EXPECT_FLOAT_EQ(*parsed, *c.expected) << c.why;
        }
    }
}

TEST(DataLineTest, DateAndTimeFromFixedPositionsWithAnySeparator)
{
    const RegionalSettings british = RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The date and time are read from fixed character positions, so '-' and '.' work as separators
    // as well as '/' and ':'. Two-digit year 08 becomes 2008, and 51 becomes 1951.
    EXPECT_EQ(DataLine(QStringLiteral("24-12-08,10.20,1"), 1, british).dateTime(),
              std::optional(EncodeDateTime(2008, 12, 24, 10, 20)));
    EXPECT_EQ(DataLine(QStringLiteral("01/03/51,00:00"), 1, british).dateTime(),
              std::optional(EncodeDateTime(1951, 3, 1)));
    // Any malformed time, impossible hour or date, or missing time field makes dateTime() return
    // nothing rather than a wrong value.
    EXPECT_FALSE(DataLine(QStringLiteral("24/12/08,10:2"), 1, british).dateTime()) << "half-written time";
    EXPECT_FALSE(DataLine(QStringLiteral("24/12/08,25:00"), 1, british).dateTime()) << "no such hour";
    EXPECT_FALSE(DataLine(QStringLiteral("31/02/09,10:00"), 1, british).dateTime()) << "no such date";
    EXPECT_FALSE(DataLine(QStringLiteral("24/12/08"), 1, british).dateTime()) << "no time field";
}

class DataFileReaderTest : public LoggingTest {
protected:
    void SetUp() override { start(); }

    // The line numbers handed over, with every line reported readable.
    std::vector<int> readLineNumbers(const QString& name, DataFileRead* result = nullptr)
    {
        std::vector<int> numbers;
        // Every line handed to the callback is recorded. A line is reported Used only if its date
        // and time parse, and Unreadable otherwise.
        const DataFileRead read = DataFileReader(core()).read(dataPath(name), [&](const DataLine& line) {
            numbers.push_back(line.lineNumber());
            return line.dateTime() ? LineUse::Used : LineUse::Unreadable;
        });
        if (result)
            *result = read;
        return numbers;
    }
};

TEST_F(DataFileReaderTest, AcceptsBothLineEndsAndAnUnendedLastLine)
{
    // The third line is an empty CRLF line. It is not handed over, but it still counts, so the
    // unended last line is number 4.
    writeDataFile(QStringLiteral("mixed.txt"), "01/03/09,00:00\r\n01/03/09,00:01\n\r\n01/03/09,00:02");
    DataFileRead result;
    EXPECT_EQ(readLineNumbers(QStringLiteral("mixed.txt"), &result), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(result.status, DataFileRead::Status::Read);
    // A skipped empty line is not logged as a skipped unreadable line.
    EXPECT_FALSE(debugLogText().contains(QStringLiteral("Skipped")));
}

TEST_F(DataFileReaderTest, AnUnreadableLineIsSkippedAndNoted)
{
    writeDataFile(QStringLiteral("bad.txt"), "01/03/09,00:00\r\ngarbage\r\n01/03/09,00:02\r\n");
    EXPECT_EQ(readLineNumbers(QStringLiteral("bad.txt")), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(debugLogText().contains(QStringLiteral(" Skipped unreadable line 2 of ")
                                        + dataPath(QStringLiteral("bad.txt")) + QStringLiteral(": garbage")));
}

TEST_F(DataFileReaderTest, MissingFileIsNoError)
{
    DataFileRead result;
    // A missing file does not call the callback and is reported as Missing, not as Failed.
    EXPECT_TRUE(readLineNumbers(QStringLiteral("none.txt"), &result).empty());
    EXPECT_EQ(result.status, DataFileRead::Status::Missing);
}

TEST_F(DataFileReaderTest, FileThatCannotBeOpenedIsAFailure)
{
    // A directory with the file's name exists but cannot be read as a file, so the result is
    // Failed with a non-empty error.
    QDir(dataFolder()).mkdir(QStringLiteral("folder.txt"));
    DataFileRead result;
    EXPECT_TRUE(readLineNumbers(QStringLiteral("folder.txt"), &result).empty());
    EXPECT_EQ(result.status, DataFileRead::Status::Failed);
    EXPECT_FALSE(result.error.isEmpty());
}

class DataLogTest : public LoggingTest {
protected:
    void SetUp() override
    {
        start();
        // The simulated clock is set to the line's own time, and the two conditions give the line
        // known values to check.
        m_clock.setNow(m_lineTime);
        conditions().outdoorTemp = 5.3f;
        conditions().rainCounter = 123.4f;
    }

    const TDateTime m_lineTime = EncodeDateTime(2009, 3, 15, 14, 20);
};

TEST_F(DataLogTest, WriteFailureIsLoggedAndTheRestStillRuns)
{
    // The special log is turned on so the test can show it is still written after the monthly file
    // fails.
    settings().setBoolean(Setting::SpecialLog, true);
    const DataLog log(core(), dataFolder());
    // Confirms the monthly file name first, so that the directory created next blocks the file the
    // write will use.
    ASSERT_EQ(QFileInfo(log.DataLogFileName(m_lineTime)).fileName(), QStringLiteral("Mar09log.txt"));
    QDir(dataFolder()).mkdir(QStringLiteral("Mar09log.txt"));

    DataLog(core(), dataFolder()).WriteDataLogLine(m_lineTime);
    // The today file is flushed explicitly, as it is at the end of a minute's work, so its
    // program-log entry can be checked.
    core().flushTodayfile();  // as the minute's work ends

    // The error is logged with the line's timestamp and the blocked path. The special-log line,
    // the last update time and the today-file entry all still happen.
    EXPECT_TRUE(debugLogText().contains(QStringLiteral("15/03/2009 14:20:00 Error writing to data file: ")
                                        + dataPath(QStringLiteral("Mar09log.txt")) + QStringLiteral(". ")));
    EXPECT_EQ(dataFileLines(QStringLiteral("speciallog.txt")).size(), 1);
    EXPECT_EQ(conditions().lastUpdateTime, m_lineTime);
    EXPECT_TRUE(programLogLines().contains(
        QStringLiteral("Writing todayfile, LastUpdateTime = 15/03/2009 14:20:00 raindaystart = -1")));
}

TEST_F(DataLogTest, SpecialLogFailureDoesNotStopTheLine)
{
    settings().setBoolean(Setting::SpecialLog, true);
    // This time only the special log is blocked; the monthly file must still get its one line.
    QDir(dataFolder()).mkdir(QStringLiteral("speciallog.txt"));

    DataLog(core(), dataFolder()).WriteDataLogLine(m_lineTime);

    EXPECT_TRUE(debugLogText().contains(QStringLiteral(" Error writing to data file: ")
                                        + dataPath(QStringLiteral("speciallog.txt"))));
    EXPECT_EQ(dataFileLines(QStringLiteral("Mar09log.txt")).size(), 1);
    EXPECT_EQ(conditions().lastUpdateTime, m_lineTime);
}

TEST_F(DataLogTest, AppendsAfterAnUnfinishedLineWithoutTouchingIt)
{
    // The last existing line has no line ending. The new line must become a separate third line,
    // and the partial line must be left as it was.
    writeDataFile(QStringLiteral("Mar09log.txt"), "15/03/09,14:10,5.1,88\r\n15/03/09,14:1");

    DataLog(core(), dataFolder()).WriteDataLogLine(m_lineTime);

    const QStringList lines = dataFileLines(QStringLiteral("Mar09log.txt"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("15/03/09,14:10,5.1,88"));
    EXPECT_EQ(lines[1], QStringLiteral("15/03/09,14:1"));
    // The new line starts with the date, the time and the outdoor temperature of 5.3 set in SetUp.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("15/03/09,14:20,5.3,"))) << lines[2].toStdString();
}

TEST_F(DataLogTest, EveryColumnReadsBackByNameInACommaDecimalLocale)
{
    // Restarts the fixture under German settings, so the written numbers use a comma decimal.
    start(QLocale(QLocale::German, QLocale::Germany));
    CurrentConditions& c = conditions();
    // A different value in every column, so that two swapped columns show.
    c.outdoorTemp = -3.5f;
    c.outdoorHumidity = 87;
    c.dewPoint = -4.4;
    c.windAverage = 2.1f;
    c.windGust = 6.2f;
    c.averageBearing = 247;
    c.rainRate = 1.8f;
    c.rainToday = 0.6f;
    c.pressure = 1013.2f;
    c.rainCounter = 123.4f;
    c.indoorTemp = 19.7f;
    c.indoorHumidity = 45;
    c.latestWindSpeed = 3.9f;
    const std::pair<DataLogColumn, float> expected[] = {
        {DataLogColumn::OutdoorTemp, -3.5f},   {DataLogColumn::OutdoorHumidity, 87.0f},
        {DataLogColumn::DewPoint, -4.4f},      {DataLogColumn::WindAverage, 2.1f},
        {DataLogColumn::WindGust, 6.2f},       {DataLogColumn::AverageBearing, 247.0f},
        {DataLogColumn::RainRate, 1.8f},       {DataLogColumn::RainToday, 0.6f},
        {DataLogColumn::Pressure, 1013.2f},    {DataLogColumn::RainCounter, 123.4f},
        {DataLogColumn::IndoorTemp, 19.7f},    {DataLogColumn::IndoorHumidity, 45.0f},
        {DataLogColumn::LatestWindSpeed, 3.9f},
    };
    // Two of the file's fields are the date and the time, so every other column must appear in the
    // table.
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(kDataLogColumnCount - 2)) << "every column but the time";
    DataLog(core(), dataFolder()).WriteDataLogLine(m_lineTime);

    int lines = 0;
    const QString path = DataLog(core(), dataFolder()).DataLogFileName(m_lineTime);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    const DataFileRead result = DataFileReader(core()).read(path, [&](const DataLine& line) {
        ++lines;
        // Each field must be present, and the date and time must read back as exactly the line
        // time.
        EXPECT_EQ(line.fieldCount(), kDataLogColumnCount);
        EXPECT_EQ(line.dateTime(), std::optional(m_lineTime));
        for (const auto& [column, value] : expected)
            EXPECT_EQ(line.number(column), std::optional(value)) << static_cast<int>(column);
        return LineUse::Used;
    });
    EXPECT_EQ(result.status, DataFileRead::Status::Read);
    // Exactly one line was written, and it was read back.
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace brezmor
