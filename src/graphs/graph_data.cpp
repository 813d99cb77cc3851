/*
 * Keeps each chart's points in a deque, pushing new ones on the back and popping old ones from the
 * front, either by age (addAndTrim) or by count (addAndLimit). GraphSeriesSet holds one series per
 * Chart value, indexed by the enum's number. GraphData wraps that set and signals its hub after a
 * day is added, after a full reload, and when finishMinute is called once the minute's points have
 * gone in through series(). Without a hub, every change is silent.
 */
#include "graphs/graph_data.h"

#include <algorithm>
#include <utility>

namespace brezmor {

void GraphSeries::addAndTrim(TDateTime time, float value, TDateTime cutOff)
{
    // Moments are sums of day fractions: a point exactly at the cut-off may
    // land a hair before it, and must stay.
    constexpr TDateTime kTolerance = 0.5 / kSecondsPerDay;
    m_points.push_back({time, value});
    // Only the front is checked, so trimming relies on points arriving in time order.
    while (!m_points.empty() && m_points.front().time < cutOff - kTolerance)
        m_points.pop_front();
}

void GraphSeries::addAndLimit(TDateTime time, float value, std::size_t maxPoints)
{
    m_points.push_back({time, value});
    // A maxPoints of zero leaves the series empty, including the point just added.
    while (m_points.size() > maxPoints)
        m_points.pop_front();
}

float GraphSeries::largest() const
{
    // An empty series reports zero.
    float result = 0.0f;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        result = i == 0 ? m_points[i].value : std::max(result, m_points[i].value);
    return result;
}

float GraphSeries::smallest() const
{
    float result = 0.0f;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        result = i == 0 ? m_points[i].value : std::min(result, m_points[i].value);
    return result;
}

void GraphSeriesSet::addDay(TDateTime date, float lowTemp, float highTemp, float averageTemp, float rain)
{
    // The large and small daily charts take the same values, each keeping the last kDailyPoints
    // days.
    const auto add = [&](Chart chart, float value) { series(chart).addAndLimit(date, value, kDailyPoints); };
    add(Chart::DailyMinTemp, lowTemp);
    add(Chart::DailyMaxTemp, highTemp);
    add(Chart::DailyAverageTemp, averageTemp);
    add(Chart::DailyRain, rain);
    add(Chart::SmallDailyMinTemp, lowTemp);
    add(Chart::SmallDailyMaxTemp, highTemp);
    add(Chart::SmallDailyAverageTemp, averageTemp);
    add(Chart::SmallDailyRain, rain);
}

void GraphData::finishMinute(GraphUpdate update)
{
    tell(update);
}

void GraphData::addDay(TDateTime date, float lowTemp, float highTemp, float averageTemp, float rain)
{
    m_set.addDay(date, lowTemp, highTemp, averageTemp, rain);
    tell(GraphUpdate::Day);
}

void GraphData::replaceAll(GraphSeriesSet series)
{
    m_set = std::move(series);
    tell(GraphUpdate::Reload);
}

void GraphData::tell(GraphUpdate update)
{
    // With no hub the update is dropped and no one is told.
    if (m_hub)
        Q_EMIT m_hub->graphPointsAdded(update);
}

}  // namespace brezmor
