/*
 * Builds the select-a-graph dialog, which draws one logged quantity over a chosen span. The
 * constructor lays out a fixed-size grid holding the chart, the colour button, the quantity list,
 * the Update button, the start and end pickers and the 3D box. showEvent sets the pickers to the
 * last day, but only on the first showing. update reads the chosen quantity between start() and
 * end() through the range reader, thins it to the chart's width, keeps the result in m_points and
 * hands it to the chart. chooseColour redescribes the chart in the new colour and redraws
 * m_points, so changing the colour needs no new read.
 */
#include "ui/select_graph_window.h"

#include "graphs/thinning.h"
#include "platform/clock.h"
#include "ui/colours.h"
#include "ui/graphs_window.h"
#include "ui/small_windows.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace brezmor {
namespace {

// The one series of the chart: a line in the colour of the "Colour" button.
ChartDescription Description(const QString& title, int colour)
{
    // Always one series on the temperature panel at large size; the caller gives only the title
    // and the colour, and the constructor passes an empty title until the first Update.
    ChartDescription chart;
    chart.panel = GraphPanel::Temperature;
    chart.size = ChartSize::Large;
    SeriesDescription series;
    series.title = title;
    series.ownColour = colour;
    chart.series = {series};
    return chart;
}

}  // namespace

SelectAGraphWindow::SelectAGraphWindow(DataLogRangeReader reader, const Clock& clock, const Units& units,
                                       int windowColour, GraphOptions options, QWidget* parent)
    : QDialog(parent), m_reader(std::move(reader)), m_clock(clock), m_units(units), m_options(std::move(options))
{
    setObjectName(QStringLiteral("SelectAGraph"));
    setWindowTitle(QStringLiteral("Select-A-Graph"));
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    m_chart = new GraphChartView(
        std::make_unique<GraphChart>(Description({}, m_colour), m_options, m_units.regional()), this);
    m_chart->setObjectName(QStringLiteral("Chart1"));
    m_chart->setFixedSize(kChartSize);
    grid->addWidget(m_chart, 0, 0, 1, 4);

    m_colourButton = new QPushButton(QStringLiteral("Colour"), this);
    m_colourButton->setObjectName(QStringLiteral("Colour"));
    connect(m_colourButton, &QPushButton::clicked, this, &SelectAGraphWindow::chooseColour);
    grid->addWidget(m_colourButton, 1, 0);

    grid->addWidget(new QLabel(QStringLiteral("Parameter to Display"), this), 1, 1);
    m_quantity = new QComboBox(this);
    m_quantity->setObjectName(QStringLiteral("DisplayItem"));
    // Each combo index equals its LogQuantity value, and update and choose rely on this when they
    // cast between the two.
    for (int quantity = 0; quantity < kLogQuantityCount; ++quantity)
        m_quantity->addItem(LogQuantityEntry(static_cast<LogQuantity>(quantity)));
    // Index -1 leaves no quantity selected, which update treats as nothing to draw, so Update
    // before any choice leaves the chart as it is.
    m_quantity->setCurrentIndex(-1);
    grid->addWidget(m_quantity, 1, 2);

    auto* update = new QPushButton(QStringLiteral("Update"), this);
    update->setObjectName(QStringLiteral("Update"));
    connect(update, &QPushButton::clicked, this, &SelectAGraphWindow::update);
    grid->addWidget(update, 1, 3);

    const QDateTime now = ToQDateTime(m_clock.now());
    // Captures grid, now and this by reference; it is called only inside the constructor, so those
    // references stay valid.
    const auto picker = [&](const QString& caption, const char* name, int row) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* date = new QDateEdit(now.date(), this);
        date->setObjectName(QString::fromLatin1(name) + QStringLiteral("Date"));
        date->setCalendarPopup(true);
        auto* time = new QTimeEdit(now.time(), this);
        time->setObjectName(QString::fromLatin1(name) + QStringLiteral("Time"));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        grid->addWidget(date, row, 1);
        grid->addWidget(time, row, 2);
        return std::pair{date, time};
    };
    std::tie(m_startDate, m_startTime) = picker(QStringLiteral("Start Date/Time"), "Start", 2);
    std::tie(m_endDate, m_endTime) = picker(QStringLiteral("End Date/Time"), "End", 3);

    // Offered as it always was; the charts are drawn flat either way.
    m_display3D = new QCheckBox(QStringLiteral("Display 3D"), this);
    m_display3D->setObjectName(QStringLiteral("Display3D"));
    m_display3D->setChecked(m_options.graph3D);
    grid->addWidget(m_display3D, 2, 3);

    SetBackground(*this, ColourFromSetting(windowColour));
}

SelectAGraphWindow::~SelectAGraphWindow() = default;

void SelectAGraphWindow::showEvent(QShowEvent* event)
{
    // The first showing offers the last 24 hours.
    if (!m_everShown) {
        // Set before the pickers change, so later showings keep whatever span the owner or
        // choose() has set; a choose() made before the first showing is overwritten here.
        m_everShown = true;
        const QDateTime now = ToQDateTime(m_clock.now());
        // Start is the same time of day one day back: now at 10:30 on the 5th gives 10:30 on the
        // 4th to 10:30 on the 5th.
        m_startDate->setDate(now.date().addDays(-1));
        m_startTime->setTime(now.time());
        m_endDate->setDate(now.date());
        m_endTime->setTime(now.time());
    }
    QDialog::showEvent(event);
}

TDateTime SelectAGraphWindow::start() const
{
    // Seconds are dropped to match the HH:mm display, so a span always starts and ends on a whole
    // minute.
    return ToDateTime(m_startDate->date(), QTime(m_startTime->time().hour(), m_startTime->time().minute()));
}

TDateTime SelectAGraphWindow::end() const
{
    return ToDateTime(m_endDate->date(), QTime(m_endTime->time().hour(), m_endTime->time().minute()));
}

void SelectAGraphWindow::choose(std::optional<LogQuantity> quantity, TDateTime start, TDateTime end)
{
    // An empty quantity clears the selection, so a later update draws nothing; choose itself never
    // redraws the chart.
    m_quantity->setCurrentIndex(quantity ? static_cast<int>(*quantity) : -1);
    const QDateTime from = ToQDateTime(start);
    const QDateTime to = ToQDateTime(end);
    m_startDate->setDate(from.date());
    m_startTime->setTime(from.time());
    m_endDate->setDate(to.date());
    m_endTime->setTime(to.time());
}

void SelectAGraphWindow::update()
{
    if (m_quantity->currentIndex() < 0)
        return;
    const auto quantity = static_cast<LogQuantity>(m_quantity->currentIndex());
    const TDateTime from = start();
    const TDateTime to = end();
    GraphChart& chart = m_chart->graph();
    chart.describe(Description(LogQuantityTitle(quantity, m_units), m_colour), m_options);
    // One column per pixel of kChartSize's width, so the points handed to the chart follow the
    // chart's width and not the length of the span.
    ColumnThinner thinner(from, to, kChartSize.width());
    // Each value read from the logs goes straight into the thinner; the raw values are not
    // collected here first.
    ReadLogQuantity(m_reader, quantity, from, to, [&thinner](TDateTime time, float value) { thinner.add(time, value); });
    // Kept so chooseColour can redraw in the new colour without reading the logs again.
    m_points = ChartPoints{{thinner.take()}, TimeRange{from, to}};
    chart.setPoints(m_points);
}

void SelectAGraphWindow::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(ColourFromSetting(m_colour), this);
    // A cancelled colour dialog returns an invalid colour; the old colour and the chart stay as
    // they were.
    if (!chosen.isValid())
        return;
    m_colour = ColourSetting(chosen);
    GraphChart& chart = m_chart->graph();
    // Keeps the current title, which is still empty before the first Update.
    chart.describe(Description(chart.description().series.front().title, m_colour), m_options);
    // Before any Update there are no points, so only the description changes.
    if (!m_points.series.empty())
        chart.setPoints(m_points);
}

}  // namespace brezmor
