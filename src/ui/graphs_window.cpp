/*
 * Builds the graphs window's charts and keeps them current. The constructor makes a large
 * GraphChartView for each panel in a stacked widget and a thumbnail for each panel of
 * kSmallChartOrder in a five-column grid; each view owns its GraphChart. The hub's
 * graphPointsAdded reaches follow, which marks large charts stale according to whether their panel
 * is daily or time based. Only the shown large chart is redrawn, and only while the window is
 * visible; thumbnails are redrawn directly, according to the kind of update. Every drawing goes
 * through redraw, which thins the points to the view's pixel width.
 */
#include "ui/graphs_window.h"

#include "core/hub.h"
#include "graphs/graph_data.h"
#include "platform/clock.h"
#include "ui/colours.h"
#include "ui/small_windows.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brezmor {
namespace {

// MinMax and DailyRain are the daily charts; every other panel counts as a time chart in follow
// and redrawSmall.
bool IsDaily(GraphPanel panel)
{
    return panel == GraphPanel::MinMax || panel == GraphPanel::DailyRain;
}

}  // namespace

// The view owns the chart from the start: one given later would leave the
// view's own first chart to nobody.
GraphChartView::GraphChartView(std::unique_ptr<GraphChart> chart, QWidget* parent)
    : QChartView(chart->releaseChart(), parent), m_graph(std::move(chart))
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
}

void GraphChartView::mousePressEvent(QMouseEvent* event)
{
    // Every view emits clicked, but only the thumbnails have it connected. The base handler still
    // runs afterwards.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    QChartView::mousePressEvent(event);
}

void GraphChartView::contextMenuEvent(QContextMenuEvent* event)
{
    // The base handler is not called. Only large views have this signal connected, so a right
    // click on a thumbnail shows nothing.
    Q_EMIT colourMenuRequested(event->globalPos());
}

GraphsWindow::GraphsWindow(const GraphData& graphs, EngineHub& hub, const Clock& clock, const Units& units,
                           GraphOptions options, StoreGraphColour storeColour, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_graphs(graphs),
      m_clock(clock),
      m_units(units),
      m_options(std::move(options)),
      m_storeColour(std::move(storeColour))
{
    setObjectName(QStringLiteral("Graphs"));
    setWindowTitle(QStringLiteral("Graphs"));
    auto* layout = new QVBoxLayout(this);
    // The fixed-size constraint makes the window take exactly the size of the stack plus the
    // thumbnail grid, so the window cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_stack = new QStackedWidget(this);
    m_stack->setFixedSize(kLargeChartSize);
    layout->addWidget(m_stack);
    auto* thumbnails = new QGridLayout;
    layout->addLayout(thumbnails);

    const RegionalSettings& regional = m_units.regional();
    for (const GraphPanel panel : kGraphPanels) {
        auto* large = new GraphChartView(
            std::make_unique<GraphChart>(describe(panel, ChartSize::Large), m_options, regional), m_stack);
        large->setObjectName(QStringLiteral("LargeChart%1").arg(index(panel)));
        connect(large, &GraphChartView::colourMenuRequested, this,
                [this, panel](QPoint at) { showColourMenu(panel, at); });
        m_stack->addWidget(large);
        m_large[index(panel)] = large;
    }
    int position = 0;
    for (const GraphPanel panel : kSmallChartOrder) {
        auto* small = new GraphChartView(
            std::make_unique<GraphChart>(describe(panel, ChartSize::Small), m_options, regional), this);
        small->setObjectName(QStringLiteral("SmallChart%1").arg(index(panel)));
        small->setFixedSize(kSmallChartSize);
        small->setToolTip(QStringLiteral("Click to show large graph"));
        connect(small, &GraphChartView::clicked, this, [this, panel] { showPanel(panel); });
        // Row and column come from the running position. For example, the eighth thumbnail
        // (position 7) goes to row 1, column 2.
        thumbnails->addWidget(small, position / 5, position % 5);
        m_small[index(panel)] = small;
        ++position;
    }
    SetBackground(*this, ColourFromSetting(m_options.background));
    // Every large chart starts stale, so each one is drawn the first time it is shown. The
    // constructor draws only the thumbnails.
    m_stale.fill(true);
    connect(&hub, &EngineHub::graphPointsAdded, this, &GraphsWindow::follow);
    redrawSmall(true, true);
}

GraphsWindow::~GraphsWindow() = default;

ChartDescription GraphsWindow::describe(GraphPanel panel, ChartSize size) const
{
    // Before the first show the title is Temperature, and afterwards OutsideTemperature. Only
    // showEvent re-describes charts, and it does so only for the large ones.
    return DescribeChart(panel, size, m_units,
                         m_everShown ? TemperatureTitle::OutsideTemperature : TemperatureTitle::Temperature);
}

void GraphsWindow::showPanel(GraphPanel panel)
{
    m_shown = panel;
    m_stack->setCurrentWidget(m_large[index(panel)]);
    // Nothing is drawn if the chosen chart is already up to date.
    redrawShown();
}

void GraphsWindow::showEvent(QShowEvent* event)
{
    // Showing sets every title and colour again.
    m_everShown = true;
    // Every large chart gets its new description and is marked stale. Only the shown one is drawn
    // now; the others are drawn when showPanel picks them.
    for (const GraphPanel panel : kGraphPanels) {
        m_large[index(panel)]->graph().describe(describe(panel, ChartSize::Large), m_options);
        m_stale[index(panel)] = true;
    }
    redrawShown();
    redrawSmall(true, true);
    QWidget::showEvent(event);
}

void GraphsWindow::applyOptions(const GraphOptions& options)
{
    m_options = options;
    SetBackground(*this, ColourFromSetting(m_options.background));
    for (const GraphPanel panel : kGraphPanels) {
        m_large[index(panel)]->graph().applyColours(m_options);
        m_small[index(panel)]->graph().applyColours(m_options);
        // Thumbnails are redrawn at once below. Large charts are only marked stale, because
        // graphHours may have changed their span.
        m_stale[index(panel)] = true;
    }
    redrawShown();
    redrawSmall(true, true);
}

void GraphsWindow::setSeriesColour(Setting setting, const QColor& colour)
{
    const int value = ColourSetting(colour);
    m_options.colours[setting] = value;
    // The store callback may be empty; then the colour lives only in m_options until the next
    // applyOptions.
    if (m_storeColour)
        m_storeColour(setting, value);
    // Only the large charts take the new colour here.
    for (GraphChartView* view : m_large)
        view->graph().applyColours(m_options);
}

void GraphsWindow::showColourMenu(GraphPanel panel, QPoint globalPosition)
{
    QMenu menu(this);
    for (const SeriesDescription& series : m_large[index(panel)]->graph().description().series) {
        // Series without a colour setting get no menu entry. A chart whose series have none shows
        // an empty menu.
        if (!series.colourSetting)
            continue;
        const Setting setting = *series.colourSetting;
        const QColor current = ColourFromSetting(m_options.colourOf(series));
        connect(menu.addAction(series.colourMenuText), &QAction::triggered, this, [this, setting, current] {
            // The starting colour is the one captured when the menu was built. A cancelled dialog
            // returns an invalid colour, which changes nothing.
            const QColor chosen = QColorDialog::getColor(current, this);
            if (chosen.isValid())
                setSeriesColour(setting, chosen);
        });
    }
    menu.exec(globalPosition);
}

void GraphsWindow::follow(GraphUpdate update)
{
    // Day marks only the daily charts and Reload marks every chart. Any other update, such as
    // TenMinutes, marks only the time charts.
    const bool daily = update == GraphUpdate::Day || update == GraphUpdate::Reload;
    const bool time = update != GraphUpdate::Day;
    for (const GraphPanel panel : kGraphPanels)
        if (IsDaily(panel) ? daily : time)
            m_stale[index(panel)] = true;
    // Marks are set even while the window is hidden, so the charts are drawn when they are next
    // shown.
    if (!isVisible())
        return;
    redrawShown();
    // The thumbnails of the time charts take a point every ten minutes.
    redrawSmall(update == GraphUpdate::TenMinutes || update == GraphUpdate::Reload, daily);
}

void GraphsWindow::redraw(GraphChartView& view, QSize size)
{
    GraphChart& chart = view.graph();
    // The view's pixel width is the column count: 750 for a large chart and 150 for a thumbnail.
    chart.setPoints(PointsFor(chart.description(), m_graphs.all(), m_options.graphHours, m_clock.now(), size.width()));
}

void GraphsWindow::redrawShown()
{
    const std::size_t shown = index(m_shown);
    // Only a stale chart is drawn, and it is unmarked once drawn.
    if (!m_stale[shown])
        return;
    redraw(*m_large[shown], kLargeChartSize);
    m_stale[shown] = false;
}

void GraphsWindow::redrawSmall(bool timeCharts, bool dailyCharts)
{
    // Thumbnails have no stale flags; every matching one is drawn on each call.
    for (const GraphPanel panel : kGraphPanels)
        if (IsDaily(panel) ? dailyCharts : timeCharts)
            redraw(*m_small[index(panel)], kSmallChartSize);
}

}  // namespace brezmor
