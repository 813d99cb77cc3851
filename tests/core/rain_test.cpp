/*
 * Checks how the core turns rain counter and rate readings into the day start, rain today, the
 * rain rate, records, alarms and today's highest rate. It also checks how DoTrends derives a rate
 * from counter samples for a station that sends none. RainTest creates the data folder and offers
 * helpers that mark the day start as known and declare a counter-only station. UsbRainRateTest
 * adds last-hour samples a minute apart that end at now. Tests that loop keep one fixture, so each
 * case resets what the previous one changed.
 */
#include "weather_core_fixture.h"

#include "core/records.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <vector>

namespace brezmor {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Reads a file as Latin-1 text so a test can search it for a logged line.
QString ReadText(const QString& path)
{
    return QString::fromLatin1(ReadBytes(path));
}

class RainTest : public WeatherCoreTest {
protected:
    // Start-up makes the data folder; the today file goes there.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(m_folder.filePath(QStringLiteral("data")))); }

    // As after a restart on the same log day: the day start is known.
    void startDayAt(float dayStart)
    {
        // Clearing rainNotInitialised makes the next DoRain compute rain today from this day
        // start, instead of taking its counter as a new start.
        m_core->conditions().rainCounterDayStart = dayStart;
        m_core->conditions().rainNotInitialised = false;
    }

    // A station that sends a counter without a rate, as the USB station does.
    void useCounterOnlyStation(bool catchUpRunning)
    {
        // The second field asks DoTrends to derive the rate from the counter. A running catch-up
        // blocks that, as the cases below show.
        m_core->setStationNeeds(StationNeeds{false, true});
        m_core->setCatchUpRunning(catchUpRunning);
    }
};

TEST_F(RainTest, FirstReadingOnlySetsTheDayStart)
{
    watch();
    // Although the reading carries a rate of 2.0, the first call only stores the counter 123.4 as
    // the day start. Rain today and the rate stay 0, and nothing is displayed.
    m_core->DoRain(123.4f, 2.0f, at(0));

    const CurrentConditions& conditions = m_core->conditions();
    EXPECT_FLOAT_EQ(conditions.rainCounterDayStart, 123.4f);
    EXPECT_FALSE(conditions.rainNotInitialised);
    EXPECT_FLOAT_EQ(conditions.rainToday, 0.0f);
    EXPECT_FLOAT_EQ(conditions.rainRate, 0.0f);
    EXPECT_TRUE(m_observer.texts.empty());
    EXPECT_TRUE(ReadText(m_diagnostics.program.filePath()).contains(" First rain data, raindaystart = 123.4"));
    EXPECT_TRUE(m_core->todayFileDirty()) << "the day start goes into the today file at the end of the cycle";

    // The second reading is the first that counts: 124.0 - 123.4 = 0.6. The check uses a tolerance
    // because of float rounding.
    m_core->DoRain(124.0f, -1.0f, at(60.0));
    EXPECT_NEAR(m_core->conditions().rainToday, 0.6f, 1e-4f);
    EXPECT_TRUE(m_core->conditions().rainReceived);
}

TEST_F(RainTest, RainTodayIsTheCalibratedRiseSinceTheDayStart)
{
    m_settings.setSingle(Setting::RainMult, 1.1f);
    startDayAt(40.0f);
    m_core->conditions().rainMonth = 20.0f;
    m_core->conditions().rainYear = 300.0f;
    m_core->conditions().rainYesterday = 2.0f;
    watch();

    // (50 - 40) x 1.1 = 11.0. The month and year shown add rain today to their stored totals (20 +
    // 11 and 300 + 11), and yesterday's 2.0 is shown multiplied, as 2.2.
    m_core->DoRain(50.0f, -1.0f, at(0));

    EXPECT_FLOAT_EQ(m_core->conditions().rainToday, 11.0f);
    EXPECT_EQ(m_observer.text(Display::RainToday), QStringLiteral("11.0"));
    EXPECT_EQ(m_observer.text(Display::RainMonth), QStringLiteral("31.0"));
    EXPECT_EQ(m_observer.text(Display::RainYear), QStringLiteral("311.0"));
    EXPECT_EQ(m_observer.text(Display::RainYesterday), QStringLiteral("2.2"));
    EXPECT_TRUE(m_core->conditions().rainReceived);
}

TEST_F(RainTest, CounterResetMovesTheDayStartSoRainTodayStays)
{
    // Debug logging is on so that the reset line can be found in debug.log after the flush.
    m_diagnostics.debug.setEnabled(true);
    startDayAt(40.0f);
    m_core->DoRain(45.0f, -1.0f, at(0));
    ASSERT_FLOAT_EQ(m_core->conditions().rainToday, 5.0f);

    // A counter of 2, below the previous 45, is taken as a reset. The day start becomes 2 - 5 =
    // -3, so rain today stays at 5, and later rises add to it: 3 - (-3) = 6.
    m_core->DoRain(2.0f, -1.0f, at(60.0));
    EXPECT_FLOAT_EQ(m_core->conditions().rainCounterDayStart, -3.0f);
    EXPECT_FLOAT_EQ(m_core->conditions().rainToday, 5.0f);

    m_core->DoRain(3.0f, -1.0f, at(120.0));
    EXPECT_FLOAT_EQ(m_core->conditions().rainToday, 6.0f);

    m_diagnostics.debug.flush();
    // The logged line carries the day start before the reset and the new counter.
    EXPECT_TRUE(ReadText(m_folder.filePath(QStringLiteral("debug.log")))
                    .contains(QStringLiteral("12:00:00 Rain reset? raindaystart = 40, raintotal = 2")));
}

TEST_F(RainTest, CounterResetKeepsRainTodayWithTheMultiplier)
{
    m_settings.setSingle(Setting::RainMult, 2.0f);
    startDayAt(40.0f);
    m_core->DoRain(45.0f, -1.0f, at(0));  // 10
    // Rain today is (45 - 40) x 2 = 10. After the reset to 1, the day start becomes 1 - 10 / 2 =
    // -4, so the kept rain is divided by the multiplier.
    m_core->DoRain(1.0f, -1.0f, at(60.0));
    EXPECT_FLOAT_EQ(m_core->conditions().rainCounterDayStart, -4.0f);
    EXPECT_FLOAT_EQ(m_core->conditions().rainToday, 10.0f);
}

TEST_F(RainTest, CounterResetWithAZeroMultiplierLeavesNumbers)
{
    m_settings.setSingle(Setting::RainMult, 0.0f);
    startDayAt(40.0f);
    m_core->DoRain(45.0f, -1.0f, at(0));
    // With multiplier 0, rain today is 0. The reset sets the day start to the counter 2, and rain
    // today stays 0.
    m_core->DoRain(2.0f, -1.0f, at(60.0));
    EXPECT_FLOAT_EQ(m_core->conditions().rainCounterDayStart, 2.0f);
    EXPECT_FLOAT_EQ(m_core->conditions().rainToday, 0.0f);
}

TEST_F(RainTest, AMultiplierThatIsNotANumberCountsAsOne)
{
    m_settings.setSingle(Setting::RainMult, kNaN);
    startDayAt(40.0f);
    // NaN counts as 1 for both the counter rise, 45 - 40 = 5, and the rate, 3.0.
    m_core->DoRain(45.0f, 3.0f, at(0));
    EXPECT_FLOAT_EQ(m_core->conditions().rainToday, 5.0f);
    EXPECT_FLOAT_EQ(m_core->conditions().rainRate, 3.0f);
}

TEST_F(RainTest, OnlyARateAboveMinusOneChangesTheRainRate)
{
    struct Case {
        const char* why;
        float rate;
        float expected;
    };
    const Case cases[] = {
        {"-1 means the station has no rate", -1.0f, 7.0f},
        {"below -1 as well", -5.0f, 7.0f},
        {"a rate of 0 is a rate", 0.0f, 0.0f},
        {"a rate is calibrated", 2.0f, 2.2f},
    };
    // The counter stays at the day start, so only the rate varies. Any rate of -1 or lower is
    // ignored, 0 is kept, and 2 x 1.1 = 2.2.
    m_settings.setSingle(Setting::RainMult, 1.1f);
    startDayAt(40.0f);
    for (const Case& c : cases) {
        // The rate is reset to 7.0 in each loop, so a case that ignores its rate shows 7.0.
        m_core->conditions().rainRate = 7.0f;
        m_core->DoRain(40.0f, c.rate, at(0));
        EXPECT_FLOAT_EQ(m_core->conditions().rainRate, c.expected) << c.why;
    }
}

TEST_F(RainTest, RateGoesToRecordThenAlarmThenTodaysHighest)
{
    startDayAt(40.0f);
    m_settings.setBoolean(Setting::HighRainRateAlarmSet, true);
    m_settings.setSingle(Setting::alarmhighrainrate, 5.0f);
    StepRecorder recorder;
    recordSteps(recorder, {{Display::TodayHighRainRate, QStringLiteral("today")}},
                {{AlarmId::HighRainRate, QStringLiteral("rate")}});

    // at(300) is 12:05. The rate of 12.0 sets the record, raises the alarm set at 5.0, and then
    // becomes today's highest, in that order.
    m_core->DoRain(40.0f, 12.0f, at(300.0));

    const QStringList expected = {QStringLiteral("record %1").arg(HighRainRateRecord), QStringLiteral("alarm rate"),
                                  QStringLiteral("today 12.0")};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_FLOAT_EQ(m_core->records().record(HighRainRateRecord).value, 12.0f);
    EXPECT_DOUBLE_EQ(m_core->records().record(HighRainRateRecord).time, at(300.0));
    EXPECT_FLOAT_EQ(m_core->conditions().today.highRainRate, 12.0f);
    EXPECT_EQ(m_core->conditions().today.highRainRateTime, QStringLiteral("12:05"));
}

TEST_F(RainTest, AnInfiniteRateOrCounterSetsNoRecordNorTodaysHighest)
{
    startDayAt(100.0f);
    // A finite reading first sets the values that must survive. An infinite rate and then an
    // infinite counter follow.
    m_core->DoRain(101.0f, 2.0f, at(0));
    const float highRate = m_core->conditions().today.highRainRate;
    // records is a reference, so the later checks read the current values.
    const AllTimeRecords& records = m_core->records();
    const float rateRecord = records.record(HighRainRateRecord).value;
    const float dailyRecord = records.record(HighDailyRainRecord).value;
    const float monthlyRecord = records.record(HighMonthlyRainRecord).value;
    m_core->DoRain(101.0f, kInf, at(60));
    m_core->DoRain(kInf, 2.0f, at(120));
    EXPECT_EQ(m_core->conditions().today.highRainRate, highRate);
    EXPECT_EQ(records.record(HighRainRateRecord).value, rateRecord);
    EXPECT_EQ(records.record(HighDailyRainRecord).value, dailyRecord);
    EXPECT_EQ(records.record(HighMonthlyRainRecord).value, monthlyRecord);
}

TEST_F(RainTest, DailyAndMonthlyRecordsCountRainToday)
{
    struct Case {
        const char* why;
        float monthlyRecord;
        float expectedMonthly;
    };
    const Case cases[] = {
        {"month before today plus rain today beats the record", 104.0f, 105.0f},
        {"a record equal to the month's rain stays", 105.0f, 105.0f},
        {"a record above the month's rain stays", 106.0f, 106.0f},
    };
    startDayAt(40.0f);
    // Rain today is 45 - 40 = 5 in every case, so the month's rain is 100 + 5 = 105. A record of
    // 104 is beaten, while 105 or 106 stays; the daily record of 4 is beaten by 5 each time.
    m_core->conditions().rainMonth = 100.0f;
    for (const Case& c : cases) {
        // Both records are set afresh in each loop.
        m_core->records().setRecord(HighMonthlyRainRecord, c.monthlyRecord, 1.0);
        m_core->records().setRecord(HighDailyRainRecord, 4.0f, 1.0);
        m_core->DoRain(45.0f, -1.0f, at(0));
        EXPECT_FLOAT_EQ(m_core->records().record(HighMonthlyRainRecord).value, c.expectedMonthly) << c.why;
        EXPECT_FLOAT_EQ(m_core->records().record(HighDailyRainRecord).value, 5.0f) << c.why;
    }
}

TEST_F(RainTest, HighRainTodayAlarmRaisesOnRainToday)
{
    m_settings.setBoolean(Setting::HighRainTodayAlarmSet, true);
    m_settings.setSingle(Setting::alarmhighraintoday, 4.0f);
    startDayAt(40.0f);
    // Rain today of 3 is below the limit of 4, so the alarm stays idle; 5 lies above the limit and
    // raises it.
    m_core->DoRain(43.0f, -1.0f, at(0));
    EXPECT_EQ(m_core->alarms().state(AlarmId::HighRainToday), AlarmState::Idle);
    m_core->DoRain(45.0f, -1.0f, at(60.0));
    EXPECT_EQ(m_core->alarms().state(AlarmId::HighRainToday), AlarmState::Raised);
}

class UsbRainRateTest : public RainTest {
protected:
    // Counters a minute apart, the last one at now.
    void minuteSamples(const std::vector<float>& counters)
    {
        // For n counters, sample i lies at (i + 1 - n) minutes, so the last one is at 0; eight
        // counters run from -7 to 0 minutes.
        const double count = static_cast<double>(counters.size());
        for (std::size_t i = 0; i < counters.size(); ++i)
            m_core->trends().AddLastHourSample(at((static_cast<double>(i) + 1.0 - count) * 60.0), counters[i]);
    }
};

TEST_F(UsbRainRateTest, RateIsTheRiseOverTheSamplesOfTheLastFiveAndAHalfMinutes)
{
    useCounterOnlyStation(false);
    // At -6 min the sample is outside the window; -5 min is the first inside.
    minuteSamples({9.0f, 10.0f, 10.2f, 10.3f, 10.4f, 10.5f, 10.6f, 10.7f});
    // The rate also becomes the record and today's highest, both stamped at now, 12:00.
    m_core->DoTrends(at(0));
    EXPECT_NEAR(m_core->conditions().rainRate, 6.0f, 1e-4f);  // 0.5 in 5 minutes
    EXPECT_NEAR(m_core->records().record(HighRainRateRecord).value, 6.0f, 1e-4f);
    EXPECT_DOUBLE_EQ(m_core->records().record(HighRainRateRecord).time, at(0));
    EXPECT_EQ(m_core->conditions().today.highRainRateTime, QStringLiteral("12:00"));
}

TEST_F(UsbRainRateTest, RateIsLeftAloneWhenItCannotBeDerived)
{
    struct Case {
        const char* why;
        bool rateFromCounter;
        bool catchUpRunning;
        std::vector<float> counters;
    };
    // Each case keeps the 7.0 rate for a different reason. A catch-up blocks the derivation, and a
    // station that sends its own rate needs none. A window holding only the last sample, or a -1
    // counter at either end, leaves nothing to compute from.
    const std::vector<Case> cases = {
        {"not while the history catch-up runs", true, true, {10.0f, 10.2f, 10.4f}},
        {"only for a station that sends no rate", false, false, {10.0f, 10.2f, 10.4f}},
        {"no sample in the window but the last", true, false, {10.0f}},
        {"a sample from a log line without counter", true, false, {-1.0f, 10.4f}},
        {"a last sample without counter", true, false, {10.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        m_core->setStationNeeds(StationNeeds{false, c.rateFromCounter});
        m_core->setCatchUpRunning(c.catchUpRunning);
        m_core->trends() = TrendSamples();
        // A sample half an hour back keeps the last-hour list non-empty, so DoTrends runs, but it
        // lies outside the rate window.
        m_core->trends().AddLastHourSample(at(-1800.0), 5.0f);
        minuteSamples(c.counters);
        m_core->conditions().rainRate = 7.0f;
        m_core->DoTrends(at(0));
        EXPECT_FLOAT_EQ(m_core->conditions().rainRate, 7.0f) << c.why;
    }
}

TEST_F(UsbRainRateTest, SamplesOfTheSameMomentGiveNoRate)
{
    useCounterOnlyStation(false);
    // Two samples at the same moment span zero seconds, so the rate stays as it was.
    m_core->trends().AddLastHourSample(at(0), 10.0f);
    m_core->trends().AddLastHourSample(at(0), 10.4f);
    m_core->conditions().rainRate = 7.0f;
    m_core->DoTrends(at(0));
    EXPECT_FLOAT_EQ(m_core->conditions().rainRate, 7.0f);
}

TEST_F(UsbRainRateTest, ACounterThatWentBackGivesRateZero)
{
    useCounterOnlyStation(false);
    // The counter falls from 10.4 at -2 minutes to 2.0 at now. The rate becomes 0 rather than
    // negative.
    minuteSamples({10.4f, 10.2f, 2.0f});
    m_core->conditions().rainRate = 7.0f;
    m_core->DoTrends(at(0));
    EXPECT_FLOAT_EQ(m_core->conditions().rainRate, 0.0f);
}

}  // namespace
}  // namespace brezmor
