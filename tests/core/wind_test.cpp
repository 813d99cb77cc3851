/*
 * Tests WeatherCore's handling of wind readings through DoWind, on the fixture's fresh core. It
 * covers bearing calibration, the ring of recent speeds, the vector-mean average bearing, the wind
 * rose, display texts, the order of record, alarm and today's-extreme steps, and survival of
 * non-finite settings and readings. DoWind takes a bearing, the reading's speed, the station's
 * average and a time. The tests give times as offsets from noon through at(), and change settings
 * between calls on the same core, so each reading sees the settings current at its call. The
 * compass sector, Beaufort and wind run free functions are checked on their own.
 */
#include "core/wind.h"

#include "weather_core_fixture.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace brezmor {
namespace {

// These values are fed into readings and settings to check that nothing non-finite reaches the
// records, today's extremes or the wind run.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class WindTest : public WeatherCoreTest {
protected:
    // A steady wind: one reading every ten seconds from `start` on.
    void steady(int bearing, float speed, int readings, double startSeconds = 0.0)
    {
        // Speed is passed as both the reading and the station average, so either averaging mode
        // sees the same wind.
        for (int i = 0; i < readings; ++i)
            m_core->DoWind(bearing, speed, speed, at(startSeconds + i * 10.0));
    }

    [[nodiscard]] const CurrentConditions& conditions() const { return m_core->conditions(); }

    // Reads the debug log in the test folder; an absent or unopenable file reads as an empty
    // string.
    [[nodiscard]] QString debugLog() const
    {
        QFile file(m_folder.filePath(QStringLiteral("debug.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
};

// One bearing row: the raw station bearing, the WindDirOffset and UseZeroBearing settings, the
// speed, and the expected calibrated bearing and compass text.
struct BearingCase {
    const char* why;
    int stationBearing;
    int offset;
    float speed;
    bool useZeroBearing;
    int expected;
    const char* compass;
};

TEST_F(WindTest, CalibratedBearingStaysWithinOneTo360)
{
    // 355 + 10 wraps to 5, 5 − 10 wraps to 355, and 100 + 720 is two whole turns back to 100. With
    // UseZeroBearing, a calm reading reports bearing 0 and "---", while any nonzero speed keeps
    // its bearing. In the last row 359 + 2147483647 reduces to 359 + 127 = 486, which is 126, in
    // the SE sector.
    const BearingCase cases[] = {
        {"a positive offset carries past north", 355, 10, 3.0f, false, 5, "N"},
        {"a negative offset wraps below north", 5, -10, 3.0f, false, 355, "N"},
        {"north is 360, never 0", 0, 0, 3.0f, false, 360, "N"},
        {"360 stays 360", 360, 0, 3.0f, false, 360, "N"},
        {"an offset of whole turns changes nothing", 100, 720, 3.0f, false, 100, "E"},
        {"calm keeps its bearing unless told otherwise", 90, 0, 0.0f, false, 90, "E"},
        {"calm has no bearing with UseZeroBearing", 90, 0, 0.0f, true, 0, "---"},
        {"moving air keeps its bearing with UseZeroBearing", 0, 0, 0.1f, true, 360, "N"},
        {"an absurd offset cannot overflow", 359, std::numeric_limits<int>::max(), 3.0f, false, 126, "SE"},
    };
    watch();
    // All rows share one core, and each row sets both settings before its reading, so no offset
    // carries from one row to the next.
    for (const BearingCase& c : cases) {
        m_settings.setInteger(Setting::WindDirOffset, c.offset);
        m_settings.setBoolean(Setting::UseZeroBearing, c.useZeroBearing);
        m_core->DoWind(c.stationBearing, c.speed, c.speed, at(0));
        EXPECT_EQ(conditions().bearing, c.expected) << c.why;
        EXPECT_EQ(m_observer.text(Display::Bearing), QString::number(c.expected)) << c.why;
        EXPECT_EQ(m_observer.text(Display::BearingCompass), QString::fromLatin1(c.compass)) << c.why;
    }
}

TEST_F(WindTest, SteadyWindAveragesToItsOwnBearing)
{
    // Cut whole degrees must not turn the noise of the single sums into a
    // degree too many or too few, at the cardinal points or anywhere else.
    for (int bearing = 1; bearing <= 360; ++bearing) {
        // Each bearing's five readings start an hour after the previous bearing's, so earlier
        // readings have left the ten-minute window and only this bearing is averaged.
        steady(bearing, 4.3f, 5, bearing * 3600.0);
        ASSERT_EQ(conditions().averageBearing, bearing) << "steady wind from " << bearing;
    }
}

TEST_F(WindTest, AverageBearingIsTheVectorMean)
{
    // Each group of readings is an hour after the last, so only its own readings fall inside the
    // ten-minute window.
    m_core->DoWind(80, 10.0f, 0.0f, at(0));
    m_core->DoWind(100, 10.0f, 0.0f, at(10));
    EXPECT_EQ(conditions().averageBearing, 90) << "symmetric about east";

    m_core->DoWind(30, 10.0f, 0.0f, at(3600));
    m_core->DoWind(60, 10.0f, 0.0f, at(3610));
    EXPECT_EQ(conditions().averageBearing, 45) << "symmetric about north-east, the old readings gone";

    // X = 20, Y = 10: the arctangent 26.57 is cut to 26, so 90 - 26 = 64,
    // although the true mean is 63.4.
    m_core->DoWind(360, 10.0f, 0.0f, at(7200));
    m_core->DoWind(90, 10.0f, 0.0f, at(7210));
    m_core->DoWind(90, 10.0f, 0.0f, at(7220));
    EXPECT_EQ(conditions().averageBearing, 64);

    // South-west quadrant: X < 0 gives 270 - a.
    m_core->DoWind(180, 10.0f, 0.0f, at(10800));
    // The south reading gives Y = −10 and the west one X = −20, so the arctangent of 10/20 is
    // taken.
    m_core->DoWind(270, 20.0f, 0.0f, at(10810));
    EXPECT_EQ(conditions().averageBearing, 244) << "arctangent of 0.5 is 26.57, cut to 26";
}

TEST_F(WindTest, AverageBearingOfOpposedWindsIsZero)
{
    // Equal winds from east and west leave an X sum of exactly 0.
    m_core->DoWind(90, 5.0f, 0.0f, at(0));
    m_core->DoWind(270, 5.0f, 0.0f, at(10));
    // The expected 0 lies outside the 1..360 range that real bearings use.
    EXPECT_EQ(conditions().averageBearing, 0);
}

TEST_F(WindTest, ZeroAverageGivesZeroAverageBearingOnlyWithUseZeroBearing)
{
    // Wind10MinAverage is not set here, so the core uses the station's average, 0.
    m_core->DoWind(90, 3.0f, 0.0f, at(0));
    EXPECT_EQ(conditions().averageBearing, 90) << "a station average of 0 alone changes nothing";

    m_settings.setBoolean(Setting::UseZeroBearing, true);
    // The observer starts with this reading. The reading's bearing stays 90 because its speed is
    // 3; only the average bearing drops to 0.
    watch();
    m_core->DoWind(90, 3.0f, 0.0f, at(10));
    EXPECT_EQ(conditions().bearing, 90);
    EXPECT_EQ(conditions().averageBearing, 0);
    EXPECT_EQ(m_observer.text(Display::AverageBearing), QStringLiteral("0"));
    EXPECT_EQ(m_observer.text(Display::AverageBearingCompass), QStringLiteral("---"));
}

// One ageing row: the time of the second reading relative to the first, and the average, gust and
// average bearing expected afterwards.
struct AgeingCase {
    const char* why;
    double secondReadingAfter;
    float expectedAverage;
    float expectedGust;
    int expectedAverageBearing;
};

TEST_F(WindTest, ReadingsOlderThanTenMinutesDropOut)
{
    // While both readings count, the average is (10 + 2) / 2 = 6, the gust is the larger 10, and X
    // = 10 − 2 = 8 keeps the mean east at 90. Once the first reading is out, only the 2 m/s
    // westerly remains. Dating the second reading half an hour before the first makes the first
    // look later than the newest, and it is left out the same way.
    const AgeingCase cases[] = {
        {"nine minutes on, both readings count", 540.0, 6.0f, 10.0f, 90},
        {"just under ten minutes, both still count", 599.0, 6.0f, 10.0f, 90},
        {"just over ten minutes the first is out", 601.0, 2.0f, 2.0f, 270},
        {"eleven minutes on, only the new one counts", 660.0, 2.0f, 2.0f, 270},
        {"a clock put back half an hour ignores the later-dated reading", -1800.0, 2.0f, 2.0f, 270},
    };
    m_settings.setBoolean(Setting::Wind10MinAverage, true);
    for (const AgeingCase& c : cases) {
        // A new core per row starts with empty rings; the settings, hub and diagnostics carry over
        // from the fixture.
        m_core = std::make_unique<WeatherCore>(m_settings, m_clock, m_regional, m_diagnostics, m_hub,
                                               m_folder.filePath(QStringLiteral("data")));
        m_core->DoWind(90, 10.0f, 0.0f, at(0));
        m_core->DoWind(270, 2.0f, 0.0f, at(c.secondReadingAfter));
        EXPECT_FLOAT_EQ(conditions().windAverage, c.expectedAverage) << c.why;
        EXPECT_FLOAT_EQ(conditions().windGust, c.expectedGust) << c.why;
        EXPECT_EQ(conditions().averageBearing, c.expectedAverageBearing) << c.why;
        // Leaving the window only stops a reading counting; its ring slot keeps the 10 until it is
        // overwritten.
        EXPECT_EQ(m_core->windHistory().speeds[0].speed, 10.0f) << c.why << ": the ring still holds it";
    }
}

TEST_F(WindTest, TheRingsHoldTheLast200Readings)
{
    m_settings.setBoolean(Setting::Wind10MinAverage, true);
    // Two readings a second: 50 strong ones, then 200 light ones, all within
    // two minutes, so only the ring size pushes the strong ones out.
    for (int i = 0; i < 250; ++i)
        m_core->DoWind(i < 50 ? 180 : 90, i < 50 ? 20.0f : 1.0f, 0.0f, at(i * 0.5));
    // 250 readings into 200 slots leave the next write at slot 250 − 200 = 50. None of the 50
    // strong southerly readings remain to raise the average, the gust or the bearing.
    EXPECT_FLOAT_EQ(conditions().windAverage, 1.0f);
    EXPECT_FLOAT_EQ(conditions().windGust, 1.0f);
    EXPECT_EQ(conditions().averageBearing, 90);
    EXPECT_EQ(m_core->windHistory().speedIndex, 50);
}

TEST_F(WindTest, TenMinuteAverageMultiplies)
{
    m_settings.setBoolean(Setting::Wind10MinAverage, true);
    m_settings.setReal(Setting::WindComp, 1.5);
    m_settings.setSingle(Setting::WindSpeedMult, 2.0f);
    m_settings.setSingle(Setting::WindGustMult, 1.25f);
    m_core->DoWind(90, 2.0f, 99.0f, at(0));
    m_core->DoWind(90, 4.0f, 99.0f, at(10));
    // The ring's mean of 2 and 4 is 3, scaled by WindComp 1.5 and WindSpeedMult 2 to 9. The gust
    // and the latest speed are the ring's 4 scaled by WindGustMult to 5, and the raw speed keeps
    // the unscaled 4.
    EXPECT_FLOAT_EQ(conditions().windAverage, 3.0f * 1.5f * 2.0f) << "the station average is ignored";
    EXPECT_FLOAT_EQ(conditions().windGust, 4.0f * 1.25f);
    EXPECT_FLOAT_EQ(conditions().latestWindSpeed, 4.0f * 1.25f);
    EXPECT_FLOAT_EQ(conditions().rawWindSpeed, 4.0f);
}

TEST_F(WindTest, StationAverageWhenNotAveragingItself)
{
    // A station that sends its current speed again as the average.
    m_settings.setReal(Setting::WindComp, 1.5);
    m_settings.setSingle(Setting::WindSpeedMult, 2.0f);
    m_settings.setSingle(Setting::WindGustMult, 1.25f);
    m_core->DoWind(90, 8.0f, 8.0f, at(0));
    m_core->DoWind(90, 4.0f, 4.0f, at(10));
    // Without its own averaging the core applies the same two factors to the last station average:
    // 4 × 1.5 × 2 = 12. The gust is the ring's highest speed: 8 × 1.25 = 10.
    EXPECT_FLOAT_EQ(conditions().windAverage, 4.0f * 1.5f * 2.0f);
    EXPECT_FLOAT_EQ(conditions().latestWindSpeed, 4.0f * 1.25f);
    EXPECT_FLOAT_EQ(conditions().windGust, 8.0f * 1.25f) << "the gust still comes from the ring";
}

TEST_F(WindTest, RoseKeepsTheNewest3600Entries)
{
    // One east reading of 100 and then 3599 south readings of 1 fill every rose slot; sectors 4
    // and 8 are east and south.
    m_core->DoWind(90, 100.0f, 0.0f, at(0));
    for (int i = 1; i < WindHistory::kRoseSize; ++i)
        m_core->DoWind(180, 1.0f, 0.0f, at(i));
    auto totals = m_core->windRoseTotals();
    EXPECT_FLOAT_EQ(totals[4], 100.0f) << "east";
    EXPECT_FLOAT_EQ(totals[8], 3599.0f) << "south";
    EXPECT_EQ(m_core->windHistory().roseFill, WindHistory::kRoseSize - 1);
    EXPECT_EQ(m_core->windHistory().roseIndex, 0);

    // One more reading replaces the east entry in slot 0 with a south one.
    m_core->DoWind(180, 1.0f, 0.0f, at(3600));
    totals = m_core->windRoseTotals();
    EXPECT_FLOAT_EQ(totals[4], 0.0f) << "the oldest entry was overwritten";
    EXPECT_FLOAT_EQ(totals[8], 3600.0f);
    EXPECT_EQ(m_core->windHistory().roseIndex, 1);
    EXPECT_EQ(m_core->windHistory().roseBearings[0], 180);
}

TEST_F(WindTest, RoseReachesTheDisplayOnlyWhenWatched)
{
    // This reading comes before watch(), so the observer sees no update for it, yet it is counted
    // in the totals.
    m_core->DoWind(45, 3.0f, 0.0f, at(0));
    watch();
    m_core->DoWind(45, 2.0f, 0.0f, at(10));
    // Each watched reading raises one windRoseChanged, so the two readings give two updates; 350
    // falls in north's sector 0.
    m_core->DoWind(350, 4.0f, 0.0f, at(20));
    EXPECT_EQ(m_observer.roseUpdates, 2);
    std::array<float, 16> expected{};
    expected[2] = 5.0f;  // NE, including the reading before anyone watched
    expected[0] = 4.0f;  // 350 is north
    EXPECT_EQ(m_observer.rose, expected) << "the totals include the reading just taken";
    EXPECT_EQ(m_core->windRoseTotals(), expected);
}

TEST(CompassSector, SixteenSectorsOf22AndAHalfDegrees)
{
    // Each sector spans 22.5 degrees centred on its compass point, with sector 0 as north, so 11
    // is still north and 12 is sector 1. Likewise 348 is sector 15 and 349 is north again.
    // Bearings outside 0..360 are first reduced by whole turns: −90 is 270 (sector 12), −30 is 330
    // (sector 15) and 372 is 12 (sector 1).
    const struct {
        int bearing;
        int sector;
    } cases[] = {{0, 0},   {360, 0}, {11, 0},   {12, 1},   {348, 15}, {349, 0},  {90, 4},
                 {180, 8}, {-10, 0}, {-90, 12}, {-30, 15}, {361, 0},  {372, 1},  {720, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CompassSector(c.bearing), c.sector) << c.bearing;
    // Even the int extremes must give an index from 0 to 15.
    for (const int bearing : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        const int sector = CompassSector(bearing);
        EXPECT_TRUE(sector >= 0 && sector < 16) << bearing;
    }
}

TEST_F(WindTest, StepsRunInOrderRecordsBeforeAlarmsBeforeTodaysExtremes)
{
    // Only the two named today's-extreme fields and the two named alarms are listed; other display
    // changes are ignored.
    StepRecorder recorder;
    recordSteps(recorder,
                {{Display::TodayHighGust, QStringLiteral("today gust")}, {Display::TodayHighWind, QStringLiteral("today wind")}},
                {{AlarmId::HighGust, QStringLiteral("gust")}, {AlarmId::HighWind, QStringLiteral("wind")}});
    // Both alarms are set at 5, below the reading's gust of 12 and average of 9, so both alarms
    // fire and both records are set.
    m_settings.setBoolean(Setting::HighGustAlarmSet, true);
    m_settings.setSingle(Setting::alarmhighgust, 5.0f);
    m_settings.setBoolean(Setting::HighWindAlarmSet, true);
    m_settings.setSingle(Setting::alarmhighwind, 5.0f);
    // The clock and the reading are both 30 seconds past noon, so the record times equal at(30)
    // and today's gust time reads 12:00.
    m_clock.setNow(at(30));

    m_core->DoWind(225, 12.0f, 9.0f, at(30));
    // Disconnecting here keeps the status-panel and today-file steps below out of the event list.
    m_hub.disconnect(&recorder);

    // The list pins the exact sequence, so moving a step inside DoWind makes this comparison fail.
    const QStringList expected = {QStringLiteral("record 2"),        QStringLiteral("alarm gust"),
                                  QStringLiteral("today gust 12.0"), QStringLiteral("today wind 9.0"),
                                  QStringLiteral("alarm wind"),      QStringLiteral("record 3")};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_FLOAT_EQ(m_core->records().record(HighGustRecord).value, 12.0f);
    EXPECT_DOUBLE_EQ(m_core->records().record(HighGustRecord).time, at(30));
    EXPECT_FLOAT_EQ(m_core->records().record(HighWindRecord).value, 9.0f);
    EXPECT_TRUE(conditions().windReceived);

    const TodayExtremes& today = conditions().today;
    EXPECT_FLOAT_EQ(today.highGust, 12.0f);
    EXPECT_EQ(today.highGustBearing, 225);
    EXPECT_EQ(today.highGustTime, QStringLiteral("12:00"));
    EXPECT_FLOAT_EQ(today.highWind, 9.0f);

    // After DoStatusPanel, a separate TodayFiles reader on the same data folder reads the file
    // back, so the check covers what reached disk rather than the core's memory.
    m_core->DoStatusPanel();
    TodayFiles reader(m_folder.filePath(QStringLiteral("data")), m_clock, m_regional, m_diagnostics);
    CurrentConditions restored;
    reader.ReadTodayfile(restored);
    EXPECT_FLOAT_EQ(reader.snapshot().extremes.highGust, 12.0f) << "the today file was rewritten";
    EXPECT_EQ(reader.snapshot().extremes.highGustBearing, 225);
    EXPECT_FLOAT_EQ(reader.snapshot().extremes.highWind, 9.0f);
}

TEST_F(WindTest, WeakerWindLeavesTodayAndRecordsAlone)
{
    // Two minutes later a reading weaker in both gust and average arrives, so the first reading's
    // gust, its bearing and its average remain today's highs and the records.
    m_core->DoWind(90, 10.0f, 6.0f, at(0));
    m_core->DoWind(180, 4.0f, 3.0f, at(120));
    EXPECT_FLOAT_EQ(conditions().today.highGust, 10.0f);
    EXPECT_EQ(conditions().today.highGustBearing, 90);
    EXPECT_FLOAT_EQ(conditions().today.highWind, 6.0f);
    EXPECT_FLOAT_EQ(m_core->records().record(HighGustRecord).value, 10.0f);
    EXPECT_FLOAT_EQ(m_core->records().record(HighWindRecord).value, 6.0f);
}

TEST_F(WindTest, DisplayShowsTheWindGroup)
{
    watch();
    // Ten-minute averaging is off, so the latest speed and gust show the reading's 5.0 and the
    // average shows the station's 5.5. 5.5 m/s is exactly the lower limit of force 4, so the
    // caption names a moderate breeze.
    m_core->DoWind(270, 5.0f, 5.5f, at(0));
    EXPECT_EQ(m_observer.text(Display::LatestWind), QStringLiteral("5.0"));
    EXPECT_EQ(m_observer.text(Display::WindGust), QStringLiteral("5.0"));
    EXPECT_EQ(m_observer.text(Display::WindAverage), QStringLiteral("5.5"));
    EXPECT_EQ(m_observer.text(Display::AverageBearing), QStringLiteral("270"));
    EXPECT_EQ(m_observer.text(Display::AverageBearingCompass), QStringLiteral("W"));
    EXPECT_EQ(m_observer.text(Display::WindCaption), QStringLiteral("Wind - F4 Moderate breeze"));
}

TEST_F(WindTest, BrokenSumsKeepThePreviousAverageBearingAndSayWhy)
{
    watch();
    m_core->DoWind(90, 5.0f, 5.0f, at(0));
    ASSERT_EQ(conditions().averageBearing, 90);

    m_settings.setSingle(Setting::WindGustMult, kNaN);
    // With the gust multiplier NaN, this reading leaves both bearing sums NaN, as the expected log
    // line shows.
    m_core->DoWind(270, 5.0f, 5.0f, at(10));
    EXPECT_EQ(conditions().averageBearing, 90);
    EXPECT_EQ(m_observer.text(Display::Heading), QStringLiteral("Error!"));
    EXPECT_TRUE(debugLog().contains(QStringLiteral("***Error in average bearing calc: X = nan Y = nan")))
        << qPrintable(debugLog());
    EXPECT_FALSE(m_diagnostics.debug.enabled()) << "the debug log stays as it was";
    EXPECT_EQ(m_observer.text(Display::WindAverage), QStringLiteral("5.0")) << "the later steps still ran";
    EXPECT_TRUE(conditions().windReceived);
}

struct BadSettingCase {
    const char* why;
    Setting setting;
    double value;
};

TEST_F(WindTest, NonFiniteCalibrationNeverCrashes)
{
    // WindComp is a real setting and goes through setReal; the two multipliers are single
    // settings. Each bad value is tried both with and without the core's own ten-minute average.
    const BadSettingCase cases[] = {
        {"gust multiplier NaN", Setting::WindGustMult, kNaN},
        {"gust multiplier infinite", Setting::WindGustMult, kInf},
        {"speed multiplier NaN", Setting::WindSpeedMult, kNaN},
        {"speed multiplier minus infinity", Setting::WindSpeedMult, -kInf},
        {"compensation NaN", Setting::WindComp, kNaN},
        {"compensation infinite", Setting::WindComp, kInf},
    };
    watch();
    for (const BadSettingCase& c : cases) {
        for (const bool ownAverage : {false, true}) {
            m_settings.setBoolean(Setting::Wind10MinAverage, ownAverage);
            if (c.setting == Setting::WindComp)
                m_settings.setReal(c.setting, c.value);
            else
                m_settings.setSingle(c.setting, static_cast<float>(c.value));
            m_core->DoWind(200, 7.0f, 6.0f, at(0));
            // A NaN speed with an infinite station average follows a normal reading, so each case
            // meets a bad setting and a bad reading, then a minute of wind run.
            m_core->DoWind(200, kNaN, kInf, at(10));
            m_core->addWindRunMinute();
            EXPECT_TRUE(conditions().averageBearing >= 0 && conditions().averageBearing <= 360) << c.why;
            EXPECT_TRUE(std::isfinite(conditions().windRunToday)) << c.why;
            EXPECT_TRUE(std::isfinite(m_core->records().record(HighGustRecord).value)) << c.why;
            EXPECT_TRUE(std::isfinite(m_core->records().record(HighWindRecord).value)) << c.why;
            EXPECT_TRUE(std::isfinite(conditions().today.highGust)) << c.why;
            EXPECT_TRUE(std::isfinite(conditions().today.highWind)) << c.why;
        }
        // All three settings return to 1 after each case, so only one bad value is in force at a
        // time.
        m_settings.setSingle(Setting::WindGustMult, 1.0f);
        m_settings.setSingle(Setting::WindSpeedMult, 1.0f);
        m_settings.setReal(Setting::WindComp, 1.0);
    }
}

// One Beaufort row: a speed in a given unit, the expected force number and the expected
// description.
struct BeaufortCase {
    const char* why;
    float speed;
    WindUnit unit;
    int force;
    const char* description;
};

TEST(Beaufort, ForceFromTenthsOfMetresPerSecond)
{
    // The speed is taken in tenths of a metre per second before the table is applied. So 5.4 m/s
    // is 54 tenths, below the force-4 limit of 55, and 0.25 m/s rounds to 3 tenths, the force-1
    // limit. A negative or NaN speed counts as calm, and anything past the table, infinity
    // included, as hurricane.
    const BeaufortCase cases[] = {
        {"5.4 m/s is still a gentle breeze", 5.4f, WindUnit::MetresPerSecond, 3, "Gentle breeze"},
        {"5.5 m/s is a moderate breeze", 5.5f, WindUnit::MetresPerSecond, 4, "Moderate breeze"},
        {"12 mph is 5.3 m/s", 12.0f, WindUnit::MilesPerHour, 3, "Gentle breeze"},
        {"12.4 mph rounds to 5.5 m/s", 12.4f, WindUnit::MilesPerHour, 4, "Moderate breeze"},
        {"19.8 km/h is 5.5 m/s", 19.8f, WindUnit::KilometresPerHour, 4, "Moderate breeze"},
        {"10.7 knots is 5.5 m/s", 10.7f, WindUnit::Knots, 4, "Moderate breeze"},
        {"10.6 knots is 5.4 m/s", 10.6f, WindUnit::Knots, 3, "Gentle breeze"},
        {"calm", 0.0f, WindUnit::MetresPerSecond, 0, "Calm"},
        {"0.25 rounds up to 0.3", 0.25f, WindUnit::MetresPerSecond, 1, "Light Air"},
        {"far beyond the scale", 1e30f, WindUnit::Knots, 12, "Hurricane"},
        {"infinite wind", kInf, WindUnit::MetresPerSecond, 12, "Hurricane"},
        {"a negative speed is calm", -3.0f, WindUnit::MetresPerSecond, 0, "Calm"},
        {"no speed is calm", kNaN, WindUnit::MilesPerHour, 0, "Calm"},
        {"an unknown unit converts every speed to 0", 40.0f, static_cast<WindUnit>(7), 0, "Calm"},
    };
    for (const BeaufortCase& c : cases) {
        EXPECT_EQ(BeaufortNumber(c.speed, c.unit), c.force) << c.why;
        EXPECT_EQ(BeaufortForce(c.speed, c.unit), QString::number(c.force)) << c.why;
        EXPECT_EQ(BeaufortDescription(c.speed, c.unit), QString::fromLatin1(c.description)) << c.why;
    }
}

TEST(Beaufort, EveryLimitStartsTheNextForce)
{
    // limits[n] is the lowest speed, in tenths of m/s, of force n + 1; the loop checks both one
    // tenth below each limit and the limit itself.
    const int limits[] = {3, 16, 34, 55, 80, 108, 139, 172, 208, 245, 285, 327};
    const char* const descriptions[] = {"Calm",          "Light Air",  "Light breeze",  "Gentle breeze", "Moderate breeze",
                                        "Fresh breeze",  "Strong breeze", "Near gale", "Gale",          "Strong gale",
                                        "Storm",         "Violent storm", "Hurricane"};
    for (int force = 0; force < 12; ++force) {
        const float below = static_cast<float>(limits[force] - 1) / 10.0f;
        const float at = static_cast<float>(limits[force]) / 10.0f;
        EXPECT_EQ(BeaufortNumber(below, WindUnit::MetresPerSecond), force) << below << " m/s";
        EXPECT_EQ(BeaufortDescription(below, WindUnit::MetresPerSecond), QString::fromLatin1(descriptions[force]));
        EXPECT_EQ(BeaufortNumber(at, WindUnit::MetresPerSecond), force + 1) << at << " m/s";
        EXPECT_EQ(BeaufortDescription(at, WindUnit::MetresPerSecond), QString::fromLatin1(descriptions[force + 1]));
    }
}

TEST(WindRun, OneMinuteAtTheAverage)
{
    // Each increment is the distance covered in one minute at the given average, in that speed's
    // run unit. So 10 m/s × 60 s = 600 m = 0.6 km, a minute at 60 mph is 1 mile, and at 30 knots
    // 0.5 nautical miles. A third argument of 30 minutes gives 10 m/s × 1800 s = 18 km.
    EXPECT_FLOAT_EQ(WindRunIncrement(10.0f, WindUnit::MetresPerSecond), 0.6f) << "km";
    EXPECT_FLOAT_EQ(WindRunIncrement(60.0f, WindUnit::MilesPerHour), 1.0f) << "miles";
    EXPECT_FLOAT_EQ(WindRunIncrement(60.0f, WindUnit::KilometresPerHour), 1.0f) << "km";
    EXPECT_FLOAT_EQ(WindRunIncrement(30.0f, WindUnit::Knots), 0.5f) << "nautical miles";
    EXPECT_FLOAT_EQ(WindRunIncrement(10.0f, WindUnit::MetresPerSecond, 30), 18.0f) << "a logger interval";
}

TEST_F(WindTest, WindRunAccumulatesEachMinute)
{
    m_core->DoWind(90, 10.0f, 10.0f, at(0));
    watch();
    // Two single minutes plus a ten-minute step make twelve minutes at 10 m/s: 12 × 0.6 = 7.2 km.
    m_core->addWindRunMinute();
    m_core->addWindRunMinute();
    m_core->addWindRun(10);
    EXPECT_NEAR(conditions().windRunToday, 7.2f, 1e-5f);
    EXPECT_EQ(m_observer.text(Display::WindRunToday), QStringLiteral("7.2"));

    m_settings.setSingle(Setting::WindSpeedMult, kInf);
    m_core->DoWind(90, 10.0f, 10.0f, at(10));
    m_core->addWindRunMinute();
    EXPECT_NEAR(conditions().windRunToday, 7.2f, 1e-5f) << "an infinite average adds nothing";
}

}  // namespace
}  // namespace brezmor
