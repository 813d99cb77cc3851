/*
 * Tests the WS2300 reader at three levels. Ws2300CatchUpRecords turns downloaded history records,
 * which arrive newest first, into oldest-first THistoryData in the configured units, adding rain
 * rate, dew point and wind chill and moving the history rain counter onto the live total.
 * Ws2300ReaderTest runs one reader against a simulated station and records the handler calls of
 * its first live cycle. Ws2300ProgramTest starts the whole Program from a settings file to check
 * the catch-up across midnight, a port that cannot open, a garbled line and a silent one.
 */
#include "stations/ws2300_reader.h"

#include "core/weather_view.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "logging/logging_fixture.h"
#include "program.h"
#include "simulated_ws2300.h"
#include "support/recording_handlers.h"
#include "support/run_events.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// A station at rest: the readings a test sets stay as set.
Ws2300Mode::Options StationAtRest(int historyRecords = 0)
{
    Ws2300Mode::Options options;
    options.liveWeather = false;
    // Sets how many records the simulated logger holds; only the program tests ask for any.
    options.historyRecords = historyRecords;
    return options;
}

// The current readings of a mild afternoon, written over the image.
void SetMildAfternoon(Ws2300Memory& memory)
{
    // These are the values the live-cycle test expects back; for example, putOutlook(1, 2) reads
    // as Rising and Sunny.
    memory.putTemperature(kWs2300IndoorTemp.address, 21.5);
    memory.putTemperature(kWs2300OutdoorTemp.address, 12.34);
    memory.putTemperature(kWs2300DewPoint.address, 8.0);
    memory.putTemperature(kWs2300WindChill.address, 11.0);
    memory.putHumidity(kWs2300IndoorHumidity.address, 45);
    memory.putHumidity(kWs2300OutdoorHumidity.address, 77);
    memory.putWind(4.4, 112.5);
    memory.putRain(kWs2300RainTotal.address, 112.34);
    memory.putRain(kWs2300RainLastHour.address, 1.2);
    memory.putRelativePressure(1012.3);
    memory.putOutlook(1, 2);
}

TEST(Ws2300CatchUpRecords, OldestFirstInTheConfiguredUnitsWithWhatTheRecordsLack)
{
    const TDateTime latest = EncodeDateTime(2026, 1, 16, 12, 0);
    // Newest first, as downloaded: the rain counter rose by 0.518 mm in the
    // last ten minutes.
    const Ws2300LoggedRecord downloaded[] = {
        {latest, 10, {21.5, -55.0, 1000.0, 45, 80, 52.318, 10.0, 67.5}},
        {latest - 10 * kOneMinute, 10, {21.0, 5.0, 1001.0, 44, 0, 51.8, 2.0, 22.5}},
    };
    ReaderSettings settings;
    // The only non-default choice, the third, selects inches for pressure, as the expected
    // pressure shows.
    settings.units = Units(UnitChoice{0, 0, 2, 0});
    // Temperatures are calibrated as value × 2 + 1: the expected dew point applies this, while the
    // wind chill is compared uncalibrated.
    settings.tempMult = 2.0f;
    settings.tempOffset = 1.0f;

    // 12.5 is the pressure offset in hPa, added to each record's absolute pressure: 1001.0 + 12.5
    // = 1013.5 hPa, then divided by 33.8638864 for inches.
    const std::vector<THistoryData> records = Ws2300CatchUpRecords(downloaded, 12.5, settings);
    ASSERT_EQ(records.size(), 2u);
    const THistoryData& first = records[0];
    const THistoryData& second = records[1];
    EXPECT_EQ(first.time, latest - 10 * kOneMinute);
    EXPECT_EQ(second.time, latest);
    // Bearings round half to even, so 22.5 gives 22 and 67.5 gives 68.
    EXPECT_EQ(first.wind->bearing, 22) << "half a degree goes to the even one";
    EXPECT_EQ(second.wind->bearing, 68);
    EXPECT_FLOAT_EQ(first.rain->rate, 0.0f) << "no record before the first";
    // The rate is the rise since the previous record, scaled from its 10-minute interval to an
    // hour: 0.518 × 6 = 3.108 mm/h.
    EXPECT_NEAR(second.rain->rate, 0.518f * 6.0f, 1e-4f);
    EXPECT_NEAR(*first.pressure, 1013.5 / 33.8638864, 1e-5) << "absolute plus the offset, in inches";
    EXPECT_FALSE(first.dewPoint.has_value()) << "no dew point without a humidity";
    EXPECT_NEAR(*second.dewPoint, 2.0 * Ws2300HistoryDewPointC(-55.0, 80.0) + 1.0, 1e-3) << "calibrated";
    // The record's 10.0 m/s is 36 km/h, the speed the wind chill takes.
    EXPECT_NEAR(*second.windChill, Ws2300HistoryWindChillC(-55.0, 36.0), 1e-3);

    // Switching on calculatedWindChill changes which records get a wind chill: the 5 °C record now
    // has one and the −55 °C record does not.
    settings.calculatedWindChill = true;
    const std::vector<THistoryData> calculated = Ws2300CatchUpRecords(downloaded, 12.5, settings);
    EXPECT_TRUE(calculated[0].windChill.has_value());
    EXPECT_FALSE(calculated[1].windChill.has_value()) << "-55 °C is below what the program calculates from";
}

// The history's own rain counter joins the console's rain total: the live
// readings carry on from the newest record without a jump, and the counter
// running over its twelve bits is no negative shower.
TEST(Ws2300CatchUpRecords, HistoryRainMovesOntoTheLiveTotalAndUnwraps)
{
    const TDateTime latest = EncodeDateTime(2026, 1, 16, 12, 0);
    // Builds records 10 minutes apart from oldest-first rain values, reversed into the
    // newest-first order of a download; only the rain differs between records.
    const auto download = [latest](std::initializer_list<double> oldestFirstRainMm) {
        std::vector<Ws2300LoggedRecord> newestFirst;
        int age = 0;
        for (auto rain = std::rbegin(oldestFirstRainMm); rain != std::rend(oldestFirstRainMm); ++rain, ++age)
            newestFirst.push_back({latest - age * 10 * kOneMinute, 10, {21.0, 5.0, 1001.0, 44, 80, *rain, 2.0, 22.5}});
        return newestFirst;
    };
    struct Case {
        const char* why;
        std::vector<Ws2300LoggedRecord> downloaded;
        std::optional<double> liveTotalMm;
        std::vector<float> totals;
        std::vector<float> rates;
    };
    // The counter's last value before it runs over, one 0.518 mm step below the wrap.
    const double top = kWs2300HistoryRainWrapMm - 0.518;
    // The newest record is set equal to the live total and the others keep their distance from it:
    // 51.8 is 1.036 below 52.836, so it becomes 1203.5 − 1.036 = 1202.464. After the top, 0.0
    // counts as one more 0.518 mm step, so the totals climb evenly to 20.0.
    const Case cases[] = {
        {"on the live total's base", download({51.8, 52.318, 52.836}), 1203.5,
         {1202.464f, 1202.982f, 1203.5f}, {0.0f, 3.108f, 3.108f}},
        {"no total read: the counter's own base", download({51.8, 52.318}), std::nullopt, {51.8f, 52.318f},
         {0.0f, 3.108f}},
        {"the counter runs over", download({top, 0.0, 0.518}), 20.0, {18.964f, 19.482f, 20.0f},
         {0.0f, 3.108f, 3.108f}},
    };
    ReaderSettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A zero offset and default settings leave only the rain under test.
        const std::vector<THistoryData> records = Ws2300CatchUpRecords(c.downloaded, 0.0, settings, c.liveTotalMm);
        ASSERT_EQ(records.size(), c.totals.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_NEAR(records[i].rain->counter, c.totals[i], 2e-3) << i;
            EXPECT_NEAR(records[i].rain->rate, c.rates[i], 2e-3) << i;
        }
    }
}

// The reader alone, handing its messages to handlers that record them, on
// an engine of its own for the catch-up and the logs.
class Ws2300ReaderTest : public LoggingTest {
protected:
    void SetUp() override
    {
        m_clock.setNow(EncodeDateTime(2026, 1, 16, 14, 0));
        start();
    }

    // Starts a reader on `device` in the given units and runs the events
    // until its first reading cycle has been handled.
    void readOneCycle(const QString& device, UnitChoice units)
    {
        // Cleared so that each call compares only its own cycle's calls.
        m_handlers.calls.clear();
        ReaderSettings reader;
        reader.type = StationType::Ws2300;
        reader.serialDevice = device;
        reader.units = Units(units, m_regional);
        // With the logger off, this fixture covers only the live readings.
        reader.useDataLogger = false;
        ThreadToVCL buffer(m_handlers, {}, {});
        DataLog dataLog(core(), dataFolder());
        DayRollover rollover(core(), dataFolder());
        int timedWorkStarts = 0;
        StationThreads threads;
        // The lambdas count how often the timed work is started and build each HistoryCatchUp on
        // this function's own data log and day rollover.
        ReaderContext context{
            m_handlers,
            buffer,
            m_clock,
            m_diagnostics->program,
            m_diagnostics->debug,
            m_hub,
            {},
            [&] { ++timedWorkStarts; },
            [&](QString prefix, HistoryCatchUp::Finished finished) {
                return std::make_unique<HistoryCatchUp>(core(), dataLog, rollover, std::move(prefix),
                                                        std::move(finished));
            },
            core().view(),
            threads,
            {},
            m_diagnostics->errors,
        };
        Ws2300Reader ws2300(reader, context);
        ws2300.start();
        // DoStatusPanel is the last call of a cycle, so waiting for it covers the whole cycle.
        RunEventsUntil([&] { return m_handlers.calls.contains(QStringLiteral("DoStatusPanel:")); });
        // Stopped here, before the buffer, logs and threads it refers to go out of scope at the
        // end of this function.
        ws2300.stop();
        // A started reader starts the timed work exactly once.
        EXPECT_EQ(timedWorkStarts, 1);
    }

    // Timestamped handler calls carry the clock's time as a number, so the expectations append
    // this same text.
    [[nodiscard]] QString stamp() const { return QString::number(m_clock.now()); }

    RecordingHandlers m_handlers;
};

TEST_F(Ws2300ReaderTest, ALiveCycleReachesTheHandlersInPostingOrder)
{
    SimulatedWs2300 station(StationAtRest(), m_clock.now());
    SetMildAfternoon(station.memory());
    station.run();
    readOneCycle(station.devicePath(), UnitChoice{});

    const QString t = stamp();
    // Dew point and wind chill are the console's own readings. The wind carries its bearing, 112.5
    // rounded half to even to 112, followed by the speed twice.
    EXPECT_EQ(m_handlers.calls, (QStringList{
                                    QStringLiteral("DoInsideTemp:21.5"),
                                    QStringLiteral("DoOutsideTemp:12.34/") + t,
                                    QStringLiteral("DoOutsideDewpoint:8"),
                                    QStringLiteral("DoPressure:1012.3/") + t,
                                    QStringLiteral("DoForecast:Sunny"),
                                    QStringLiteral("DoPressureTrendText:Rising"),
                                    QStringLiteral("DoInsideHumidity:45"),
                                    QStringLiteral("DoOutsideHumidity:77"),
                                    QStringLiteral("DoWind:112/4.4/4.4/") + t,
                                    QStringLiteral("DoWindChill:11/") + t,
                                    QStringLiteral("DoRain:112.34/1.2/") + t,
                                    QStringLiteral("DoStatusPanel:"),
                                }));
    for (const char* line : {"WS2300: Reading indoor temp", "WS2300: Reading outdoor temp", "WS2300: Reading dewpoint",
                             "WS2300: Reading relative pressure", "WS2300: Reading press trend and forecast",
                             "WS2300: Reading indoor humidity", "WS2300: Reading outdoor humidity",
                             "WS2300: Reading wind speed", "WS2300: Reading wind chill", "WS2300: Reading rain total"})
        EXPECT_TRUE(debugLogText().contains(QString::fromLatin1(line) + QStringLiteral("\r\n"))) << line;
}

TEST_F(Ws2300ReaderTest, UnitsAndValidityLimitsOfTheLiveCycle)
{
    // The first case converts: 60 °C is 140 °F, 4.4 m/s is 15.84 km/h, 1012.3 hPa is 29.8932 inHg,
    // and 112.34 mm is 4.42283 in. The second case sets the outdoor temperature and wind just past
    // their limits.
    const struct {
        const char* why;
        UnitChoice units;
        double outdoorC;
        double windMs;
        QStringList expected;
        QStringList absent;
    } cases[] = {
        {"60 °C is still a reading, 140 °F; pressure in inches, wind in km/h, rain in inches",
         UnitChoice{2, 1, 2, 1},
         60.0,
         4.4,
         {QStringLiteral("DoOutsideTemp:140/"), QStringLiteral("DoPressure:29.8932/"),
          QStringLiteral("DoWind:112/15.84/15.84/"), QStringLiteral("DoWindChill:51.8/"),
          QStringLiteral("DoRain:4.42283/0.0472441/"), QStringLiteral("DoInsideTemp:70.7")},
         {}},
        {"61 °C outdoors and a 55.1 m/s wind are garbled: neither is posted, nor is a wind chill read",
         UnitChoice{},
         61.0,
         55.1,
         {QStringLiteral("DoInsideTemp:21.5"), QStringLiteral("DoRain:112.34/1.2/")},
         {QStringLiteral("DoOutsideTemp:"), QStringLiteral("DoWind:"), QStringLiteral("DoWindChill:")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case restarts the logging so that the debug-log check at its end sees only this
        // case's cycle.
        start();
        SimulatedWs2300 station(StationAtRest(), m_clock.now());
        SetMildAfternoon(station.memory());
        station.memory().putTemperature(kWs2300OutdoorTemp.address, c.outdoorC);
        station.memory().putWind(c.windMs, 112.5);
        station.run();
        readOneCycle(station.devicePath(), c.units);

        const QString calls = m_handlers.calls.join(u' ');
        for (const QString& expected : c.expected)
            EXPECT_TRUE(calls.contains(expected)) << expected.toStdString() << " in " << calls.toStdString();
        for (const QString& absent : c.absent)
            EXPECT_FALSE(calls.contains(absent)) << absent.toStdString() << " in " << calls.toStdString();
        // The wind chill is read only after a valid wind reading, so its debug line marks the 55
        // m/s limit.
        EXPECT_EQ(debugLogText().contains(QStringLiteral("WS2300: Reading wind chill")), c.windMs <= 55.0);
    }
}

// The whole program on a WS2300 whose logger holds twenty records five
// minutes apart up to 00:20, in ring slots 170 to 174 and 0 to 14. The last
// data-log line was at 23:00, so sixteen are missing: slot 14 down to 0,
// then round to 174, where the walk stops at 23:00.
class Ws2300ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's settings point at m_station; a test that needs another station writes them
        // again before starting the program.
        writeSettings(m_station.devicePath());
        SetMildAfternoon(m_station.memory());
    }

    void writeSettings(const QString& device, const QByteArray& more = {})
    {
        QFile settings(m_root.filePath(QStringLiteral("Brezmor.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // The ini is read when the program starts; `more` appends lines to the [Station] section.
        // RolloverHour=0 puts the day boundary at midnight, which the catch-up crosses.
        settings.write("[Station]\r\nType=6\r\nRolloverHour=0\r\nComPortName=" + device.toUtf8() + "\r\n" + more);
    }

    void startProgram()
    {
        // FormCreate comes first, so that the hub exists for the connections, and startStation
        // comes last, so that no catch-up signal is missed. A −1 in m_progress marks each
        // catchUpStarted.
        ASSERT_TRUE(m_program.FormCreate());
        QObject::connect(&m_program.hub(), &EngineHub::catchUpStarted, [this] { m_progress.push_back(-1); });
        QObject::connect(&m_program.hub(), &EngineHub::catchUpProgress,
                         [this](int percent) { m_progress.push_back(percent); });
        QObject::connect(&m_program.hub(), &EngineHub::catchUpFinished, [this] { ++m_finished; });
        QObject::connect(&m_program.hub(), &EngineHub::stationMessage,
                         [this](const QString& text) { m_messages << text; });
        // The last logged update at 23:00 on the 15th is where the history walk stops.
        m_program.core().conditions().lastUpdateTime = EncodeDateTime(2026, 1, 15, 23, 0);
        m_program.startStation();
    }

    [[nodiscard]] QStringList programLog(const char* containing) const
    {
        return ProgramLogLines(m_root.path()).filter(QString::fromLatin1(containing));
    }

    QTemporaryDir m_root;
    // Members are built in declaration order, so m_root and m_clock exist before the station and
    // the program that use them.
    SimulatedClock m_clock{EncodeDateTime(2026, 1, 16, 0, 21)};
    SimulatedWs2300 m_station{StationAtRest(20), m_clock.now()};
    Program m_program{m_root.path(), m_clock, RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                      ClockDrive::Live};
    std::vector<int> m_progress;
    int m_finished = 0;
    QStringList m_messages;
};

TEST_F(Ws2300ProgramTest, TheLoggerIsCaughtUpAcrossMidnightAndThenTheStationIsReadLive)
{
    // The station runs before the program tries to open its port.
    m_station.run();
    startProgram();
    int liveCycles = 0;
    // Status panel changes are counted as live cycles only once the catch-up has finished.
    QObject::connect(&m_program.hub(), &EngineHub::displayChanged, [&](Display field) {
        if (field == Display::StatusPanel && m_finished > 0)
            ++liveCycles;
    });
    RunEventsUntil([&] { return liveCycles > 0; });
    ASSERT_TRUE(m_program.timedWorkStarted()) << "once the catch-up was done";

    const QStringList records = programLog("WS2300 History Record: Address: ");
    // 23:05 to 00:20 in 5-minute steps makes 16 records.
    ASSERT_EQ(records.size(), 16);
    // Slot 14 is 0x6C6 + 14 × 19 = 0x7D0.
    EXPECT_TRUE(records.front().contains(QStringLiteral("Address: 07d0  Data: "))) << "slot 14, the latest";
    EXPECT_TRUE(records[14].contains(QStringLiteral("Address: 06c6  Data: "))) << "slot 0";
    EXPECT_TRUE(records.back().contains(QStringLiteral("Address: 13b0  Data: "))) << "slot 174, round the ring";

    const QStringList janLog = FileLines(m_program.dataFolder() + QStringLiteral("Jan26log.txt"));
    ASSERT_EQ(janLog.size(), 16);
    EXPECT_TRUE(janLog.front().startsWith(QStringLiteral("15/01/26,23:05,"))) << janLog.front().toStdString();
    EXPECT_TRUE(janLog.back().startsWith(QStringLiteral("16/01/26,00:20,"))) << janLog.back().toStdString();
    // The records cross midnight once, so there is one rollover and one day summary, for the 15th.
    EXPECT_EQ(programLog("WS2300: Day rollover ").size(), 1);
    const QStringList summaries = FileLines(m_program.dataFolder() + QStringLiteral("dayfile.txt"));
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_TRUE(summaries.front().startsWith(QStringLiteral("15/01/26,"))) << summaries.front().toStdString();

    for (const char* line : {"WS2300: Attempting open on ", "WS2300: ComPort opened", "WS2300: Pressure offset = 12.5",
                             "WS2300: Downloading history data", "WS2300 History Details: Data: ",
                             "WS2300: Closing Please Wait form"})
        EXPECT_EQ(programLog(line).size(), 1) << line;

    // The download reports its own progress before the replay starts again from 0.
    const auto replayStart = std::find(m_progress.begin() + 1, m_progress.end(), -1);
    // The first −1 is the download's start; the search begins after it, so it finds the replay's
    // −1.
    ASSERT_NE(replayStart, m_progress.end());
    EXPECT_EQ(m_progress.front(), -1);
    EXPECT_EQ(*(replayStart - 1), 100) << "the download ends at 100 %";
    EXPECT_TRUE(std::is_sorted(m_progress.begin() + 1, replayStart));
    EXPECT_EQ(replayStart[1], 0);
    EXPECT_EQ(m_finished, 1);

    const WeatherView& view = m_program.view();
    // 12.34 °C is shown with one decimal.
    EXPECT_EQ(view.displayText(Display::OutdoorTemp), QStringLiteral("12.3"));
    EXPECT_FLOAT_EQ(view.conditions().pressure, 1012.3f);
    EXPECT_EQ(view.conditions().bearing, 112);
    EXPECT_EQ(view.conditions().pressureTrendText, QStringLiteral("Rising"));
    // No station message: neither the catch-up nor the live cycle reported a problem.
    EXPECT_TRUE(m_messages.isEmpty());
    m_program.FormClose();
}

TEST_F(Ws2300ProgramTest, APortThatCannotBeOpenedIsToldAndNothingMoreStarts)
{
    // A path inside a folder that does not exist cannot be opened.
    writeSettings(m_root.filePath(QStringLiteral("no-such-folder/tty")));
    startProgram();
    RunEventsUntil([&] { return !m_messages.isEmpty(); });
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.front().startsWith(QStringLiteral("Cannot open the serial port. Another application")));
    EXPECT_TRUE(m_messages.front().contains(QStringLiteral(" Error message: Cannot open ")));
    EXPECT_EQ(programLog("WS2300: Cannot open the serial port.").size(), 1);
    // Events run a while longer to show that nothing starts later.
    RunEventsFor(100);
    EXPECT_FALSE(m_program.timedWorkStarted());
    EXPECT_EQ(m_finished, 0) << "no catch-up";
    EXPECT_TRUE(m_progress.empty());
    m_program.FormClose();
}

// Every acknowledgement wrong: the history details cannot be read, so the
// catch-up is skipped, the live reading starts all the same, and each
// reading of a cycle is given up after its twenty tries.
TEST_F(Ws2300ProgramTest, AGarbledLineNeverStopsTheProgram)
{
    Ws2300Mode::Options garbling = StationAtRest();
    garbling.badEchoRate = 1.0;
    SimulatedWs2300 garbled(garbling, m_clock.now());
    garbled.run();
    writeSettings(garbled.devicePath());
    startProgram();
    // Nine readings fail in the first cycle: the wind and the rain total
    // failing, no wind chill or last-hour rain is read.
    RunEventsUntil([&] { return programLog("WS2300: read max retries reached").size() >= 10; });
    // Failing the history details skips the download, yet the catch-up still reports that it
    // finished, once.
    EXPECT_EQ(programLog("WS2300: failed to read history details").size(), 1);
    EXPECT_TRUE(m_program.timedWorkStarted());
    EXPECT_EQ(m_finished, 1);
    // A cycle records its read time even when its readings fail, while the failed outdoor
    // temperature is never marked as received.
    RunEventsUntil([&] { return m_program.view().conditions().lastDataRead > 0.0; });
    EXPECT_FALSE(m_program.view().conditions().outdoorTempReceived);
    m_program.FormClose();
}

// A station that never answers keeps the reader's thread in its retries for
// minutes; the main thread goes on, and the close ends the retries at once.
TEST_F(Ws2300ProgramTest, ASilentLineNeverBlocksTheMainThread)
{
    SimFaults silence;
    silence.silentAfter = 0ms;
    SimulatedWs2300 silent(StationAtRest(), m_clock.now(), silence);
    silent.run();
    writeSettings(silent.devicePath());
    startProgram();
    bool mainThreadRan = false;
    QTimer::singleShot(0, [&] { mainThreadRan = true; });
    // A zero-delay timer firing while the reader retries shows that the main event loop keeps
    // running.
    RunEventsUntil([&] { return mainThreadRan && silent.mode().counts().resets >= 3; });
    EXPECT_TRUE(mainThreadRan);
    EXPECT_GE(silent.mode().counts().resets, 3) << "the reader is retrying";
    EXPECT_FALSE(m_program.timedWorkStarted());
    // The close ends the retries, and a stopped read logs no retry limit.
    m_program.FormClose();
    EXPECT_TRUE(programLog("WS2300: read max retries reached").isEmpty());
}

}  // namespace
}  // namespace brezmor
