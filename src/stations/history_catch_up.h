#pragma once

#include "core/today_files.h"
#include "platform/datetime.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace brezmor {

class DataLog;
class DayRollover;
class WeatherCore;

// One record of a station logger, in the configured units. A value the
// station marks invalid is left empty and is not handed over.
struct THistoryData {
    TDateTime time = 0.0;
    int intervalMinutes = 0;
    std::optional<int> indoorHumidity;
    std::optional<int> outdoorHumidity;
    std::optional<float> outdoorTemp;
    struct Wind {
        float gust = 0.0f;
        float average = 0.0f;
        int bearing = 0;
    };
    std::optional<Wind> wind;
    struct Rain {
        float counter = 0.0f;
        float rate = -1.0f;
    };
    std::optional<Rain> rain;
    std::optional<float> dewPoint;
    std::optional<float> windChill;
    std::optional<float> indoorTemp;
    std::optional<float> pressure;
};

// The start-up replay of a logger's stored records, shared by the readers
// that have a logger. Records newer than the last data-log time go through
// the handlers with their own times, write their data-log lines, extend the
// trend lists and roll the day over at the rollover hour, exactly as if they
// had been read live. The replay runs in slices on the event loop, so the
// program stays responsive; its start, progress and end are raised on the
// hub for the please-wait window or the terminal. The today file is written
// at the end of each slice, at each rollover and at the end, not after every
// record: a full logger is thousands of records, and a crash mid-replay
// costs no more than a slice replayed again at the next start.
class HistoryCatchUp final : public QObject {
    Q_OBJECT
public:
    // Runs once the last record is in: the reader starts timed work and its
    // live reading.
    using Finished = std::function<void()>;

    // `prefix` and ": " start every program-log line ("WS2300", "VP2", "EWUSB").
    HistoryCatchUp(WeatherCore& core, DataLog& dataLog, DayRollover& rollover, QString prefix, Finished finished);

    // Selects the records to replay (strictly newer than the last data-log
    // time, oldest first; none when [Station] UseDataLogger is off), restores
    // the today file when the first of them falls on its log day, and
    // replays them `sliceSize` at a time on the event loop.
    void start(std::vector<THistoryData> records, int sliceSize = 100);
    // The same, all at once: for tests and benchmarks.
    void runToEnd(std::vector<THistoryData> records);

    [[nodiscard]] bool running() const { return m_running; }

    // Whether the day of the first record replayed was the today file's.
    enum class TodayFileMatch { NothingReplayed, Matched, Differed };
    [[nodiscard]] TodayFileMatch todayFileMatch() const { return m_todayFileMatch; }

private:
    void prepare(std::vector<THistoryData> records);
    void replaySlice(int sliceSize);
    void replay(const THistoryData& record);
    void complete();
    [[nodiscard]] int rolloverHourAt(TDateTime moment) const;
    void log(const QString& text);

    WeatherCore& m_core;
    DataLog& m_dataLog;
    DayRollover& m_rollover;
    QString m_prefix;
    Finished m_finished;
    std::vector<THistoryData> m_records;
    std::size_t m_next = 0;
    bool m_rolloverDone = false;
    // Whether the day in progress has readings: restored from the today
    // file, or replayed. A day without any gets no summary line.
    bool m_dayHasReadings = false;
    bool m_running = false;
    TodayFileMatch m_todayFileMatch = TodayFileMatch::NothingReplayed;
    TodayFileWrites m_todayFileWrites = TodayFileWrites::EachCycle;
};

}  // namespace brezmor
