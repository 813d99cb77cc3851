#pragma once

#include "platform/datetime.h"

#include <optional>

namespace brezmor {

class DataLog;
class DayRollover;
class GraphData;
class WeatherCore;

// The work of the minute and hour clock: the day rollover at the rollover
// hour, or for every day crossed while the computer slept; each minute
// today's average temperature, the trend samples and trends, the graph
// points, the wind run and, at the data-log interval, the data-log line. The
// hub hears of the graph points and, at the end of every minute, station or
// not, of the minute itself (the xAP broadcasts).
class TimedWork {
public:
    TimedWork(WeatherCore& core, DataLog& dataLog, DayRollover& rollover, GraphData& graphs);

    // Set once the station has started; until then no station work is done.
    void setStationStarted(bool started) { m_stationStarted = started; }
    [[nodiscard]] bool stationStarted() const { return m_stationStarted; }

    void ClockHoursChanged(int hour);
    void ClockMinutesChanged(int minute);

    // Minutes between data-log lines for a [Station] DataLogInterval index.
    [[nodiscard]] static int dataLogMinutes(int intervalIndex);

private:
    template <typename Plot>
    void plotGuarded(const Plot& plot);
    void addGraphPoints();
    void addSmallGraphPoints();

    WeatherCore& m_core;
    DataLog& m_dataLog;
    DayRollover& m_rollover;
    GraphData& m_graphs;
    bool m_stationStarted = false;
    // When the last minute's work ran, to tell a minute from a wake-up.
    std::optional<TDateTime> m_lastMinute;
};

}  // namespace brezmor
