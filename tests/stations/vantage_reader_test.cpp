/*
 * Tests the Davis Vantage reader at three depths: the pure helpers (unit codes, rounding, history
 * selection and conversion), the live cycle against a scripted VantageOperations double, and whole
 * Program runs with either that double injected through a console factory or a simulated console
 * behind a pseudo-terminal. ScriptedConsole answers from a ConsoleScript and records each command
 * into a shared, mutex-guarded ConsoleCalls, so tests can check the order of console commands and
 * the threads that made and destroyed the console. The program-level tests write an ini file,
 * build the Program, start the reader, and pump events until timed work starts. Only then do they
 * check the current conditions, the hub signals and the program log.
 */
#include "stations/vantage/vantage_reader.h"

#include "core/meteo.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "program.h"
#include "settings/settings.h"
#include "stations/station_thread.h"
#include "support/files.h"
#include "support/run_events.h"
#include "vantage_mode.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// Short timings handed to the real VantageConsole and to MakeVantageConsoleFactory in the tests
// that talk to a simulator over a pseudo-terminal; what each field governs is defined by
// VantageTimings.
const VantageTimings kQuick{300ms, 3, 2000ms, 50ms, 3};

// What a scripted console holds; every value valid unless a test says not.
struct ConsoleScript {
    // Zero lets the start go on; the failing-start test puts kVantagePortNotOpened here, or
    // kVantageNoAnswer in initialiseResult.
    std::int16_t openResult = 0;
    std::int16_t initialiseResult = 0;
    // Its size is what archiveRecordsSince reports whatever time is asked, and archiveRecord
    // indexes into it, so choosing the newer records is left to the code under test.
    std::vector<VantageArchiveRecord> archive;
    // kVantageNoCurrentData here makes the live cycle post no message at all.
    std::int16_t loadResult = 0;
    // A half at the second decimal, so the rounding to one decimal is exercised: the live test
    // expects 11.3.
    float outsideTemperature = 11.25f;
    float insideTemperature = 21.04f;
    std::int16_t outsideHumidity = 80;
    std::int16_t insideHumidity = 40;
    float dewPoint = 7.0f;
    float barometer = 1013.27f;
    std::int16_t windDirection = 225;
    float windChill = 10.05f;
    std::int16_t solarRadiation = 300;
    // Read through value(), which uses at(), so every selector the reader asks for must be present
    // or the call throws.
    std::map<VantageValue, float> values{
        {VantageValue::WindSpeed, 5.25f},    {VantageValue::WindAverage, 3.14f},
        {VantageValue::RainTotal, 100.0f},   {VantageValue::RainRate, 1.25f},
        {VantageValue::Evapotranspiration, 1.15f}, {VantageValue::UvIndex, 2.5f},
        {VantageValue::ConsoleBatteryVolts, 4.73f},
    };
    // An empty string here makes text() return an empty VantageText, which the live cycle treats
    // as having nothing to post.
    std::map<VantageTextKind, QString> texts{
        {VantageTextKind::TransmitterBattery, QStringLiteral("ok")},
        {VantageTextKind::Forecast, QStringLiteral("Partly cloudy")},
        {VantageTextKind::PressureTrend, QStringLiteral("Steady")},
    };
};

// What a scripted console was asked, from whichever thread asked.
struct ConsoleCalls {
    // Guards calls only; the reader runs the console on its own thread while the test thread reads
    // the list.
    std::mutex mutex;
    QStringList calls;
    // madeOn and destroyedOn are written by the console's constructor and destructor without the
    // mutex, and read only after the reader thread has been terminated.
    std::thread::id madeOn;
    std::thread::id destroyedOn;

    void add(const QString& call)
    {
        const std::lock_guard lock(mutex);
        calls << call;
    }
    // Returns a copy taken under the lock, so the caller can inspect it while the reader thread
    // keeps adding.
    QStringList all()
    {
        const std::lock_guard lock(mutex);
        return calls;
    }
};

// Test double for the console: the commands that change or query console state (open, initialise,
// units, clock, since, load, send) are logged to ConsoleCalls, while the getters just hand back
// script values, so call lists compare exactly against the expected command order.
class ScriptedConsole final : public VantageOperations {
public:
    // Without a shared log it keeps a private one, enough for tests that never inspect calls.
    ScriptedConsole(ConsoleScript script, std::shared_ptr<ConsoleCalls> calls = std::make_shared<ConsoleCalls>())
        : m_script(std::move(script))
        , m_calls(std::move(calls))
    {
        // Records the creating thread so a test can check the console is destroyed on that same
        // thread.
        m_calls->madeOn = std::this_thread::get_id();
    }
    ~ScriptedConsole() override { m_calls->destroyedOn = std::this_thread::get_id(); }

    std::int16_t openPort(const QString& device, std::int32_t baudRate) override
    {
        m_calls->add(QStringLiteral("open %1 %2").arg(device).arg(baudRate));
        return m_script.openResult;
    }
    std::int16_t initialiseStation() override
    {
        m_calls->add(QStringLiteral("initialise"));
        return m_script.initialiseResult;
    }
    void setUnits(const VantageUnitsRecord& units) override
    {
        // The five unit bytes are printed in order, matched in the start test as "units 0 0 3 2
        // 0".
        m_calls->add(QStringLiteral("units %1 %2 %3 %4 %5").arg(units[0]).arg(units[1]).arg(units[2]).arg(units[3]).arg(units[4]));
    }
    void setConsoleClock(const VantageClockRecord& clock) override
    {
        // No zero padding, so noon comes out as "12:0" and the expectations are written that way.
        m_calls->add(QStringLiteral("clock %1-%2-%3 %4:%5").arg(clock.year).arg(clock.month).arg(clock.day).arg(clock.hour).arg(clock.minute));
    }
    std::int32_t archiveRecordsSince(int minute, int hour, int day, int month, int year) override
    {
        // Logged as year-month-day hour:minute, so a request from 10:00 on 15 January reads "since
        // 2024-1-15 10:0".
        m_calls->add(QStringLiteral("since %1-%2-%3 %4:%5").arg(year).arg(month).arg(day).arg(hour).arg(minute));
        return std::int32_t(m_script.archive.size());
    }
    [[nodiscard]] VantageArchiveRecord archiveRecord(std::int16_t index) const override
    {
        // at() throws on an index past the scripted archive.
        return m_script.archive.at(std::size_t(index));
    }
    std::int16_t loadCurrentData() override
    {
        m_calls->add(QStringLiteral("load"));
        return m_script.loadResult;
    }
    [[nodiscard]] float outsideTemperature() const override { return m_script.outsideTemperature; }
    [[nodiscard]] float insideTemperature() const override { return m_script.insideTemperature; }
    [[nodiscard]] std::int16_t outsideHumidity() const override { return m_script.outsideHumidity; }
    [[nodiscard]] std::int16_t insideHumidity() const override { return m_script.insideHumidity; }
    [[nodiscard]] float dewPoint() const override { return m_script.dewPoint; }
    [[nodiscard]] float barometer() const override { return m_script.barometer; }
    [[nodiscard]] std::int16_t windDirection() const override { return m_script.windDirection; }
    [[nodiscard]] float windChill() const override { return m_script.windChill; }
    [[nodiscard]] std::int16_t solarRadiation() const override { return m_script.solarRadiation; }
    [[nodiscard]] float value(VantageValue selector) const override { return m_script.values.at(selector); }
    [[nodiscard]] VantageText text(VantageTextKind selector) const override
    {
        const QString& text = m_script.texts.at(selector);
        // A non-empty script text becomes a populated VantageText with 0 in its first field.
        return text.isEmpty() ? VantageText{} : VantageText{0, text};
    }
    void sendCommand(const QByteArray& text) override { m_calls->add(QStringLiteral("send ") + QString::fromLatin1(text)); }
    // Always empty.
    [[nodiscard]] QString lastError() const override { return {}; }

private:
    ConsoleScript m_script;
    std::shared_ptr<ConsoleCalls> m_calls;
};

// Builds an archive record stamped with the date and minute of day of time, over a 30-minute
// interval and with fixed readings. Outside humidity 80.7 lets a test check that it is cut to 80,
// and highWindDirection 3 is a compass point that the tests expect to come back as 67 degrees.
VantageArchiveRecord RecordAt(TDateTime time)
{
    VantageArchiveRecord record;
    const QDate date = DateOf(time);
    record.year = std::int16_t(date.year());
    record.month = std::uint8_t(date.month());
    record.day = std::uint8_t(date.day());
    record.minutesOfDay = std::int16_t(MinuteOfDay(time));
    record.intervalMinutes = 30;
    record.outsideTemperature = 5.0f;
    record.insideTemperature = 20.0f;
    record.barometer = 1010.0f;
    record.outsideHumidity = 80.7f;
    record.insideHumidity = 40.0f;
    record.rainfall = 0.0f;
    record.highRainRate = 0.0f;
    record.averageWindSpeed = 10.0f;
    record.highWindSpeed = 20.0f;
    record.highWindDirection = 3;
    record.dewPoint = 2.0f;
    return record;
}

// Each case pairs a UnitChoice and the altitude flag with the five-byte units record the console
// is sent. The last case uses a wind index outside the known ones and expects 0xFF in that slot
// only.
TEST(VantageUnitsRecord, EachConfiguredUnitHasItsConsoleCode)
{
    const struct {
        const char* why;
        UnitChoice units;
        bool altitudeInFeet;
        VantageUnitsRecord expected;
    } cases[] = {
        {"°F, inches, hPa, km/h and metres", UnitChoice{2, 1, 1, 1}, false, {0x00, 0x00, 0x03, 0x02, 0x00}},
        {"°C, mm, mb, m/s and feet", UnitChoice{0, 0, 0, 0}, true, {0x01, 0x01, 0x02, 0x03, 0x01}},
        {"mph and inches of mercury", UnitChoice{1, 0, 2, 0}, false, {0x01, 0x01, 0x00, 0x00, 0x00}},
        {"knots", UnitChoice{3, 0, 1, 0}, false, {0x01, 0x01, 0x03, 0x01, 0x00}},
        {"a wind unit nobody knows gets no speed", UnitChoice{9, 0, 1, 0}, false, {0x01, 0x01, 0x03, 0xFF, 0x00}},
    };
    // The why text names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(VantageUnitsRecordFor(c.units, c.altitudeInFeet), c.expected) << c.why;
}

// Halves round away from zero, not upward: 11.25 gives 11.3 and -11.25 gives -11.3, and 0.125 at
// two places gives 0.13.
TEST(VantageRounding, HalvesGoAwayFromZero)
{
    EXPECT_FLOAT_EQ(RoundedTo(11.25f, 1), 11.3f);
    EXPECT_FLOAT_EQ(RoundedTo(-11.25f, 1), -11.3f);
    EXPECT_FLOAT_EQ(RoundedTo(0.125f, 2), 0.13f);
    EXPECT_FLOAT_EQ(RoundedTo(3.14f, 1), 3.1f);
}

class VantageHistoryTest : public ::testing::Test {
protected:
    // Runs SelectVantageHistory on the given archive with UK regional settings, so logged
    // timestamps read day/month/year, and collects every log line into m_log.
    std::vector<VantageArchiveRecord> select(std::vector<VantageArchiveRecord> archive)
    {
        ConsoleScript script;
        script.archive = std::move(archive);
        // Sharing m_calls keeps the "since" request visible after the console is gone.
        ScriptedConsole console(script, m_calls);
        return SelectVantageHistory(console, m_lastUpdate, RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                                    [this](const QString& text) { m_log << text; });
    }
    // A record n minutes after the last update at 10:00 on 15 January; negative n gives older
    // records.
    VantageArchiveRecord at(int minutesAfter) const { return RecordAt(m_lastUpdate + minutesAfter * kOneMinute); }

    const TDateTime m_lastUpdate = EncodeDateTime(2024, 1, 15, 10, 0);
    std::shared_ptr<ConsoleCalls> m_calls = std::make_shared<ConsoleCalls>();
    QStringList m_log;
};

// Only records strictly later than the last update are replayed, so at(0) is dropped with the
// older ones. An invalid time met while looking is skipped, but an invalid earliest time stops the
// whole replay.
TEST_F(VantageHistoryTest, ReplayStartsAtTheFirstRecordLaterThanTheLastUpdate)
{
    VantageArchiveRecord impossible = at(-5);
    // Month 13 makes the record's timestamp impossible without touching its other fields.
    impossible.month = 13;
    const struct {
        const char* why;
        std::vector<VantageArchiveRecord> archive;
        std::vector<int> expectedMinutes;
        const char* logged;
    } cases[] = {
        {"older records first, and one of the very minute already logged", {at(-20), at(-10), at(0), at(10), at(20)},
         {10, 20}, "VP2: New number of history records = 2"},
        {"every record older: nothing", {at(-20), at(-10), at(0)}, {}, "VP2: *** Earliest timestamp earlier than requested ***"},
        {"every record newer", {at(10), at(40)}, {10, 40}, "VP2: Earliest timestamp 15/01/2024 10:10:00"},
        {"an impossible time while looking is passed over", {at(-10), impossible, at(10)}, {10},
         "VP2: Error in timestamp, skipping entry"},
        {"an impossible earliest time", {impossible, at(10)}, {}, "VP2: Error in earliest timestamp, unable to process logger data"},
        {"none stored", {}, {}, "VP2: No history records to process"},
    };
    // m_log is cleared for each case but m_calls is not, so the calls pile up across cases.
    for (const auto& c : cases) {
        m_log.clear();
        const std::vector<VantageArchiveRecord> selected = select(c.archive);
        std::vector<int> minutes;
        // Converts each selected record back to minutes after the last update; lround absorbs the
        // floating error of TDateTime arithmetic, so 10:10 gives 10.
        for (const VantageArchiveRecord& record : selected)
            minutes.push_back(int(std::lround((EncodeDateTime(record.year, record.month, record.day, record.minutesOfDay / 60,
                                                              record.minutesOfDay % 60)
                                               - m_lastUpdate)
                                              / kOneMinute)));
        EXPECT_EQ(minutes, c.expectedMinutes) << c.why;
        EXPECT_TRUE(m_log.contains(QString::fromUtf8(c.logged))) << c.why << "\n" << m_log.join(u'\n').toStdString();
    }
    // front() is the first case's request, asked from the last update's date and time.
    EXPECT_EQ(m_calls->all().front(), QStringLiteral("since 2024-1-15 10:0")) << "asked from the last update";
}

// Rainfall per record is 0.2, 0.4 and 0.6, and record 1 has no high rain rate, so the expectations
// show it gets no rain and its 0.4 is not added. Without a total the counter runs 0.2 then 0.2 +
// 0.6 = 0.8. With a total of 50 the last record is pinned to 50 and the first is worked back as 50
// - 0.6 = 49.4.
TEST(VantageHistoryData, TheRainCounterIsBuiltBackFromTheConsolesTotal)
{
    ReaderSettings settings;
    const TDateTime start = EncodeDateTime(2024, 1, 15, 10, 0);
    std::vector<VantageArchiveRecord> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(RecordAt(start + i * 30 * kOneMinute));
        records.back().rainfall = 0.2f * float(i + 1);
    }
    records[1].highRainRate = kVantageNoValue;
    // -1 stands for a record that carries no rain at all.
    const auto counters = [](const std::vector<THistoryData>& history) {
        std::vector<float> values;
        for (const THistoryData& data : history)
            values.push_back(data.rain ? data.rain->counter : -1.0f);
        return values;
    };
    const std::vector<THistoryData> withTotal = VantageHistoryData(records, 50.0f, settings, [](const QString&) {});
    const std::vector<float> expected{49.4f, -1.0f, 50.0f};
    ASSERT_EQ(withTotal.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(counters(withTotal)[i], expected[i], 1e-4) << "record " << i << ": the last comes to the total";
    // The first record's rate comes from its highRainRate of 0.
    EXPECT_EQ(withTotal[0].rain->rate, 0.0f);

    const std::vector<THistoryData> withoutTotal = VantageHistoryData(records, kVantageNoValue, settings, [](const QString&) {});
    EXPECT_NEAR(counters(withoutTotal)[0], 0.2f, 1e-6);
    EXPECT_NEAR(counters(withoutTotal)[2], 0.8f, 1e-6);
}

// Each derived quantity needs all its inputs valid: no direction drops the wind but keeps the
// chill, no temperature drops the temperature and the chill but keeps the pressure, and an
// impossible date drops the whole record. The chill is worked from calibrated values: 5.0 - 2.0 =
// 3.0 degrees and 10.0 × 1.5 = 15.0 speed.
TEST(VantageHistoryData, EachQuantityOnlyWhenWhatItNeedsIsValid)
{
    ReaderSettings settings;
    settings.units = Units(UnitChoice{2, 0, 1, 0});
    settings.tempOffset = -2.0f;
    settings.windSpeedMult = 1.5f;
    const TDateTime time = EncodeDateTime(2024, 1, 15, 10, 0);
    VantageArchiveRecord full = RecordAt(time);
    VantageArchiveRecord noDirection = RecordAt(time + kOneHour);
    noDirection.highWindDirection = kVantageNoShort;
    VantageArchiveRecord noTemperature = RecordAt(time + 2 * kOneHour);
    noTemperature.outsideTemperature = kVantageNoValue;
    VantageArchiveRecord noTime = RecordAt(time + 3 * kOneHour);
    // Day 32 makes the time invalid, so this record is logged once as an error and left out.
    noTime.day = 32;
    QStringList log;
    const std::vector<THistoryData> history =
        VantageHistoryData({full, noDirection, noTemperature, noTime}, 100.0f, settings, [&](const QString& text) { log << text; });
    ASSERT_EQ(history.size(), 3u) << "the record without a real time is left out";
    EXPECT_TRUE(log.filter(QStringLiteral("VP2: Error in VP2 data: ")).size() == 1) << log.join(u'\n').toStdString();

    const THistoryData& first = history[0];
    EXPECT_EQ(first.time, time);
    EXPECT_EQ(first.intervalMinutes, 30);
    EXPECT_EQ(first.outdoorHumidity, 80) << "cut, not rounded";
    ASSERT_TRUE(first.wind);
    EXPECT_EQ(first.wind->bearing, 67) << "compass point 3 is 67.5 degrees, cut";
    EXPECT_EQ(first.wind->gust, 20.0f);
    EXPECT_EQ(first.wind->average, 10.0f);
    ASSERT_TRUE(first.windChill);
    EXPECT_FLOAT_EQ(*first.windChill, WindChillC(3.0f, 15.0f)) << "from the calibrated temperature and speed";
    EXPECT_FALSE(history[1].wind) << "no direction, no wind";
    EXPECT_TRUE(history[1].windChill) << "the chill needs no direction";
    EXPECT_FALSE(history[2].outdoorTemp);
    EXPECT_FALSE(history[2].windChill);
    EXPECT_TRUE(history[2].pressure);
    // Two chill lines, for the full record and the one without direction; the record without
    // temperature logs none.
    EXPECT_EQ(log.filter(QStringLiteral("VP2: Windchill = ")).size(), 2);
}

class VantageLiveCycleTest : public ::testing::Test {
protected:
    // Builds a fresh VantageLiveCycle whose sink copies each posted message, runs one cycle and
    // returns the message kinds in posting order. m_messages is cleared before the run, so each
    // call sees only its own cycle.
    QStringList run(const ConsoleScript& script)
    {
        ScriptedConsole console(script, m_calls);
        VantageLiveCycle cycle(m_settings, m_clock, [this](std::unique_ptr<TThreadMessage> message) {
            m_messages.push_back(*message);
        });
        m_messages.clear();
        cycle.run(console);
        return kinds();
    }
    [[nodiscard]] QStringList kinds() const
    {
        QStringList kinds;
        for (const TThreadMessage& message : m_messages)
            kinds << message.Kind;
        return kinds;
    }
    // Finds the first message of a kind; throwing when none exists makes a missing message fail
    // the test rather than read a stale one.
    [[nodiscard]] const TThreadMessage& message(const QString& kind) const
    {
        for (const TThreadMessage& message : m_messages) {
            if (message.Kind == kind)
                return message;
        }
        throw std::runtime_error("no " + kind.toStdString());
    }

    ReaderSettings m_settings;
    // 10:00:05 on 15 January, the time every posted timestamp is compared against.
    SimulatedClock m_clock{EncodeDateTime(2024, 1, 15, 10, 0, 5)};
    std::shared_ptr<ConsoleCalls> m_calls = std::make_shared<ConsoleCalls>();
    std::vector<TThreadMessage> m_messages;
};

TEST_F(VantageLiveCycleTest, EveryValidValueIsPostedRoundedInTheHandlersOrder)
{
    // These calibration settings are reflected only in the dew point expectation; the outdoor
    // temperature is expected as the console's raw 11.25, rounded.
    m_settings.tempMult = 1.1f;
    m_settings.tempOffset = 0.5f;
    EXPECT_EQ(run(ConsoleScript{}),
              (QStringList{QStringLiteral("outtemp"), QStringLiteral("intemp"), QStringLiteral("outhum"),
                           QStringLiteral("inhum"), QStringLiteral("outdew"), QStringLiteral("pressure"),
                           QStringLiteral("wind"), QStringLiteral("rain"), QStringLiteral("windchill"),
                           QStringLiteral("ET"), QStringLiteral("UV"), QStringLiteral("SolarRad"),
                           QStringLiteral("conbat"), QStringLiteral("txbat"), QStringLiteral("forecast"),
                           QStringLiteral("presstrend"), QStringLiteral("statuspanel")}));
    EXPECT_FLOAT_EQ(message(QStringLiteral("outtemp")).Value1, 11.3f) << "a half goes up";
    EXPECT_EQ(message(QStringLiteral("outtemp")).Timestamp, m_clock.now());
    EXPECT_FLOAT_EQ(message(QStringLiteral("intemp")).Value1, 21.0f);
    EXPECT_EQ(message(QStringLiteral("intemp")).Timestamp, 0.0) << "inside temperature carries no time";
    EXPECT_FLOAT_EQ(message(QStringLiteral("outdew")).Value1, 8.2f) << "7.0 x 1.1 + 0.5";
    EXPECT_FLOAT_EQ(message(QStringLiteral("pressure")).Value1, 1013.27f) << "not rounded";
    const TThreadMessage& wind = message(QStringLiteral("wind"));
    // 5.25 rounds to 5.3 and 3.14 to 3.1, and the direction passes through unrounded.
    EXPECT_FLOAT_EQ(wind.Value1, 5.3f);
    EXPECT_FLOAT_EQ(wind.Value2, 3.1f);
    EXPECT_EQ(wind.IntValue, 225);
    EXPECT_FLOAT_EQ(message(QStringLiteral("rain")).Value1, 100.0f);
    // The rain rate 1.25 rounds to 1.3, while the total stays 100.
    EXPECT_FLOAT_EQ(message(QStringLiteral("rain")).Value2, 1.3f);
    EXPECT_FLOAT_EQ(message(QStringLiteral("windchill")).Value1, 10.1f);
    // Evapotranspiration is expected at its scripted two decimals, 1.15, not cut to one.
    EXPECT_FLOAT_EQ(message(QStringLiteral("ET")).Value1, 1.15f);
    EXPECT_EQ(message(QStringLiteral("SolarRad")).IntValue, 300);
    EXPECT_EQ(message(QStringLiteral("presstrend")).TextValue, QStringLiteral("Steady"));
}

// Each message is suppressed only by its own missing inputs, and a failed load posts nothing at
// all.
TEST_F(VantageLiveCycleTest, AValueWithoutDataSendsNoMessageAndAFailedLoadSendsNothing)
{
    ConsoleScript noDirection;
    // kVantageNoShort is the marker for an unavailable short value.
    noDirection.windDirection = kVantageNoShort;
    QStringList kinds = run(noDirection);
    EXPECT_FALSE(kinds.contains(QStringLiteral("wind"))) << "both speeds valid, but no direction";
    EXPECT_TRUE(kinds.contains(QStringLiteral("outtemp")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("statuspanel")));

    ConsoleScript noRate;
    noRate.values[VantageValue::RainRate] = kVantageNoValue;
    noRate.texts[VantageTextKind::Forecast] = QString();
    noRate.outsideHumidity = kVantageNoShort;
    kinds = run(noRate);
    EXPECT_FALSE(kinds.contains(QStringLiteral("rain")));
    EXPECT_FALSE(kinds.contains(QStringLiteral("forecast")));
    EXPECT_FALSE(kinds.contains(QStringLiteral("outhum")));

    ConsoleScript failed;
    failed.loadResult = kVantageNoCurrentData;
    EXPECT_TRUE(run(failed).isEmpty()) << "not even the status panel";
}

// With the force setting on, BARREAD goes out at most once per minute; with it off, never. The
// expectations show 10:00:05 sends, 10:00:40 does not, 10:01:00 sends, and 10:01:59 does not.
// 11:01:10 also sends nothing after the send at 10:01, so only the minute within the hour is
// compared, and 11:02:00 sends again.
TEST_F(VantageLiveCycleTest, TheBarometerIsAskedToUpdateAtMostOnceAMinute)
{
    const auto sent = [this] { return int(m_calls->all().count(QStringLiteral("send BARREAD\n"))); };
    for (const bool force : {true, false}) {
        SCOPED_TRACE(force ? "ForceVPBarUpdate on" : "ForceVPBarUpdate off");
        m_settings.forceBarometerUpdate = force;
        // A fresh call log for each pass, so the counts start at zero.
        m_calls = std::make_shared<ConsoleCalls>();
        ScriptedConsole console(ConsoleScript{}, m_calls);
        // One cycle across all the runs, since it must remember the minute of its last send.
        VantageLiveCycle cycle(m_settings, m_clock, [](std::unique_ptr<TThreadMessage>) {});
        const struct {
            TDateTime now;
            int sentSoFar;
        } cycles[] = {
            {EncodeDateTime(2024, 1, 15, 10, 0, 5), 1},
            {EncodeDateTime(2024, 1, 15, 10, 0, 40), 1},
            {EncodeDateTime(2024, 1, 15, 10, 1, 0), 2},
            {EncodeDateTime(2024, 1, 15, 10, 1, 59), 2},
            {EncodeDateTime(2024, 1, 15, 11, 1, 10), 2},
            {EncodeDateTime(2024, 1, 15, 11, 2, 0), 3},
        };
        for (const auto& c : cycles) {
            m_clock.setNow(c.now);
            cycle.run(console);
            EXPECT_EQ(sent(), force ? c.sentSoFar : 0) << TimeOf(c.now).toString().toStdString();
        }
        if (force) {
            // The update request precedes the load in the first cycle.
            EXPECT_EQ(m_calls->all().mid(0, 2), (QStringList{QStringLiteral("send BARREAD\n"), QStringLiteral("load")}))
                << "before the current data is loaded";
        }
    }
}

// Runs the real VantageConsole against a simulator replaying a captured packet, so the dashed
// fields in a real packet must suppress their messages just as the script's no-value markers do.
TEST_F(VantageLiveCycleTest, ACapturedPacketWithDashesSendsOnlyWhatTheConsoleHad)
{
    // Packet A of a real console that heard no outdoor transmitter.
    const QByteArray captured = QByteArray::fromHex(
        "4c4f4f0000b1040e75020331ff7fffffff7fffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffff7f0000ffff00000000470d00000000a308ffffffff"
        "ffffff0000000000000000000000000000000000002803062d890243070a0dfa42");
    QTemporaryDir folder;
    VantageSimulatorSettings settings;
    settings.loopPacket = std::vector<std::uint8_t>(captured.begin(), captured.end());
    // The simulator serves the console on a pseudo-terminal created at the "tty" path inside the
    // temporary folder.
    VantageSimulatorThread simulator(settings, folder.filePath(QStringLiteral("tty")));
    VantageConsole console(kQuick);
    ASSERT_EQ(console.openPort(simulator.devicePath(), 19200), 0);
    ASSERT_EQ(console.initialiseStation(), 0);
    // The units are set before the cycle, as the reader's own start does.
    console.setUnits(VantageUnitsRecordFor(m_settings.units.choice(), false));
    VantageLiveCycle cycle(m_settings, m_clock, [this](std::unique_ptr<TThreadMessage> message) { m_messages.push_back(*message); });
    cycle.run(console);
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("intemp"), QStringLiteral("inhum"), QStringLiteral("pressure"),
                                    QStringLiteral("ET"), QStringLiteral("conbat"), QStringLiteral("txbat"),
                                    QStringLiteral("forecast"), QStringLiteral("presstrend"), QStringLiteral("statuspanel")}))
        << "no outdoor temperature, humidity, dew point, wind, rain (its rate is dashed), chill, UV or solar";
    EXPECT_FLOAT_EQ(message(QStringLiteral("intemp")).Value1, 25.0f) << "77.0 °F";
    // The inside humidity is expected as 49.
    EXPECT_EQ(message(QStringLiteral("inhum")).IntValue, 49);
}

// A Program with the Davis reader on a console of the test's choosing.
class VantageReaderTest : public ::testing::Test {
protected:
    // Creates the data folder first so "data/today.ini" can be written, and truncates so a file
    // from an earlier case is replaced. The ASSERT only returns from this helper, not from the
    // test.
    void writeFile(const char* name, const QByteArray& text)
    {
        QDir().mkpath(m_root.filePath(QStringLiteral("data")));
        QFile file(m_root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Writes the settings with Type=1 plus the given lines and builds a Program on the simulated
    // clock with UK regional settings, then collects station messages and catch-up progress from
    // the hub. It must run before startReader, which needs m_program.
    void startProgram(const QByteArray& stationSettings)
    {
        writeFile("Brezmor.ini", "[Station]\r\nType=1\r\n" + stationSettings);
        m_program = std::make_unique<Program>(m_root.path(), m_clock,
                                              RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                                              ClockDrive::Live);
        ASSERT_TRUE(m_program->FormCreate());
        QObject::connect(&m_program->hub(), &EngineHub::stationMessage, &m_program->hub(),
                         [this](const QString& text) { m_stationMessages << text; });
        QObject::connect(&m_program->hub(), &EngineHub::catchUpProgress, &m_program->hub(),
                         [this](int percent) { m_progress.push_back(percent); });
    }

    void startReader(ConsoleScript script)
    {
        // The console factory ignores its hooks and builds a ScriptedConsole that shares m_calls,
        // so calls made on the reader thread land in the test's log.
        m_program->startStation(
            [this, script](const ReaderSettings& settings, ReaderContext& context) {
                return std::make_unique<VantageReader>(settings, context, [this, script](VantageConsoleHooks) {
                    return std::make_unique<ScriptedConsole>(script, m_calls);
                });
            },
            false);
    }

    [[nodiscard]] CurrentConditions& conditions() { return m_program->core().conditions(); }
    // Reads the program log from the root folder, so it reflects what the program wrote, not the
    // hub signals.
    [[nodiscard]] QStringList log() const { return ProgramLogLines(m_root.path()); }

    QTemporaryDir m_root;
    // Noon on 15 January: the time the clock is set to and the day against which the today file's
    // date is compared.
    SimulatedClock m_clock{EncodeDateTime(2024, 1, 15, 12, 0)};
    std::unique_ptr<Program> m_program;
    std::shared_ptr<ConsoleCalls> m_calls = std::make_shared<ConsoleCalls>();
    QStringList m_stationMessages;
    std::vector<int> m_progress;
};

// The day start follows the console total only when the catch-up is on another day than the today
// file's, or when no start is known. With total 100 the start becomes 99.2 and rain today 0.8,
// doubled to 1.6 by RainMult=2 without moving the start. A today file of the same day keeps its
// start of 95, giving 5 today; with no file and nothing new, the start is the total itself and
// rain today is 0.
TEST_F(VantageReaderTest, TheRainDayStartFollowsTheConsolesTotalOnlyWhereItMust)
{
    // The today file: of the day before (Date and Timestamp), or of today.
    const QByteArray yesterday = "[General]\r\nDate=14/01/2024\r\nTimestamp=14/01/2024 20:00:00\r\n[Rain]\r\nStart=30\r\n";
    const QByteArray today = "[General]\r\nDate=15/01/2024\r\nTimestamp=15/01/2024 09:00:00\r\n[Rain]\r\nStart=95\r\n";
    std::vector<VantageArchiveRecord> rainyMorning;
    for (int i = 0; i < 3; ++i) {
        rainyMorning.push_back(RecordAt(EncodeDateTime(2024, 1, 15, 10, 0) + i * 30 * kOneMinute));
        rainyMorning.back().rainfall = 0.4f;
    }
    const QByteArray doubled = "[Offsets]\r\nRainMult=2\r\n";
    const struct {
        const char* why;
        QByteArray todayFile;
        QByteArray calibration;
        std::vector<VantageArchiveRecord> archive;
        float total;
        float dayStart;
        float rainToday;
        const char* logged;
    } cases[] = {
        {"a catch-up on another day than the today file's: the start follows the total", yesterday, {}, rainyMorning,
         100.0f, 99.2f, 0.8f, "VP2: Setting raindaystart: 99.2"},
        {"the same with rain counted double: the start keeps rain today", yesterday, doubled, rainyMorning, 100.0f,
         99.2f, 1.6f, "VP2: Setting raindaystart: 99.2"},
        {"a catch-up on the today file's day keeps the file's start", today, {}, rainyMorning, 100.0f, 95.0f, 5.0f,
         "VP2: Setting raintotal from current station value: 100"},
        {"nothing new, and the start known from the today file", today, {}, {}, 100.0f, 95.0f, 5.0f,
         "VP2: No history records to process"},
        {"nothing new, and no start known", QByteArray(), {}, {}, 100.0f, 100.0f, 0.0f, "VP2: Setting raindaystart: 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Clears the previous case's today file and Diags folder so each case starts from only
        // what it writes.
        QFile::remove(m_root.filePath(QStringLiteral("data/today.ini")));
        QDir(m_root.filePath(QStringLiteral("Diags"))).removeRecursively();
        if (!c.todayFile.isEmpty())
            writeFile("data/today.ini", c.todayFile);
        startProgram("ComPortName=/dev/scripted\r\n" + c.calibration);
        ConsoleScript script;
        script.archive = c.archive;
        script.values[VantageValue::RainTotal] = c.total;
        startReader(script);
        // Timed work starting marks the end of the catch-up, so the conditions checked below are
        // the ones it left.
        RunEventsUntil([&] { return m_program->timedWorkStarted(); });
        ASSERT_TRUE(m_program->timedWorkStarted());
        EXPECT_FLOAT_EQ(conditions().rainCounter, c.total);
        EXPECT_NEAR(conditions().rainCounterDayStart, c.dayStart, 1e-4);
        EXPECT_FALSE(conditions().rainNotInitialised);
        EXPECT_FALSE(log().filter(QString::fromLatin1(c.logged)).isEmpty()) << log().join(u'\n').toStdString();
        // The live readings go on from the same total: rain today does not jump.
        conditions().lastDataRead = 0.0;
        RunEventsUntil([&] { return conditions().lastDataRead != 0.0; });
        EXPECT_NEAR(conditions().rainToday, c.rainToday, 1e-4);
        // Each case builds a new Program on the same root, so the old one is closed and destroyed
        // first.
        m_program->FormClose();
        m_program.reset();
    }
}

// Without a valid console total the rain stays uninitialised and the error is logged, leaving the
// next rain reading to set the day start.
TEST_F(VantageReaderTest, WithoutARainTotalTheNextRainReadingStartsTheDay)
{
    startProgram("ComPortName=/dev/scripted\r\n");
    ConsoleScript script;
    script.values[VantageValue::RainTotal] = kVantageNoValue;
    startReader(script);
    RunEventsUntil([&] { return m_program->timedWorkStarted(); });
    EXPECT_TRUE(conditions().rainNotInitialised);
    EXPECT_FALSE(log().filter(QStringLiteral("VP2: Error reading current rain total from station")).isEmpty());
}

// A failed open is reported as error -1 and a failed initialise as -2, each as a single station
// message also kept in the program log. The reader then stays idle: timed work never starts and
// nothing is loaded.
TEST_F(VantageReaderTest, AConsoleThatCannotBeInitialisedIsReportedAndLeftIdle)
{
    for (const bool openFails : {true, false}) {
        SCOPED_TRACE(openFails ? "the port" : "the console");
        m_stationMessages.clear();
        m_calls = std::make_shared<ConsoleCalls>();
        startProgram("ComPortName=/dev/scripted\r\n");
        ConsoleScript script;
        (openFails ? script.openResult : script.initialiseResult) = openFails ? kVantagePortNotOpened : kVantageNoAnswer;
        startReader(script);
        RunEventsUntil([&] { return !m_stationMessages.isEmpty(); });
        const QString expected = QStringLiteral("Error %1 while trying to initialise the station. Please check your "
                                                "connections and settings.")
                                     .arg(openFails ? -1 : -2);
        EXPECT_EQ(m_stationMessages, QStringList{expected});
        EXPECT_FALSE(log().filter(expected).isEmpty()) << "headless, the program log keeps it";
        // Gives the reader time to go wrong before checking that timed work still has not started.
        RunEventsFor(100);
        EXPECT_FALSE(m_program->timedWorkStarted());
        // Terminating the reader thread before the thread checks ensures the console has already
        // been destroyed.
        m_program->stationThreads().davis.terminate();
        EXPECT_FALSE(m_calls->all().contains(QStringLiteral("load"))) << "no live reading";
        // Both ids are compared only after termination: made and destroyed on the reader thread,
        // not on the test thread.
        EXPECT_EQ(m_calls->destroyedOn, m_calls->madeOn) << "the console goes on the thread it was made on";
        EXPECT_NE(m_calls->madeOn, std::this_thread::get_id());
        m_program->FormClose();
        m_program.reset();
    }
}

// The start opens the port at 19200 and initialises, sends the units and then the clock from the
// simulated time, asks for records since the today file's 11:20 timestamp, and only then loads
// live data.
TEST_F(VantageReaderTest, TheStartTellsTheConsoleItsUnitsAndClockThenDownloadsFromTheLastUpdate)
{
    writeFile("data/today.ini", "[General]\r\nDate=15/01/2024\r\nTimestamp=15/01/2024 11:20:00\r\n");
    startProgram("ComPortName=/dev/scripted\r\nSyncDavisClock=1\r\nTempUnit=1\r\nRainUnit=1\r\nPressureUnit=1\r\n"
                 "WindUnit=2\r\nAltitudeInFeet=0\r\n");
    startReader(ConsoleScript{});
    RunEventsUntil([&] { return m_program->timedWorkStarted(); });
    EXPECT_EQ(m_calls->all().mid(0, 6),
              (QStringList{QStringLiteral("open /dev/scripted 19200"), QStringLiteral("initialise"),
                           QStringLiteral("units 0 0 3 2 0"), QStringLiteral("clock 2024-1-15 12:0"),
                           QStringLiteral("since 2024-1-15 11:20"), QStringLiteral("load")}));
    const QStringList lines = log();
    EXPECT_FALSE(lines.filter(QStringLiteral("VP2: Setting station clock")).isEmpty());
    EXPECT_FALSE(lines.filter(QStringLiteral("VP2: End of history download")).isEmpty());
    // The static_cast holds because startReader always builds a VantageReader.
    EXPECT_TRUE(static_cast<VantageReader*>(m_program->reader())->initialised());
}

// The whole road over a pseudo-terminal: the simulated console holds four
// pages of half-hourly records from 03:30 to 12:00, and the day rolls over
// at 9.
TEST(VantageEndToEnd, ACatchUpOfSeveralPagesAcrossTheRolloverThenLiveReadings)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2024, 1, 15, 12, 0));
    VantageSimulatorSettings console;
    console.consoleTime = clock.now();
    VantageSimulatorThread simulator(console, root.filePath(QStringLiteral("tty")));
    // 18 half-hourly entries, the four pages the comment above describes.
    const std::vector<VantageArchiveEntry> archive = simulator.simulator().archive();
    ASSERT_EQ(archive.size(), 18u);
    // Rain in millimetres between two times, both ends included, at 0.2 mm a click; entries
    // without a click count add nothing.
    const auto rainMm = [&](TDateTime from, TDateTime to) {
        int clicks = 0;
        for (const VantageArchiveEntry& entry : archive) {
            if (entry.time >= from && entry.time <= to)
                clicks += entry.rainClicks.value_or(0);
        }
        return clicks * 0.2f;
    };
    const TDateTime nine = EncodeDateTime(2024, 1, 15, 9, 0);

    QDir().mkpath(root.filePath(QStringLiteral("data")));
    {
        QFile settings(root.filePath(QStringLiteral("Brezmor.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // Type=1 selects the Davis reader, and the rollover at 9 splits the catch-up into two log
        // days.
        settings.write(("[Station]\r\nType=1\r\nComPortName=" + simulator.devicePath().toUtf8()
                        + "\r\nRolloverHour=9\r\nSyncDavisClock=1\r\nForceVPBarUpdate=1\r\n"));
        // Logged up to 03:00 on the log day of the 14th, with 100 mm on the
        // console's season total then, 2 mm of it since that day began.
        QFile today(root.filePath(QStringLiteral("data/today.ini")));
        ASSERT_TRUE(today.open(QIODevice::WriteOnly));
        today.write("[General]\r\nDate=14/01/2024\r\nTimestamp=15/01/2024 03:00:00\r\n[Rain]\r\nStart=98\r\n");
    }
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                    ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    std::vector<int> progress;
    int catchUps = 0;
    QObject::connect(&program.hub(), &EngineHub::catchUpProgress, &program.hub(), [&](int p) { progress.push_back(p); });
    QObject::connect(&program.hub(), &EngineHub::catchUpStarted, &program.hub(), [&] { ++catchUps; });
    program.startStation();
    ASSERT_NE(dynamic_cast<VantageReader*>(program.reader()), nullptr) << "the configured type makes the Davis reader";

    RunEventsUntil([&] { return program.timedWorkStarted(); });
    ASSERT_TRUE(program.timedWorkStarted()) << ProgramLogLines(root.path()).join(u'\n').toStdString();
    CurrentConditions& conditions = program.core().conditions();
    const QStringList log = ProgramLogLines(root.path());
    EXPECT_FALSE(log.filter(QStringLiteral("VP2: Number of history records = 18")).isEmpty());
    // Exactly one rollover during the catch-up, at 09:00 on the 15th.
    EXPECT_EQ(log.filter(QStringLiteral("VP2: Day rollover ")).size(), 1);
    EXPECT_FALSE(log.filter(QStringLiteral("VP2: Day rollover 15/01/2024 09:00")).isEmpty());
    // One log line per archive entry, and one day file line from the single rollover.
    EXPECT_EQ(FileLines(root.filePath(QStringLiteral("data/Jan24log.txt"))).size(), 18);
    EXPECT_EQ(FileLines(root.filePath(QStringLiteral("data/dayfile.txt"))).size(), 1);
    EXPECT_GE(catchUps, 1);
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 100) != progress.end()) << "the download reached its end";

    // One base for the rain counter, from the today file through the
    // rollover to the live readings.
    const float total = simulator.simulator().seasonRainClicks() * 0.2f;
    EXPECT_NEAR(conditions.rainCounter, total, 1e-3);
    // Yesterday is the 2 mm already counted in the today file plus every archived click before
    // 09:00; a start of 0.0 takes in all the early entries.
    EXPECT_NEAR(conditions.rainYesterday, 2.0f + rainMm(0.0, nine - kOneMinute), 1e-3);
    EXPECT_NEAR(conditions.rainToday, rainMm(nine, clock.now()), 1e-3);

    const std::optional<VantageClockTime> set = simulator.simulator().timeSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->hour, 12);
    EXPECT_EQ(set->day, 15);

    conditions.lastDataRead = 0.0;
    // Waits for a live reading and at least three LOOP requests, so several live cycles have run.
    RunEventsUntil([&] { return conditions.lastDataRead != 0.0 && simulator.simulator().commands().count(QStringLiteral("LOOP 1")) >= 3; });
    EXPECT_FLOAT_EQ(conditions.outdoorTemp, 11.3f) << "52.3 °F, live";
    EXPECT_NEAR(conditions.rainToday, rainMm(nine, clock.now()), 1e-3) << "no jump when live readings start";
    // The simulated clock never moves, so every cycle falls in the same minute and BARREAD goes
    // out once.
    EXPECT_EQ(simulator.simulator().commands().count(QStringLiteral("BARREAD")), 1) << "once in the minute that stands still";
    program.FormClose();
}

// With a lossy wake and two garbled packets the reader still gets an outdoor temperature and
// reports nothing. A console that never answers yields one error -2 message, and FormClose must
// still return.
TEST(VantageEndToEnd, AFaultyLineIsRiddenOutAndASilentConsoleNeverHangsTheClose)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "a silent console" : "a lossy wake and garbled packets");
        QTemporaryDir root;
        SimulatedClock clock(EncodeDateTime(2024, 1, 15, 12, 0));
        VantageSimulatorSettings console;
        console.silent = silent;
        console.lossyWake = true;
        console.badLoopPackets = 2;
        VantageSimulatorThread simulator(console, root.filePath(QStringLiteral("tty")));
        {
            QFile settings(root.filePath(QStringLiteral("Brezmor.ini")));
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            // Type=0 here does not matter, since startStation is given a factory that always
            // builds the Davis reader.
            settings.write("[Station]\r\nType=0\r\nComPortName=" + simulator.devicePath().toUtf8() + "\r\n");
        }
        Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                        ClockDrive::Live);
        ASSERT_TRUE(program.FormCreate());
        QStringList messages;
        QObject::connect(&program.hub(), &EngineHub::stationMessage, &program.hub(), [&](const QString& text) { messages << text; });
        program.startStation([](const ReaderSettings& settings, ReaderContext& context) {
            // The real console factory with short timings, so retries and the silent case finish
            // quickly.
            return std::make_unique<VantageReader>(settings, context, MakeVantageConsoleFactory(kQuick));
        }, false);
        if (silent) {
            RunEventsUntil([&] { return !messages.isEmpty(); });
            EXPECT_EQ(messages, QStringList{QStringLiteral("Error -2 while trying to initialise the station. Please "
                                                           "check your connections and settings.")});
        } else {
            RunEventsUntil([&] { return program.core().conditions().outdoorTempReceived; });
            EXPECT_TRUE(program.core().conditions().outdoorTempReceived);
            EXPECT_TRUE(messages.isEmpty());
        }
        // In the silent pass this close comes while the reader may still be waiting on the
        // console.
        program.FormClose();
    }
}

}  // namespace
}  // namespace brezmor
