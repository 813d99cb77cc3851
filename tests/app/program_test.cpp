/*
 * Drives the program end to end, either through Program objects on a SimulatedClock or through
 * run() with command-line arguments. Each test uses a fresh temporary folder as the program root
 * and then checks the files and program-log lines that result. Replay input is text lines of the
 * form "yyyy-MM-dd HH:mm:ss,kind,values", built by ReplayDay or ReplayDays and fed either to
 * --replay as a file or to RunReplay as a stream. The tests cover start-up and close, backups,
 * command-line errors, day rollovers around daylight saving, when the today file is written,
 * publishing periods, and a reader made through the StationReader contract.
 */
#include "program.h"
#include "run.h"

#include "core/diagnostics.h"
#include "core/weather_core.h"
#include "logging/minute_clock.h"
#include "platform/clock.h"
#include "core/messages.h"
#include "core/weather_view.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/run_events.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace brezmor {
namespace {

// Replaces the whole content of the file. An ASSERT inside a void helper only returns from the
// helper, so a failed open does not stop the calling test.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

ExitCode RunProgram(const QStringList& arguments)
{
    // A program name goes first, in argv[0]'s place, so run() reads the real arguments from the
    // second entry on.
    return run(QStringList{QStringLiteral("brezmor")} + arguments);
}

class ProgramTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString path(const char* relative) const { return root.filePath(QString::fromLatin1(relative)); }
};

TEST_F(ProgramTest, StartsOnAnEmptyFolderAndSavesOnClose)
{
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 30));
    {
        Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                        ClockDrive::Replay);
        // The inner braces destroy the Program before the files are checked, so everything it
        // writes on close or destruction is on disk by then.
        ASSERT_TRUE(program.FormCreate());
        program.startStation(ReaderChoice::None);
        // Even with no reader chosen, startStation starts the timed work and the minute clock.
        EXPECT_TRUE(program.timedWorkStarted());
        EXPECT_TRUE(program.minuteClock().active());
        program.FormClose();
        EXPECT_FALSE(program.minuteClock().active());
    }
    EXPECT_TRUE(QFile::exists(path("Brezmor.ini")));
    EXPECT_TRUE(QFile::exists(path("data/today.ini")));
    const QStringList log = ProgramLogLines(root.path());
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" Build 0 startup"))) << log[0].toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("Showing main form")).size() == 1);
}

TEST_F(ProgramTest, BackupKeepsTheNineNewestAndAddsOne)
{
    QDir().mkpath(path("backup"));
    // Eleven backup folders, 20260101120000 through 20260111120000, already exist. rightJustified
    // pads the day to two digits, 3 becoming 03, so the names sort by date.
    for (int day = 1; day <= 11; ++day)
        QDir().mkpath(path("backup") + QStringLiteral("/202601") + QString::number(day).rightJustified(2, u'0') + QStringLiteral("120000"));
    QDir().mkpath(path("data"));
    // A dayfile gives the backup something to copy.
    WriteText(path("data/dayfile.txt"), "01/01/26,0.0\r\n");
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 30, 5));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    const QStringList entries = QDir(path("backup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // After FormCreate the two oldest backups are gone and one named from the clock,
    // 20260115083005, is added. That leaves ten, with the 3rd now the oldest.
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front(), QStringLiteral("20260103120000"));
    EXPECT_EQ(entries.back(), QStringLiteral("20260115083005"));
    EXPECT_TRUE(QFile::exists(path("backup/20260115083005/dayfile.txt")));
}

TEST_F(ProgramTest, AFailedBackupIsSaidInTheProgramAndErrorLogs)
{
    // A plain file named backup sits where the backup folder belongs, so the folder cannot be
    // made.
    WriteText(path("backup"), "a file where the backup folder belongs");
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 30, 5));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    const QStringList said = ProgramLogLines(root.path()).filter(QStringLiteral("Could not back up the data files"));
    ASSERT_EQ(said.size(), 1);
    // The message ends with the folder path followed by a slash.
    EXPECT_TRUE(said.front().endsWith(QStringLiteral("cannot create the folder ") + path("backup") + u'/'))
        << said.front().toStdString();
    // The failure also lights the errors lamp.
    EXPECT_TRUE(program.diagnostics().errors.lampOn());
}

TEST_F(ProgramTest, BadCommandLinesGiveUsageStatus)
{
    EXPECT_EQ(RunProgram({QStringLiteral("--bogus")}), ExitCode::Usage);
    // --replay with no file, --headless together with --replay, and a stray positional word are
    // each refused with the usage status.
    EXPECT_EQ(RunProgram({QStringLiteral("--replay")}), ExitCode::Usage);
    EXPECT_EQ(RunProgram({QStringLiteral("--headless"), QStringLiteral("--replay"), QStringLiteral("x")}), ExitCode::Usage);
    EXPECT_EQ(RunProgram({QStringLiteral("stray")}), ExitCode::Usage);
    EXPECT_EQ(RunProgram({QStringLiteral("--version")}), ExitCode::Success);
    EXPECT_EQ(RunProgram({QStringLiteral("--help")}), ExitCode::Success);
}

// A day of readings every ten minutes from `start`, enough for every minute work.
QByteArray ReplayDay(const QDate& day, int fromHour, int hours, float rainStart)
{
    QByteArray text = "# a replayed station\n";
    float rain = rainStart;
    // The minutes run from fromHour*60 in steps of 10, stopping before (fromHour+hours)*60.
    // ReplayDay(day, 11, 24, …) gives 144 times, from 11:00 to 10:50 the next day.
    for (int minute = fromHour * 60; minute < (fromHour + hours) * 60; minute += 10) {
        // Adding seconds to the day's midnight lets hours past 24 carry into the next day.
        const QDateTime at = QDateTime(day, QTime(0, 0)).addSecs(minute * 60);
        const QByteArray time = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        // The temperature climbs 0.1 every ten minutes within each ten-hour block. Minute 660
        // gives 660 % 600 = 60, so 5.6.
        const float temp = 5.0f + static_cast<float>(minute % 600) / 100.0f;
        text += time + ",outhum,,,80\n";
        text += time + ",outtemp," + QByteArray::number(temp) + "\n";
        text += time + ",wind,3.0,2.0,200\n";
        // Rain rises by 0.2 for each set of readings, starting from rainStart.
        rain += 0.2f;
        text += time + ",rain," + QByteArray::number(rain) + ",-1\n";
        text += time + ",pressure,1012.5\n";
        // Each set of readings at one time ends with a statuspanel line, as FakeStation's cycle
        // does too.
        text += time + ",statuspanel\n";
    }
    return text;
}

TEST(ProgramReplay, RollsOverAtNineInWinterAndTenInSummer)
{
    struct Case {
        const char* why;
        QDate day;
        const char* resetTime;
        const char* logFile;
    };
    const Case cases[] = {
        {"standard time: 9 o'clock", QDate(2026, 1, 14), " 09:00:00", "data/Jan26log.txt"},
        {"daylight-saving time: 10 o'clock", QDate(2026, 7, 14), " 10:00:00", "data/Jul26log.txt"},
    };
    // RolloverHour=9 is expected to reset at 09:00 in January and at 10:00 in July, one hour later
    // while summer time is kept.
    for (const Case& c : cases) {
        QTemporaryDir root;
        WriteText(root.filePath(QStringLiteral("Brezmor.ini")),
                  "[Station]\r\nType=4\r\nRolloverHour=9\r\nDataLogInterval=2\r\n");
        WriteText(root.filePath(QStringLiteral("replay.txt")), ReplayDay(c.day, 11, 24, 10.0f));
        ASSERT_EQ(RunProgram({QStringLiteral("--replay"), root.filePath(QStringLiteral("replay.txt")), QStringLiteral("--root"),
                       root.path()}),
                  ExitCode::Success)
            << c.why;
        // From 11:00 on the 14th to 10:50 on the 15th: one rollover, on the 15th.
        const QStringList resets = ProgramLogLines(root.path()).filter(QStringLiteral("=== Day reset for "));
        // One reset is expected, on the 15th.
        ASSERT_EQ(resets.size(), 1) << c.why;
        EXPECT_TRUE(resets.front().endsWith(QLatin1String(c.resetTime))) << c.why << resets.front().toStdString();
        const QStringList summary = FileLines(root.filePath(QStringLiteral("data/dayfile.txt")));
        // The single summary line is dated the 14th, the log day that ended.
        ASSERT_EQ(summary.size(), 1) << c.why;
        EXPECT_TRUE(summary.front().startsWith(c.day.toString(QStringLiteral("dd/MM/yy")))) << c.why;
        // The data-log file is named from the month's short name and the two-digit year.
        EXPECT_TRUE(QFile::exists(root.filePath(QLatin1String(c.logFile)))) << c.why;
    }
}

TEST_F(ProgramTest, AReplayResumedBeforeASummarisedMidnightAddsNoSecondLine)
{
    WriteText(path("Brezmor.ini"), "[Station]\r\nType=4\r\nRolloverHour=0\r\n");
    // Both runs end at 00:50 on the 16th, after a midnight rollover. The second run starts at
    // 23:00, before the midnight the first run already summarised.
    WriteText(path("first.txt"), ReplayDay(QDate(2026, 1, 15), 22, 3, 10.0f));
    WriteText(path("again.txt"), ReplayDay(QDate(2026, 1, 15), 23, 2, 10.0f));
    for (const char* file : {"first.txt", "again.txt"})
        ASSERT_EQ(RunProgram({QStringLiteral("--replay"), path(file), QStringLiteral("--root"), root.path()}),
                  ExitCode::Success);
    const QStringList summary = FileLines(path("data/dayfile.txt"));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_TRUE(summary.front().startsWith(QStringLiteral("15/01/26,"))) << summary.front().toStdString();
    // The second run says once that the 15th is not written again, and it adds no summary line.
    EXPECT_EQ(ProgramLogLines(root.path()).filter(QStringLiteral("is not written again")).size(), 1);
}

TEST_F(ProgramTest, AHandEditedTimeInTheTodayFileLeavesTheDayLineWhole)
{
    WriteText(path("Brezmor.ini"), "[Station]\r\nType=4\r\nRolloverHour=0\r\n");
    WriteText(path("evening.txt"), ReplayDay(QDate(2026, 1, 15), 22, 1, 10.0f));
    ASSERT_EQ(RunProgram({QStringLiteral("--replay"), path("evening.txt"), QStringLiteral("--root"), root.path()}),
              ExitCode::Success);
    QByteArray today = ReadBytes(path("data/today.ini"));
    // The whole LTime= entry, up to but not including its CRLF, is replaced, and every other byte
    // of the file stays as it was.
    const qsizetype at = today.indexOf("LTime=");
    ASSERT_GE(at, 0);
    today.replace(at, today.indexOf("\r\n", at) - at, "LTime=02:35,9,9");
    WriteText(path("data/today.ini"), today);

    WriteText(path("night.txt"), ReplayDay(QDate(2026, 1, 15), 23, 2, 10.4f));
    ASSERT_EQ(RunProgram({QStringLiteral("--replay"), path("night.txt"), QStringLiteral("--root"), root.path()}),
              ExitCode::Success);
    const QStringList summary = FileLines(path("data/dayfile.txt"));
    ASSERT_EQ(summary.size(), 1);
    // Sixteen commas mean the day line still has all its fields despite the edited entry, and the
    // log names that entry once.
    EXPECT_EQ(summary.front().count(u','), 16) << summary.front().toStdString();
    EXPECT_EQ(ProgramLogLines(root.path()).filter(QStringLiteral("Temp/LTime is not a time")).size(), 1);
}

TEST_F(ProgramTest, ABadReplayLineStopsWithItsNumberAfterANormalShutdown)
{
    WriteText(path("replay.txt"),
              "2026-01-15 08:59:00,outtemp,4.2\n"
              "2026-01-15 09:00:00,pressure,1013.2\n"
              "2026-01-15 08:00:00,outtemp,4.0\n");
    EXPECT_EQ(RunProgram({QStringLiteral("--replay"), path("replay.txt"), QStringLiteral("--root"), root.path()}),
              ExitCode::Usage);
    // Both files exist although the run failed, so the normal shutdown ran before the usage status
    // was returned.
    EXPECT_TRUE(QFile::exists(path("data/today.ini")));
    EXPECT_TRUE(QFile::exists(path("Brezmor.ini")));
}

}  // namespace
}  // namespace brezmor

namespace brezmor {
namespace {

// A reading every half hour from `first` to `last` (whole days).
QByteArray ReplayDays(const QDate& first, const QDate& last)
{
    QByteArray text;
    float rain = 100.0f;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // 48 readings a day, one on each hour and each half hour.
        for (int minute = 0; minute < 24 * 60; minute += 30) {
            // Wall-clock times, as the replay reads them: the autumn hour once.
            const QByteArray time = (day.toString(QStringLiteral("yyyy-MM-dd ")) + QTime(0, 0).addSecs(minute * 60).toString(QStringLiteral("HH:mm:ss"))).toLatin1();
            rain += 0.1f;
            // The temperature runs from 4.0 at midnight to 15.75 at 23:30, since 1410 / 120 =
            // 11.75.
            text += time + ",outtemp," + QByteArray::number(4.0 + minute / 120.0) + "\n";
            text += time + ",rain," + QByteArray::number(rain) + ",-1\n";
            text += time + ",pressure,1008.0\n";
        }
    }
    return text;
}

// The log day of a data-log line: 9 hours back, 10 in summer time.
QDate LineLogDay(const QString& line)
{
    // Data-log lines begin "dd/MM/yy,HH:mm", 14 characters. Qt reads a two-digit year as 19yy, so
    // 100 years are added.
    const QDateTime at = QDateTime::fromString(line.left(14), QStringLiteral("dd/MM/yy,HH:mm")).addYears(100);
    // For example, a line at 08:00 on 1 April in summer time is 10 hours back, 22:00 on 31 March,
    // so it belongs to March's log day.
    return at.addSecs(at.isDaylightTime() ? -10 * 3600 : -9 * 3600).date();
}

TEST(ProgramReplay, ADaylightSavingChangeAtAMonthEndGivesOneSummaryLinePerDay)
{
    struct Case {
        const char* why;
        QDate first;
        QDate last;
    };
    const Case cases[] = {
        {"clocks go forward on 29 March, then April begins in summer time", QDate(2026, 3, 27), QDate(2026, 4, 2)},
        {"clocks go back on 25 October, then November begins in winter time", QDate(2026, 10, 24), QDate(2026, 11, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir root;
        WriteText(root.filePath(QStringLiteral("Brezmor.ini")),
                  "[Station]\r\nType=4\r\nRolloverHour=9\r\nDataLogInterval=5\r\n");
        WriteText(root.filePath(QStringLiteral("replay.txt")), ReplayDays(c.first, c.last));
        ASSERT_EQ(RunProgram({QStringLiteral("--replay"), root.filePath(QStringLiteral("replay.txt")),
                              QStringLiteral("--root"), root.path()}),
                  ExitCode::Success);

        // The run starts at midnight on the log day before the first, and
        // every log day up to the one before the last ends once.
        QStringList expected;
        // For 27 March to 2 April this lists 26/03/26 through 01/04/26, seven dates.
        for (QDate day = c.first.addDays(-1); day < c.last; day = day.addDays(1))
            expected << day.toString(QStringLiteral("dd/MM/yy"));
        QStringList dates;
        for (const QString& line : FileLines(root.filePath(QStringLiteral("data/dayfile.txt"))))
            dates << line.left(8);
        EXPECT_EQ(dates, expected);

        // Each data-log line sits in the file of its log day's month.
        const QDir data(root.filePath(QStringLiteral("data")));
        int lines = 0;
        for (const QString& name : data.entryList({QStringLiteral("*log.txt")}, QDir::Files)) {
            for (const QString& line : FileLines(data.filePath(name))) {
                ++lines;
                const QDate logDay = LineLogDay(line);
                // The file name's first five characters, such as Mar26, must match the line's log
                // day. So the 08:00 line on 1 April belongs in Mar26log.txt.
                EXPECT_EQ(name.left(5), QLocale::c().monthName(logDay.month(), QLocale::ShortFormat)
                                            + logDay.toString(QStringLiteral("yy")))
                    << name.toStdString() << ": " << line.toStdString();
            }
        }
        // This check makes sure the loop looked at real lines and did not pass on empty files.
        EXPECT_GT(lines, 200);
    }
}

}  // namespace
}  // namespace brezmor

#include "replay.h"

#include <sstream>

namespace brezmor {
namespace {

// A station reader as the readers still to come will be: made through the
// contract, given only what the context holds, posting its cycle from a
// worker thread and starting the timed work itself once its catch-up would
// be done.
class FakeStation final : public StationReader {
public:
    // The buffer and clock are kept by reference, so the context must outlive the reader. The
    // units and the startTimedWork callback are kept by value.
    FakeStation(ReaderContext& context, const ReaderSettings& settings, std::vector<std::string>& events)
        : m_buffer(context.buffer),
          m_startTimedWork(context.startTimedWork),
          m_clock(context.clock),
          m_units(settings.units),
          m_events(events)
    {
    }
    void start() override
    {
        m_events.push_back("start");
        // The worker thread is joined before returning, so all three messages are in the buffer
        // before timed work starts. They are taken out only when the test runs events.
        std::thread([this] {
            const auto post = [this](const char* kind, float value) {
                m_buffer.post(std::make_unique<TThreadMessage>(
                    TThreadMessage{QString::fromLatin1(kind), value, 0.0f, 0, {}, m_clock.now()}));
            };
            // 20 °C is converted into the user's units. With this test's settings it is shown as
            // 68.0.
            post("outtemp", m_units.TempCToUser(20.0f));
            post("pressure", 1013.0f);
            post("statuspanel", 0.0f);
        }).join();
        // The reader starts the timed work itself, which matches startsTimedWork returning true
        // and the test passing timedWorkAtOnce as false.
        m_startTimedWork();
    }
    void stop() override { m_events.push_back("stop"); }
    [[nodiscard]] ReaderAbilities abilities() const override
    {
        ReaderAbilities abilities;
        // The extra pressure decimal is what raises pressDecimals to 2 below.
        abilities.extraPressureDecimal = true;
        return abilities;
    }
    [[nodiscard]] bool startsTimedWork() const override { return true; }

private:
    ThreadToVCL& m_buffer;
    std::function<void()> m_startTimedWork;
    const Clock& m_clock;
    const Units m_units;
    std::vector<std::string>& m_events;
};

TEST(ProgramStation, AReaderMadeThroughTheContractFeedsTheCoreAndIsStoppedAtTheClose)
{
    QTemporaryDir root;
    WriteText(root.filePath(QStringLiteral("Brezmor.ini")), "[Station]\r\nTempUnit=1\r\n");
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    std::vector<std::string> events;
    program.startStation(
        [&](const ReaderSettings& settings, ReaderContext& context) {
            return std::make_unique<FakeStation>(context, settings, events);
        },
        /*timedWorkAtOnce=*/false);
    EXPECT_TRUE(program.timedWorkStarted()) << "the reader started it";
    EXPECT_TRUE(program.core().stationNeeds().extraPressureDecimal);
    EXPECT_EQ(program.core().units().pressDecimals(), 2) << "one more decimal, as the reader can";

    QStringList shown;
    // Connected before events run, so the display updates from the posted cycle are caught. Only
    // the temperature and pressure fields are recorded.
    QObject::connect(&program.hub(), &EngineHub::displayChanged, &program.hub(), [&](Display field) {
        if (field == Display::OutdoorTemp || field == Display::Pressure)
            shown << program.view().displayText(field);
    });
    // Waits until the buffer is empty and both fields have been shown.
    RunEventsUntil([&] { return program.threadToVcl().pending() == 0 && shown.size() == 2; });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("68.0"), QStringLiteral("1013.00")}))
        << "in the units the reader was given";
    EXPECT_FALSE(program.core().todayFileDirty()) << "the cycle's end wrote the today file";

    program.FormClose();
    // FormClose stops the reader after the single start.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "stop"}));
}

// A window that closes stops following; the engine runs on as before and
// raises nothing into the closed window.
TEST(ProgramStation, AFollowerThatLeavesMidRunHearsNothingMore)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    int staying = 0;
    int leaving = 0;
    QObject::connect(&program.hub(), &EngineHub::displayChanged, &program.hub(), [&](Display) { ++staying; });
    {
        // The window is the connection's context object. When it is destroyed at the closing
        // brace, Qt drops its connection.
        QObject window;
        QObject::connect(&program.hub(), &EngineHub::displayChanged, &window, [&](Display) { ++leaving; });
        program.core().DoOutsideTemp(4.0f, clock.now());
        EXPECT_GT(leaving, 0);
    }
    const int heardBefore = leaving;
    const int stayingBefore = staying;
    program.core().DoOutsideTemp(5.0f, clock.now());
    // A connection without a context object is made and removed at once, so it adds nothing to
    // leaving either.
    const QMetaObject::Connection connection =
        QObject::connect(&program.hub(), &EngineHub::displayChanged, [&](Display) { ++leaving; });
    QObject::disconnect(connection);
    program.core().DoOutsideTemp(6.0f, clock.now());
    EXPECT_EQ(leaving, heardBefore);
    EXPECT_GT(staying, stayingBefore);
    // 6.0 as today's high shows that the engine went on handling readings after the window left.
    EXPECT_FLOAT_EQ(program.core().conditions().today.highTemp, 6.0f);
}

TEST(ProgramPublishing, AnIntervalOfZeroOrLessStopsTheTimerAndLongOnesAreHeld)
{
    const struct {
        const char* why;
        std::int64_t minutes;
        std::optional<int> periodMs;
    } cases[] = {
        {"ten minutes", 10, 600000},
        {"zero means stopped, never a timer that fires on every pass", 0, std::nullopt},
        {"negative means stopped", -5, std::nullopt},
        {"a hand-typed 40000 minutes is held at the longest period", 40000, std::numeric_limits<int>::max()},
        {"35791 minutes still fits", 35791, 35791 * 60000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PublishingPeriodMs(c.minutes), c.periodMs) << c.why;

    QTemporaryDir root;
    WriteText(root.filePath(QStringLiteral("Brezmor.ini")),
              "[FTP site]\r\nAutoUpdate=1\r\nUpdateInterval=0\r\n[Wunderground]\r\nEnabled=1\r\nInterval=40000\r\n");
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    program.startStation(ReaderChoice::None);
    EXPECT_FALSE(program.publishingTimers().web.isActive()) << "enabled with interval 0: stopped";
    EXPECT_TRUE(program.publishingTimers().weatherUnderground.isActive());
    EXPECT_EQ(program.publishingTimers().weatherUnderground.interval(), std::numeric_limits<int>::max());
    program.FormClose();
}


TEST(ProgramReplay, AStopRequestEndsTheRunBetweenLinesWithEverythingSaved)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    program.startStation(ReaderChoice::None);
    std::istringstream input("2026-01-15 08:00:00,pressure,1013.0\n"
                             "2026-01-15 08:05:00,outtemp,4.0\n"
                             "2026-01-15 08:10:00,outtemp,9.0\n");
    int asked = 0;
    // The stop predicate answers true from its third call on, and an empty result means no error.
    EXPECT_TRUE(RunReplay(input, program, clock, [&] { return ++asked > 2; }).isEmpty());
    program.FormClose();
    EXPECT_FLOAT_EQ(program.core().conditions().today.highTemp, 4.0f) << "the third line was never read";
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("data/today.ini"))));
    // The third line was never read, so the clock did not reach 08:10 and no data-log file exists.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("data/Jan26log.txt")))) << "the clock never reached 08:10";
}

TEST(ProgramReplay, ATimeJumpOfMoreThanAMonthStopsTheRunWithItsLineNumber)
{
    struct Case {
        const char* why;
        const char* secondLine;
        const char* error;
    };
    // 08:01 on 15 February is 31 days and one minute after 08:00 on 15 January, just over the
    // limit.
    const Case cases[] = {
        {"a line from the far future", "9999-12-31 00:00:00,outtemp,4.0",
         "line 3: the time jumps from 2026-01-15 08:00:00 to 9999-12-31 00:00:00, more than 31 days"},
        {"a month and a minute", "2026-02-15 08:01:00,outtemp,4.0",
         "line 3: the time jumps from 2026-01-15 08:00:00 to 2026-02-15 08:01:00, more than 31 days"},
        {"a line too long to be a message", nullptr, "line 3: longer than 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir root;
        SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
        Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
        ASSERT_TRUE(program.FormCreate());
        program.startStation(ReaderChoice::None);
        // 100,000 characters is more than 64 KiB (65,536 bytes).
        const std::string second = c.secondLine != nullptr ? c.secondLine : std::string(100'000, '7');
        std::istringstream input("2026-01-15 08:00:00,pressure,1013.0\n# then\n" + second + "\n");
        EXPECT_EQ(RunReplay(input, program, clock).toStdString(), c.error);
        // The first line's time equals the clock's start, so the rejected jump leaves the clock at
        // 08:00.
        EXPECT_DOUBLE_EQ(clock.now(), EncodeDateTime(2026, 1, 15, 8, 0)) << "the clock did not move";
    }
}

TEST(ProgramReplay, AStopRequestEndsALongStepOfTheClock)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    program.startStation(ReaderChoice::None);
    std::istringstream input("2026-01-15 08:00:00,pressure,1013.0\n"
                             "2026-02-10 08:00:00,outtemp,4.0\n");
    int asked = 0;
    EXPECT_TRUE(RunReplay(input, program, clock, [&] { return ++asked > 100; }).isEmpty());
    // 101 hours after 08:00 on the 15th is 13:00 on the 19th.
    EXPECT_LT(clock.now(), EncodeDateTime(2026, 1, 19, 13, 0)) << "stopped within the first hundred hours";
    EXPECT_EQ(program.core().conditions().outdoorTemp, 0.0f) << "the line was never dispatched";
}

TEST_F(ProgramTest, AReplayFileThatIsAFolderIsAnError)
{
    // The root folder itself is given as the replay file.
    EXPECT_EQ(RunProgram({QStringLiteral("--replay"), root.path(), QStringLiteral("--root"), root.path()}),
              ExitCode::Usage);
    // No data folder appears, so the refusal comes before any start-up work.
    EXPECT_FALSE(QFile::exists(path("data"))) << "nothing started";
}

// A replay can be run again from its input, so it writes the today file when
// a log day ends and at the close only; live, every reading cycle that
// changed it writes it.
TEST(ProgramReplay, WritesTheTodayFileAtTheDayEndAndAtTheCloseOnly)
{
    QTemporaryDir root;
    WriteText(root.filePath(QStringLiteral("Brezmor.ini")), "[Station]\r\nRolloverHour=9\r\nDataLogInterval=2\r\n");
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    program.startStation(ReaderChoice::None);
    const QString todayPath = root.filePath(QStringLiteral("data/today.ini"));
    const auto todayWrites = [&] {
        return ProgramLogLines(root.path()).filter(QStringLiteral("Writing todayfile")).size();
    };

    std::istringstream morning("2026-01-15 08:00:00,outtemp,4.0\n"
                               "2026-01-15 08:30:00,outtemp,6.0\n");
    // Both readings come before the 09:00 rollover.
    ASSERT_TRUE(RunReplay(morning, program, clock).isEmpty());
    EXPECT_FALSE(QFile::exists(todayPath)) << "new highs and data-log lines alone write nothing";
    EXPECT_EQ(todayWrites(), 0);

    std::istringstream afterRollover("2026-01-15 09:20:00,outtemp,7.0\n"
                                     "2026-01-15 10:00:00,outtemp,9.0\n");
    // 09:20 is past the 9 o'clock rollover, which brings the first write.
    ASSERT_TRUE(RunReplay(afterRollover, program, clock).isEmpty());
    EXPECT_TRUE(QFile::exists(todayPath)) << "the 9 o'clock rollover writes it";
    EXPECT_EQ(todayWrites(), 1);

    program.FormClose();
    // The close writes the file a second time.
    EXPECT_EQ(todayWrites(), 2);
    CurrentConditions restored;
    // 9.0 is the 10:00 reading, after the rollover and the last one before the close.
    ASSERT_TRUE(program.core().todayFiles().ReadTodayfile(restored)) << "the file is for the log day of the 15th";
    EXPECT_FLOAT_EQ(restored.today.highTemp, 9.0f) << "the close writes the latest values";
}

// Live, the today file follows every reading cycle that changed it, once,
// however many extremes the cycle moved; a cycle that moved none writes
// nothing.
TEST(ProgramLive, WritesTheTodayFileOnceForEachCycleThatChangedIt)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 8, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    const auto todayWrites = [&] {
        return ProgramLogLines(root.path()).filter(QStringLiteral("Writing todayfile")).size();
    };
    WeatherCore& core = program.core();
    // A cycle is wind, temperature and pressure, and the statuspanel call ends it.
    const auto cycle = [&](float temp, float pressure, float gust) {
        core.DoWind(270, gust, gust / 2, clock.now());
        core.DoOutsideTemp(temp, clock.now());
        core.DoPressure(pressure, clock.now());
        core.DoStatusPanel();
    };

    cycle(4.0f, 1013.0f, 6.0f);
    EXPECT_EQ(todayWrites(), 1) << "seven new extremes, one write";
    CurrentConditions restored;
    ASSERT_TRUE(core.todayFiles().ReadTodayfile(restored));
    EXPECT_FLOAT_EQ(restored.today.highTemp, 4.0f);
    EXPECT_FLOAT_EQ(restored.today.highPressure, 1013.0f);

    // The same temperature and pressure and a lower gust move no extreme.
    cycle(4.0f, 1013.0f, 1.0f);
    EXPECT_EQ(todayWrites(), 1) << "nothing new, nothing written";

    // 5.5 is a new high temperature, so this cycle writes the file once more.
    cycle(5.5f, 1013.0f, 1.0f);
    EXPECT_EQ(todayWrites(), 2);
    ASSERT_TRUE(core.todayFiles().ReadTodayfile(restored));
    EXPECT_FLOAT_EQ(restored.today.highTemp, 5.5f);
}

}  // namespace
}  // namespace brezmor
