#pragma once

#include "graphs/graph_data.h"
#include "platform/regional.h"
#include "settings/setting_table.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace brezmor {

class Settings;
class Units;

// What a chart of the graphs window shows, drawn the same in the window and
// in the web images: titles, series, colours and axes. The drawing itself is
// the desktop's; every text on a chart comes from here.

// The ten charts, each shown large and as a thumbnail, in the order of the
// large charts.
enum class GraphPanel { Wind, WindDirection, Temperature, IndoorTemp, Humidity, Pressure, RainRate, RainToday, MinMax, DailyRain };
inline constexpr std::array<GraphPanel, 10> kGraphPanels{
    GraphPanel::Wind,     GraphPanel::WindDirection, GraphPanel::Temperature, GraphPanel::IndoorTemp,
    GraphPanel::Humidity, GraphPanel::Pressure,      GraphPanel::RainRate,    GraphPanel::RainToday,
    GraphPanel::MinMax,   GraphPanel::DailyRain};
// The thumbnails in their two rows of five.
inline constexpr std::array<GraphPanel, 10> kSmallChartOrder{
    GraphPanel::Wind,          GraphPanel::Temperature, GraphPanel::IndoorTemp, GraphPanel::Pressure,
    GraphPanel::RainRate,      GraphPanel::WindDirection, GraphPanel::MinMax,   GraphPanel::Humidity,
    GraphPanel::RainToday,     GraphPanel::DailyRain};

enum class ChartSize { Large, Small };
enum class SeriesKind { Line, Points, Bars };
enum class PointShape { Cross, Circle, Diamond };
// Time charts read "hh:mm" along the bottom, the daily charts the date.
enum class TimeAxis { HoursMinutes, Dates };
// The temperature series is named "Temperature" until the window is first
// shown, then "Outside Temperature".
enum class TemperatureTitle { Temperature, OutsideTemperature };

struct SeriesDescription {
    Chart chart = Chart::Temperature;
    QString title;
    // Large charts: the setting that holds the colour, and the entry of the
    // chart's colour menu that changes it. Small charts keep their own.
    std::optional<Setting> colourSetting;
    QString colourMenuText;
    int ownColour = 0;  // 0x00BBGGRR, when there is no setting
    SeriesKind kind = SeriesKind::Line;
    PointShape shape = PointShape::Cross;
};

struct ValueAxisDescription {
    int decimals = 1;
    // Ticks are this far apart at least.
    double minimumStep = 0.0;
    std::optional<double> fixedMinimum;
    std::optional<double> fixedMaximum;
    // 0, 90, 180, 270 and 360 read as compass points.
    bool compassLabels = false;
};

struct ChartDescription {
    GraphPanel panel = GraphPanel::Wind;
    ChartSize size = ChartSize::Large;
    // The one title line of a thumbnail; a large chart names its series in
    // its legend instead.
    QString title;
    bool legend = true;
    TimeAxis timeAxis = TimeAxis::HoursMinutes;
    std::vector<SeriesDescription> series;
    ValueAxisDescription valueAxis;
};

[[nodiscard]] ChartDescription DescribeChart(GraphPanel panel, ChartSize size, const Units& units,
                                             TemperatureTitle temperatureTitle = TemperatureTitle::OutsideTemperature);

// The settings of section [Graphs], copied when a window or an image is made
// and again after a change; colours in the settings file's form.
struct GraphOptions {
    int graphHours = 12;
    int background = 0xC0C0C0;
    // Kept and offered, but every chart is drawn flat.
    bool graph3D = false;
    std::map<Setting, int> colours;

    [[nodiscard]] static GraphOptions from(const Settings& settings);
    // A series' colour: its setting's, or its own.
    [[nodiscard]] int colourOf(const SeriesDescription& series) const;
};

// The span of a value axis.
struct ValueRange {
    double minimum = 0.0;
    double maximum = 1.0;
    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// Nice tick spacing (1, 2 or 5 times a power of ten) for a span, at least
// `minimumStep`, with at most about `mostTicks` ticks.
[[nodiscard]] double TickStep(double span, double minimumStep, int mostTicks);

// The value axis of a chart holding values from `lowest` to `highest`
// (nothing when it holds none): a fixed axis stays as it is; a thumbnail
// follows its own rules (wind and rain up to the whole part of the largest
// + 2; temperatures from the whole part of the smallest − 2 to that of the
// largest + 2; pressure 3 beyond either end); a large chart reaches to the
// ticks just outside its values.
[[nodiscard]] ValueRange ValueAxisRange(const ChartDescription& chart, std::optional<std::pair<float, float>> values);

struct AxisTick {
    double value = 0.0;
    QString text;
};

// The ticks of the value axis over `range`, with their texts in the chart's
// decimals and the regional decimal separator.
[[nodiscard]] std::vector<AxisTick> ValueAxisTicks(const ChartDescription& chart, ValueRange range,
                                                   QChar decimalSeparator);

// The text of one value-axis label: a number, or on the wind-direction
// charts a compass point ("90 E" large, "E" small).
[[nodiscard]] QString ValueAxisLabel(const ChartDescription& chart, double value, QChar decimalSeparator);

// The Qt date-time format of the time axis, with the regional separators.
[[nodiscard]] QString TimeAxisFormat(TimeAxis axis, const RegionalSettings& regional);

// The span of the time axis: the last GraphHours hours up to now, or the
// days the daily series hold (the last 31 up to now when they hold none).
struct TimeRange {
    TDateTime from = 0.0;
    TDateTime to = 0.0;
};
[[nodiscard]] TimeRange ChartTimeRange(const ChartDescription& chart, const GraphSeriesSet& series, int graphHours,
                                       TDateTime now);

}  // namespace brezmor
