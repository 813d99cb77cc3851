#pragma once

#include "platform/datetime.h"
#include "stations/fineoffset_protocol.h"
#include "stations/history_catch_up.h"
#include "stations/station_reader.h"
#include "usb/hid_link.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brezmor {

// A record read back from the station's ring, with the time it ended.
struct FineOffsetLoggedRecord {
    TDateTime time = 0.0;
    FineOffsetRecord record;
};

// The records of a download, oldest first, as catch-up records in the
// configured units. A record without contact to the outdoor sensors, or one
// that fails CheckFineOffsetRecord (a rain rise of up to 500 tips allowed),
// is left out, and its lines go to `log`. Of the
// others the rain rate comes from the counter's rise over the last accepted
// record, and the dew point and wind chill from the calibrated values.
// `previousRainTips` is the counter before the first record and is left at
// the last accepted one.
[[nodiscard]] std::vector<THistoryData> FineOffsetCatchUpRecords(std::span<const FineOffsetLoggedRecord> oldestFirst,
                                                                 float pressureOffsetHpa,
                                                                 const ReaderSettings& settings,
                                                                 std::optional<int>& previousRainTips,
                                                                 const std::function<void(const QString&)>& log);

// How often the reader looks for the station, how long it waits for an
// answer, and how often it polls.
struct FineOffsetTiming {
    std::chrono::milliseconds searchPeriod{2000};
    std::chrono::milliseconds replyTimeout{1000};
    std::chrono::milliseconds pollPeriod{10000};
};

// Reads a Fine Offset USB station. The device is found, opened and talked to
// on the HID link's own thread; its reports come here, to the main thread,
// as events, one 8-byte report at a time, and a report counter says where
// each belongs in the exchange:
//
//   start-up  1-4 the fixed block (signature, current record's address),
//             5-8 block 0020 (pressures), 9-12 the current record, then 13-16
//             for each record before it, walking back until one is older than
//             the last data-log line; then the catch-up replays them
//   live      every ten seconds 1-4 the fixed block, 5-8 the current record
//
// The reader looks for the station at once and every two seconds until it
// is found (the desktop's two-second timer did this; it serves headless
// too). A station unplugged is looked for again in the same way, and once
// back it is read again: a download cut short starts afresh, live polls
// simply resume.
class FineOffsetReader final : public QObject, public StationReader {
    Q_OBJECT
public:
    FineOffsetReader(ReaderSettings settings, const ReaderContext& context, std::unique_ptr<HidTransport> transport,
                     FineOffsetTiming timing = {}, QObject* parent = nullptr);
    ~FineOffsetReader() override;

    void start() override;
    void stop() override;
    [[nodiscard]] ReaderAbilities abilities() const override { return AbilitiesOf(StationType::FineOffsetUsb); }
    [[nodiscard]] bool startsTimedWork() const override { return true; }

    // One live poll, as the ten-second timer runs it: the fixed block, then
    // the current record while it is the same as at the last poll.
    void poll();

    enum class Phase { Stopped, StartingUp, Replaying, Running };
    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] bool stationFound() const { return m_deviceOpen; }

private:
    void onSearched(const QList<HidDeviceInfo>& devices);
    void onOpened(const QString& path);
    void onOpenFailed(const QString& error);
    void onWritten(int exchange, qsizetype bytes);
    void onReport(int exchange, int reportId, const QByteArray& data);
    void onReplyMissing(int exchange);
    void onLost(const QString& error);

    void request(std::uint16_t address);
    void beginHistoryCollection();
    void startUpReport(FineOffsetReport report);
    void readPressures(FineOffsetReport report);
    void takeHistoryRecord();
    void logWalkPosition();
    [[nodiscard]] bool walkGoesOn() const;
    void stepBack();
    void reportDownloadProgress();
    void finishDownload();
    void switchToNormalRunning();
    void liveReport(FineOffsetReport report);
    void takeLiveRecord();
    void handOver(const FineOffsetRecord& record);
    void handOverOutdoorTemperature(const FineOffsetRecord& record, TDateTime now);

    void logProgram(const QString& text) const;
    void logDebug(const QString& text) const;
    // The debug window, while it is open: the requests and the records read.
    void showInDebugWindow(const QString& text) const;
    // The program log while starting up, the debug log afterwards.
    void logStartUp(const QString& text) const;
    // The program log and the error log behind the lamp.
    void logFailure(const QString& text) const;
    [[nodiscard]] TDateTime lastUpdateTime() const;

    const ReaderSettings m_settings;
    const ReaderContext m_context;
    const FineOffsetTiming m_timing;
    QTimer m_pollTimer;
    Phase m_phase = Phase::Stopped;
    bool m_deviceOpen = false;
    QList<HidDeviceInfo> m_listedDevices;
    bool m_devicesListed = false;
    QString m_lastOpenFailure;

    // The report counter and the exchange whose reports it counts.
    int m_reportCount = 0;
    int m_awaitedExchange = 0;
    std::uint16_t m_requestedAddress = 0;
    int m_countAtRequest = 0;

    std::array<std::uint8_t, 2> m_signature{};
    std::uint16_t m_currentAddress = 0;
    std::optional<std::uint16_t> m_previousPollAddress;
    float m_pressureOffsetHpa = 0.0f;

    // The walk back through the ring: where it is, the time the record there
    // ended, its interval, and the records read so far, newest first.
    std::uint16_t m_walkAddress = 0;
    TDateTime m_cursor = 0.0;
    int m_intervalMinutes = 0;
    std::vector<FineOffsetLoggedRecord> m_history;
    int m_downloadPercent = -1;

    std::optional<int> m_previousRainTips;
    std::optional<float> m_previousOutdoorTempC;
    std::array<std::uint8_t, kFineOffsetRecordSize> m_record{};
    std::unique_ptr<HistoryCatchUp> m_catchUp;
    // Last, so that its thread ends before anything its events reach.
    std::unique_ptr<HidLink> m_link;
};

}  // namespace brezmor
