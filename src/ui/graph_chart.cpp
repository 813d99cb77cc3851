/*
 * Draws graph charts with Qt Charts from a ChartDescription. build creates axes and series to
 * match the description, and applyColours styles them. setPoints loads the thinned points and fits
 * the value axis; render paints the chart into an image through a temporary scene. describe
 * rebuilds only when the chart's shape changes; otherwise it updates texts and colours in place.
 * PointsFor thins each series to a column count over a shared time range, and RenderChart runs the
 * whole path once for one image.
 */
#include "ui/graph_chart.h"

#include "graphs/thinning.h"
#include "ui/colours.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>

namespace brezmor {
namespace {

// Axis labels of the thumbnails must fit 150 x 100 pixels.
constexpr int kSmallFontPixels = 8;
constexpr int kLargeFontPixels = 11;

// Series x values and the date-time axis both use milliseconds since the epoch, so points line up
// with the range set from the same times.
double AxisTime(TDateTime moment)
{
    return static_cast<double>(ToQDateTime(moment).toMSecsSinceEpoch());
}

QFont ChartFont(ChartSize size)
{
    QFont font;
    font.setPixelSize(size == ChartSize::Small ? kSmallFontPixels : kLargeFontPixels);
    return font;
}

// Qt Charts has no cross-shaped marker; a square marker painted with a
// picture of a cross is one.
QBrush CrossBrush(const QColor& colour, int size)
{
    // A transparent premultiplied image, so only the cross shows inside the square marker.
    QImage cross(size, size, QImage::Format_ARGB32_Premultiplied);
    cross.fill(Qt::transparent);
    QPainter painter(&cross);
    painter.setPen(QPen(colour, 1.5));
    // Inset one pixel from the edges so the 1.5-pixel pen is not clipped.
    painter.drawLine(QPointF(1, 1), QPointF(size - 1, size - 1));
    painter.drawLine(QPointF(1, size - 1), QPointF(size - 1, 1));
    return QBrush(cross);
}

QString DateLabel(TDateTime date, const QString& format)
{
    return DateOf(date).toString(format);
}

}  // namespace

ChartPoints PointsFor(const ChartDescription& chart, const GraphSeriesSet& series, int graphHours, TDateTime now,
                      int columns)
{
    ChartPoints points;
    // The range is computed once and shared by every series, and it also bounds the time axis.
    points.range = ChartTimeRange(chart, series, graphHours, now);
    for (const SeriesDescription& each : chart.series)
        points.series.push_back(
            ColumnThinner::thin(series.series(each.chart).points(), points.range.from, points.range.to, columns));
    return points;
}

GraphChart::GraphChart(ChartDescription description, const GraphOptions& options, RegionalSettings regional)
    : m_description(std::move(description)),
      m_options(options),
      m_regional(std::move(regional)),
      m_owned(std::make_unique<QChart>())
{
    // m_chart keeps pointing at the chart after releaseChart gives ownership away, so the taker
    // must keep it alive while this object is still used.
    m_chart = m_owned.get();
    m_chart->setAnimationOptions(QChart::NoAnimation);
    build();
}

GraphChart::~GraphChart() = default;

QChart* GraphChart::releaseChart()
{
    // m_owned becomes null, so the destructor no longer deletes the chart.
    return m_owned.release();
}

void GraphChart::describe(ChartDescription description, const GraphOptions& options)
{
    // Same shape means the same size, time axis and compass labels, and the same series kinds in
    // order; the four-iterator equal also requires equal counts.
    const auto sameShape = [](const ChartDescription& a, const ChartDescription& b) {
        return a.size == b.size && a.timeAxis == b.timeAxis && a.valueAxis.compassLabels == b.valueAxis.compassLabels
               && std::equal(a.series.begin(), a.series.end(), b.series.begin(), b.series.end(),
                             [](const SeriesDescription& x, const SeriesDescription& y) { return x.kind == y.kind; });
    };
    // Axes taken out of a chart on the screen leave their labels behind
    // until the next layout, so a chart keeps its axes and series when only
    // its texts and colours change.
    const bool rebuild = !sameShape(m_description, description);
    m_description = std::move(description);
    m_options = options;
    if (rebuild) {
        build();
        return;
    }
    m_chart->setTitle(m_description.title);
    // Without a rebuild the series count matches the description, so indexing both by i stays in
    // range.
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        m_series[i]->setName(m_description.series[i].title);
        // A bar series holds the single set that build created; its label follows the title.
        if (auto* bars = qobject_cast<QBarSeries*>(m_series[i]))
            bars->barSets().front()->setLabel(m_description.series[i].title);
    }
    applyColours(m_options);
}

void GraphChart::build()
{
    // removeAllSeries deletes the series; the axes have to be removed and deleted one by one.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_series.clear();
    const bool small = m_description.size == ChartSize::Small;
    const QFont font = ChartFont(m_description.size);
    m_chart->setMargins(small ? QMargins(0, 0, 0, 0) : QMargins(4, 4, 4, 4));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setBackgroundRoundness(0);
    m_chart->setTitle(m_description.title);
    m_chart->setTitleFont(font);
    m_chart->legend()->setVisible(m_description.legend);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->legend()->setFont(font);
    m_chart->setPlotAreaBackgroundBrush(Qt::white);
    m_chart->setPlotAreaBackgroundVisible(true);

    const bool bars = std::any_of(m_description.series.begin(), m_description.series.end(),
                                  [](const SeriesDescription& s) { return s.kind == SeriesKind::Bars; });
    // One bar series makes the whole chart use a category time axis, which every series attaches
    // to.
    if (bars) {
        m_timeAxis = new QBarCategoryAxis;
    } else {
        auto* axis = new QDateTimeAxis;
        axis->setFormat(TimeAxisFormat(m_description.timeAxis, m_regional));
        axis->setTickCount(small ? 3 : 7);
        m_timeAxis = axis;
    }
    // A category axis lets the value labels come from ValueAxisTicks, placed on their values
    // rather than between them.
    auto* valueAxis = new QCategoryAxis;
    valueAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_valueAxis = valueAxis;
    for (QAbstractAxis* axis : {m_timeAxis, m_valueAxis}) {
        axis->setLabelsFont(font);
        axis->setTitleVisible(false);
    }
    // A thumbnail has no room for times; its title says what it shows.
    m_timeAxis->setLabelsVisible(!small);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);

    for (const SeriesDescription& each : m_description.series) {
        QAbstractSeries* series = nullptr;
        switch (each.kind) {
        case SeriesKind::Line:
            series = new QLineSeries;
            break;
        case SeriesKind::Points:
            series = new QScatterSeries;
            break;
        case SeriesKind::Bars: {
            auto* barSeries = new QBarSeries;
            barSeries->setBarWidth(0.7);
            barSeries->append(new QBarSet(each.title));
            series = barSeries;
            break;
        }
        }
        series->setName(each.title);
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_valueAxis);
        m_series.push_back(series);
    }
    applyColours(m_options);
    // Before any points exist, the range comes from the description alone.
    setValueAxis(std::nullopt);
}

void GraphChart::applyColours(const GraphOptions& options)
{
    m_options = options;
    m_chart->setBackgroundBrush(ColourFromSetting(options.background));
    const bool small = m_description.size == ChartSize::Small;
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        const SeriesDescription& each = m_description.series[i];
        const QColor colour = ColourFromSetting(options.colourOf(each));
        if (auto* line = qobject_cast<QLineSeries*>(m_series[i]); line && each.kind == SeriesKind::Line) {
            line->setPen(QPen(colour, small ? 1.0 : 1.5));
        } else if (auto* points = qobject_cast<QScatterSeries*>(m_series[i])) {
            const int size = small ? 5 : 7;
            points->setMarkerSize(size);
            points->setBorderColor(colour);
            switch (each.shape) {
            case PointShape::Cross:
                points->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
                // A cross is a square with no pen, painted with the cross image; a circle is
                // hollow and a diamond is filled.
                points->setPen(Qt::NoPen);
                points->setBrush(CrossBrush(colour, size));
                break;
            case PointShape::Circle:
                points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
                points->setPen(QPen(colour));
                points->setBrush(Qt::NoBrush);
                break;
            case PointShape::Diamond:
                points->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
                points->setPen(QPen(colour));
                points->setBrush(colour);
                break;
            }
        } else if (auto* bars = qobject_cast<QBarSeries*>(m_series[i])) {
            for (QBarSet* set : bars->barSets()) {
                set->setColor(colour);
                // The border is a darker shade of the fill.
                set->setBorderColor(colour.darker());
            }
        }
    }
}

void GraphChart::setPoints(const ChartPoints& points)
{
    std::optional<std::pair<float, float>> values;
    // Tracks the minimum and maximum over all series; it stays empty when no points exist.
    const auto widen = [&values](float value) {
        values = values ? std::pair{std::min(values->first, value), std::max(values->second, value)}
                        : std::pair{value, value};
    };
    // Only series present on both sides are filled.
    for (std::size_t i = 0; i < m_series.size() && i < points.series.size(); ++i) {
        const std::vector<GraphPoint>& each = points.series[i];
        for (const GraphPoint& point : each)
            widen(point.value);
        if (auto* bars = qobject_cast<QBarSeries*>(m_series[i])) {
            QBarSet* set = bars->barSets().front();
            // The set is emptied, then refilled with one height and one date label per point,
            // which replace the category axis's labels.
            set->remove(0, set->count());
            QList<qreal> heights;
            QStringList days;
            for (const GraphPoint& point : each) {
                heights.append(point.value);
                days.append(DateLabel(point.time, TimeAxisFormat(TimeAxis::Dates, m_regional)));
            }
            set->append(heights);
            auto* categories = static_cast<QBarCategoryAxis*>(m_timeAxis);
            categories->setCategories(days);
            continue;
        }
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(each.size()));
        for (const GraphPoint& point : each)
            list.append(QPointF(AxisTime(point.time), point.value));
        // Replaces the whole point list in one call.
        static_cast<QXYSeries*>(m_series[i])->replace(list);
    }
    // Only a date-time axis takes the time range; bar categories have none.
    if (auto* times = qobject_cast<QDateTimeAxis*>(m_timeAxis))
        times->setRange(ToQDateTime(points.range.from), ToQDateTime(points.range.to));
    // When the first series is bars, the value axis starts at zero: values 2 to 9 give 0 to 9.
    if (m_description.series.front().kind == SeriesKind::Bars && values)
        values->first = std::min(values->first, 0.0f);
    setValueAxis(values);
}

void GraphChart::setValueAxis(std::optional<std::pair<float, float>> values)
{
    auto* axis = static_cast<QCategoryAxis*>(m_valueAxis);
    const ValueRange range = ValueAxisRange(m_description, values);
    // The previous labels are removed by name before the new ones go in.
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    axis->setStartValue(range.minimum);
    axis->setRange(range.minimum, range.maximum);
    for (const AxisTick& tick : ValueAxisTicks(m_description, range, m_regional.decimalSeparator)) {
        // The axis keys its labels by text: a label shown twice ("N" at 0 and
        // at 360) is told apart by an invisible mark.
        QString label = tick.text;
        // A second "N" gets one mark and a third gets two, until the label is unique.
        while (axis->categoriesLabels().contains(label))
            label += QChar(0x200B);
        axis->append(label, tick.value);
    }
}

QImage GraphChart::render(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Filled with the background first, so any area the chart leaves unpainted keeps it.
    image.fill(ColourFromSetting(m_options.background));
    QGraphicsScene scene;
    // The chart joins a local scene only for painting. Activating the layout applies the new
    // geometry first. The chart is removed again before the scene is destroyed, because a scene
    // deletes the items it still holds.
    scene.addItem(m_chart);
    m_chart->setGeometry(QRectF(QPointF(0, 0), size));
    m_chart->layout()->activate();
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    scene.removeItem(m_chart);
    return image;
}

QImage RenderChart(const ChartDescription& description, const GraphOptions& options, const RegionalSettings& regional,
                   const GraphSeriesSet& series, TDateTime now, QSize size)
{
    GraphChart chart(description, options, regional);
    // The image width is the column count used for thinning.
    chart.setPoints(PointsFor(description, series, options.graphHours, now, size.width()));
    return chart.render(size);
}

}  // namespace brezmor
