#pragma once

#include "core/hub.h"
#include "platform/datetime.h"

#include <QString>

namespace brezmor {

class WeatherCore;

// Whether a rollover writes the summary line of the day that ended. A
// catch-up that starts at the rollover of a day it knows nothing of (no
// reading replayed, the today file of another day) skips it: the line would
// hold only the starting extremes and spoil the month's and year's summaries.
enum class DaySummary { Write, Skip };

// data folder + "dayfile.txt": one summary line per completed day.
[[nodiscard]] QString DayfilePath(const QString& dataFolder);

// The fields of a daily summary line, in the order they are written. The
// writer and every reader go by these names, never by field numbers.
enum class DayfileColumn {
    Date,  // "dd/mm/yy", the day that ended
    HighGust,
    HighGustBearing,
    HighGustTime,
    LowTemp,
    LowTempTime,
    HighTemp,
    HighTempTime,
    LowPressure,
    LowPressureTime,
    HighPressure,
    HighPressureTime,
    HighRainRate,
    HighRainRateTime,
    RainToday,
    AverageTemp,
    WindRun,
};

// The end of the meteorological day: the summary line, today's extremes
// moved to yesterday's column and restarted from the current readings, the
// rain totals carried forward. Called by the hour clock at the rollover hour
// with the current time, and by the history catch-ups with the time of the
// record that crosses the rollover.
class DayRollover {
public:
    DayRollover(WeatherCore& core, QString dataFolder);

    void DayReset(TDateTime resetTime, DaySummary summary = DaySummary::Write);
    // Runs the rollover for every log day that ended between the last moment
    // the clock was seen and `now`, each at its own rollover moment: once at
    // the rollover hour of a running program, and once per day crossed after
    // the computer slept or the process was stopped across the rollover. The
    // days in between saw no reading and get no summary line.
    void rollOverTo(TDateTime now);
    // Appends the summary line of the day ending at `resetTime` and raises
    // the finished day on the hub, even when the line could not be written.
    void WriteDailySummary(TDateTime resetTime);

private:
    void carryRainForward(TDateTime resetTime);
    void restartWind(TDateTime resetTime);
    void restartTemperature(TDateTime resetTime);
    void restartPressure(TDateTime resetTime);
    void restartRainRate(TDateTime resetTime);
    void restartWindRun();
    // A log day that passed while nothing ran: no extremes, no sample, no wind run.
    void startDayWithoutReadings();
    void logMessage(const QString& text);

    WeatherCore& m_core;
    QString m_dataFolder;
    // The latest moment up to which the days have been rolled over.
    TDateTime m_lastSeen = 0.0;
};

}  // namespace brezmor
