#pragma once

#include "alarms/alarms.h"
#include "core/display.h"
#include "ui/desktop_options.h"
#include "ui/instruments.h"
#include "ui/small_windows.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QGroupBox;
class QGridLayout;
class QProgressBar;

namespace brezmor {

class Clock;
class EngineHub;
class SoundPlayer;
class WeatherView;
struct AlarmEvent;
struct RecordEvent;

// What the main window asks of the program: the few things a click changes.
struct DesktopActions {
    std::function<void(AlarmCaption)> acknowledgeAlarms;
    std::function<void()> acknowledgeErrors;
    std::function<void(bool)> setDebugLogging;
    std::function<void(const QString&)> writeDebugLine;
    std::function<void(const QString&)> writeProgramLine;
    std::function<void()> openHelp;
    // The windows the desktop makes; an entry without one stays disabled.
    std::function<void()> showGraphs;
    std::function<void()> showSelectAGraph;
};

// A caption whose click acknowledges alarms.
class CaptionLabel final : public QLabel {
    Q_OBJECT
public:
    CaptionLabel(const QString& text, QWidget* parent);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The caption colour of alarms: red while any is raised, blue while any has
// cleared, black otherwise.
[[nodiscard]] QColor AlarmCaptionColour(const std::vector<AlarmState>& states);

// The station's one permanent window: every value field by group, the
// instruments, the lamps, the status bar, the menus and the tray icon. It
// follows the hub and takes every text from the view, so a window made late
// shows the same as one made at start-up.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(const WeatherView& view, EngineHub& hub, const Clock& clock, DesktopOptions options,
               DesktopActions actions, SoundPlayer& sound, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows every field, caption, instrument and lamp from the view.
    void refreshAll();
    // SetUnitCaptions, SetStationTypeVisibility and the colours, again after
    // a settings dialog.
    void applyOptions(const DesktopOptions& options);
    void setUnitCaptions();

    // What the window shows for a field now: its label, or the group title
    // or status panel that carries it; nothing for a field it does not show.
    [[nodiscard]] std::optional<QString> fieldText(Display field) const;

    // Timer1: the wind gauge follows the latest speed, gust and average.
    void updateWindGauge();
    // A suspend or a termination signal: close without the exit question.
    void closeWithoutAsking();
    // "Exit" of the menu or the tray: noted in the debug log, then a close
    // that asks when ConfirmClose is on.
    void exitClicked();
    // "Copy to clipboard".
    void copyToClipboard();
    // The tray is used only where the desktop has one.
    [[nodiscard]] bool trayInUse() const { return m_tray != nullptr; }
    [[nodiscard]] QSystemTrayIcon* trayIcon() const { return m_tray; }
    [[nodiscard]] bool trayFlashing() const { return m_flashTimer.isActive(); }
    void restoreFromTray();
    [[nodiscard]] QLabel* statusPanel(int index) const { return m_statusPanels[static_cast<std::size_t>(index)]; }
    [[nodiscard]] PleaseWaitWindow* pleaseWaitWindow() const { return m_pleaseWait; }
    [[nodiscard]] DebugWindow* debugWindow() const { return m_debugWindow; }
    [[nodiscard]] ErrorLogWindow* errorLogWindow() const { return m_errorLog; }
    void showDebugWindow();
    void showErrorLog();

Q_SIGNALS:
    // The close went ahead: the program shuts down.
    void closeAccepted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildHeading(QGridLayout& grid);
    QGroupBox* buildWind();
    QGroupBox* buildTemperature();
    QGroupBox* buildIndoor();
    QGroupBox* buildBarometer();
    QGroupBox* buildRainfall();
    QGroupBox* buildSolar();
    QGroupBox* buildExtremes();
    QGroupBox* buildStatus();
    void buildMenus();
    void buildStatusBar();
    void buildTray();
    QLabel* addValue(Display field, const char* name, QWidget* parent);
    // A value of a few characters, in a label of fixed size.
    QLabel* addFigure(Display field, const char* name, QWidget* parent);
    QLabel* addUnit(const char* name, QWidget* parent);
    CaptionLabel* addAlarmCaption(const QString& text, const char* name, AlarmCaption caption, QWidget* parent);
    // One caption, value and unit row of a group.
    void addRow(QGridLayout& grid, int row, QLabel* caption, Display field, const char* name, const char* unitName);

    void showField(Display field);
    void showAlarm(const AlarmEvent& event);
    void colourAlarmCaption(AlarmCaption caption);
    void showRecord(const RecordEvent& event);
    void showErrorLine(const QString& line);
    void catchUpStarted();
    void catchUpProgress(int percent);
    void catchUpFinished();
    void showStationMessage(const QString& text);
    void updateCompass();
    void updateWindRose();
    void updateMoon();
    void updateClock();
    void setStationTypeVisibility();
    void applyColours();
    void flashTray();

    const WeatherView& m_view;
    EngineHub& m_hub;
    const Clock& m_clock;
    DesktopOptions m_options;
    DesktopActions m_actions;
    SoundPlayer& m_sound;

    std::array<QLabel*, kDisplayFieldCount> m_fields{};
    std::map<QString, QLabel*> m_units;
    std::map<AlarmCaption, CaptionLabel*> m_alarmCaptions;
    std::vector<QLabel*> m_headingLabels;
    QGroupBox* m_windBox = nullptr;
    QGroupBox* m_barometerBox = nullptr;
    QGroupBox* m_solarBox = nullptr;
    QLabel* m_batteryLabel = nullptr;
    std::vector<QWidget*> m_batteryBars;
    // The sensor battery bars alone, in SensorBattery order.
    std::array<QProgressBar*, 4> m_sensorBatteryBars{};
    QLabel* m_clockLabel = nullptr;
    WindGauge* m_gauge = nullptr;
    Compass* m_compass = nullptr;
    WindRose* m_rose = nullptr;
    MoonPicture* m_moon = nullptr;
    Lamp* m_recordLamp = nullptr;
    Lamp* m_errorLamp = nullptr;
    std::array<QLabel*, 4> m_statusPanels{};
    QAction* m_debugLogAction = nullptr;

    QPointer<PleaseWaitWindow> m_pleaseWait;
    QPointer<DebugWindow> m_debugWindow;
    QPointer<ErrorLogWindow> m_errorLog;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer m_flashTimer;
    bool m_flashOn = false;
    QTimer m_gaugeTimer;
    QTimer m_clockTimer;
    bool m_closeWithoutAsking = false;
};

}  // namespace brezmor
