/*
 * Tests ColumnThinner::thin, which reduces time-ordered GraphPoints to at most a lowest and a
 * highest point per time column. A noisy day of minute points with spikes is thinned at several
 * column counts. The kept points are then checked against each column's extremes, which the test
 * works out independently. Further cases cover inputs with fewer points than columns and points
 * that fall outside the span.
 */
#include "graphs/thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace brezmor {
namespace {

// A whole-day TDateTime, so kDay to kDay + 1.0 spans the 1440 minute points.
constexpr TDateTime kDay = 46000.0;

// A day of minute points: a daily swing, a little noise and a few spikes
// that a careless thinning would lose.
std::vector<GraphPoint> NoisyDay()
{
    // A fixed seed makes the noise, and so every run, repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<GraphPoint> points;
    for (int minute = 0; minute < 1440; ++minute) {
        float value = 10.0f + 5.0f * std::sin(minute / 229.0f) + noise(random);
        // Spikes fall on minutes 13, 110, 207 and so on; an odd minute such as 13 drops by 20 and
        // an even one such as 110 rises by 20, so both extremes are exercised.
        if (minute % 97 == 13)
            value += minute % 2 == 0 ? 20.0f : -20.0f;
        points.push_back({kDay + minute * kOneMinute, value});
    }
    return points;
}

TEST(ColumnThinner, KeepsTheLowestAndHighestPointOfEveryColumnInOrder)
{
    const std::vector<GraphPoint> points = NoisyDay();
    // The counts go from one column for the whole day up to 3000, which is more than the number of
    // points, so that many columns are empty.
    for (const int columns : {1, 7, 150, 750, 1440, 3000}) {
        SCOPED_TRACE(columns);
        const TDateTime from = kDay;
        const TDateTime to = kDay + 1.0;
        const std::vector<GraphPoint> thinned = ColumnThinner::thin(points, from, to, columns);

        // Each column may keep at most two points: its lowest and its highest.
        EXPECT_LE(thinned.size(), 2u * static_cast<std::size_t>(columns));
        EXPECT_TRUE(std::is_sorted(thinned.begin(), thinned.end(),
                                   [](const GraphPoint& a, const GraphPoint& b) { return a.time < b.time; }));
        // Every point kept is one of the originals.
        for (const GraphPoint& kept : thinned)
            EXPECT_NE(std::find(points.begin(), points.end(), kept), points.end());
        // Each column's extremes, worked out independently, are all there.
        std::vector<std::vector<GraphPoint>> byColumn(static_cast<std::size_t>(columns));
        for (const GraphPoint& point : points) {
            // Uses the same proportional mapping as the thinner is expected to use; min keeps a
            // point exactly at `to` in the last column.
            const int column = std::min(columns - 1, static_cast<int>((point.time - from) / (to - from) * columns));
            byColumn[static_cast<std::size_t>(column)].push_back(point);
        }
        for (const auto& column : byColumn) {
            // Columns with no points have nothing that must be kept.
            if (column.empty())
                continue;
            const auto [lowest, highest] = std::minmax_element(
                column.begin(), column.end(), [](const GraphPoint& a, const GraphPoint& b) { return a.value < b.value; });
            const auto has = [&](float value) {
                return std::any_of(thinned.begin(), thinned.end(), [&](const GraphPoint& p) {
                    // The value is only looked for inside the column's own time range, because the
                    // same value can occur in other columns.
                    return p.value == value && p.time >= column.front().time && p.time <= column.back().time;
                });
            };
            EXPECT_TRUE(has(lowest->value)) << "lowest of the column at " << column.front().time;
            EXPECT_TRUE(has(highest->value)) << "highest of the column at " << column.front().time;
        }
    }
}

TEST(ColumnThinner, FewerPointsThanColumnsPassUnchanged)
{
    const std::vector<GraphPoint> points{{kDay, 1.0f}, {kDay + 0.25, 3.0f}, {kDay + 0.5, 2.0f}, {kDay + 1.0, 5.0f}};
    // Four points against 750 columns need no thinning and come back identical.
    EXPECT_EQ(ColumnThinner::thin(points, kDay, kDay + 1.0, 750), points);
}

TEST(ColumnThinner, PointsOutsideTheSpanCountToTheEdgeColumns)
{
    const std::vector<GraphPoint> points{{kDay - 1.0, 9.0f}, {kDay, 1.0f}, {kDay + 0.5, 2.0f}, {kDay + 3.0, -4.0f},
                                         {kDay + 4.0, 0.0f}};
    // With two columns, kDay - 1.0 falls in column 0 and kDay + 3.0 and kDay + 4.0 fall in column
    // 1. Column 0 keeps 9 and 1. Column 1 keeps 2 as its highest and -4 as its lowest. The 0 at
    // kDay + 4.0 is neither, so it is dropped.
    const std::vector<GraphPoint> thinned = ColumnThinner::thin(points, kDay, kDay + 1.0, 2);
    EXPECT_EQ(thinned, (std::vector<GraphPoint>{{kDay - 1.0, 9.0f}, {kDay, 1.0f}, {kDay + 0.5, 2.0f},
                                                {kDay + 3.0, -4.0f}}));
}

}  // namespace
}  // namespace brezmor
