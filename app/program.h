#pragma once

#include "core/hub.h"
#include "platform/datetime.h"
#include "platform/regional.h"
#include "stations/station_reader.h"
#include "stations/station_thread.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace brezmor {

class Clock;
class DataLog;
class DayRollover;
struct Diagnostics;
class GraphData;
class MinuteHourClock;
class OnlineServices;
class Settings;
class ThreadToVCL;
class TimedWork;
class WebPublisher;
class WeatherCore;
class WeatherView;

// Where the minutes come from: the live clock's own tick timer, or the
// replay, which steps the simulated clock and ticks the minute clock itself.
enum class ClockDrive { Live, Replay };

// Which reader the station start-up makes: the configured type's, none (the
// replay feeds the handlers itself), or the built-in demo station.
enum class ReaderChoice { Configured, None, Demo };

// The period of a publishing timer, or nothing when the timer must stay
// stopped: an interval of 0 or less means the service is stopped (a 0 ms
// timer would fire on every pass of the event loop and hammer a server).
// Computed in 64 bits and held at the longest period a timer takes.
[[nodiscard]] std::optional<int> PublishingPeriodMs(std::int64_t intervalMinutes);

// The program without its windows: start-up in its fixed order, the timed
// work once the station has started, and the shutdown that saves everything.
// The desktop program attaches its windows to the points noted below.
class Program final : public QObject {
    Q_OBJECT
public:
    Program(QString programFolder, const Clock& clock, RegionalSettings regional, ClockDrive drive);
    ~Program() override;

    // The start-up sequence (the main window attaches after the records are
    // read). Returns false when the program folder cannot be used.
    bool FormCreate();
    // The station start-up at the end of start-up: makes and starts the
    // reader, tells the core what the station needs, and starts the timed
    // work for the types whose reader does not start it itself.
    void startStation(ReaderChoice choice = ReaderChoice::Configured);
    // The same with a reader of the caller's making (a test's fake station).
    // Unless the reader starts it itself, timed work starts at once when
    // `timedWorkAtOnce` says so.
    using ReaderFactory = std::function<std::unique_ptr<StationReader>(const ReaderSettings&, ReaderContext&)>;
    void startStation(const ReaderFactory& makeReader, bool timedWorkAtOnce);
    // Activates the minute and hour clock and the publishing timers; once per
    // successful station start.
    void StartTimedWork();
    // Sets each publishing timer's period and state from the settings, and
    // hands the online services their settings: at StartTimedWork and when
    // the settings are confirmed.
    void armPublishingTimers();
    // Stops every source of timed work, then writes the today file and the
    // settings. Safe to call twice.
    void FormClose();
    // Writes the settings file; a failure goes to the program log.
    void saveSettings();

    // Keeps the last ten backup folders and copies the data files into a new one.
    void BackupDataFiles();

    [[nodiscard]] WeatherCore& core() { return *m_core; }
    // What windows and publishers read and follow.
    [[nodiscard]] const WeatherView& view() const;
    [[nodiscard]] EngineHub& hub() { return m_hub; }
    [[nodiscard]] StationReader* reader() { return m_reader.get(); }
    [[nodiscard]] Settings& settings() { return *m_settings; }
    [[nodiscard]] Diagnostics& diagnostics() { return *m_diagnostics; }
    [[nodiscard]] MinuteHourClock& minuteClock() { return *m_minuteClock; }
    [[nodiscard]] TimedWork& timedWork() { return *m_timedWork; }
    [[nodiscard]] GraphData& graphs() { return *m_graphs; }
    [[nodiscard]] DataLog& dataLog() { return *m_dataLog; }
    [[nodiscard]] DayRollover& rollover() { return *m_rollover; }
    // Where the worker-thread readers post their readings; the main thread
    // hands each to its handler.
    [[nodiscard]] ThreadToVCL& threadToVcl() { return *m_threadToVcl; }
    [[nodiscard]] StationThreads& stationThreads() { return m_stationThreads; }
    [[nodiscard]] QString programFolder() const { return m_programFolder; }
    [[nodiscard]] QString dataFolder() const { return m_dataFolder; }
    [[nodiscard]] QString backupFolder() const { return m_backupFolder; }
    [[nodiscard]] bool timedWorkStarted() const { return m_timedWorkStarted; }

    // The publishing timers, enabled and timed by StartTimedWork from the
    // settings; each cycle attaches to its timer.
    struct PublishingTimers {
        QTimer weatherUnderground;
        QTimer pwsWeather;
        QTimer aprs;
        QTimer web;
        QTimer realtime;
    };
    [[nodiscard]] PublishingTimers& publishingTimers() { return m_publishing; }
    // The uploads, APRS, wxnow.txt, xAP and MQTT; a live run only.
    [[nodiscard]] OnlineServices* onlineServices() { return m_services.get(); }
    // The web pages and the realtime file; a live run only.
    [[nodiscard]] WebPublisher* webPublisher() { return m_web.get(); }

    [[nodiscard]] static QString versionText();

private:
    [[nodiscard]] ReaderContext readerContext();
    void prepareOnlineServices();
    void prepareWebPublishing();

    // First, so that it outlives everything that raises its signals.
    EngineHub m_hub;
    QString m_programFolder;
    QString m_dataFolder;
    QString m_backupFolder;
    const Clock& m_clock;
    RegionalSettings m_regional;
    ClockDrive m_drive;
    std::unique_ptr<Diagnostics> m_diagnostics;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<WeatherCore> m_core;
    std::unique_ptr<GraphData> m_graphs;
    std::unique_ptr<DataLog> m_dataLog;
    std::unique_ptr<DayRollover> m_rollover;
    std::unique_ptr<TimedWork> m_timedWork;
    std::unique_ptr<MinuteHourClock> m_minuteClock;
    std::unique_ptr<ThreadToVCL> m_threadToVcl;
    // Before the reader, which runs on one of them and stops it when it goes.
    StationThreads m_stationThreads;
    std::unique_ptr<StationReader> m_reader;
    PublishingTimers m_publishing;
    // After the timers, so that it goes before them.
    std::unique_ptr<OnlineServices> m_services;
    std::unique_ptr<WebPublisher> m_web;
    bool m_timedWorkStarted = false;
    bool m_closed = false;
};

}  // namespace brezmor
