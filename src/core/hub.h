#pragma once

#include "alarms/alarms.h"
#include "core/display.h"
#include "core/records.h"
#include "core/sensor_battery.h"

#include <QDate>
#include <QMetaMethod>
#include <QObject>
#include <QString>

namespace brezmor {

// A day that has just ended, as the daily charts show it.
struct FinishedDay {
    QDate date;
    float lowTemp = 0.0f;
    float highTemp = 0.0f;
    float averageTemp = 0.0f;  // 0 when the day had no sample
    float rainToday = 0.0f;
};

// Which chart points were just added, told once per minute of the minute
// clock (the minute's points, or at every tenth minute those and the small
// charts' too), once per finished day, and once per reload of every series.
enum class GraphUpdate { Minute, TenMinutes, Day, Reload };

// The one way to follow the engine. Windows, pages and publishers connect
// to these signals and read what changed from the read-only WeatherView; a
// connection ends with QObject::disconnect or with its receiver. Signals are
// raised on the main thread, and whatever a worker thread reports (error-log
// lines, catch-up progress) is handed over to the main thread first, so a
// subscriber never runs on a reader thread.
//
// Nobody following costs nearly nothing: a signal without receivers returns
// at once, and the engine formats no text for a field nobody shows.
class EngineHub final : public QObject {
    Q_OBJECT
public:
    explicit EngineHub(QObject* parent = nullptr);

    // Whether a display field or the wind rose is followed at all, so that
    // work done only for a window can be skipped headless.
    [[nodiscard]] bool displayFollowed() const;
    [[nodiscard]] bool windRoseFollowed() const;

    // From any thread; raised on the hub's thread.
    void postErrorLine(const QString& line);
    void postCatchUpStarted();
    void postCatchUpProgress(int percent);
    void postStationMessage(const QString& text);
    void postDebugWindowLine(const QString& line);
    // Whether the debug window is open: the readers that report to it only
    // while it is compose no lines otherwise.
    [[nodiscard]] bool debugWindowFollowed() const;

Q_SIGNALS:
    // The text of `field` changed; WeatherView::displayText has the new one.
    void displayChanged(brezmor::Display field);
    // The sixteen sector totals changed; WeatherView::windRoseTotals.
    void windRoseChanged();
    void recordSet(brezmor::RecordEvent event);
    void alarmChanged(brezmor::AlarmEvent event);
    // The summary line of a day was written (or could not be).
    void dayFinished(brezmor::FinishedDay day);
    void graphPointsAdded(brezmor::GraphUpdate update);
    // One new line of the error log; the lamp is lit. `errorLampChanged`
    // also follows an acknowledgement.
    void errorLine(QString line);
    void errorLampChanged(bool lit);
    // A logger catch-up began, advanced to `percent` (0-100), or ended. A
    // reader that downloads its logger first raises the start and progress
    // of the download; the replay that follows starts again from 0.
    void catchUpStarted();
    void catchUpProgress(int percent);
    void catchUpFinished();
    // Something the station owner must be told at once: a port that cannot
    // be opened, a station that cannot be initialised. A window shows it in
    // a message box; headless it goes to the terminal.
    void stationMessage(QString text);
    // A reader's diagnostic line for the debug window.
    void debugWindowLine(QString line);
    // A sensor reported its battery: `percent` full (0-100).
    void sensorBatteryChanged(brezmor::SensorBattery sensor, int percent);
    // The minute clock finished a minute's work (station or not).
    void minutePassed();
    // The online services' progress: the text of a status-bar panel (1 APRS,
    // 2 Weather Underground and PWS Weather; empty clears it), and a line
    // for the upload progress window.
    void statusPanelChanged(int panel, QString text);
    void uploadProgress(QString line);

private:
    template <typename Emit>
    void onHubThread(Emit emitSignal);

    QMetaMethod m_displayChanged;
    QMetaMethod m_windRoseChanged;
};

}  // namespace brezmor
