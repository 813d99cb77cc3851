/*
 * Describes each of the ten graph panels in its large and its thumbnail form, covering series,
 * titles, colours and value-axis rules, and derives the axes from those descriptions.
 * DescribeChart dispatches to DescribeLarge or DescribeSmall. A caller passes the description and
 * the data's extremes to ValueAxisRange, hands that range to ValueAxisTicks, and ValueAxisTicks
 * labels each tick through ValueAxisLabel. GraphOptions copies the graph settings; colourOf then
 * resolves a series' colour from its setting, falling back to the series' own colour.
 * ChartTimeRange gives the time span, either from the hours setting or from the daily series'
 * points.
 */
#include "graphs/chart_description.h"

#include "core/units.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

namespace brezmor {
namespace {

// The colours of the series that have no setting of their own.
constexpr int kAverageBearingColour = 0x008000;
constexpr int kThumbnailColour = 0x800000;
constexpr int kThumbnailSecondColour = 0x0000C0;
constexpr int kThumbnailThirdColour = 0x008000;

// These are the settings GraphOptions::from copies. Every colourSetting used in DescribeLarge is
// among them, so colourOf finds each one.
constexpr std::array<Setting, 15> kColourSettings{
    Setting::WindColour,     Setting::GustColour,    Setting::RainColour,       Setting::RainTodayColour,
    Setting::TempColour,     Setting::PressColour,   Setting::WindDirColour,    Setting::DewPointColour,
    Setting::MinTempColour,  Setting::MaxTempColour, Setting::AvgTempColour,    Setting::DailyRainColour,
    Setting::InsideTempColour, Setting::InsideHumColour, Setting::OutsideHumColour};

// For example, "Pressure" with unit "hPa" gives "Pressure (hPa)".
QString InUnit(const QString& name, const QString& unit)
{
    return name + QStringLiteral(" (") + unit + u')';
}

// Large series take their colour from a setting and have a menu entry; their ownColour of 0 is
// used only if the setting is absent from the map.
SeriesDescription Large(Chart chart, QString title, Setting colour, QString menu,
                        SeriesKind kind = SeriesKind::Line, PointShape shape = PointShape::Cross)
{
    return {chart, std::move(title), colour, std::move(menu), 0, kind, shape};
}

// Thumbnail series have no setting and no menu text, so colourOf always returns their fixed
// colour.
SeriesDescription Own(Chart chart, QString title, int colour, SeriesKind kind = SeriesKind::Line,
                      PointShape shape = PointShape::Cross)
{
    return {chart, std::move(title), std::nullopt, {}, colour, kind, shape};
}

// The rain axes step by hundredths of an inch, or by tenths of a millimetre.
ValueAxisDescription RainAxis(const Units& units)
{
    const bool inches = units.choice().rain == static_cast<int>(RainUnit::Inches);
    // Sets the decimals and the minimum step by unit. There are no fixed bounds and no compass
    // labels, so the range follows the data.
    return {inches ? 2 : 1, inches ? 0.02 : 0.2, std::nullopt, std::nullopt, false};
}

ChartDescription DescribeLarge(GraphPanel panel, const Units& units, TemperatureTitle temperatureTitle)
{
    const QString wind = units.windLabel();
    const QString temp = units.tempLabel();
    const QString rain = units.rainLabel();
    ChartDescription c;
    c.panel = panel;
    c.size = ChartSize::Large;
    switch (panel) {
    case GraphPanel::Wind:
        c.series = {Large(Chart::WindGust, InUnit(QStringLiteral("Wind Gust"), wind), Setting::GustColour,
                          QStringLiteral("Change Wind Gust Colour")),
                    Large(Chart::WindSpeed, InUnit(QStringLiteral("Wind Speed"), wind), Setting::WindColour,
                          QStringLiteral("Change Wind Speed Colour"))};
        // No decimals, ticks at least 1 apart, and a range that follows the data.
        c.valueAxis = {0, 1.0, std::nullopt, std::nullopt, false};
        break;
    case GraphPanel::WindDirection:
        c.series = {Large(Chart::WindBearing, QStringLiteral("Wind Direction"), Setting::WindDirColour,
                          QStringLiteral("Change Wind Direction Colour"), SeriesKind::Points, PointShape::Cross),
                    Own(Chart::WindAverageBearing, QStringLiteral("Average"), kAverageBearingColour,
                        SeriesKind::Points, PointShape::Circle)};
        // Fixed at 0 to 360, with ticks at least 90 apart, read as compass points.
        c.valueAxis = {0, 90.0, 0.0, 360.0, true};
        break;
    // No axis is set here, so the defaults apply: one decimal, no minimum step, and a range that
    // follows the data.
    case GraphPanel::Temperature:
        c.series = {Large(Chart::DewPoint, InUnit(QStringLiteral("Dew Point"), temp), Setting::DewPointColour,
                          QStringLiteral("Change Dewpoint Colour")),
                    Large(Chart::Temperature,
                          InUnit(temperatureTitle == TemperatureTitle::Temperature ? QStringLiteral("Temperature")
                                                                                    : QStringLiteral("Outside Temperature"),
                                 temp),
                          Setting::TempColour, QStringLiteral("Change Temperature Colour"))};
        break;
    case GraphPanel::IndoorTemp:
        c.series = {Large(Chart::IndoorTemp, InUnit(QStringLiteral("Inside Temperature"), temp),
                          Setting::InsideTempColour, QStringLiteral("Change Temperature Colour"))};
        break;
    case GraphPanel::Humidity:
        c.series = {Large(Chart::IndoorHumidity, QStringLiteral("Inside Humidity (%)"), Setting::InsideHumColour,
                          QStringLiteral("Change Inside Humidity Colour")),
                    Large(Chart::OutdoorHumidity, QStringLiteral("Outside Humidity (%)"), Setting::OutsideHumColour,
                          QStringLiteral("Change Outside Humidity Colour"))};
        // Fixed at 0 to 100 percent, with no decimals.
        c.valueAxis = {0, 0.0, 0.0, 100.0, false};
        break;
    case GraphPanel::Pressure:
        c.series = {Large(Chart::Pressure, InUnit(QStringLiteral("Pressure"), units.pressLabel()),
                          Setting::PressColour, QStringLiteral("Change Pressure Colour"))};
        break;
    case GraphPanel::RainRate:
        c.series = {Large(Chart::RainRate, InUnit(QStringLiteral("Rainfall Rate"), rain + QStringLiteral("/hr")),
                          Setting::RainColour, QStringLiteral("Change Rain Colour"))};
        c.valueAxis = RainAxis(units);
        break;
    case GraphPanel::RainToday:
        c.series = {Large(Chart::RainToday, InUnit(QStringLiteral("Rainfall Today"), rain), Setting::RainTodayColour,
                          QStringLiteral("Change Rain Colour"))};
        c.valueAxis = RainAxis(units);
        break;
    case GraphPanel::MinMax:
        // The daily charts read dates along the bottom; ChartTimeRange then spans their points
        // instead of GraphHours.
        c.timeAxis = TimeAxis::Dates;
        c.series = {Large(Chart::DailyMinTemp, InUnit(QStringLiteral("Min Temp"), temp), Setting::MinTempColour,
                          QStringLiteral("Change Min Colour")),
                    Large(Chart::DailyMaxTemp, InUnit(QStringLiteral("Max Temp"), temp), Setting::MaxTempColour,
                          QStringLiteral("Change Max Colour")),
                    Large(Chart::DailyAverageTemp, InUnit(QStringLiteral("Avg Temp"), temp), Setting::AvgTempColour,
                          QStringLiteral("Change Avg Colour"))};
        break;
    case GraphPanel::DailyRain:
        c.timeAxis = TimeAxis::Dates;
        c.series = {Large(Chart::DailyRain, InUnit(QStringLiteral("Daily Rainfall"), rain), Setting::DailyRainColour,
                          QStringLiteral("Change Daily Rain Colour"), SeriesKind::Bars)};
        c.valueAxis = RainAxis(units);
        break;
    }
    return c;
}

ChartDescription DescribeSmall(GraphPanel panel, const Units& units)
{
    const QString temp = units.tempLabel();
    const QString rain = units.rainLabel();
    ChartDescription c;
    c.panel = panel;
    c.size = ChartSize::Small;
    // With no legend, the title line is the thumbnail's only text naming what it shows.
    c.legend = false;
    const auto one = [&](Chart chart, QString title) {
        c.title = std::move(title);
        // The series reuses the title that was just set, so the title must be assigned first.
        c.series = {Own(chart, c.title, kThumbnailColour)};
    };
    switch (panel) {
    case GraphPanel::Wind:
        one(Chart::SmallWind, InUnit(QStringLiteral("Wind Speed"), units.windLabel()));
        c.valueAxis = {0, 1.0, std::nullopt, std::nullopt, false};
        break;
    case GraphPanel::WindDirection:
        c.title = QStringLiteral("Wind Direction");
        c.series = {Own(Chart::SmallWindBearing, c.title, kThumbnailColour, SeriesKind::Points, PointShape::Diamond)};
        c.valueAxis = {0, 90.0, 0.0, 360.0, true};
        break;
    case GraphPanel::Temperature:
        one(Chart::SmallTemperature, InUnit(QStringLiteral("Outside Temperature"), temp));
        break;
    case GraphPanel::IndoorTemp:
        one(Chart::SmallIndoorTemp, InUnit(QStringLiteral("Inside Temperature"), temp));
        break;
    case GraphPanel::Humidity:
        c.title = QStringLiteral("Humidity (%)");
        // Two series share one thumbnail and are told apart only by colour, so the title stays
        // generic.
        c.series = {Own(Chart::SmallIndoorHumidity, QStringLiteral("Inside Humidity (%)"), kThumbnailColour),
                    Own(Chart::SmallOutdoorHumidity, QStringLiteral("Outside Humidity (%)"), kThumbnailSecondColour)};
        c.valueAxis = {0, 0.0, 0.0, 100.0, false};
        break;
    case GraphPanel::Pressure:
        one(Chart::SmallPressure, InUnit(QStringLiteral("Pressure"), units.pressLabel()));
        break;
    case GraphPanel::RainRate:
        one(Chart::SmallRainRate, InUnit(QStringLiteral("Rainfall Rate"), rain + QStringLiteral("/hr")));
        c.valueAxis = RainAxis(units);
        break;
    case GraphPanel::RainToday:
        one(Chart::SmallRainToday, InUnit(QStringLiteral("Rain Today"), rain));
        c.valueAxis = RainAxis(units);
        break;
    case GraphPanel::MinMax:
        c.timeAxis = TimeAxis::Dates;
        c.title = InUnit(QStringLiteral("Temp Min/Max/Avg"), temp);
        c.series = {Own(Chart::SmallDailyMinTemp, InUnit(QStringLiteral("Min Temp"), temp), kThumbnailSecondColour),
                    Own(Chart::SmallDailyMaxTemp, InUnit(QStringLiteral("Max Temp"), temp), kThumbnailColour),
                    Own(Chart::SmallDailyAverageTemp, InUnit(QStringLiteral("Avg Temp"), temp), kThumbnailThirdColour)};
        break;
    case GraphPanel::DailyRain:
        c.timeAxis = TimeAxis::Dates;
        c.title = InUnit(QStringLiteral("Daily Rain"), rain);
        c.series = {Own(Chart::SmallDailyRain, c.title, kThumbnailThirdColour, SeriesKind::Bars)};
        c.valueAxis = RainAxis(units);
        break;
    }
    return c;
}

// The whole part, cut towards zero.
double WholePart(double value)
{
    // Truncation moves negatives up: -3.7 becomes -3.
    return std::trunc(value);
}

}  // namespace

ChartDescription DescribeChart(GraphPanel panel, ChartSize size, const Units& units, TemperatureTitle temperatureTitle)
{
    return size == ChartSize::Large ? DescribeLarge(panel, units, temperatureTitle) : DescribeSmall(panel, units);
}

GraphOptions GraphOptions::from(const Settings& settings)
{
    GraphOptions options;
    options.graphHours = settings.integer(Setting::GraphHours);
    options.background = settings.integer(Setting::Background);
    options.graph3D = settings.boolean(Setting::Graph3D);
    for (const Setting colour : kColourSettings)
        options.colours[colour] = settings.integer(colour);
    return options;
}

int GraphOptions::colourOf(const SeriesDescription& series) const
{
    if (!series.colourSetting)
        return series.ownColour;
    const auto found = colours.find(*series.colourSetting);
    // A setting missing from the map falls back to ownColour.
    return found != colours.end() ? found->second : series.ownColour;
}

double TickStep(double span, double minimumStep, int mostTicks)
{
    // The guard keeps log10 away from zero or negative spans, and max keeps the divisor at least
    // 1.
    const double rough = span > 0.0 ? span / std::max(mostTicks, 1) : 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // This is used when rough exceeds 5 × power; for example, rough 7 gives power 1 and a step of
    // 10.
    double step = power * 10.0;
    for (const double factor : {1.0, 2.0, 5.0}) {
        // Example: span 37 over 8 ticks gives rough 4.625 and power 1. Neither 1 nor 2 reaches it,
        // so the step is 5.
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    if (minimumStep > 0.0 && step < minimumStep)
        return minimumStep;
    return step;
}

ValueRange ValueAxisRange(const ChartDescription& chart, std::optional<std::pair<float, float>> values)
{
    const ValueAxisDescription& axis = chart.valueAxis;
    // Only the humidity and wind-direction charts fix both ends; they return here before any value
    // is read.
    if (axis.fixedMinimum && axis.fixedMaximum)
        return {*axis.fixedMinimum, *axis.fixedMaximum};
    // With no values, both ends are 0, giving span 0, which TickStep turns into a step of 1.
    const double lowest = values ? values->first : 0.0;
    const double highest = values ? values->second : 0.0;
    if (chart.size == ChartSize::Small) {
        switch (chart.panel) {
        case GraphPanel::Wind:
        case GraphPanel::RainRate:
        case GraphPanel::RainToday:
            // Example: highest 7.6 gives WholePart(9.6) = 9. The lower end is 0 unless a value is
            // negative.
            return {std::min(0.0, lowest), WholePart(highest + 2.0)};
        case GraphPanel::Temperature:
        case GraphPanel::IndoorTemp:
            // Because WholePart truncates, lowest -1.5 gives -3 rather than -4, so the margin
            // below a negative value can be less than 2.
            return {WholePart(lowest - 2.0), WholePart(highest + 2.0)};
        case GraphPanel::Pressure:
            // Pressure thumbnails are not rounded, so the ends may be fractional.
            return {lowest - 3.0, highest + 3.0};
        // MinMax and DailyRain thumbnails fall through to the tick-based rules below.
        default:
            break;
        }
    }
    constexpr int kMostTicks = 8;
    // Example: values 3.2 to 17.9 with no minimum step give a step of 2, so the axis runs from 2
    // to 18.
    const double step = TickStep(highest - lowest, axis.minimumStep, kMostTicks);
    double minimum = std::floor(lowest / step) * step;
    double maximum = std::ceil(highest / step) * step;
    // When all values are equal, for example all 5 with step 1, the axis becomes 5 to 6 instead of
    // being empty.
    if (maximum <= minimum)
        maximum = minimum + step;
    if (values && lowest >= 0.0 && minimum < 0.0)
        minimum = 0.0;
    return {minimum, maximum};
}

QString ValueAxisLabel(const ChartDescription& chart, double value, QChar decimalSeparator)
{
    if (chart.valueAxis.compassLabels) {
        static const std::array<const char*, 5> kPoints{"N", "E", "S", "W", "N"};
        // Rounding makes a tick that summed to 89.9999 read as 90.
        const long degrees = std::lround(value);
        if (degrees % 90 == 0 && degrees >= 0 && degrees <= 360) {
            // degrees / 90 is 0 to 4, so both 0 and 360 read N.
            const QString point = QString::fromLatin1(kPoints[static_cast<std::size_t>(degrees / 90)]);
            return chart.size == ChartSize::Small ? point : QString::number(degrees) + u' ' + point;
        }
    }
    // A sum of steps may land a hair below zero, which must not read "-0.0".
    const double shown = std::abs(value) < 0.5 * std::pow(10.0, -chart.valueAxis.decimals) ? 0.0 : value;
    QString text = QString::number(shown, 'f', chart.valueAxis.decimals);
    // QString::number always writes '.', which is then swapped for the regional separator.
    text.replace(u'.', decimalSeparator);
    return text;
}

std::vector<AxisTick> ValueAxisTicks(const ChartDescription& chart, ValueRange range, QChar decimalSeparator)
{
    // A thumbnail's labels need some 23 pixels apart, so it has room for
    // four at most: its compass points are north, south and north.
    const bool small = chart.size == ChartSize::Small;
    // Compass axes step by the minimum step, 90, or by double that on a thumbnail. Other axes get
    // at most 3 ticks on a thumbnail and 8 on a large chart.
    const double step = chart.valueAxis.compassLabels
                            ? (small ? 2.0 : 1.0) * chart.valueAxis.minimumStep
                            : TickStep(range.maximum - range.minimum, chart.valueAxis.minimumStep, small ? 3 : 8);
    std::vector<AxisTick> ticks;
    // A hair of the step keeps a tick that sums to just past the maximum.
    const double last = range.maximum + step * 1e-6;
    // The start is the first multiple of step at or above the minimum. The 1e-6 slack keeps a
    // minimum that sits a hair above a multiple from skipping it. Example: 2 to 18 with step 2
    // gives nine ticks.
    for (double value = std::ceil(range.minimum / step - 1e-6) * step; value <= last; value += step)
        ticks.push_back({value, ValueAxisLabel(chart, value, decimalSeparator)});
    return ticks;
}

QString TimeAxisFormat(TimeAxis axis, const RegionalSettings& regional)
{
    // For example, "dd/MM" when the regional date separator is '/'.
    if (axis == TimeAxis::Dates)
        return QStringLiteral("dd") + regional.dateSeparator + QStringLiteral("MM");
    return QStringLiteral("HH") + regional.timeSeparator + QStringLiteral("mm");
}

TimeRange ChartTimeRange(const ChartDescription& chart, const GraphSeriesSet& series, int graphHours, TDateTime now)
{
    // Hour charts always end at now, whatever the data holds.
    if (chart.timeAxis == TimeAxis::HoursMinutes)
        return {now - graphHours * kOneHour, now};
    std::optional<TimeRange> span;
    // Each series' front is taken as its earliest point and its back as its latest, so points must
    // be held in time order. Empty series are skipped.
    for (const SeriesDescription& each : chart.series) {
        const auto& points = series.series(each.chart).points();
        if (points.empty())
            continue;
        if (!span)
            span = TimeRange{points.front().time, points.back().time};
        span->from = std::min(span->from, points.front().time);
        span->to = std::max(span->to, points.back().time);
    }
    // Half a day either side keeps the first and the last day off the frame.
    if (span)
        return {span->from - 0.5, span->to + 0.5};
    // With no daily points, the span is kDailyPoints days ending at the start of the current day.
    return {std::floor(now) - static_cast<double>(GraphSeriesSet::kDailyPoints), std::floor(now)};
}

}  // namespace brezmor
