#pragma once

#include "graphs/chart_description.h"
#include "graphs/graph_data.h"
#include "platform/regional.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class QAbstractAxis;
class QAbstractSeries;
class QChart;

namespace brezmor {

// The points of each series of a chart, already thinned to its width, and
// the span of its time axis.
struct ChartPoints {
    std::vector<std::vector<GraphPoint>> series;
    TimeRange range;
};

// The points of a chart of the graphs window, each series thinned to
// `columns` pixel columns over the chart's time span.
[[nodiscard]] ChartPoints PointsFor(const ChartDescription& chart, const GraphSeriesSet& series, int graphHours,
                                    TDateTime now, int columns);

// One chart as Qt Charts draws it, the one drawing of the graphs window,
// Select-a-graph and the web images: the series and axes its description
// names, in the colours of the options, with every axis text from the
// engine. Every chart is drawn flat, whatever [Graphs] Graph3D says.
class GraphChart {
public:
    GraphChart(ChartDescription description, const GraphOptions& options, RegionalSettings regional);
    ~GraphChart();
    GraphChart(const GraphChart&) = delete;
    GraphChart& operator=(const GraphChart&) = delete;

    // The chart, for a QChartView to show; the view takes it over, and the
    // GraphChart must not outlive the view.
    [[nodiscard]] QChart* chart() const { return m_chart; }
    // Hands the chart over to a view: it is no longer deleted with this.
    [[nodiscard]] QChart* releaseChart();

    [[nodiscard]] const ChartDescription& description() const { return m_description; }
    // New titles (a change of units or of the temperature title) and colours.
    void describe(ChartDescription description, const GraphOptions& options);
    void applyColours(const GraphOptions& options);
    // Shows these points, one list per series in the order of the description.
    void setPoints(const ChartPoints& points);

    // The chart drawn into a picture of exactly `size` pixels, off the screen.
    [[nodiscard]] QImage render(QSize size);

private:
    void build();
    void setValueAxis(std::optional<std::pair<float, float>> values);
    void setTimeAxis(const ChartPoints& points);

    ChartDescription m_description;
    GraphOptions m_options;
    RegionalSettings m_regional;
    QChart* m_chart;
    std::unique_ptr<QChart> m_owned;
    std::vector<QAbstractSeries*> m_series;
    QAbstractAxis* m_timeAxis = nullptr;
    QAbstractAxis* m_valueAxis = nullptr;
};

// A chart of the graphs window drawn into a picture of `size`, for the web images.
[[nodiscard]] QImage RenderChart(const ChartDescription& description, const GraphOptions& options,
                                 const RegionalSettings& regional, const GraphSeriesSet& series, TDateTime now,
                                 QSize size);

}  // namespace brezmor
