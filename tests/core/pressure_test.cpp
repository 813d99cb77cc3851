/*
 * Exercises the core's handling of pressure readings, trends, trend texts and forecasts through a
 * fixture that joins a WeatherCore to settings, a clock, an observer of display texts and
 * diagnostics. Each test sets settings, records, sample lists or current conditions directly,
 * calls one entry point such as DoPressure, DoTrends, PressureTrendText, DoPressureTrendText or
 * DoForecast, and then checks conditions, records, alarms or display texts. The table-driven tests
 * loop over their cases inside one fixture instance. Where state from one case would reach the
 * next, the loop clears the sample lists or stops the observer.
 */
#include "weather_core_fixture.h"

#include "core/records.h"
#include "core/units.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <vector>

namespace brezmor {
namespace {

// Non-finite inputs: NaN settings must act as neutral values, and infinite readings must reach
// neither records nor today's extremes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Adds helpers that switch the pressure unit, fill both trend sample lists, and put the own
// forecaster's inputs straight into the current conditions.
class PressureTest : public WeatherCoreTest {
protected:
    // Stores the unit and then has the core reapply its unit settings, so later rounding,
    // formatting and conversion use the new unit.
    void usePressureUnit(PressureUnit unit)
    {
        m_settings.setInteger(Setting::PressureUnit, static_cast<int>(unit));
        m_core->applyUnitSettings();
    }

    // A three-hour list from `first` to `last`, a minute apart, and a
    // last-hour list so that the trends run.
    void fillLists(float firstTemp, float lastTemp, float firstPressure, float lastPressure)
    {
        TrendSamples& trends = m_core->trends();
        trends.AddLast3HourSample(at(-3 * 3600.0), firstTemp, firstPressure);
        trends.AddLast3HourSample(at(-60.0), (firstTemp + lastTemp) / 2, (firstPressure + lastPressure) / 2);
        trends.AddLast3HourSample(at(0), lastTemp, lastPressure);
        // DoTrends changes nothing without last-hour samples, as the empty-list test shows. These
        // two equal counters also give a rain of the last hour of zero.
        trends.AddLastHourSample(at(-3600.0), 10.0f);
        trends.AddLastHourSample(at(0), 10.0f);
    }

    // Turns on the own forecaster and writes its inputs into the current conditions directly,
    // bypassing DoPressure, so no offset or record logic touches them; the trend is per hour.
    void useOwnForecaster(float averageWind, int averageBearing, float pressure, float trendPerHour)
    {
        m_settings.setBoolean(Setting::UseBrezmorForecast, true);
        CurrentConditions& conditions = m_core->conditions();
        conditions.windAverage = averageWind;
        conditions.averageBearing = averageBearing;
        conditions.pressure = pressure;
        conditions.pressureTrend = trendPerHour;
    }
};

TEST_F(PressureTest, OffsetIsAddedBeforeTheLowestPressureRecordCompares)
{
    struct Case {
        const char* why;
        float recordBefore;
        float recordAfter;
    };
    const Case cases[] = {
        {"a record above 1013.5 is beaten by the calibrated value", 1013.6f, 1013.5f},
        {"a record equal to the calibrated value stays", 1013.5f, 1013.5f},
        {"a record between reading and calibrated value stays", 1014.0f, 1013.5f},
        {"a record below the calibrated value stays", 1013.4f, 1013.4f},
    };
    // With offset -1.5 each case calibrates the 1015.0 reading to 1013.5, and each loop sets the
    // record afresh. The 1014.0 case still ends at 1013.5, which shows the comparison uses the
    // calibrated value and not the raw 1015.0.
    m_settings.setSingle(Setting::PressOffset, -1.5f);
    for (const Case& c : cases) {
        m_core->records().setRecord(LowPressureRecord, c.recordBefore, 1.0);
        m_core->DoPressure(1015.0f, at(0));
        EXPECT_FLOAT_EQ(m_core->conditions().pressure, 1013.5f) << c.why;
        EXPECT_FLOAT_EQ(m_core->records().record(LowPressureRecord).value, c.recordAfter) << c.why;
    }
    // One finite reading is enough to mark pressure as received.
    EXPECT_TRUE(m_core->conditions().pressureReceived);
}

TEST_F(PressureTest, AnOffsetThatIsNotANumberCountsAsNone)
{
    // A NaN offset leaves 1015.0 unchanged, and the display shows it with one decimal.
    m_settings.setSingle(Setting::PressOffset, kNaN);
    watch();
    m_core->DoPressure(1015.0f, at(0));
    EXPECT_FLOAT_EQ(m_core->conditions().pressure, 1015.0f);
    EXPECT_EQ(m_observer.text(Display::Pressure), QStringLiteral("1015.0"));
}

// A garbled frame or an overflowing offset can give an infinite pressure; it
// would stand in the records and the today file for good, never beaten.
TEST_F(PressureTest, AnInfinitePressureSetsNeitherARecordNorTodaysExtremes)
{
    // A first finite reading gives today's extremes and the records something to compare against.
    m_core->DoPressure(1013.0f, at(0));
    const TodayExtremes before = m_core->conditions().today;
    const float highRecord = m_core->records().record(HighPressureRecord).value;
    const float lowRecord = m_core->records().record(LowPressureRecord).value;
    // Both signs are fed after the finite reading, and neither may replace the high or the low.
    for (const float pressure : {kInf, -kInf}) {
        m_core->DoPressure(pressure, at(60));
        EXPECT_EQ(m_core->conditions().today.highPressure, before.highPressure) << pressure;
        EXPECT_EQ(m_core->conditions().today.lowPressure, before.lowPressure) << pressure;
        EXPECT_EQ(m_core->records().record(HighPressureRecord).value, highRecord) << pressure;
        EXPECT_EQ(m_core->records().record(LowPressureRecord).value, lowRecord) << pressure;
    }
}

TEST_F(PressureTest, RecordsThenAlarmsThenTodaysExtremesHighBeforeLow)
{
    // A high record of 0 and a low record of 9999 make any reading break both records. Alarm
    // limits of 1000 and 1020 make 1013 raise both the high and the low alarm.
    m_core->records().setRecord(HighPressureRecord, 0.0f, 1.0);
    m_core->records().setRecord(LowPressureRecord, 9999.0f, 1.0);
    m_settings.setBoolean(Setting::HighPressAlarmSet, true);
    m_settings.setSingle(Setting::alarmhighpress, 1000.0f);
    m_settings.setBoolean(Setting::LowPressAlarmSet, true);
    m_settings.setSingle(Setting::alarmlowpress, 1020.0f);

    // The recorder collects record, alarm and display events in the order the core emits them,
    // labelled with the names given here.
    StepRecorder recorder;
    recordSteps(recorder,
                {{Display::TodayHighPressure, QStringLiteral("today high")},
                 {Display::TodayLowPressure, QStringLiteral("today low")}},
                {{AlarmId::HighPress, QStringLiteral("high")}, {AlarmId::LowPress, QStringLiteral("low")}});

    m_core->DoPressure(1013.0f, at(0));

    // Record ids appear as numbers. Each record comes before its alarm, high comes before low, and
    // today's extremes come last, both at the reading.
    const QStringList expected = {QStringLiteral("record 9"),          QStringLiteral("alarm high"),
                                  QStringLiteral("record 8"),          QStringLiteral("alarm low"),
                                  QStringLiteral("today high 1013.0"), QStringLiteral("today low 1013.0")};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(PressureTest, TodaysExtremesKeepTheReadingsTimeAndReachTheTodayFile)
{
    watch();
    // The at() offsets are seconds from 12:00, as the expected times show. The day's first reading
    // becomes both high and low, and later readings then move only the side they beat.
    m_core->DoPressure(1013.0f, at(-3600.0 - 120.0));  // 10:58
    m_core->DoPressure(1014.2f, at(300.0));  // 12:05
    m_core->DoPressure(1013.5f, at(600.0));  // neither
    // After DoStatusPanel the today file must exist at the core's today path.
    m_core->DoStatusPanel();

    const TodayExtremes& today = m_core->conditions().today;
    EXPECT_FLOAT_EQ(today.highPressure, 1014.2f);
    EXPECT_EQ(today.highPressureTime, QStringLiteral("12:05"));
    EXPECT_FLOAT_EQ(today.lowPressure, 1013.0f);
    EXPECT_EQ(today.lowPressureTime, QStringLiteral("10:58"));
    EXPECT_EQ(m_observer.text(Display::TodayHighPressure), QStringLiteral("1014.2"));
    EXPECT_EQ(m_observer.text(Display::TodayHighPressureTime), QStringLiteral("12:05"));
    EXPECT_EQ(m_observer.text(Display::TodayLowPressureTime), QStringLiteral("10:58"));
    EXPECT_TRUE(QFileInfo::exists(m_core->todayFiles().todayPath()));
}

TEST_F(PressureTest, EmptyLastHourListLeavesEveryTrendAsItWas)
{
    // Three-hour samples exist but the last-hour list is empty. DoTrends must then leave the
    // pressure trend, the rain of the last hour and the temperature trend text as they were, and
    // show no text at all.
    m_core->trends().AddLast3HourSample(at(-3600.0), 5.0f, 1000.0f);
    m_core->trends().AddLast3HourSample(at(0), 8.0f, 1003.0f);
    m_core->conditions().pressureTrend = 0.7f;
    m_core->conditions().rainLastHour = 1.5f;
    watch();

    m_core->DoTrends(at(0));

    EXPECT_FLOAT_EQ(m_core->conditions().pressureTrend, 0.7f);
    EXPECT_FLOAT_EQ(m_core->conditions().rainLastHour, 1.5f);
    EXPECT_TRUE(m_observer.texts.empty());
    // "0" is the temperature trend text before any trend has run.
    EXPECT_EQ(m_core->conditions().temperatureTrendText, QStringLiteral("0"));
}

TEST_F(PressureTest, TemperatureTrendIsSignedWithOneDecimalAndZeroAsZero)
{
    struct Case {
        const char* why;
        float first;
        float last;
        const char* expected;
    };
    // The trend is the rise divided by three, rounded to one decimal with halves away from zero.
    // For example, 0.45 / 3 = 0.15 gives +0.2, 0.1 / 3 = 0.033 gives a bare 0, and 30 / 3 gives
    // +10.0.
    const Case cases[] = {
        {"a rise of 0.9 over the span is +0.3 an hour", 10.0f, 10.9f, "+0.3"},
        {"a fall shows its minus sign", 10.0f, 9.1f, "-0.3"},
        {"no change is a bare 0", 10.0f, 10.0f, "0"},
        {"a change that rounds to nothing is a bare 0", 10.0f, 10.1f, "0"},
        {"a half rounds away from zero upwards", 10.0f, 10.45f, "+0.2"},
        {"a half rounds away from zero downwards", 10.0f, 9.55f, "-0.2"},
        {"tens keep their digits", -5.0f, 25.0f, "+10.0"},
    };
    for (const Case& c : cases) {
        // Clearing the lists and stopping the observer in each loop keeps the previous case's
        // samples and texts out.
        m_core->trends() = TrendSamples();
        fillLists(c.first, c.last, 1000.0f, 1000.0f);
        watch();
        m_core->DoTrends(at(0));
        EXPECT_EQ(m_observer.text(Display::TempTrend), QString::fromUtf8(c.expected)) << c.why;
        EXPECT_EQ(m_core->conditions().temperatureTrendText, QString::fromUtf8(c.expected)) << c.why;
        m_observer.stop();
    }
}

TEST_F(PressureTest, TemperatureTrendUsesTheRegionalDecimalSeparator)
{
    // A separate core built with German regional settings formats with a comma. The fall from 10.0
    // to 9.1 is -0.9 / 3 = -0.3.
    const RegionalSettings german = RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    WeatherCore core(m_settings, m_clock, german, m_diagnostics, m_hub, m_folder.filePath(QStringLiteral("data")));
    core.trends().AddLast3HourSample(at(-3600.0), 10.0f, 1000.0f);
    core.trends().AddLast3HourSample(at(0), 9.1f, 1000.0f);
    // A single last-hour sample is enough for DoTrends to run the trends.
    core.trends().AddLastHourSample(at(0), 0.0f);
    core.DoTrends(at(0));
    EXPECT_EQ(core.conditions().temperatureTrendText, QStringLiteral("-0,3"));
}

TEST_F(PressureTest, PressureTrendIsRoundedToThePressureDecimalsHalvesAwayFromZero)
{
    struct Case {
        const char* why;
        PressureUnit unit;
        float first;
        float last;
        float expectedTrend;
        const char* expectedText;
    };
    // Millibars round to one decimal and inches to two. For example, 0.09 / 3 = 0.03 gives +0.03,
    // and (29.955 - 30) / 3 = -0.015 gives -0.02. A zero trend shows as 0.0 without a sign, unlike
    // the bare 0 of the temperature trend.
    const Case cases[] = {
        {"a rise of 0.3 mb is +0.1 an hour", PressureUnit::Millibar, 1000.0f, 1000.3f, 0.1f, "+0.1"},
        {"a rise of 0.45 mb is a half: 0.2", PressureUnit::Millibar, 1000.0f, 1000.45f, 0.2f, "+0.2"},
        {"a fall of 0.45 mb is a half: -0.2", PressureUnit::Millibar, 1000.45f, 1000.0f, -0.2f, "-0.2"},
        {"a half the singles put just below still rounds away from zero", PressureUnit::Millibar, 1000.15f,
         1000.3f, 0.1f, "+0.1"},
        {"no change shows without a sign", PressureUnit::Millibar, 1000.0f, 1000.0f, 0.0f, "0.0"},
        {"inches keep two decimals", PressureUnit::InchesOfMercury, 30.0f, 30.09f, 0.03f, "+0.03"},
        {"a falling half in inches", PressureUnit::InchesOfMercury, 30.0f, 29.955f, -0.02f, "-0.02"},
    };
    for (const Case& c : cases) {
        // The unit must be in effect before DoTrends, which rounds the trend to that unit's
        // decimals.
        usePressureUnit(c.unit);
        m_core->trends() = TrendSamples();
        fillLists(10.0f, 10.0f, c.first, c.last);
        watch();
        m_core->DoTrends(at(0));
        EXPECT_FLOAT_EQ(m_core->conditions().pressureTrend, c.expectedTrend) << c.why;
        EXPECT_EQ(m_observer.text(Display::PressureTrend), QString::fromUtf8(c.expectedText)) << c.why;
        m_observer.stop();
    }
}

TEST_F(PressureTest, TrendsRunOverTheSpanTheListsCoverDividedByThree)
{
    // Ten minutes after start-up: a rise of 0.6 mb still counts as 0.2 an hour.
    m_core->trends().AddLast3HourSample(at(-600.0), 10.0f, 1000.0f);
    m_core->trends().AddLast3HourSample(at(0), 10.0f, 1000.6f);
    m_core->trends().AddLastHourSample(at(0), 5.0f);
    m_core->DoTrends(at(0));
    // 0.6 mb over ten minutes gives 0.2, the same as over three hours, because the rise is divided
    // by three and not by the time the samples cover.
    EXPECT_FLOAT_EQ(m_core->conditions().pressureTrend, 0.2f);
}

TEST_F(PressureTest, WithoutThreeHourSamplesOnlyTheRainOfTheLastHourIsUpdated)
{
    // With only last-hour samples, the pressure trend keeps its 0.7 and no trend text appears. The
    // rain of the last hour is still 11 - 10 = 1.0.
    m_core->conditions().pressureTrend = 0.7f;
    m_core->trends().AddLastHourSample(at(-3600.0), 10.0f);
    m_core->trends().AddLastHourSample(at(0), 11.0f);
    watch();
    m_core->DoTrends(at(0));
    EXPECT_FLOAT_EQ(m_core->conditions().pressureTrend, 0.7f);
    EXPECT_FALSE(m_observer.texts.contains(Display::TempTrend));
    EXPECT_FALSE(m_observer.texts.contains(Display::PressureTrend));
    EXPECT_EQ(m_observer.text(Display::RainLastHour), QStringLiteral("1.0"));
}

TEST_F(PressureTest, RainInTheLastHourIsTheCounterRiseOrNothing)
{
    struct Case {
        const char* why;
        float first;
        float last;
        float mult;
        float expected;
    };
    // Only the first and last samples count, so the 99 between them has no effect. A first counter
    // of -1 means no counter and gives 0, as does a last counter below the first; a rise of 2
    // times 1.1 gives 2.2.
    const Case cases[] = {
        {"the rise between first and last sample", 10.0f, 12.5f, 1.0f, 2.5f},
        {"the rise is calibrated", 10.0f, 12.0f, 1.1f, 2.2f},
        {"a first sample without counter gives nothing", -1.0f, 12.5f, 1.0f, 0.0f},
        {"a counter that went back gives nothing", 12.5f, 10.0f, 1.0f, 0.0f},
        {"a multiplier that is not a number counts as 1", 10.0f, 12.5f, kNaN, 2.5f},
    };
    for (const Case& c : cases) {
        m_settings.setSingle(Setting::RainMult, c.mult);
        m_core->trends() = TrendSamples();
        m_core->trends().AddLastHourSample(at(-3600.0), c.first);
        m_core->trends().AddLastHourSample(at(-1800.0), 99.0f);
        m_core->trends().AddLastHourSample(at(0), c.last);
        m_core->DoTrends(at(0));
        EXPECT_FLOAT_EQ(m_core->conditions().rainLastHour, c.expected) << c.why;
    }
}

TEST_F(PressureTest, RainInTheLastHourBeyondTheRecordIsRecordedAtNow)
{
    // A rise of 12.5 - 10 = 2.5 in the last hour beats the record of 2.0 and is stamped with the
    // time DoTrends was given.
    m_core->records().setRecord(HighHourlyRainRecord, 2.0f, 1.0);
    m_core->trends().AddLastHourSample(at(-3600.0), 10.0f);
    m_core->trends().AddLastHourSample(at(60.0), 12.5f);
    m_core->DoTrends(at(60.0));
    EXPECT_FLOAT_EQ(m_core->records().record(HighHourlyRainRecord).value, 2.5f);
    EXPECT_DOUBLE_EQ(m_core->records().record(HighHourlyRainRecord).time, at(60.0));

    m_core->DoTrends(at(120.0));  // same rain: not above the record
    EXPECT_DOUBLE_EQ(m_core->records().record(HighHourlyRainRecord).time, at(60.0));
}

TEST_F(PressureTest, OwnTrendTextFromTheTrendPerHour)
{
    struct Case {
        const char* why;
        PressureUnit unit;
        float trendPerHour;
        const char* expected;
    };
    // The per-hour trend is tripled to a three-hour change, and for inches converted to millibars,
    // before it meets the thresholds. A change equal to a threshold stays in the lower band: 0.1
    // is steady and -6 falls quickly. Hectopascals give 0.6 x 3 = 1.8, Rising.
    const Case cases[] = {
        {"three times a third of 0.1 is steady", PressureUnit::Millibar, 0.1f / 3.0f, "Steady"},
        {"three times a third of 0.11 rises slowly", PressureUnit::Millibar, 0.11f / 3.0f, "Rising slowly"},
        {"-2 an hour is -6: falling quickly", PressureUnit::Millibar, -2.0f, "Falling quickly"},
        {"a third of -6.01 falls very rapidly", PressureUnit::Millibar, -6.01f / 3.0f, "Falling very rapidly"},
        {"hectopascals are millibars", PressureUnit::Hectopascal, 0.6f, "Rising"},
        {"6 mb in inches is not above 6", PressureUnit::InchesOfMercury, 0.0590667454f, "Rising quickly"},
        {"0.0591 inches an hour is above 6 mb", PressureUnit::InchesOfMercury, 0.0591f, "Rising very rapidly"},
        {"a fall of 0.01 inches an hour is 1.02 mb in three hours", PressureUnit::InchesOfMercury, -0.01f,
         "Falling slowly"},
    };
    for (const Case& c : cases) {
        usePressureUnit(c.unit);
        m_core->conditions().pressureTrend = c.trendPerHour;
        watch();
        // PressureTrendText both stores the text and sets the barometer caption.
        m_core->PressureTrendText();
        EXPECT_EQ(m_core->conditions().pressureTrendText, QString::fromUtf8(c.expected)) << c.why;
        EXPECT_EQ(m_observer.text(Display::BarometerCaption), QStringLiteral("Barometer - ") + c.expected)
            << c.why;
        m_observer.stop();
    }
}

TEST_F(PressureTest, StationTrendTextIsUsedUnlessTheOwnOneIsChosen)
{
    m_core->conditions().pressureTrend = 1.0f;  // 3 mb in three hours: "Rising"
    watch();

    // By default the station's text is taken as given, whatever the trend says.
    m_core->DoPressureTrendText(QStringLiteral("Falling"));
    EXPECT_EQ(m_core->conditions().pressureTrendText, QStringLiteral("Falling"));
    EXPECT_EQ(m_observer.text(Display::BarometerCaption), QStringLiteral("Barometer - Falling"));

    m_settings.setBoolean(Setting::UseBrezmorPresstrendstr, true);
    m_core->DoPressureTrendText(QStringLiteral("Falling"));
    EXPECT_EQ(m_core->conditions().pressureTrendText, QStringLiteral("Rising"));
    EXPECT_EQ(m_observer.text(Display::BarometerCaption), QStringLiteral("Barometer - Rising"));
}

TEST_F(PressureTest, StationForecastIsUsedUnlessTheOwnForecasterIsChosen)
{
    // Without the setting, the station's forecast string is shown with a Forecast prefix. After
    // useOwnForecaster, DoForecast ignores the string it is passed.
    watch();
    m_core->DoForecast(QStringLiteral("Sunny"));
    EXPECT_EQ(m_core->conditions().forecast, QStringLiteral("Sunny"));
    EXPECT_EQ(m_observer.text(Display::Forecast), QStringLiteral("Forecast: Sunny"));

    useOwnForecaster(0.0f, 0, 1013.0f, 0.0f);
    m_core->DoForecast(QStringLiteral("Sunny"));
    EXPECT_EQ(m_core->conditions().forecast, QStringLiteral("Fine, possible showers"));
    EXPECT_EQ(m_observer.text(Display::Forecast), QStringLiteral("Forecast: Fine, possible showers"));
}

TEST_F(PressureTest, OwnForecasterReadsItsInputsFromTheStoreAndSettings)
{
    struct Case {
        const char* why;
        double latitude;
        float averageWind;
        int averageBearing;
        float trendPerHour;
        TDateTime now;
        const char* expected;
    };
    // A July date for the seasonal cases; the other cases use the fixture's kNoon.
    constexpr TDateTime kJuly = 46218.5;  // 2026-07-15 12:00
    // Wind below 0.1 is calm, so bearing 360 is ignored. At 5.0 a northerly changes the result,
    // and latitude 0 is treated as southern, which gives another text. A trend of exactly 0.1
    // counts as steady, so the month has no effect; above 0.1 or below -0.1 the July adjustment
    // follows the trend's direction.
    const Case cases[] = {
        {"below 0.1 the wind is calm, whatever its bearing", 51.5, 0.09f, 360, 0.0f, kNoon,
         "Fine, possible showers"},
        {"a northerly north of the equator adds 6 %", 51.5, 5.0f, 360, 0.0f, kNoon, "Fine weather"},
        {"latitude 0 counts as the southern hemisphere", 0.0, 5.0f, 360, 0.0f, kNoon,
         "Showery, bright intervals"},
        {"a trend of 0.1 an hour is steady, so July adds nothing", 51.5, 0.0f, 0, 0.1f, kJuly,
         "Fine, possible showers"},
        {"a trend above 0.1 rises and July adds 7 %", 51.5, 0.0f, 0, 0.2f, kJuly, "Fine weather"},
        {"a trend below -0.1 falls and July takes 7 %", 51.5, 0.0f, 0, -0.2f, kJuly,
         "Unsettled, precipitation later"},
    };
    for (const Case& c : cases) {
        // Clock, latitude and inputs are set anew in each loop, so no case depends on the one
        // before.
        m_clock.setNow(c.now);
        m_settings.setReal(Setting::Latitude, c.latitude);
        useOwnForecaster(c.averageWind, c.averageBearing, 1013.0f, c.trendPerHour);
        m_core->DoForecast(QString());
        EXPECT_EQ(m_core->conditions().forecast, QString::fromUtf8(c.expected)) << c.why;
    }
}

TEST_F(PressureTest, OwnForecasterInInchesConvertsPressureAndRange)
{
    // With the range given in inches (FCpressinMB false), both the reading and the range are
    // converted. The result is the same text the millibar case produces for 1013.
    usePressureUnit(PressureUnit::InchesOfMercury);
    m_settings.setBoolean(Setting::FCpressinMB, false);
    m_settings.setSingle(Setting::FClowpress, 28.0567f);  // 950 mb
    m_settings.setSingle(Setting::FChighpress, 31.0100f);  // 1050 mb
    useOwnForecaster(0.0f, 0, 29.9173f, 0.0f);  // 1013 mb
    m_core->DoForecast(QString());
    EXPECT_EQ(m_core->conditions().forecast, QStringLiteral("Fine, possible showers"));
}

TEST_F(PressureTest, OwnForecasterWithAnEmptyRangeStaysInsideItsTables)
{
    // A range of zero width, low equal to high; the test expects the forecaster still to return a
    // text from its tables.
    m_settings.setSingle(Setting::FClowpress, 1000.0f);
    m_settings.setSingle(Setting::FChighpress, 1000.0f);
    useOwnForecaster(0.0f, 0, 1013.0f, 0.0f);
    m_core->DoForecast(QString());
    EXPECT_EQ(m_core->conditions().forecast, QStringLiteral("Exceptional Weather, Stormy, much precipitation"));
}

}  // namespace
}  // namespace brezmor
