/*
 * Runs FineOffsetReader against a fake station whose memory image is written by the protocol's
 * encoder, and checks what it reads, logs and hands on. The fixture wires the reader's context to
 * recording handlers, hub signal counters and a HistoryCatchUp that writes real data-log files.
 * One test can therefore follow start-up, the walk back through the record ring, the replay of new
 * records and the live polls. Tests edit settings and the image before startReader, then wait for
 * the Running phase before polling by hand. The last test calls the catch-up's record conversion
 * directly.
 */
#include "stations/fineoffset_reader.h"

#include "core/diagnostics.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "logging/logging_fixture.h"
#include "stations/station_thread.h"
#include "support/fineoffset_station.h"
#include "support/recording_handlers.h"
#include "support/run_events.h"

#include <QDir>

#include <set>

namespace brezmor {
namespace {

using namespace std::chrono_literals;
using Phase = FineOffsetReader::Phase;

// Quick searches and time-outs; live polls only when a test asks.
constexpr FineOffsetTiming kQuickTiming{10ms, 100ms, 1h};

// Half past midnight: a catch-up of the last hours crosses the day's end.
const TDateTime kNow = EncodeDateTime(2026, 1, 16, 0, 33);

// All images share a ten-minute interval, so the record times named in the tests step back by ten
// minutes from 00:30.
FineOffsetLayout Layout(int records, std::uint16_t currentAddress = 0x0800)
{
    FineOffsetLayout layout;
    layout.records = records;
    layout.intervalMinutes = 10;
    layout.currentMinutes = 3;
    layout.currentAddress = currentAddress;
    return layout;
}

class FineOffsetReaderTest : public LoggingTest {
protected:
    // The data log and the day rollover share dataFolder(), where dataLogLines() finds what the
    // catch-up writes. The hub's catch-up signals are counted for the checks on start, progress
    // and end.
    void SetUp() override
    {
        m_clock.setNow(kNow);
        start();
        m_dataLog = std::make_unique<DataLog>(core(), dataFolder());
        m_rollover = std::make_unique<DayRollover>(core(), dataFolder());
        m_buffer = std::make_unique<ThreadToVCL>(m_live, [](const QString&) {}, [](const QString&) {});
        QObject::connect(&m_hub, &EngineHub::catchUpStarted, [this] { ++m_catchUpStarts; });
        QObject::connect(&m_hub, &EngineHub::catchUpProgress, [this](int percent) { m_progress.push_back(percent); });
        QObject::connect(&m_hub, &EngineHub::catchUpFinished, [this] { ++m_catchUpEnds; });
        // By default the last data-log line is ten minutes old: of the
        // records, ending at 00:30, 00:20, ..., one is new.
        conditions().lastUpdateTime = kNow - 10 * kOneMinute;
    }

    // The two counting lambdas record trend-text and timed-work starts. The catch-up factory binds
    // each HistoryCatchUp to the fixture's data log and rollover, so replayed lines land in
    // dataFolder().
    ReaderContext context()
    {
        return ReaderContext{
            m_live,
            *m_buffer,
            m_clock,
            m_diagnostics->program,
            m_diagnostics->debug,
            m_hub,
            [this] { ++m_trendTexts; },
            [this] { ++m_timedWorkStarts; },
            [this](QString prefix, HistoryCatchUp::Finished finished) {
                return std::make_unique<HistoryCatchUp>(core(), *m_dataLog, *m_rollover, std::move(prefix),
                                                        std::move(finished));
            },
            core().view(),
            m_threads,
            {},
            m_diagnostics->errors,
        };
    }

    // ReaderSettings::from reads the settings here, so a test must change any setting before this
    // call.
    void startReader(const FakeFineOffsetStation& station, FineOffsetTiming timing = kQuickTiming)
    {
        m_reader = std::make_unique<FineOffsetReader>(ReaderSettings::from(settings(), core().units()), context(),
                                                      station.transport(), timing);
        m_reader->start();
    }

    void waitUntilRunning()
    {
        // The wait may stop before the phase is reached, and the ASSERT turns that case into a
        // failure.
        RunEventsUntil([this] { return m_reader->phase() == Phase::Running; });
        ASSERT_EQ(m_reader->phase(), Phase::Running);
    }

    // One live poll, followed until `done` holds.
    void pollUntil(const std::function<bool()>& done)
    {
        // Clearing first makes liveCalls() and liveCycleDone() see only this poll's calls.
        m_live.calls.clear();
        m_reader->poll();
        RunEventsUntil(done);
    }
    void pollOnce()
    {
        pollUntil([this] { return liveCycleDone(); });
        ASSERT_TRUE(liveCycleDone());
    }
    // DoStatusPanel is the last handler call of an accepted live cycle, as the order checked in
    // the calibration test shows.
    [[nodiscard]] bool liveCycleDone() const { return m_live.calls.contains(QStringLiteral("DoStatusPanel:")); }
    [[nodiscard]] QStringList liveCalls(const QString& handler) const
    {
        // The handler name goes into the pattern unescaped, so it must be plain letters. The colon
        // stops a name from matching a longer one.
        return m_live.calls.filter(QRegularExpression(QStringLiteral("^") + handler + QStringLiteral(":")));
    }
    [[nodiscard]] bool debugSays(const QString& text) const { return debugLogText().contains(text); }
    [[nodiscard]] qsizetype programLogCount(const QString& text) const
    {
        return programLogLines().filter(text).size();
    }
    // Every data-log line written, across the monthly files.
    [[nodiscard]] QStringList dataLogLines() const
    {
        QStringList lines;
        // Files come in name order, and the midnight test relies on the first and last lines that
        // order gives.
        for (const QString& name : QDir(dataFolder()).entryList({QStringLiteral("*log.txt")}, QDir::Files, QDir::Name))
            lines += dataFileLines(name);
        return lines;
    }

    RecordingHandlers m_live;
    std::unique_ptr<DataLog> m_dataLog;
    std::unique_ptr<DayRollover> m_rollover;
    std::unique_ptr<ThreadToVCL> m_buffer;
    StationThreads m_threads;
    int m_catchUpStarts = 0;
    int m_catchUpEnds = 0;
    std::vector<int> m_progress;
    int m_trendTexts = 0;
    int m_timedWorkStarts = 0;
    // Last, so that its thread ends before anything it reports to.
    std::unique_ptr<FineOffsetReader> m_reader;
};

TEST_F(FineOffsetReaderTest, CatchUpOfAFullRingWalksBackAcrossTheWrapAndRollsOverAtMidnight)
{
    // Every record of the ring is written; the current one sits just after
    // the ring's start, so the walk wraps from 0100 to FFF0.
    FakeFineOffsetStation station(FineOffsetImage(Layout(kFineOffsetRingRecords, 0x0120)));
    // Records end at 00:30, 00:20, ...: those after 22:05 are new.
    conditions().lastUpdateTime = EncodeDateTime(2026, 1, 15, 22, 5);
    startReader(station);
    waitUntilRunning();

    // A second image of the same layout supplies the addresses without reading the station.
    FineOffsetImage image(Layout(kFineOffsetRingRecords, 0x0120));
    std::vector<std::uint16_t> expected{kFineOffsetFixedBlock, kFineOffsetPressureBlock};
    // Back 0 is 0x0120. Backs 1 to 3 are 0x0110, 0x0100 and then, after the wrap, 0xFFF0, which
    // sits at expected[5] behind the two fixed-block reads.
    for (int back = 0; back <= 15; ++back)
        expected.push_back(image.addressOf(back));
    EXPECT_EQ(station.reads(), expected);
    ASSERT_EQ(expected[5], 0xFFF0);

    // The fifteen lines, 22:10 to 00:30, are the records newer than 22:05. They cross midnight, so
    // exactly one rollover is logged.
    const QStringList lines = dataLogLines();
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("15/01/26,22:10,"))) << lines.front().toStdString();
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("16/01/26,00:30,"))) << lines.back().toStdString();
    const QStringList rollovers = programLogLines().filter(QStringLiteral("EWUSB: Day rollover "));
    ASSERT_EQ(rollovers.size(), 1);
    EXPECT_TRUE(rollovers.front().contains(QStringLiteral("16/01/2026 00:00"))) << rollovers.front().toStdString();

    // The timed work starts once and the replay ends once; the start signal is only checked to
    // have come at least once.
    EXPECT_EQ(m_timedWorkStarts, 1);
    EXPECT_EQ(m_catchUpEnds, 1);
    EXPECT_GE(m_catchUpStarts, 1);
    ASSERT_FALSE(m_progress.empty()) << "the download and the replay show their progress";
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Switch to normal running")), 1);
}

TEST_F(FineOffsetReaderTest, WithNothingLoggedYetEveryRecordOfAFullRingIsReadOnce)
{
    // The outdoor sensor was only paired in the last twenty records; the
    // records before them are read, and refused.
    FineOffsetImage image(Layout(kFineOffsetRingRecords, 0x0120));
    // Backs 21 onward carry humidity 255, which the record check refuses, so each adds one refusal
    // line.
    for (int back = 21; back < kFineOffsetRingRecords; ++back)
        image.editRecord(back, [](FineOffsetRecord& r) { r.outdoorHumidityPct = 255; });
    FakeFineOffsetStation station(image);
    // Zero means nothing has been logged, so no record is old enough to stop the walk before the
    // whole ring is read.
    conditions().lastUpdateTime = 0.0;
    startReader(station);
    // 4 080 exchanges, each logged report by report: a few seconds under
    // the sanitizers.
    RunEventsUntil([this] { return m_reader->phase() == Phase::Running; }, 120'000);
    ASSERT_EQ(m_reader->phase(), Phase::Running);

    const std::vector<std::uint16_t> reads = station.reads();
    // There are two fixed-block reads plus one read per record, and the set check shows no address
    // is read twice.
    ASSERT_EQ(reads.size(), 2u + kFineOffsetRingRecords);
    EXPECT_EQ(reads.back(), 0x0130) << "the walk ends at the record after the current one";
    EXPECT_EQ(std::set<std::uint16_t>(reads.begin(), reads.end()).size(), reads.size());
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Every record in the station has been read")), 1);
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Ignoring bad data: outhum = 255")), kFineOffsetRingRecords - 21);
    // The twenty lines come from the paired records other than the current one.
    EXPECT_EQ(dataLogLines().size(), 20);
}

TEST_F(FineOffsetReaderTest, AnEmptyRingEndsTheWalkAtTheFirstUnwrittenRecord)
{
    // A single record sits current at the ring's first address. Stepping back wraps to the
    // unwritten 0xFFF0, where the walk ends without counting it as bad data.
    FakeFineOffsetStation station(FineOffsetImage(Layout(1, kFineOffsetFirstRecord)));
    startReader(station);
    waitUntilRunning();

    const std::vector<std::uint16_t> expected{kFineOffsetFixedBlock, kFineOffsetPressureBlock, 0x0100, 0xFFF0};
    EXPECT_EQ(station.reads(), expected);
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: 0 entries to process")), 1);
    EXPECT_EQ(programLogCount(QStringLiteral("Ignoring bad data")), 0) << "an unwritten record is no bad data";
    EXPECT_TRUE(dataLogLines().isEmpty());
    EXPECT_EQ(m_timedWorkStarts, 1);
    EXPECT_TRUE(conditions().noOutdoorTempYet);
}

TEST_F(FineOffsetReaderTest, ABadFixedBlockIsReadAgainAtStartAndSkipsALivePoll)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    // The next two fixed-block reads come back bad, so block 0 is read three times before the
    // pressure block at 0x0020.
    station.spoilFixedBlocks(2);
    startReader(station);
    waitUntilRunning();

    const std::vector<std::uint16_t> reads = station.reads();
    ASSERT_GE(reads.size(), 4u);
    EXPECT_EQ(std::vector<std::uint16_t>(reads.begin(), reads.begin() + 4),
              (std::vector<std::uint16_t>{0x0000, 0x0000, 0x0000, 0x0020}));
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Bad start-up block 0, signature 12 34; reading it again")), 2);
    EXPECT_EQ(dataLogLines().size(), 1) << "one record of ten minutes ago is newer than the last log line";

    // A bad block in a live poll is discarded and nothing more is read, so exactly one read is
    // added and no handler is called.
    station.spoilFixedBlocks(1);
    const std::size_t before = station.reads().size();
    pollUntil([this] { return debugSays(QStringLiteral(" Bad block 0, discarding")); });
    EXPECT_TRUE(debugSays(QStringLiteral(" Bad block 0, discarding")));
    EXPECT_EQ(station.reads().size(), before + 1) << "the current record is not asked for";
    EXPECT_TRUE(m_live.calls.isEmpty());
    // The poll after a bad block runs normally.
    pollOnce();
}

TEST_F(FineOffsetReaderTest, ASilentStationIsAskedAgainAndForeignReportsAreNotCounted)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    // The first command goes unanswered. Every answer is also preceded by reports with another ID,
    // which must be discarded rather than taken as the answer.
    station.ignoreCommands(1);
    station.leadWithForeignReports(true);
    startReader(station);
    waitUntilRunning();

    const std::vector<std::uint16_t> reads = station.reads();
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], 0x0000);
    EXPECT_EQ(reads[1], 0x0000) << "the unanswered block is asked for again";
    EXPECT_EQ(reads[2], 0x0020);
    EXPECT_TRUE(debugSays(QStringLiteral(" USB device did not answer, addr = 000000 ")));
    EXPECT_TRUE(debugSays(QStringLiteral(" Discarding input report with ID 1")));
    EXPECT_EQ(dataLogLines().size(), 1);
    pollOnce();
}

TEST_F(FineOffsetReaderTest, LiveReadingsComeCalibratedInTheConfiguredUnitsWithDerivedValues)
{
    // As the expected 50 and 59.0551 show, these units give Fahrenheit and inches. The offset is
    // +1 °C and wind speed is halved, and applyUnitSettings applies the units before the reader is
    // built.
    settings().setInteger(Setting::TempUnit, 1);
    settings().setInteger(Setting::RainUnit, 1);
    settings().setSingle(Setting::TempOffset, 1.0f);
    settings().setSingle(Setting::WindSpeedMult, 0.5f);
    settings().setBoolean(Setting::UseBrezmorForecast, true);
    core().applyUnitSettings();
    FineOffsetImage image(Layout(3));
    image.editRecord(0, [](FineOffsetRecord& r) {
        r.indoorHumidityPct = 45;
        r.outdoorHumidityPct = 70;
        r.outdoorTempC = 10.0f;
        r.windAverageMs = 2.0f;
        r.windGustMs = 3.5f;
        r.windDirectionIndex = 4;
        r.rainCounterTips = 5000;
        r.indoorTempC = 21.0f;
        r.absolutePressureHpa = 1003.0f;
    });
    FakeFineOffsetStation station(image);
    QStringList debugWindow;
    QObject::connect(&m_hub, &EngineHub::debugWindowLine, [&](const QString& line) { debugWindow.append(line); });
    startReader(station);
    waitUntilRunning();
    // The window is cleared after start-up, so only the poll's own lines are compared.
    debugWindow.clear();
    pollOnce();

    // Address 2048 is the current record at 0x0800.
    EXPECT_EQ(debugWindow, QStringList({"Request EW data block, addr = 0", "Request EW data block, addr = 2048",
                                        "Data: 03 2d d2 00 46 64 00 2e 27 14 23 00 04 88 13 00 "}))
        << "the open debug window follows the requests and the record read";
    QStringList names;
    for (const QString& call : m_live.calls)
        names.append(call.section(u':', 0, 0));
    EXPECT_EQ(names, QStringList({"DoInsideHumidity", "DoOutsideHumidity", "DoWind", "DoRain", "DoOutsideTemp",
                                  "DoOutsideDewpoint", "DoWindChill", "DoInsideTemp", "DoPressure", "DoForecast",
                                  "DoStatusPanel"}));
    // 10 °C arrives as 50 °F without the offset. 5000 tips of 0.3 mm make 1500 mm, or 59.0551 in,
    // and -1 leaves the rate to the core. Index 4 gives 90 degrees, and the gust of 3.5 and
    // average of 2 pass uncalibrated.
    const QString now = QString::number(kNow);
    EXPECT_EQ(liveCalls("DoOutsideTemp"), QStringList("DoOutsideTemp:50/" + now)) << "the handler calibrates";
    EXPECT_EQ(liveCalls("DoRain"), QStringList("DoRain:59.0551/-1/" + now)) << "1500 mm; the core derives the rate";
    EXPECT_EQ(liveCalls("DoWind"), QStringList("DoWind:90/3.5/2/" + now));
    // 11 °C after the offset and 70 %.
    EXPECT_EQ(liveCalls("DoOutsideDewpoint"), QStringList("DoOutsideDewpoint:42.1505"));
    // The station's own 2.0 m/s decides that the wind chills; the formula
    // takes the calibrated 1.0 m/s.
    EXPECT_EQ(liveCalls("DoWindChill"), QStringList("DoWindChill:52.2234/" + now));
    EXPECT_EQ(liveCalls("DoPressure"), QStringList("DoPressure:1013/" + now)) << "absolute plus the 10 hPa offset";
    EXPECT_EQ(m_trendTexts, 1);
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Rain total count from station = ")), 0)
        << "the catch-up already knew the counter";
}

TEST_F(FineOffsetReaderTest, DirectionIndexesBecomeWholeDegrees)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    startReader(station);
    waitUntilRunning();
    const struct {
        int index;
        QString bearing;
    } cases[] = {{5, QStringLiteral("112")}, {17, QStringLiteral("0")}};
    for (const auto& c : cases) {
        // Only the current record changes between polls, and the bearing is the first DoWind
        // argument.
        station.edit([&](FineOffsetImage& image) { image.editRecord(0, [&](auto& r) { r.windDirectionIndex = c.index; }); });
        pollOnce();
        const QStringList wind = liveCalls("DoWind");
        ASSERT_EQ(wind.size(), 1);
        EXPECT_EQ(wind.front().section(u':', 1).section(u'/', 0, 0), c.bearing) << "index " << c.index;
    }
}

TEST_F(FineOffsetReaderTest, ARecordWithoutSensorContactGivesNoReadings)
{
    FineOffsetImage image(Layout(4));
    // Back 1 is the 00:30 record, so losing contact there keeps it out of the catch-up with one
    // program-log line.
    image.editRecord(1, [](FineOffsetRecord& r) { r.sensorContactLost = true; });
    conditions().lastUpdateTime = kNow - 20 * kOneMinute;
    FakeFineOffsetStation station(image);
    startReader(station);
    waitUntilRunning();
    EXPECT_EQ(dataLogLines().size(), 1) << "of the two new records, the one without contact is left out";
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Lost sensor contact, ignoring the record of 16/01/2026 00:30")), 1);

    // Live, a current record without contact stops the poll before any handler call.
    station.edit([](FineOffsetImage& i) { i.editRecord(0, [](auto& r) { r.sensorContactLost = true; }); });
    pollUntil([this] { return debugSays(QStringLiteral(" Lost sensor contact!!!")); });
    EXPECT_TRUE(debugSays(QStringLiteral(" Lost sensor contact!!!")));
    EXPECT_TRUE(m_live.calls.isEmpty());
}

TEST_F(FineOffsetReaderTest, RainCounterJumpsAreRefusedUntilTheCounterIsNearTheLastGoodOneAgain)
{
    // Oldest first: 1000, 1600 (a rise of 600), 1450, 1400 (a fall, to
    // above 500), 1460; the catch-up allows a rise of 500.
    const int counters[] = {1460, 1400, 1450, 1600, 1000};
    FineOffsetImage image(Layout(6));
    for (int back = 1; back <= 5; ++back)
        image.editRecord(back, [&](FineOffsetRecord& r) { r.rainCounterTips = counters[back - 1]; });
    image.editRecord(0, [](FineOffsetRecord& r) { r.rainCounterTips = 1500; });
    // 55 minutes before 00:33 is 23:38, so backs 1 to 5, from 00:30 back to 23:50, are all new.
    conditions().lastUpdateTime = kNow - 55 * kOneMinute;
    FakeFineOffsetStation station(image);
    startReader(station);
    waitUntilRunning();

    const QStringList refused = programLogLines().filter(QStringLiteral("raintot ="));
    EXPECT_EQ(refused, QStringList({"EWUSB: Ignoring bad data: raintot = 1600",
                                    "EWUSB: Ignoring bad data: raintot = 1400"}));
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB:                   prevraintotal = 1000")), 1);
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB:                   prevraintotal = 1450")), 1);
    EXPECT_EQ(dataLogLines().size(), 3);

    // Live the limit is 50: from 1460, 1500 is a rise of 40; 1560 is 60 up
    // and refused; 1545 is within 50 of 1500, the last one accepted.
    const struct {
        int counter;
        bool accepted;
    } polls[] = {{1500, true}, {1560, false}, {1545, true}};
    for (const auto& p : polls) {
        SCOPED_TRACE(p.counter);
        station.edit([&](FineOffsetImage& i) { i.editRecord(0, [&](auto& r) { r.rainCounterTips = p.counter; }); });
        const QString refusal = QStringLiteral(" Ignoring bad data: raintot = %1").arg(p.counter);
        pollUntil([&] { return liveCycleDone() || debugSays(refusal); });
        EXPECT_EQ(liveCalls("DoRain").size(), p.accepted ? 1 : 0);
        EXPECT_EQ(debugSays(refusal), !p.accepted);
    }
    // The refusal of 1560 names 1500, the last accepted counter, as the previous total.
    EXPECT_TRUE(debugSays(QStringLiteral("                    prevraintotal = 1500")));
}

TEST_F(FineOffsetReaderTest, AnOutdoorTemperatureSpikeIsRefusedWithItsDerivedValues)
{
    settings().setSingle(Setting::EWtempdiff, 5.0f);
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    startReader(station);
    waitUntilRunning();
    // After 20.0 every reading 5 °C or more away is refused, until one
    // within 5 °C of 20.0 comes.
    const struct {
        float tempC;
        bool accepted;
    } polls[] = {{20.0f, true}, {25.0f, false}, {14.0f, false}, {24.9f, true}, {29.5f, true}};
    for (const auto& p : polls) {
        SCOPED_TRACE(p.tempC);
        station.edit([&](FineOffsetImage& i) { i.editRecord(0, [&](auto& r) { r.outdoorTempC = p.tempC; }); });
        pollOnce();
        EXPECT_EQ(liveCalls("DoOutsideTemp").size(), p.accepted ? 1 : 0);
        EXPECT_EQ(liveCalls("DoOutsideDewpoint").size(), p.accepted ? 1 : 0);
        EXPECT_EQ(liveCalls("DoWindChill").size(), p.accepted ? 1 : 0);
        EXPECT_EQ(liveCalls("DoPressure").size(), 1) << "the rest of the record is handed over";
    }
    EXPECT_TRUE(debugSays(QStringLiteral(" Ignoring temp rise: outtemp = 25")));
    EXPECT_TRUE(debugSays(QStringLiteral(" previoustemp = 20")));
}

TEST_F(FineOffsetReaderTest, ANewCurrentRecordIsReadFromTheNextPollOn)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    startReader(station);
    waitUntilRunning();
    // The fixed block now names 0x0810 as the current record.
    station.edit([](FineOffsetImage& image) {
        image.setCurrentAddress(0x0810);
        image.setRecord(0, SteadyWeather(0));
    });

    const std::size_t before = station.reads().size();
    // The poll that sees the new address reads only the fixed block and hands nothing on. The wait
    // that follows shows that no second read comes.
    pollUntil([&] { return station.reads().size() > before; });
    RunEventsFor(100);
    EXPECT_EQ(station.reads().size(), before + 1);
    EXPECT_TRUE(m_live.calls.isEmpty());

    // The next poll reads the record at the new address.
    pollOnce();
    EXPECT_EQ(station.reads().back(), 0x0810);
}

TEST_F(FineOffsetReaderTest, TheTimerPollsEveryPeriodOnceTheCatchUpIsOver)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    // The third timing value is the poll period, so 20 ms yields at least two timer-driven polls
    // without any poll() from the test.
    startReader(station, FineOffsetTiming{10ms, 100ms, 20ms});
    waitUntilRunning();
    RunEventsUntil([this] { return liveCalls("DoStatusPanel").size() >= 2; });
    EXPECT_GE(liveCalls("DoStatusPanel").size(), 2);
}

TEST_F(FineOffsetReaderTest, AStationUnpluggedIsTakenAgainWhenItComesBack)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    startReader(station);
    waitUntilRunning();

    // The next poll finds the station gone and reports the unplug once as an error. A further poll
    // only logs that no device is assigned.
    station.setPlugged(false);
    pollUntil([this] { return !m_reader->stationFound(); });
    ASSERT_FALSE(m_reader->stationFound());
    EXPECT_TRUE(core().view().errorLines().filter(QStringLiteral("EWUSB: HidControl Device Unplug: ")).size() == 1);
    pollUntil([this] { return debugSays(QStringLiteral(" USB device not assigned")); });
    EXPECT_TRUE(m_live.calls.isEmpty());

    // Found again by the search, the station is read live without repeating the start-up work or
    // the history download.
    station.setPlugged(true);
    RunEventsUntil([this] { return m_reader->stationFound(); });
    ASSERT_TRUE(m_reader->stationFound());
    pollOnce();
    EXPECT_EQ(m_timedWorkStarts, 1) << "no second start";
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Get history data")), 1) << "no second download";
}

TEST_F(FineOffsetReaderTest, ADownloadCutShortStartsAfreshWhenTheStationIsBack)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(6)));
    // Five records end after 23:48: 00:30 back to 23:50.
    conditions().lastUpdateTime = kNow - 45 * kOneMinute;
    // The fixed blocks, the current record and two before it are answered;
    // then the station hangs and is pulled out.
    station.answerOnly(5);
    startReader(station);
    // The fixed block, the pressure block, the current record and two before it make five answered
    // reads. The sixth goes unanswered and is asked for again as the seventh.
    RunEventsUntil([&] { return station.reads().size() >= 7; });
    ASSERT_GE(station.reads().size(), 7u) << "the unanswered block is asked for again";
    station.setPlugged(false);
    // answerAll comes only after the unplug is logged, so the reconnected station answers
    // everything.
    RunEventsUntil([this] { return programLogCount(QStringLiteral("EWUSB: HidControl Device Unplug")) > 0; });
    station.answerAll();
    station.setPlugged(true);
    waitUntilRunning();

    // The download runs again from the start, yet each of the five records is written once and the
    // replay ends once.
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Get history data")), 2);
    EXPECT_EQ(dataLogLines().size(), 5) << "each record once";
    EXPECT_EQ(m_timedWorkStarts, 1);
    EXPECT_EQ(m_catchUpEnds, 1);
}

TEST_F(FineOffsetReaderTest, AStationFoundLaterOrOnlyOnceAllowedIsTakenThenAndSaidOnce)
{
    FakeFineOffsetStation station(FineOffsetImage(Layout(3)));
    // Unplugged at start, the reader keeps searching and stays in StartingUp.
    station.setPlugged(false);
    startReader(station);
    RunEventsUntil([&] { return station.searches() >= 3; });
    // Over three or more searches, the start, the other USB device seen and the not-found notice
    // are each logged once.
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Initialising EW USB")), 1);
    EXPECT_EQ(programLogCount(QStringLiteral("USB device, VID = 046d  PID = c52b ")), 1);
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: No Fine Offset station found; looking again every two seconds")), 1);
    EXPECT_EQ(m_reader->phase(), Phase::StartingUp);

    // The station is plugged in but access is refused. The permission error with its udev-rule
    // hint and the station's own IDs are reported once, despite repeated searches.
    station.denyAccess(true);
    station.setPlugged(true);
    const int searches = station.searches();
    RunEventsUntil([&] { return station.searches() >= searches + 3; });
    const QStringList denied = core().view().errorLines().filter(QStringLiteral("Permission denied"));
    ASSERT_EQ(denied.size(), 1);
    EXPECT_TRUE(denied.front().contains(QStringLiteral("udev rule"))) << denied.front().toStdString();
    EXPECT_EQ(programLogCount(QStringLiteral("USB device, VID = 1941  PID = 8021 ")), 1);

    // Once access is allowed, the search takes the station and start-up completes.
    station.denyAccess(false);
    waitUntilRunning();
    EXPECT_EQ(m_timedWorkStarts, 1);
}

TEST_F(FineOffsetReaderTest, ADubiousRelativePressureLeavesThePressureAbsolute)
{
    FineOffsetLayout layout = Layout(3);
    // This is above the 1200 hPa limit, so the offset falls back to zero.
    layout.relativeHpa = 1250.0f;
    FakeFineOffsetStation station{FineOffsetImage(layout)};
    startReader(station);
    waitUntilRunning();
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Read pressure values: rel=1250.0 abs=1003.0")), 1);
    EXPECT_EQ(programLogCount(QStringLiteral("EWUSB: Ignoring dubious relative pressure reading, using offset of zero")), 1);
    EXPECT_EQ(core().view().errorLines().filter(QStringLiteral("Ignoring dubious relative pressure reading")).size(), 1);
    station.edit([](FineOffsetImage& i) { i.editRecord(0, [](auto& r) { r.absolutePressureHpa = 1003.0f; }); });
    pollOnce();
    // With no offset, the live pressure is the absolute 1003.
    EXPECT_EQ(liveCalls("DoPressure"), QStringList("DoPressure:1003/" + QString::number(kNow)));
}

TEST_F(FineOffsetReaderTest, WithoutTheLoggerOnlyTheFixedBlocksAreReadBeforeLiveReading)
{
    // Without the data logger there is no ring walk, so only the fixed and pressure blocks are
    // read and nothing reaches the data log.
    settings().setBoolean(Setting::UseDataLogger, false);
    FakeFineOffsetStation station(FineOffsetImage(Layout(10)));
    startReader(station);
    waitUntilRunning();
    EXPECT_EQ(station.reads(), (std::vector<std::uint16_t>{0x0000, 0x0020}));
    EXPECT_TRUE(dataLogLines().isEmpty());
    EXPECT_EQ(m_timedWorkStarts, 1);
    pollOnce();
}

// The catch-up's own arithmetic, on records already read.
TEST(FineOffsetCatchUpRecords, RainRateFromTheCounterAndValuesFromTheCalibratedReadings)
{
    QTemporaryDir folder;
    // A standalone Settings in a temporary folder carries the same +1 °C offset and halved wind
    // speed as the calibration test.
    Settings settings(folder.filePath(QStringLiteral("Brezmor.ini")), RegionalSettings{}, folder.path());
    settings.setSingle(Setting::TempOffset, 1.0f);
    settings.setSingle(Setting::WindSpeedMult, 0.5f);
    const ReaderSettings reader = ReaderSettings::from(settings, Units());

    std::vector<FineOffsetLoggedRecord> logged;
    for (const int counter : {100, 103}) {
        FineOffsetRecord record = SteadyWeather(0);
        record.intervalMinutes = 5;
        record.outdoorTempC = 10.0f;
        record.outdoorHumidityPct = 70;
        record.windAverageMs = 2.0f;
        record.rainCounterTips = counter;
        // The records are 5 minutes apart, oldest first, with counters 100 and 103.
        logged.push_back({kNow + static_cast<int>(logged.size()) * 5 * kOneMinute, record});
    }
    // This starts empty, so the first record has no counter to take a rate from. The call leaves
    // it at the last counter used.
    std::optional<int> previous;
    const std::vector<THistoryData> records =
        FineOffsetCatchUpRecords(logged, 10.0f, reader, previous, [](const QString&) {});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(records[0].rain->rate, 0.0f) << "no counter before the first";
    // 3 tips times 0.3 mm is 0.9 mm in 5 minutes, or 10.8 mm an hour. The counter, 103 times 0.3,
    // is 30.9 mm.
    EXPECT_NEAR(records[1].rain->rate, 10.8f, 1e-4f) << "3 tips of 0.3 mm in 5 minutes";
    EXPECT_NEAR(records[1].rain->counter, 30.9f, 1e-4f);
    EXPECT_EQ(previous, 103);
    EXPECT_NEAR(*records[1].dewPoint, 5.6392f, 1e-3f) << "11 °C after the offset";
    EXPECT_FLOAT_EQ(*records[1].windChill, 11.0f) << "the calibrated 1.0 m/s is too little to chill";
    EXPECT_NEAR(*records[1].pressure, 1013.0f, 1e-3f);
    EXPECT_EQ(records[1].wind->bearing, 225);
}

}  // namespace
}  // namespace brezmor
