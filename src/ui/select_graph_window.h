#pragma once

#include "core/units.h"
#include "graphs/chart_description.h"
#include "logging/log_range.h"
#include "ui/graph_chart.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

namespace brezmor {

class Clock;
class GraphChartView;

// Select-a-graph: any one logged quantity over a span of the owner's
// choosing, read straight from the monthly data logs at each "Update" and
// thinned to the chart's width as it is read, so a year of minute lines
// draws as quickly as a day. It keeps nothing between uses.
class SelectAGraphWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kChartSize{600, 300};

    SelectAGraphWindow(DataLogRangeReader reader, const Clock& clock, const Units& units, int windowColour,
                       GraphOptions options, QWidget* parent = nullptr);
    ~SelectAGraphWindow() override;

    // The quantity and span; nothing chosen leaves the chart as it is.
    void choose(std::optional<LogQuantity> quantity, TDateTime start, TDateTime end);
    // "Update": reads the logs again and draws the chosen quantity.
    void update();
    [[nodiscard]] GraphChartView& chartView() { return *m_chart; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] TDateTime start() const;
    [[nodiscard]] TDateTime end() const;
    void chooseColour();

    DataLogRangeReader m_reader;
    const Clock& m_clock;
    Units m_units;
    GraphOptions m_options;
    int m_colour = 0xFF0000;
    // What the chart shows, drawn again in a new colour.
    ChartPoints m_points;
    bool m_everShown = false;
    GraphChartView* m_chart = nullptr;
    QComboBox* m_quantity = nullptr;
    QDateEdit* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QDateEdit* m_endDate = nullptr;
    QTimeEdit* m_endTime = nullptr;
    QCheckBox* m_display3D = nullptr;
    QPushButton* m_colourButton = nullptr;
};

}  // namespace brezmor
