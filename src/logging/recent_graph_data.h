#pragma once

#include <QString>

namespace brezmor {

class GraphData;
class WeatherCore;

// `LoadRecentGraphData`: fills the time charts from the monthly data logs
// (the lines of the last [Graphs] GraphHours hours up to now) and the daily
// charts from the daily summary file (its last 31 days), replacing what the
// series held, so a load after a catch-up never shows a point twice. Run at
// the station start-up and after each catch-up. A line that cannot be read
// is skipped with a debug-log line; a missing file leaves its charts empty.
void LoadRecentGraphData(WeatherCore& core, const QString& dataFolder, GraphData& graphs);

}  // namespace brezmor
