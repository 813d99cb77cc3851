#pragma once

#include "stations/station_reader.h"
#include "stations/station_thread.h"
#include "stations/ws2300_decode.h"

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace brezmor {

class QtSerialLink;
class Ws2300Link;

// A history record as downloaded, with the time and interval the logger's
// details give it.
struct Ws2300LoggedRecord {
    TDateTime time = 0.0;
    int intervalMinutes = 0;
    Ws2300HistoryRecord record;
};

// The catch-up records of a download (newest first, as downloaded), oldest
// first and in the configured units: the absolute pressure raised by the
// console's pressure offset, the rain rate from the counter's rise since
// the record before (none before the first), and the dew point and wind
// chill the records lack. The dew point is calibrated as a temperature,
// since no handler calibrates it; with the wind chill calculated by the
// program, a record offers it only between -50 and 70 in the configured unit.
//
// The history counts rain in a twelve-bit counter of its own, while the live
// readings give the console's rain total: the counter is unwrapped and moved
// onto the total's base (its newest record taken as the total read just after
// the download), so that rain today neither jumps when the live readings take
// over nor shows a wrap as a shower of negative rain. Without a total read,
// the counter stays on its own base.
[[nodiscard]] std::vector<THistoryData> Ws2300CatchUpRecords(std::span<const Ws2300LoggedRecord> newestFirst,
                                                             double pressureOffsetHpa, const ReaderSettings& settings,
                                                             std::optional<double> liveRainTotalMm = std::nullopt);

// The La Crosse WS2300 reader (station type 6), on the thread manager's
// "ws2300thread". The first turn opens the port, downloads the logger's
// records newer than the last data-log line and hands them to the main
// thread, where the shared catch-up replays them; once that is done the
// timed work starts and every turn reads all current values and posts them,
// five seconds apart. The port lives and dies on that thread, so the main
// thread never waits on the station.
class Ws2300Reader final : public QObject, public StationReader {
    Q_OBJECT
public:
    Ws2300Reader(ReaderSettings settings, ReaderContext& context, QObject* parent = nullptr);
    ~Ws2300Reader() override;

    void start() override;
    void stop() override;
    [[nodiscard]] ReaderAbilities abilities() const override { return AbilitiesOf(StationType::Ws2300); }
    [[nodiscard]] bool startsTimedWork() const override { return true; }

private:
    // On the reader's thread.
    void turn(const std::stop_token& stop);
    [[nodiscard]] bool openPort();
    void closePort();
    [[nodiscard]] std::vector<THistoryData> downloadHistory(const std::stop_token& stop);
    [[nodiscard]] std::optional<std::vector<Ws2300LoggedRecord>> downloadRecords(const Ws2300HistoryDetails& details,
                                                                                 const std::stop_token& stop);
    [[nodiscard]] bool waitForCatchUp(const std::stop_token& stop);
    void readCycle(const std::stop_token& stop);
    void postStamped(const char* kind, float value1, float value2 = 0.0f, int intValue = 0);
    void post(const char* kind, float value1 = 0.0f, int intValue = 0, QString text = {});
    template <typename Value>
    [[nodiscard]] std::optional<Value> readValue(Ws2300Field field,
                                                 Ws2300Decoded<Value> (*decode)(std::span<const std::uint8_t>),
                                                 const std::stop_token& stop);
    void debug(const char* text);

    // On the main thread.
    void replay(std::vector<THistoryData> records);
    void catchUpFinished();

    const ReaderSettings m_settings;
    ThreadToVCL& m_buffer;
    const Clock& m_clock;
    ProgramLog& m_programLog;
    DebugLog& m_debugLog;
    EngineHub& m_hub;
    std::function<void()> m_startTimedWork;
    ReaderContext::CatchUpMaker m_makeCatchUp;
    const WeatherView& m_view;
    // Taken when the reader starts: the records newer than this are missing.
    TDateTime m_lastUpdate = 0.0;

    // The reader's thread alone.
    std::unique_ptr<QtSerialLink> m_port;
    std::unique_ptr<Ws2300Link> m_link;

    // The main thread alone.
    std::unique_ptr<HistoryCatchUp> m_catchUp;

    std::mutex m_catchUpMutex;
    std::condition_variable_any m_catchUpChanged;
    bool m_catchUpDone = false;

    // The thread manager's `ws2300thread`.
    StationThread& m_thread;
};

}  // namespace brezmor
