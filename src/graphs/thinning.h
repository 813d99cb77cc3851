#pragma once

#include "graphs/graph_data.h"

#include <optional>
#include <vector>

namespace brezmor {

// Thins points, taken in time order, to the width of a chart in pixels: of
// the points that fall in one pixel column only the smallest and the largest
// value remain, in the order they came, so a line through what remains
// covers every column from its lowest to its highest value, as the full
// line would. A year of minute points draws as fast as a day of them.
// Points before `from` count to the first column, points after `to` to the
// last.
class ColumnThinner {
public:
    ColumnThinner(TDateTime from, TDateTime to, int columns);

    void add(TDateTime time, float value);
    // What remains, in order; the thinner starts again empty.
    [[nodiscard]] std::vector<GraphPoint> take();

    template <typename Points>
    [[nodiscard]] static std::vector<GraphPoint> thin(const Points& points, TDateTime from, TDateTime to, int columns)
    {
        ColumnThinner thinner(from, to, columns);
        for (const GraphPoint& point : points)
            thinner.add(point.time, point.value);
        return thinner.take();
    }

private:
    [[nodiscard]] int columnOf(TDateTime time) const;
    void closeColumn();

    TDateTime m_from;
    double m_columnsPerDay;
    int m_lastColumn;
    std::optional<int> m_column;
    GraphPoint m_lowest;
    GraphPoint m_highest;
    std::vector<GraphPoint> m_points;
};

}  // namespace brezmor
