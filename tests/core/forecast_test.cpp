/*
 * Tests the Zambretti forecast. ZambrettiForecast scales an adjusted pressure into one of 22 steps
 * between the low and high of a range, then looks up that step's text for a rising, steady or
 * falling trend. Wind sector and season move the pressure by a share of the range, and the south
 * uses mirrored sectors and months. A pressure below the range adds an "Exceptional Weather"
 * prefix, and NaN input gives no forecast. Further tests cover ForecastWindSector, which turns
 * average speed and bearing into a sector or calm, and PressureTendencyText and TendencyOfTrend,
 * which sort a pressure change against fixed limits.
 */
#include "core/forecast.h"
#include "core/wind.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace brezmor {
namespace {

// The default range is 100 mb wide, so each of the 22 steps spans 100 / 22 = 4.545 mb.
constexpr double kLow = 950.0;
constexpr double kHigh = 1050.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Winds by compass sector.
constexpr std::optional<int> kCalm;
constexpr std::optional<int> kN = 0;
constexpr std::optional<int> kSSE = 7;
constexpr std::optional<int> kS = 8;
constexpr std::optional<int> kNNW = 15;

// One forecast call's inputs and its expected text; month runs 1 to 12, and an empty windSector is
// calm.
struct ForecastCase {
    const char* why;
    int month;
    std::optional<int> windSector;
    PressureTendency trend;
    double low;
    double high;
    Hemisphere hemisphere;
    double pressureMb;
    const char* expected;
};

class ZambrettiForecastTest : public ::testing::TestWithParam<ForecastCase> {};

TEST_P(ZambrettiForecastTest, GivesTheTextOfTheAdjustedStep)
{
    const ForecastCase& c = GetParam();
    EXPECT_EQ(ZambrettiForecast(c.month, c.windSector, c.trend, c.low, c.high, c.hemisphere, c.pressureMb),
              QString::fromUtf8(c.expected))
        << c.why;
}

using enum PressureTendency;
using enum Hemisphere;

// January is winter in the north, so the season leaves these alone; 1013 mb
// calm and steady is step 13 of the default range (63 / 4.545).
INSTANTIATE_TEST_SUITE_P(
    Steps, ZambrettiForecastTest,
    ::testing::Values(
        ForecastCase{"default range, steady and calm at 1013 is step 13", 1, kCalm, Steady, kLow, kHigh, Northern,
                     1013.0, "Fine, possible showers"},
        ForecastCase{"the high end is held at high - 1: the top step without the prefix", 1, kCalm, Steady, kLow,
                     kHigh, Northern, 1050.0, "Settled fine"},
        ForecastCase{"far above the range is still held at high - 1", 1, kCalm, Steady, kLow, kHigh, Northern,
                     1085.0, "Settled fine"},
        ForecastCase{"just inside the low end is step 0 without the prefix", 1, kCalm, Steady, kLow, kHigh,
                     Northern, 950.5, "Stormy, much precipitation"},
        ForecastCase{"below the low end gives the prefix and step 0", 1, kCalm, Steady, kLow, kHigh, Northern,
                     949.0, "Exceptional Weather, Stormy, much precipitation"},
        ForecastCase{"a southerly in the north takes 12 % of the range and falls below the range", 1, kS, Steady,
                     kLow, kHigh, Northern, 955.0, "Exceptional Weather, Stormy, much precipitation"},
        ForecastCase{"a number that is no compass sector makes no adjustment", 1, 16, Steady, kLow, kHigh,
                     Northern, 1013.0, "Fine, possible showers"}),
    [](const ::testing::TestParamInfo<ForecastCase>& info) { return std::to_string(info.index); });

// A northerly adds 6 mb of the 100 mb range: 1019 - 950 = 69, and 69 / 4.545 = 15.2 gives step 15.
// An SSE takes 8.5 mb: 54.5 / 4.545 = 11.99 gives step 11. In the south each sector is read as its
// mirror, south for north and NNW for SSE.
INSTANTIATE_TEST_SUITE_P(
    Wind, ZambrettiForecastTest,
    ::testing::Values(
        ForecastCase{"a northerly in the north adds 6 %: 1019 is step 15", 1, kN, Steady, kLow, kHigh, Northern,
                     1013.0, "Fine weather"},
        ForecastCase{"a south-south-easterly in the north takes 8.5 %: 1004.5 is step 11", 1, kSSE, Steady, kLow,
                     kHigh, Northern, 1013.0, "Showery, bright intervals"},
        ForecastCase{"a southerly in the south is the northerly of the north", 1, kS, Steady, kLow, kHigh,
                     Southern, 1013.0, "Fine weather"},
        ForecastCase{"a northerly in the south takes 12 %: 1001 is step 11", 1, kN, Steady, kLow, kHigh, Southern,
                     1013.0, "Showery, bright intervals"},
        ForecastCase{"a north-north-westerly in the south is the south-south-easterly of the north", 1, kNNW,
                     Steady, kLow, kHigh, Southern, 1013.0, "Showery, bright intervals"}),
    [](const ::testing::TestParamInfo<ForecastCase>& info) { return std::to_string(info.index); });

// Rising 1013 is step 13 (2, "Becoming fine") in winter and step 15 (1,
// "Fine weather") with the summer's 7 %; falling is step 13 (14) in winter
// and step 12 (17) in summer.
INSTANTIATE_TEST_SUITE_P(
    Season, ZambrettiForecastTest,
    ::testing::Values(
        ForecastCase{"July is summer in the north: rising adds 7 %", 7, kCalm, Rising, kLow, kHigh, Northern,
                     1013.0, "Fine weather"},
        ForecastCase{"January is winter in the north: no season adjustment", 1, kCalm, Rising, kLow, kHigh,
                     Northern, 1013.0, "Becoming fine"},
        ForecastCase{"April starts the northern summer", 4, kCalm, Rising, kLow, kHigh, Northern, 1013.0,
                     "Fine weather"},
        ForecastCase{"March is still northern winter", 3, kCalm, Rising, kLow, kHigh, Northern, 1013.0,
                     "Becoming fine"},
        ForecastCase{"July is summer in the north: falling takes 7 %", 7, kCalm, Falling, kLow, kHigh, Northern,
                     1013.0, "Unsettled, precipitation later"},
        ForecastCase{"January is winter in the north for a falling trend too", 1, kCalm, Falling, kLow, kHigh,
                     Northern, 1013.0, "Showery, becoming less settled"},
        ForecastCase{"January is summer in the south", 1, kCalm, Rising, kLow, kHigh, Southern, 1013.0,
                     "Fine weather"},
        ForecastCase{"July is winter in the south", 7, kCalm, Rising, kLow, kHigh, Southern, 1013.0,
                     "Becoming fine"},
        ForecastCase{"October starts the southern summer", 10, kCalm, Falling, kLow, kHigh, Southern, 1013.0,
                     "Unsettled, precipitation later"},
        ForecastCase{"September is still southern winter", 9, kCalm, Falling, kLow, kHigh, Southern, 1013.0,
                     "Showery, becoming less settled"},
        ForecastCase{"a steady trend has no season adjustment", 7, kCalm, Steady, kLow, kHigh, Northern, 1013.0,
                     "Fine, possible showers"}),
    [](const ::testing::TestParamInfo<ForecastCase>& info) { return std::to_string(info.index); });

// A range whose low equals its high, or whose ends are swapped, is still answered from the tables.
// A NaN pressure or range end gives Not available, while an infinite pressure is treated like any
// value above or below the range.
INSTANTIATE_TEST_SUITE_P(
    OddInput, ZambrettiForecastTest,
    ::testing::Values(
        ForecastCase{"no range at all puts every pressure below it", 1, kCalm, Steady, 1000.0, 1000.0, Northern,
                     1013.0, "Exceptional Weather, Stormy, much precipitation"},
        ForecastCase{"no range at all, below it as well", 1, kCalm, Steady, 1000.0, 1000.0, Northern, 990.0,
                     "Exceptional Weather, Stormy, much precipitation"},
        ForecastCase{"a range given the wrong way round stays inside the tables", 1, kCalm, Steady, kHigh, kLow,
                     Northern, 1013.0, "Exceptional Weather, Settled fine"},
        ForecastCase{"a pressure that is not a number has no forecast", 1, kCalm, Steady, kLow, kHigh, Northern,
                     kNaN, "Not available"},
        ForecastCase{"a range end that is not a number has no forecast", 1, kN, Rising, kNaN, kHigh, Northern,
                     1013.0, "Not available"},
        ForecastCase{"an infinite pressure is held at high - 1", 1, kCalm, Steady, kLow, kHigh, Northern, kInf,
                     "Settled fine"},
        ForecastCase{"minus infinity is below the range", 1, kCalm, Steady, kLow, kHigh, Northern, -kInf,
                     "Exceptional Weather, Stormy, much precipitation"}),
    [](const ::testing::TestParamInfo<ForecastCase>& info) { return std::to_string(info.index); });

TEST(ForecastWindSector, CalmOrNoDirectionMakesNoAdjustment)
{
    struct Case {
        const char* why;
        float average;
        int bearing;
        std::optional<int> expected;
    };
    // Speeds from 0.1 up have a direction and slower ones are calm. Bearing 0 means no direction,
    // while 360 is north. North's sector starts half a sector back, at 360 - 11.25 = 348.75, so
    // 349 is north and 348 is NNW.
    const Case cases[] = {
        {"a southerly", 3.0f, 180, CompassSector(180)},
        {"0.1 is no longer calm", 0.1f, 180, CompassSector(180)},
        {"below 0.1 is calm", 0.09f, 180, kCalm},
        {"bearing 0 has no direction", 3.0f, 0, kCalm},
        {"360 is north", 3.0f, 360, kN},
        {"the sector of north reaches back to 348.75", 3.0f, 349, kN},
        {"348 is north-north-west", 3.0f, 348, kNNW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForecastWindSector(c.average, c.bearing), c.expected) << c.why;
}

// Every step of each trend's list, at the middle of the step: the 22 x 3
// table and the 26 texts as published, written out here independently.
TEST(ZambrettiForecastTables, EveryStepOfEachTrendGivesItsText)
{
    const std::array<const char*, 26> texts = {
        "Settled fine", "Fine weather", "Becoming fine", "Fine, becoming less settled", "Fine, possible showers",
        "Fairly fine, improving", "Fairly fine, possible showers early", "Fairly fine, showery later",
        "Showery early, improving", "Changeable, mending", "Fairly fine, showers likely",
        "Rather unsettled clearing later", "Unsettled, probably improving", "Showery, bright intervals",
        "Showery, becoming less settled", "Changeable, some precipitation", "Unsettled, short fine intervals",
        "Unsettled, precipitation later", "Unsettled, some precipitation", "Mostly very unsettled",
        "Occasional precipitation, worsening", "Precipitation at times, very unsettled",
        "Precipitation at frequent intervals", "Precipitation, very unsettled", "Stormy, may improve",
        "Stormy, much precipitation"};
    struct Row {
        PressureTendency trend;
        std::array<int, 22> indices;
    };
    // Each row lists, for steps 0 to 21 from the low end up, an index into texts; 0 is "Settled
    // fine" and 25 "Stormy, much precipitation".
    const std::array<Row, 3> rows = {{
        {Rising, {25, 25, 25, 24, 24, 19, 16, 12, 11, 9, 8, 6, 5, 2, 1, 1, 0, 0, 0, 0, 0, 0}},
        {Steady, {25, 25, 25, 25, 25, 25, 23, 23, 22, 18, 15, 13, 10, 4, 1, 1, 0, 0, 0, 0, 0, 0}},
        {Falling, {25, 25, 25, 25, 25, 25, 25, 25, 23, 23, 21, 20, 17, 14, 7, 3, 1, 1, 1, 0, 0, 0}},
    }};
    // The pressure kLow + (z + 0.5) * step sits mid-step, and January, calm and Northern make no
    // adjustment, so the step read is z itself. For z = 13 that gives 950 + 13.5 × 4.545 = 1011.4,
    // steady index 4, "Fine, possible showers".
    const double step = (kHigh - kLow) / 22.0;
    for (const Row& row : rows) {
        for (int z = 0; z < 22; ++z) {
            const double pressure = kLow + (z + 0.5) * step;
            EXPECT_EQ(ZambrettiForecast(1, kCalm, row.trend, kLow, kHigh, Northern, pressure),
                      QString::fromUtf8(texts[static_cast<std::size_t>(row.indices[static_cast<std::size_t>(z)])]))
                << "trend " << static_cast<int>(row.trend) << ", step " << z;
        }
    }
}

struct TendencyTextCase {
    const char* why;
    double changeMb;
    const char* expected;
};

class PressureTendencyTextTest : public ::testing::TestWithParam<TendencyTextCase> {};

TEST_P(PressureTendencyTextTest, FirstRowWhoseLimitIsExceeded)
{
    EXPECT_EQ(PressureTendencyText(GetParam().changeMb), QString::fromUtf8(GetParam().expected)) << GetParam().why;
}

// A change takes a row's text only when it is strictly beyond the limit: 6.0 is "Rising quickly",
// not very rapidly. The limits are 0.1, 1.5, 3.5 and 6 on each side. 0.1f widened to double is
// about 0.1000000015, just above 0.1, yet it still reads Steady, and NaN does too. Plus infinity
// is beyond every limit.
INSTANTIATE_TEST_SUITE_P(
    Limits, PressureTendencyTextTest,
    ::testing::Values(
        TendencyTextCase{"above 6 rises very rapidly", 6.01, "Rising very rapidly"},
        TendencyTextCase{"exactly 6 only rises quickly", 6.0, "Rising quickly"},
        TendencyTextCase{"just above 3.5 rises quickly", 3.51, "Rising quickly"},
        TendencyTextCase{"exactly 3.5 only rises", 3.5, "Rising"},
        TendencyTextCase{"just above 1.5 rises", 1.51, "Rising"},
        TendencyTextCase{"exactly 1.5 only rises slowly", 1.5, "Rising slowly"},
        TendencyTextCase{"just above 0.1 rises slowly", 0.11, "Rising slowly"},
        TendencyTextCase{"exactly 0.1 is steady", 0.1, "Steady"},
        TendencyTextCase{"0.1 held as a single is steady", 0.1f, "Steady"},
        TendencyTextCase{"no change is steady", 0.0, "Steady"},
        TendencyTextCase{"exactly -0.1 is steady, as +0.1 is", -0.1, "Steady"},
        TendencyTextCase{"just beyond -0.1 falls slowly", -0.11, "Falling slowly"},
        TendencyTextCase{"exactly -1.5 only falls slowly", -1.5, "Falling slowly"},
        TendencyTextCase{"just beyond -1.5 falls", -1.51, "Falling"},
        TendencyTextCase{"exactly -3.5 only falls", -3.5, "Falling"},
        TendencyTextCase{"just beyond -3.5 falls quickly", -3.51, "Falling quickly"},
        TendencyTextCase{"exactly -6 only falls quickly", -6.0, "Falling quickly"},
        TendencyTextCase{"just beyond -6 falls very rapidly", -6.01, "Falling very rapidly"},
        TendencyTextCase{"a change that is not a number says steady", kNaN, "Steady"},
        TendencyTextCase{"an infinite rise", kInf, "Rising very rapidly"}),
    [](const ::testing::TestParamInfo<TendencyTextCase>& info) { return std::to_string(info.index); });

TEST(TendencyOfTrend, StoredLimitsOfPointOneAreSteady)
{
    // The float trend follows the same limits: ±0.1 and zero are steady, ±0.11 rise or fall, and
    // NaN is steady.
    EXPECT_EQ(TendencyOfTrend(0.1f), Steady);
    EXPECT_EQ(TendencyOfTrend(-0.1f), Steady);
    EXPECT_EQ(TendencyOfTrend(0.0f), Steady);
    EXPECT_EQ(TendencyOfTrend(0.11f), Rising);
    EXPECT_EQ(TendencyOfTrend(-0.11f), Falling);
    EXPECT_EQ(TendencyOfTrend(std::numeric_limits<float>::quiet_NaN()), Steady);
}

}  // namespace
}  // namespace brezmor
