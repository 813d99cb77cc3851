#include "stations/history_catch_up.h"

#include "core/text_format.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "logging/logging_fixture.h"
#include "support/run_events.h"

#include <QFile>

#include <set>


namespace brezmor {
namespace {

// Records every ten minutes from `from`, for `count` records.
std::vector<THistoryData> Records(TDateTime from, int count, float rainFrom = 10.0f)
{
    std::vector<THistoryData> records;
    for (int i = 0; i < count; ++i) {
        THistoryData record;
        record.time = from + i * 10 * kOneMinute;
        record.intervalMinutes = 10;
        record.outdoorHumidity = 80;
        record.outdoorTemp = 5.0f + static_cast<float>(i % 7);
        record.wind = THistoryData::Wind{4.0f, 2.0f, 180};
        record.rain = THistoryData::Rain{rainFrom + 0.2f * static_cast<float>(i), -1.0f};
        record.pressure = 1010.0f;
        records.push_back(record);
    }
    return records;
}

class HistoryCatchUpTest : public LoggingTest {
protected:
    void SetUp() override
    {
        m_clock.setNow(EncodeDateTime(2026, 1, 16, 12, 0));
        start();
        m_dataLog = std::make_unique<DataLog>(core(), dataFolder());
        m_rollover = std::make_unique<DayRollover>(core(), dataFolder());
        QObject::connect(&core().hub(), &EngineHub::catchUpProgress,
                         [this](int percent) { m_progress.push_back(percent); });
    }

    HistoryCatchUp makeCatchUp()
    {
        return HistoryCatchUp(core(), *m_dataLog, *m_rollover, QStringLiteral("EWUSB"),
                              [this] { ++m_finished; });
    }

    [[nodiscard]] QStringList rollovers() const { return programLogLines().filter(QStringLiteral("=== Day reset for ")); }

    std::unique_ptr<DataLog> m_dataLog;
    std::unique_ptr<DayRollover> m_rollover;
    std::vector<int> m_progress;
    int m_finished = 0;
};

TEST_F(HistoryCatchUpTest, ReplaysOnlyRecordsAfterTheLastDataLogTimeAndRollsEachDayOnce)
{
    conditions().lastUpdateTime = EncodeDateTime(2026, 1, 14, 23, 0);
    // From 22:00 on the 14th for about 18 hours: the records up to 23:00 are already logged.
    HistoryCatchUp catchUp = makeCatchUp();
    catchUp.runToEnd(Records(EncodeDateTime(2026, 1, 14, 22, 0), 107));

    const QStringList lines = dataFileLines(QStringLiteral("Jan26log.txt"));
    ASSERT_EQ(lines.size(), 100);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("14/01/26,23:10,"))) << lines.front().toStdString();
    // Midnight rollover: one reset, at the first record of the 00 hour.
    const QStringList resets = rollovers();
    ASSERT_EQ(resets.size(), 1);
    EXPECT_TRUE(resets.front().contains(QStringLiteral("15/01/2026 00:00:00"))) << resets.front().toStdString();
    EXPECT_EQ(programLogLines().filter(QStringLiteral("EWUSB: Day rollover ")).size(), 1);
    EXPECT_EQ(m_finished, 1);
    ASSERT_EQ(m_progress.size(), 100u);
    EXPECT_EQ(m_progress.front(), 0);
    EXPECT_EQ(m_progress.back(), 99);
    EXPECT_TRUE(conditions().noOutdoorTempYet) << "live readings start a fresh average";
}

// The logger starts exactly at a rollover, days after the today file: the
// day that ends there had no reading at all. It is rolled over without a
// summary line, which would hold only the starting extremes and spoil the
// month's and year's summaries; the next day is summarised as usual.
TEST_F(HistoryCatchUpTest, ADayWithoutReadingsAtTheStartIsRolledOverWithoutASummaryLine)
{
    conditions().lastUpdateTime = EncodeDateTime(2026, 1, 13, 18, 0);
    HistoryCatchUp catchUp = makeCatchUp();
    catchUp.runToEnd(Records(EncodeDateTime(2026, 1, 15, 0, 0), 6 * 25));

    EXPECT_EQ(rollovers().size(), 2);
    EXPECT_EQ(programLogLines().filter(QStringLiteral("EWUSB: No readings of the day that ended")).size(), 1);
    const QStringList summaries = dataFileLines(QStringLiteral("dayfile.txt"));
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_TRUE(summaries.front().startsWith(QStringLiteral("15/01/26,4.0,180,"))) << summaries.front().toStdString();
    EXPECT_FALSE(summaries.front().contains(QStringLiteral("-500"))) << summaries.front().toStdString();
}

TEST_F(HistoryCatchUpTest, RestoresTheTodayFileWhenTheFirstRecordIsOnItsDay)
{
    // The today file says 40 mm at the day start and a high of 12.5.
    conditions().today.highTemp = 12.5f;
    conditions().today.highTempTime = QStringLiteral("11:20");
    conditions().rainCounterDayStart = 40.0f;
    conditions().rainYesterday = 3.5f;
    conditions().lastUpdateTime = EncodeDateTime(2026, 1, 16, 11, 0);
    core().SaveTodayfile();
    conditions() = CurrentConditions{};
    core().todayFiles().ReadTodayfile(conditions());
    conditions() = CurrentConditions{};
    conditions().lastUpdateTime = EncodeDateTime(2026, 1, 16, 11, 0);

    HistoryCatchUp catchUp = makeCatchUp();
    catchUp.runToEnd(Records(EncodeDateTime(2026, 1, 16, 11, 10), 3, 41.0f));
    EXPECT_FLOAT_EQ(conditions().today.highTemp, 12.5f) << "restored, then not beaten by 5..7";
    EXPECT_FLOAT_EQ(conditions().rainCounterDayStart, 40.0f);
    EXPECT_FLOAT_EQ(conditions().rainYesterday, 3.5f) << "yesterday's rain as the today file kept it";
    EXPECT_NEAR(conditions().rainToday, 1.4f, 1e-4f);
    EXPECT_TRUE(rollovers().isEmpty());
}

TEST_F(HistoryCatchUpTest, ALastUpdateInTheRolloverHourMeansTheDayIsAlreadyRolled)
{
    settings().setInteger(Setting::RolloverHour, 9);
    conditions().lastUpdateTime = EncodeDateTime(2026, 1, 16, 9, 0);
    HistoryCatchUp catchUp = makeCatchUp();
    catchUp.runToEnd(Records(EncodeDateTime(2026, 1, 16, 9, 10), 4));
    EXPECT_TRUE(rollovers().isEmpty());
}

TEST_F(HistoryCatchUpTest, NothingIsReplayedWithTheDataLoggerSwitchedOff)
{
    settings().setBoolean(Setting::UseDataLogger, false);
    HistoryCatchUp catchUp = makeCatchUp();
    catchUp.runToEnd(Records(EncodeDateTime(2026, 1, 16, 9, 0), 5));
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("Jan26log.txt"))));
    EXPECT_EQ(m_finished, 1) << "live reading still starts";
}

TEST_F(HistoryCatchUpTest, RunsInSlicesOnTheEventLoop)
{
    HistoryCatchUp catchUp = makeCatchUp();
    catchUp.start(Records(EncodeDateTime(2026, 1, 16, 9, 0), 12), 5);
    EXPECT_TRUE(catchUp.running());
    EXPECT_TRUE(m_progress.empty()) << "nothing replays before the event loop runs";
    RunEventsUntil([&] { return !catchUp.running(); });
    EXPECT_FALSE(catchUp.running());
    EXPECT_EQ(m_finished, 1);
    EXPECT_EQ(dataFileLines(QStringLiteral("Jan26log.txt")).size(), 12);
    // Each replacement of the file waits for the disk: once per slice, not
    // once per record, and the last one holds the last record's time.
    EXPECT_EQ(programLogLines().filter(QStringLiteral("Writing todayfile")).size(), 3);
    EXPECT_TRUE(programLogLines().filter(QStringLiteral("Writing todayfile")).back().contains(QStringLiteral("10:50")));
}

// A crash after a slice's lines were written but before its today file was
// saved: the catch-up after the restart goes over those records again, for
// the day's extremes, but the data log keeps one line a record.
TEST_F(HistoryCatchUpTest, ACatchUpResumedAfterACrashWritesNoLineTwice)
{
    const TDateTime first = EncodeDateTime(2026, 1, 16, 9, 0);
    conditions().lastUpdateTime = first - 10 * kOneMinute;
    {
        HistoryCatchUp crashed = makeCatchUp();
        crashed.runToEnd(Records(first, 5));
    }
    conditions().lastUpdateTime = first - 10 * kOneMinute;

    DataLog restartedLog(core(), dataFolder());
    HistoryCatchUp resumed(core(), restartedLog, *m_rollover, QStringLiteral("EWUSB"), [] {});
    resumed.runToEnd(Records(first, 12));

    const QStringList lines = dataFileLines(QStringLiteral("Jan26log.txt"));
    ASSERT_EQ(lines.size(), 12);
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].contains(FormatDateTime(u"hh:nn", first + i * 10 * kOneMinute, m_regional)))
            << lines[i].toStdString();
    EXPECT_EQ(programLogLines().filter(QStringLiteral("Data log already has the line for ")).size(), 5);
    EXPECT_EQ(conditions().lastUpdateTime, first + 11 * 10 * kOneMinute);
}

// A line later than the whole catch-up was written by no catch-up but by a
// clock set ahead for a while: it holds back none of the catch-up's lines.
TEST_F(HistoryCatchUpTest, ALineFromAClockSetAheadHoldsBackNoLine)
{
    const TDateTime first = EncodeDateTime(2026, 1, 16, 9, 0);
    conditions().lastUpdateTime = first - 10 * kOneMinute;
    {
        HistoryCatchUp ahead = makeCatchUp();
        ahead.runToEnd(Records(EncodeDateTime(2026, 1, 16, 23, 0), 1));
    }
    conditions().lastUpdateTime = first - 10 * kOneMinute;

    DataLog restartedLog(core(), dataFolder());
    HistoryCatchUp resumed(core(), restartedLog, *m_rollover, QStringLiteral("EWUSB"), [] {});
    resumed.runToEnd(Records(first, 12));

    EXPECT_EQ(dataFileLines(QStringLiteral("Jan26log.txt")).size(), 13);
    EXPECT_TRUE(programLogLines().filter(QStringLiteral("Data log already has the line for ")).isEmpty());
}

// Every record of a warming morning is a new all-time high, but the records
// file is replaced with the today file, once a slice, so that a restart that
// resumes from the today file's last update has lost neither; the last one
// holds the warmest.
TEST_F(HistoryCatchUpTest, RecordsBeatenDuringACatchUpAreSavedWithTheTodayFile)
{
    std::vector<THistoryData> warming = Records(EncodeDateTime(2026, 1, 16, 9, 0), 12);
    for (std::size_t i = 0; i < warming.size(); ++i)
        warming[i].outdoorTemp = 20.0f + static_cast<float>(i);
    const QString recordsFile = dataPath(QStringLiteral("alltime.rec"));
    const auto onDisk = [&recordsFile] {
        QFile file(recordsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    std::set<QByteArray> seen;
    QObject::connect(&core().hub(), &EngineHub::catchUpProgress, [&](int) { seen.insert(onDisk()); });

    HistoryCatchUp catchUp = makeCatchUp();
    catchUp.start(std::move(warming), 5);
    RunEventsUntil([&] { return !catchUp.running(); });
    seen.insert(onDisk());

    EXPECT_LE(seen.size(), 4u) << "the file as it was, and once after each of three slices";
    EXPECT_FLOAT_EQ(core().records().record(HighTempRecord).value, 31.0f);
    AllTimeRecords reread(recordsFile, m_clock, *m_diagnostics);
    reread.ReadAllTimeRecords();
    EXPECT_FLOAT_EQ(reread.record(HighTempRecord).value, 31.0f);
}

}  // namespace
}  // namespace brezmor
