/*
 * Checks what DescribeChart produces for each GraphPanel and ChartSize: series titles with unit
 * suffixes, chart titles and legends, value-axis steps and decimals, colour settings,
 * wind-direction compass labels, axis-range rules and tick texts. Charts are built from a Units
 * value and then passed to ValueAxisRange, ValueAxisTicks or ValueAxisLabel, so most tests
 * exercise the describe-then-range-then-tick path. Each table-driven test traces the case through
 * SCOPED_TRACE so that a failure names it.
 */
#include "graphs/chart_description.h"

#include "core/units.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brezmor {
namespace {

// Collects the series titles in chart order, so comparing the result against a list also checks
// their order.
QStringList Titles(const ChartDescription& chart)
{
    QStringList titles;
    for (const SeriesDescription& series : chart.series)
        titles.append(series.title);
    return titles;
}

// Collects the text of each tick in axis order, ignoring tick positions.
QStringList TickTexts(const std::vector<AxisTick>& ticks)
{
    QStringList texts;
    for (const AxisTick& tick : ticks)
        texts.append(tick.text);
    return texts;
}

TEST(ChartDescription, TitlesCarryTheConfiguredUnits)
{
    // The expected titles below show this choice gives mph, °F and inches.
    const Units imperial(UnitChoice{1, 1, 2, 1});
    struct Case {
        GraphPanel panel;
        ChartSize size;
        QStringList titles;
        // Left empty for large charts, which show no chart title; only the small cases set one.
        QString chartTitle;
    };
    const Case cases[] = {
        {GraphPanel::Wind, ChartSize::Large, {QStringLiteral("Wind Gust (mph)"), QStringLiteral("Wind Speed (mph)")}, {}},
        {GraphPanel::Temperature, ChartSize::Large,
         {QStringLiteral("Dew Point (\u00B0F)"), QStringLiteral("Outside Temperature (\u00B0F)")}, {}},
        {GraphPanel::RainRate, ChartSize::Large, {QStringLiteral("Rainfall Rate (in/hr)")}, {}},
        {GraphPanel::RainToday, ChartSize::Large, {QStringLiteral("Rainfall Today (in)")}, {}},
        {GraphPanel::Pressure, ChartSize::Large, {QStringLiteral("Pressure (in)")}, {}},
        {GraphPanel::MinMax, ChartSize::Large,
         {QStringLiteral("Min Temp (\u00B0F)"), QStringLiteral("Max Temp (\u00B0F)"), QStringLiteral("Avg Temp (\u00B0F)")},
         {}},
        {GraphPanel::DailyRain, ChartSize::Large, {QStringLiteral("Daily Rainfall (in)")}, {}},
        {GraphPanel::RainToday, ChartSize::Small, {QStringLiteral("Rain Today (in)")}, QStringLiteral("Rain Today (in)")},
        {GraphPanel::MinMax, ChartSize::Small,
         {QStringLiteral("Min Temp (\u00B0F)"), QStringLiteral("Max Temp (\u00B0F)"), QStringLiteral("Avg Temp (\u00B0F)")},
         QStringLiteral("Temp Min/Max/Avg (\u00B0F)")},
        {GraphPanel::Humidity, ChartSize::Small,
         {QStringLiteral("Inside Humidity (%)"), QStringLiteral("Outside Humidity (%)")}, QStringLiteral("Humidity (%)")},
    };
    for (const Case& c : cases) {
        // Joins the expected titles with commas so that a failing case can be identified.
        SCOPED_TRACE(c.titles.join(u',').toStdString());
        const ChartDescription chart = DescribeChart(c.panel, c.size, imperial);
        EXPECT_EQ(Titles(chart), c.titles);
        EXPECT_EQ(chart.title, c.chartTitle);
        // The legend is shown on large charts and hidden on small thumbnails.
        EXPECT_EQ(chart.legend, c.size == ChartSize::Large);
    }
    // Passing TemperatureTitle::Temperature renames the last Temperature series from "Outside
    // Temperature" to plain "Temperature".
    EXPECT_EQ(Titles(DescribeChart(GraphPanel::Temperature, ChartSize::Large, imperial, TemperatureTitle::Temperature))
                  .last(),
              QStringLiteral("Temperature (\u00B0F)"))
        << "until the window is first shown";
}

TEST(ChartDescription, RainAxesStepByHundredthsOfAnInchOrTenthsOfAMillimetre)
{
    for (const GraphPanel panel : {GraphPanel::RainRate, GraphPanel::RainToday, GraphPanel::DailyRain}) {
        // Going by the expectations, this choice gives inches and the default Units() gives
        // millimetres.
        const ChartDescription inches = DescribeChart(panel, ChartSize::Large, Units(UnitChoice{0, 0, 0, 1}));
        EXPECT_EQ(inches.valueAxis.decimals, 2);
        EXPECT_DOUBLE_EQ(inches.valueAxis.minimumStep, 0.02);
        const ChartDescription mm = DescribeChart(panel, ChartSize::Large, Units());
        EXPECT_EQ(mm.valueAxis.decimals, 1);
        EXPECT_DOUBLE_EQ(mm.valueAxis.minimumStep, 0.2);
        // With a 0.02 step over 0 to 0.06, both ends are included, giving four ticks at two
        // decimals.
        EXPECT_EQ(TickTexts(ValueAxisTicks(inches, {0.0, 0.06}, u'.')),
                  (QStringList{QStringLiteral("0.00"), QStringLiteral("0.02"), QStringLiteral("0.04"), QStringLiteral("0.06")}));
    }
}

TEST(ChartDescription, EveryLargeSeriesHasItsColourSettingAndMenuEntry)
{
    // Rain Today and Rain get distinct colours, so returning the wrong setting shows in the check
    // at the end.
    const GraphOptions options{12, 0, false, {{Setting::RainTodayColour, 0x123456}, {Setting::RainColour, 0x654321}}};
    int withMenus = 0;
    for (const GraphPanel panel : kGraphPanels) {
        // Only large charts are scanned; every series that has a colour setting must also carry
        // menu text for choosing it.
        for (const SeriesDescription& series : DescribeChart(panel, ChartSize::Large, Units()).series) {
            if (series.colourSetting) {
                EXPECT_FALSE(series.colourMenuText.isEmpty()) << series.title.toStdString();
                ++withMenus;
            }
        }
    }
    EXPECT_EQ(withMenus, 15) << "one per colour setting of [Graphs]";
    const ChartDescription rainToday = DescribeChart(GraphPanel::RainToday, ChartSize::Large, Units());
    // Rain Today's first series must resolve to 0x123456, the value of Setting::RainTodayColour.
    EXPECT_EQ(options.colourOf(rainToday.series.front()), 0x123456) << "its own setting, not the rain colour";
}

TEST(ChartDescription, WindDirectionLabelsReadAsCompassPoints)
{
    const ChartDescription large = DescribeChart(GraphPanel::WindDirection, ChartSize::Large, Units());
    const ChartDescription small = DescribeChart(GraphPanel::WindDirection, ChartSize::Small, Units());
    // The data span 10 to 20 is ignored: a large direction axis always covers 0 to 360 with a tick
    // every 90, each labelled with degrees and a compass point.
    EXPECT_EQ(TickTexts(ValueAxisTicks(large, ValueAxisRange(large, std::pair{10.0f, 20.0f}), u'.')),
              (QStringList{QStringLiteral("0 N"), QStringLiteral("90 E"), QStringLiteral("180 S"), QStringLiteral("270 W"),
                           QStringLiteral("360 N")}));
    // With no data, the small axis still gets a range, but only three ticks, labelled by compass
    // point alone.
    EXPECT_EQ(TickTexts(ValueAxisTicks(small, ValueAxisRange(small, std::nullopt), u'.')),
              (QStringList{QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("N")}))
        << "a thumbnail has room for three";
    // Values between the shown ticks still map to compass letters: 90 reads E and 270 reads W.
    EXPECT_EQ(ValueAxisLabel(small, 90.0, u'.'), QStringLiteral("E"));
    EXPECT_EQ(ValueAxisLabel(small, 270.0, u'.'), QStringLiteral("W"));
}

TEST(ChartDescription, ValueAxesFollowTheirRules)
{
    const Units units;
    // Builds each chart with default Units, then takes the axis range for the given lowest and
    // highest values.
    const auto range = [&](GraphPanel panel, ChartSize size, float lowest, float highest) {
        return ValueAxisRange(DescribeChart(panel, size, units), std::pair{lowest, highest});
    };
    struct Case {
        const char* why;
        ValueRange got;
        ValueRange expected;
    };
    // Worked numbers: wind 7.9 has whole part 7, and 7 + 2 = 9; temperature -1.5 and 3.5 cut to -1
    // and 3, widened to -3 and 5; pressure moves 3 each way with no rounding, so 1001.5 gives
    // 998.5; large pressure snaps 1001.3 to 1010.2 outward to 1000 and 1012; a flat 5 becomes 5 to
    // 6.
    const Case cases[] = {
        {"small wind: up to the whole part of the largest + 2", range(GraphPanel::Wind, ChartSize::Small, 1.0f, 7.9f),
         {0.0, 9.0}},
        {"small temperature: whole parts cut towards zero", range(GraphPanel::Temperature, ChartSize::Small, -1.5f, 3.5f),
         {-3.0, 5.0}},
        {"small pressure: 3 beyond either end", range(GraphPanel::Pressure, ChartSize::Small, 1001.5f, 1010.0f),
         {998.5, 1013.0}},
        {"humidity stays 0-100", range(GraphPanel::Humidity, ChartSize::Large, 40.0f, 60.0f), {0.0, 100.0}},
        {"large pressure: the ticks just outside", range(GraphPanel::Pressure, ChartSize::Large, 1001.3f, 1010.2f),
         {1000.0, 1012.0}},
        {"a flat line still gets a span", range(GraphPanel::Temperature, ChartSize::Large, 5.0f, 5.0f), {5.0, 6.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The bounds are compared with a tolerance because the inputs are floats widened to
        // double.
        EXPECT_NEAR(c.got.minimum, c.expected.minimum, 1e-9);
        EXPECT_NEAR(c.got.maximum, c.expected.maximum, 1e-9);
    }
}

TEST(ChartDescription, TickTextsUseTheRegionalDecimalSeparatorAndNeverReadMinusZero)
{
    const ChartDescription temperature = DescribeChart(GraphPanel::Temperature, ChartSize::Large, Units());
    // Given ',' as the separator, the range -0.6 to 0.6 must produce tick texts that use a comma
    // at one decimal.
    const QStringList texts = TickTexts(ValueAxisTicks(temperature, {-0.6, 0.6}, u','));
    EXPECT_TRUE(texts.contains(QStringLiteral("0,0"))) << texts.join(u' ').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("-0,6")));
    // The tick at zero must read "0,0" and must never show a minus sign.
    EXPECT_FALSE(texts.contains(QStringLiteral("-0,0")));
}

}  // namespace
}  // namespace brezmor
