#pragma once

#include "core/messages.h"
#include "stations/history_catch_up.h"
#include "stations/station_reader.h"
#include "stations/vantage/vantage_console.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace brezmor {

class Clock;
struct RegionalSettings;

// What a console made on the reader's thread is given: the token that ends
// its waits when the reader closes, and where its download progress goes.
struct VantageConsoleHooks {
    std::stop_token stop;
    std::function<void(int percent)> downloadProgress;
};
using VantageConsoleFactory = std::function<std::unique_ptr<VantageOperations>(VantageConsoleHooks hooks)>;
// The console over its serial protocol.
[[nodiscard]] VantageConsoleFactory MakeVantageConsoleFactory(VantageTimings timings = {});

// The units record that makes the console deliver the configured units.
[[nodiscard]] VantageUnitsRecord VantageUnitsRecordFor(const UnitChoice& units, bool altitudeInFeet);

// `value` at `decimals` places, halves away from zero.
[[nodiscard]] float RoundedTo(float value, int decimals);

using VantageLog = std::function<void(const QString& text)>;

// The catch-up's download: the archive records after the last-update time,
// from the first one later than it (a console may answer with records from
// before it), oldest first. Logs each step with the "VP2: " prefix.
[[nodiscard]] std::vector<VantageArchiveRecord> SelectVantageHistory(VantageOperations& console, TDateTime lastUpdate,
                                                                     const RegionalSettings& regional,
                                                                     const VantageLog& log);

// The records as the catch-up replays them. The console keeps no running
// rain counter, so one is built back from its rain total: the counter before
// the first record is the total less the rain of all the records, and each
// record's rain adds to it, so that the last comes to the total the live
// readings go on from. Without a total the counter starts from 0.
[[nodiscard]] std::vector<THistoryData> VantageHistoryData(const std::vector<VantageArchiveRecord>& records,
                                                           float rainTotal, const ReaderSettings& settings,
                                                           const VantageLog& log);

// One live reading cycle: loads the current data and posts a message for
// each value the console has, rounded as the handlers expect, ending with
// "statuspanel". When the load fails nothing is posted.
class VantageLiveCycle {
public:
    using Post = std::function<void(std::unique_ptr<TThreadMessage> message)>;

    VantageLiveCycle(const ReaderSettings& settings, const Clock& clock, Post post);

    void run(VantageOperations& console);

private:
    void post(const char* kind, TDateTime time, float value1, float value2 = 0.0f, int intValue = 0,
              QString text = {}) const;

    const ReaderSettings& m_settings;
    const Clock& m_clock;
    Post m_post;
    // The minute the barometer was last asked to update; 60 is never.
    int m_barometerMinute = 60;
};

// The Davis Vantage Pro and Pro2 reader. Everything that touches the port
// happens on `VPthread`, where the port is opened: initialisation, the clock,
// the archive download, and the live cycle every 500 ms. The downloaded
// records are handed to the main thread, which replays them through the
// shared catch-up; the live cycle posts its readings once that is done.
class VantageReader final : public QObject, public StationReader {
    Q_OBJECT
public:
    VantageReader(ReaderSettings settings, ReaderContext& context, VantageConsoleFactory makeConsole);
    ~VantageReader() override;

    void start() override;
    void stop() override;
    [[nodiscard]] ReaderAbilities abilities() const override { return AbilitiesOf(m_settings.type); }
    // After its catch-up; never after a failed start.
    [[nodiscard]] bool startsTimedWork() const override { return true; }

    // Set at the very end of a successful start; the live cycle waits for it.
    [[nodiscard]] bool initialised() const { return m_initialised; }

private:
    struct Downloaded {
        std::vector<THistoryData> records;
        std::optional<float> rainTotal;
    };
    enum class Phase { Starting, Live, Idle };

    // On VPthread.
    void cycle(const std::stop_token& stop);
    void startUp(const std::stop_token& stop);
    void failStartUp(std::int16_t code);
    // On the main thread.
    void replay(Downloaded downloaded);
    void finishStartUp();

    void log(const QString& text) const;

    const ReaderSettings m_settings;
    // A copy: the caller's context goes once the reader is made.
    const ReaderContext m_context;
    VantageConsoleFactory m_makeConsole;
    std::atomic<bool> m_initialised{false};
    // The last-update time as the start found it.
    TDateTime m_lastUpdate = 0.0;
    std::optional<float> m_rainTotal;
    std::unique_ptr<HistoryCatchUp> m_catchUp;
    // VPthread's own.
    Phase m_phase = Phase::Starting;
    std::unique_ptr<VantageOperations> m_console;
    VantageLiveCycle m_live;
};

}  // namespace brezmor
