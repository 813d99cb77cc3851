/*
 * Splits the span from `from` to `to` into equal pixel columns and, as points arrive, keeps the
 * lowest and highest of the column being filled. Moving to another column writes that pair out in
 * time order. take() flushes the open column and hands over the result. The static thin() runs a
 * whole container through these steps.
 */
#include "graphs/thinning.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brezmor {

// Fewer than one column counts as one; an empty or reversed span gives zero columns per day, so
// every point lands in column 0.
ColumnThinner::ColumnThinner(TDateTime from, TDateTime to, int columns)
    : m_from(from),
      m_columnsPerDay(to > from ? std::max(columns, 1) / (to - from) : 0.0),
      m_lastColumn(std::max(columns, 1) - 1)
{
}

int ColumnThinner::columnOf(TDateTime time) const
{
    // With from 0, to 1 day and 1440 columns, a point at 0.25 gives floor(360.0) = 360; results
    // outside 0 to m_lastColumn are clamped.
    const double column = std::floor((time - m_from) * m_columnsPerDay);
    return static_cast<int>(std::clamp(column, 0.0, static_cast<double>(m_lastColumn)));
}

void ColumnThinner::add(TDateTime time, float value)
{
    const int column = columnOf(time);
    // Any change of column, even back to an earlier one, closes the open column first.
    if (m_column != column) {
        closeColumn();
        m_column = column;
        m_lowest = m_highest = {time, value};
        return;
    }
    // Strict comparisons keep the earliest of equal values.
    if (value < m_lowest.value)
        m_lowest = {time, value};
    if (value > m_highest.value)
        m_highest = {time, value};
}

void ColumnThinner::closeColumn()
{
    // Nothing is open before the first point or after a flush.
    if (!m_column)
        return;
    // A column that received only one point has its lowest and highest equal in time and value, so
    // the point is written once.
    if (m_lowest == m_highest) {
        m_points.push_back(m_lowest);
    } else if (m_lowest.time <= m_highest.time) {
        m_points.push_back(m_lowest);
        m_points.push_back(m_highest);
    } else {
        m_points.push_back(m_highest);
        m_points.push_back(m_lowest);
    }
    // Cleared so that a second take() adds nothing again.
    m_column.reset();
}

std::vector<GraphPoint> ColumnThinner::take()
{
    closeColumn();
    return std::exchange(m_points, {});
}

}  // namespace brezmor
