#pragma once

#include "core/units.h"
#include "graphs/chart_description.h"
#include "ui/graph_chart.h"

#include <QChartView>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QStackedWidget;

namespace brezmor {

class Clock;
class EngineHub;
class GraphData;
enum class GraphUpdate;

// A chart on the screen; a thumbnail says when it is clicked, a large chart
// offers its colour menu.
class GraphChartView final : public QChartView {
    Q_OBJECT
public:
    GraphChartView(std::unique_ptr<GraphChart> chart, QWidget* parent);

    [[nodiscard]] GraphChart& graph() { return *m_graph; }

Q_SIGNALS:
    void clicked();
    void colourMenuRequested(QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::unique_ptr<GraphChart> m_graph;
};

// What the graphs window asks of the program: a series' colour chosen in
// its colour menu is stored in its setting and the settings are saved.
using StoreGraphColour = std::function<void(Setting setting, int colour)>;

// The graphs window: ten large charts, one shown at a time, above ten
// thumbnails in two rows of five; a click on a thumbnail shows its large
// chart. It follows the hub's graph points and draws the program's series,
// which the program keeps whether or not the window is open. A large chart
// hidden, or the window closed, is drawn again when it is next shown.
class GraphsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kLargeChartSize{750, 300};
    static constexpr QSize kSmallChartSize{150, 100};

    GraphsWindow(const GraphData& graphs, EngineHub& hub, const Clock& clock, const Units& units,
                 GraphOptions options, StoreGraphColour storeColour, QWidget* parent = nullptr);
    ~GraphsWindow() override;

    void showPanel(GraphPanel panel);
    [[nodiscard]] GraphPanel shownPanel() const { return m_shown; }
    [[nodiscard]] GraphChartView& largeChart(GraphPanel panel) { return *m_large[index(panel)]; }
    [[nodiscard]] GraphChartView& smallChart(GraphPanel panel) { return *m_small[index(panel)]; }

    // New colours, background and hours from the settings (the display dialog).
    void applyOptions(const GraphOptions& options);
    // What a confirmed entry of a colour menu does: store, save, redraw.
    void setSeriesColour(Setting setting, const QColor& colour);

protected:
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] static std::size_t index(GraphPanel panel) { return static_cast<std::size_t>(panel); }
    [[nodiscard]] ChartDescription describe(GraphPanel panel, ChartSize size) const;
    void follow(GraphUpdate update);
    void redraw(GraphChartView& view, QSize size);
    void redrawShown();
    void redrawSmall(bool timeCharts, bool dailyCharts);
    void showColourMenu(GraphPanel panel, QPoint globalPosition);

    const GraphData& m_graphs;
    const Clock& m_clock;
    Units m_units;
    GraphOptions m_options;
    StoreGraphColour m_storeColour;
    // The temperature series is renamed once the window has been shown.
    bool m_everShown = false;
    GraphPanel m_shown = GraphPanel::Wind;
    QStackedWidget* m_stack = nullptr;
    std::array<GraphChartView*, 10> m_large{};
    std::array<GraphChartView*, 10> m_small{};
    // Large charts that missed points while hidden.
    std::array<bool, 10> m_stale{};
};

}  // namespace brezmor
