/*
 * Tests the main window, its drawn instruments and the settings colour helper. Most tests use the
 * WeatherCoreTest fixture: makeWindow builds a MainWindow over the fixture's core view, hub and
 * clock, with click actions that go to the core and diagnostics or append to line lists, and a
 * fake sound player that records file names. A test then drives the core's Do methods, sets
 * conditions or emits hub signals, and reads labels, lamps and instrument states by object name.
 * One test runs a full program through a replayed hour. The last tests draw instruments into
 * images and compare a widget's cached face with a whole drawing.
 */
#include "ui/main_window.h"

#include "../core/weather_core_fixture.h"
#include "program.h"
#include "replay.h"
#include "support/files.h"
#include "ui/colours.h"
#include "ui/sound_player.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <sstream>

namespace brezmor {
namespace {

// Records each file asked for, in order, so a test can count how often an alarm sounded.
class FakeSoundPlayer final : public SoundPlayer {
public:
    // Nothing is played; the name is only appended.
    void play(const QString& file) override { played.append(file); }
    QStringList played;
};

// A window on the fixture's core, its clicks wired as the desktop wires them.
class MainWindowTest : public WeatherCoreTest {
protected:
    std::unique_ptr<MainWindow> makeWindow(DesktopOptions options = {})
    {
        // The first five actions acknowledge alarms on the core, acknowledge errors, switch debug
        // output, and append debug and program lines; the sixth does nothing and the last two are
        // left default.
        DesktopActions actions{
            [this](AlarmCaption caption) { m_core->acknowledgeAlarms(caption); },
            [this] { m_diagnostics.errors.acknowledge(); },
            [this](bool on) { m_diagnostics.debug.setEnabled(on); },
            [this](const QString& line) { debugLines.append(line); },
            [this](const QString& line) { programLines.append(line); },
            [] {},
            {},
            {},
        };
        // The window is local to each test body, so it is destroyed before the fixture's sound
        // player and line lists that it uses.
        return std::make_unique<MainWindow>(m_core->view(), m_hub, m_clock, options, std::move(actions), sound);
    }

    static QString text(const MainWindow& window, const char* name)
    {
        const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label yields "<no name>" in place of a crash, so the failed expectation names
        // the label.
        return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
    }
    static QColor captionColour(const MainWindow& window, const char* name)
    {
        // Alarm states show as the caption label's WindowText colour.
        return window.findChild<QLabel*>(QString::fromLatin1(name))->palette().color(QPalette::WindowText);
    }

    FakeSoundPlayer sound;
    QStringList debugLines;
    QStringList programLines;
};

TEST(MainWindowReplay, AReplayedHourReachesTheRightFields)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 3, 10, 9, 0));
    // A full program, unlike the fixture, so that the replay passes through the program and the
    // hub as it does live.
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    FakeSoundPlayer sound;
    MainWindow window(program.view(), program.hub(), clock, DesktopOptions::from(program.settings()),
                      DesktopActions{[](AlarmCaption) {}, [] {}, [](bool) {}, [](const QString&) {},
                                     [](const QString&) {}, [] {}, {}, {}},
                      sound);
    program.startStation(ReaderChoice::None);
    // The outhum line has empty fields before its value, as in the replay format used elsewhere;
    // rain 10.0 then 10.6 gives 0.6 for today.
    std::istringstream hour(
        "2026-03-10 09:00:00,outtemp,6.2\n"
        "2026-03-10 09:00:00,wind,5.0,3.0,90\n"
        "2026-03-10 09:00:00,pressure,1009.4\n"
        "2026-03-10 09:30:00,outtemp,8.7\n"
        "2026-03-10 09:30:00,outhum,,,71\n"
        "2026-03-10 09:30:00,wind,12.0,6.0,180\n"
        "2026-03-10 09:30:00,rain,10.0,-1\n"
        "2026-03-10 09:30:00,pressure,1011.0\n"
        "2026-03-10 10:00:00,outtemp,7.5\n"
        "2026-03-10 10:00:00,rain,10.6,-1\n"
        "2026-03-10 10:00:00,statuspanel\n");
    ASSERT_EQ(RunReplay(hour, program, clock, [] { return false; }), QString());

    const auto shown = [&window](const char* name) { return window.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(shown("OutTemp"), QStringLiteral("7.5"));
    // 8.7 at 09:30 is the day's high, though 7.5 is the latest reading.
    EXPECT_EQ(shown("HighTemp"), QStringLiteral("8.7"));
    EXPECT_EQ(shown("HTTime"), QStringLiteral("09:30"));
    EXPECT_EQ(shown("LowTemp"), QStringLiteral("6.2"));
    EXPECT_EQ(shown("OutHum"), QStringLiteral("71"));
    // The latest pressure, 1011.0, is also the higher one; 1009.4 came first and stays the low.
    EXPECT_EQ(shown("SeaLPress"), QStringLiteral("1011.0"));
    EXPECT_EQ(shown("LowPress"), QStringLiteral("1009.4"));
    // A bearing of 180 shows as S.
    EXPECT_EQ(shown("WindDir"), QStringLiteral("S"));
    EXPECT_EQ(shown("HighGust"), QStringLiteral("12.0"));
    EXPECT_EQ(shown("HGDir"), QStringLiteral("S"));
    EXPECT_EQ(shown("RainToday"), QStringLiteral("0.6"));
    // Panel 3 keeps its trailing spaces.
    EXPECT_EQ(window.statusPanel(3)->text(), QStringLiteral("Last data read at 10:00:00        "));
    EXPECT_EQ(window.findChild<QGroupBox*>(QStringLiteral("Wind"))->title(), program.view().displayText(Display::WindCaption));
    // Bin 8 takes a bearing of 180, with bins 22.5 degrees apart as the rose tests below use (4
    // for east, 12 for west).
    EXPECT_GT(window.findChild<WindRose*>(QStringLiteral("SpiderGraph"))->state().totals[8], 0.0f);
    EXPECT_EQ(window.findChild<Compass*>(QStringLiteral("Compass"))->state().bearing, 180);
    program.FormClose();
}

TEST_F(MainWindowTest, AWindowMadeLateShowsEveryCurrentValue)
{
    // All values are set before the window exists, so the window must fill every field when built,
    // not only on later changes.
    m_core->DoOutsideTemp(3.4f, kNoon);
    m_core->DoWind(200, 7.0f, 4.0f, kNoon);
    m_core->DoPressure(998.2f, kNoon);
    m_core->DoRain(5.0f, 1.2f, kNoon);
    m_core->conditions().yesterday.highTemp = QStringLiteral("11.1");
    m_core->DoSunAndMoon();
    const auto window = makeWindow();
    int compared = 0;
    // fieldText returns nothing for a field the window does not show; every field it shows must
    // match the view's text.
    for (int field = 0; field < kDisplayFieldCount; ++field) {
        const auto display = static_cast<Display>(field);
        if (const std::optional<QString> shown = window->fieldText(display)) {
            EXPECT_EQ(*shown, m_core->view().displayText(display)) << "field " << field;
            ++compared;
        }
    }
    // More than 70 fields compared, so the loop is not passing by skipping them all.
    EXPECT_GT(compared, 70);
    EXPECT_EQ(text(*window, "YHighTemp"), QStringLiteral("11.1"));
    EXPECT_EQ(window->findChild<Compass*>(QStringLiteral("Compass"))->state().bearing, 200);
}

TEST_F(MainWindowTest, UnitCaptionsFollowTheUnits)
{
    const auto window = makeWindow();
    EXPECT_EQ(text(*window, "WindLab1"), QStringLiteral("m/s"));
    EXPECT_EQ(text(*window, "TempLab10"), QStringLiteral("\u00B0C"));
    // Unit index 1 for wind and temperature, 2 for pressure and 1 for rain give mph, °F, in and
    // in, as checked below.
    m_settings.setInteger(Setting::WindUnit, 1);
    m_settings.setInteger(Setting::TempUnit, 1);
    m_settings.setInteger(Setting::PressureUnit, 2);
    m_settings.setInteger(Setting::RainUnit, 1);
    // The core takes the new units first, since the window reads its captions from the view.
    m_core->applyUnitSettings();
    window->setUnitCaptions();
    // Every caption of a kind follows, not only the first one.
    for (const char* name : {"WindLab1", "WindLab4", "WindLab7"})
        EXPECT_EQ(text(*window, name), QStringLiteral("mph")) << name;
    for (const char* name : {"TempLab1", "TempLab6", "TempLab10"})
        EXPECT_EQ(text(*window, name), QStringLiteral("\u00B0F")) << name;
    EXPECT_EQ(text(*window, "TempRLab1"), QStringLiteral("\u00B0F/hr"));
    EXPECT_EQ(text(*window, "PressLab6"), QStringLiteral("in"));
    EXPECT_EQ(text(*window, "PressRLab1"), QStringLiteral("in/hr"));
    EXPECT_EQ(text(*window, "RainLab6"), QStringLiteral("in"));
    EXPECT_EQ(text(*window, "RainRLab3"), QStringLiteral("in/hr"));
    EXPECT_EQ(text(*window, "WindRunLab"), QStringLiteral("miles"));
    // The wind gauge's own caption follows the wind unit as well.
    EXPECT_EQ(window->findChild<WindGauge*>(QStringLiteral("WindGauge"))->state().caption, QStringLiteral("Wind mph"));
}

TEST_F(MainWindowTest, AlarmCaptionsTurnRedThenBlueAndAClickTurnsThemBlack)
{
    m_settings.setBoolean(Setting::HighTempAlarmSet, true);
    m_settings.setBoolean(Setting::HighTempAlarmSound, true);
    m_settings.setText(Setting::HighTempAlarmSoundFile, QStringLiteral("/sounds/hot.wav"));
    // A 25.0 threshold: 25.1 raises the alarm and 24.9 clears it.
    m_settings.setSingle(Setting::alarmhightemp, 25.0f);
    const auto window = makeWindow();
    EXPECT_EQ(captionColour(*window, "TempLabel"), kAlarmIdleColour);

    m_core->DoOutsideTemp(25.1f, kNoon);
    EXPECT_EQ(captionColour(*window, "TempLabel"), kAlarmRaisedColour);
    // The set sound file plays when the alarm is raised.
    EXPECT_EQ(sound.played, QStringList{QStringLiteral("/sounds/hot.wav")});
    m_core->DoOutsideTemp(25.2f, kNoon);
    EXPECT_EQ(sound.played.size(), 1) << "a raised alarm sounds once";
    m_core->DoOutsideTemp(24.9f, kNoon);
    // Falling back below the threshold leaves the caption in the cleared colour until a click.
    EXPECT_EQ(captionColour(*window, "TempLabel"), kAlarmClearedColour);

    m_core->DoOutsideTemp(25.1f, kNoon);
    // The click goes through the alarm acknowledge action into the core, which sets the alarm back
    // to idle.
    QTest::mouseClick(window->findChild<QLabel*>(QStringLiteral("TempLabel")), Qt::LeftButton);
    EXPECT_EQ(captionColour(*window, "TempLabel"), kAlarmIdleColour);
    EXPECT_EQ(m_core->view().alarm(AlarmId::HighTemp), AlarmState::Idle);
    // Another alarm's caption is untouched by this click.
    EXPECT_EQ(captionColour(*window, "PressLabel"), kAlarmIdleColour);
}

TEST_F(MainWindowTest, TheGustAndWindRunCaptionsAcknowledgeWithTheirNeighbours)
{
    m_settings.setBoolean(Setting::HighGustAlarmSet, true);
    m_settings.setSingle(Setting::alarmhighgust, 10.0f);
    m_settings.setBoolean(Setting::HighWindAlarmSet, true);
    m_settings.setSingle(Setting::alarmhighwind, 3.0f);
    const auto window = makeWindow();
    // A 12.0 gust is above its 10.0 threshold, and the wind is above its 3.0 one, so both alarms
    // are raised.
    m_core->DoWind(90, 12.0f, 5.0f, kNoon);
    ASSERT_EQ(captionColour(*window, "GustLabel"), kAlarmRaisedColour);
    ASSERT_EQ(captionColour(*window, "WindLabel"), kAlarmRaisedColour);
    // Clicking the gust caption acknowledges only the gust alarm.
    QTest::mouseClick(window->findChild<QLabel*>(QStringLiteral("GustCaption")), Qt::LeftButton);
    EXPECT_EQ(captionColour(*window, "GustLabel"), kAlarmIdleColour);
    EXPECT_EQ(captionColour(*window, "WindLabel"), kAlarmRaisedColour);
    // The wind alarm is acknowledged from the wind-run caption.
    QTest::mouseClick(window->findChild<QLabel*>(QStringLiteral("WindRunCaption")), Qt::LeftButton);
    EXPECT_EQ(captionColour(*window, "WindLabel"), kAlarmIdleColour);
}

TEST_F(MainWindowTest, RecordAndErrorLamps)
{
    const auto window = makeWindow();
    auto* record = window->findChild<Lamp*>(QStringLiteral("AlarmLED"));
    auto* error = window->findChild<Lamp*>(QStringLiteral("ErrorLED"));
    ASSERT_FALSE(record->lit());
    ASSERT_FALSE(error->lit());

    // A record event with its flag false does not light the lamp.
    Q_EMIT m_hub.recordSet(RecordEvent{HighMonthlyRainRecord, false});
    EXPECT_FALSE(record->lit()) << "a monthly-rain record already announced";
    Q_EMIT m_hub.recordSet(RecordEvent{HighTempRecord, true});
    EXPECT_TRUE(record->lit());
    // A click on the lamp puts it out.
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_FALSE(record->lit());

    // The error lamp lights only after the event loop runs, so the message reaches the window by a
    // posted event.
    m_diagnostics.errors.LogMessage(QStringLiteral("Upload failed"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(error->lit());
    // A click on the lit error lamp puts it out and opens the error log, which ends with the
    // message.
    QTest::mouseClick(error, Qt::LeftButton);
    EXPECT_FALSE(error->lit());
    ASSERT_TRUE(window->errorLogWindow());
    EXPECT_TRUE(window->errorLogWindow()->isVisible());
    EXPECT_TRUE(window->errorLogWindow()->text().endsWith(QStringLiteral("Upload failed")));
}

TEST_F(MainWindowTest, TheGaugeScaleSwitchesAbove49)
{
    struct Case {
        const char* why;
        float latest;
        float gust;
        int scale;
    };
    // The scale is 50 while both speeds are at most 49, and 100 when either passes 49, whichever
    // it is.
    for (const Case& c : {Case{"both 49", 49.0f, 49.0f, 50}, Case{"gust above 49", 20.0f, 49.1f, 100},
                          Case{"latest above 49", 49.1f, 30.0f, 100}, Case{"back to 49", 48.0f, 49.0f, 50}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(WindGaugeScale(c.latest, c.gust), c.scale);
    }
    const auto window = makeWindow();
    // 49.0 alone keeps the 50 scale; the gust of 49.4 moves it to 100.
    m_core->conditions().latestWindSpeed = 49.0f;
    m_core->conditions().windGust = 49.4f;
    m_core->conditions().windAverage = 20.6f;
    window->updateWindGauge();
    const WindGaugeState gauge = window->findChild<WindGauge*>(QStringLiteral("WindGauge"))->state();
    EXPECT_EQ(gauge.scale, 100);
    // The gauge shows whole numbers: the gust 49.4 as 49 and the average 20.6 as 21.
    EXPECT_EQ(gauge.gust, 49.0f);
    EXPECT_EQ(gauge.average, 21.0f);
}

TEST_F(MainWindowTest, WithoutATrayMinimisingKeepsTheWindowAsAnyOther)
{
    DesktopOptions options;
    options.minimizeToTray = true;
    const auto window = makeWindow(options);
    // The offscreen platform has no system tray, so the tray option cannot take effect.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    EXPECT_FALSE(window->trayInUse());
    window->show();
    // Minimising keeps the window visible in place of hiding it in a tray.
    window->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    // A new record does not flash a tray that is not in use.
    Q_EMIT m_hub.recordSet(RecordEvent{HighTempRecord, true});
    EXPECT_FALSE(window->trayFlashing());
}

TEST_F(MainWindowTest, WhatEachStationTypeShows)
{
    struct Case {
        int type;
        bool ownForecast;
        bool consoleBattery;
        bool forecast;
        bool bars;
    };
    // Type 0 alone shows the console battery, type 2 alone the battery bars, type 4 hides the
    // forecast, and type 5 shows it when it uses its own forecast.
    for (const Case& c : {Case{0, false, true, true, false}, Case{2, false, false, true, true},
                          Case{3, false, false, true, false}, Case{6, false, false, true, false},
                          Case{4, false, false, false, false}, Case{5, true, false, true, false}}) {
        SCOPED_TRACE(c.type);
        DesktopOptions options;
        options.stationType = c.type;
        options.useOwnForecast = c.ownForecast;
        const auto window = makeWindow(options);
        const auto visible = [&window](const char* name) {
            // isVisibleTo asks about the window, which is never shown here, so the test checks
            // what the window would show.
            return window->findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(window.get());
        };
        EXPECT_EQ(visible("conbat"), c.consoleBattery);
        EXPECT_EQ(visible("Forecast"), c.forecast);
        EXPECT_EQ(visible("RainBatt"), c.bars);
        EXPECT_EQ(visible("IndoorBatt"), c.bars);
        // The solar panel is hidden for every station type in the table.
        EXPECT_FALSE(visible("Solar"));
    }
}

TEST_F(MainWindowTest, EachSensorBatteryReachesItsOwnBar)
{
    DesktopOptions options;
    options.stationType = 2;
    const auto window = makeWindow(options);
    // Only two batteries are reported; the other bars must stay at 0.
    Q_EMIT m_hub.sensorBatteryChanged(SensorBattery::Temperature, 80);
    Q_EMIT m_hub.sensorBatteryChanged(SensorBattery::Rain, 6);
    const auto bar = [&window](const char* name) {
        return window->findChild<QProgressBar*>(QString::fromLatin1(name))->value();
    };
    EXPECT_EQ(bar("RainBatt"), 6);
    EXPECT_EQ(bar("WindBatt"), 0);
    EXPECT_EQ(bar("TempBatt"), 80);
    EXPECT_EQ(bar("IndoorBatt"), 0);
}

TEST_F(MainWindowTest, AFailedAverageBearingShowsErrorAndKeepsTheHeadingSetting)
{
    const auto window = makeWindow();
    EXPECT_EQ(text(*window, "Title"), QStringLiteral("My Weather"));
    // A failed average bearing shows as Error! in the title only; the stored heading is left as it
    // was.
    m_core->conditions().averageBearingFailed = true;
    m_core->showField(Display::Heading);
    EXPECT_EQ(text(*window, "Title"), QStringLiteral("Error!"));
    EXPECT_EQ(m_settings.text(Setting::Heading), QStringLiteral("My Weather"));
}

TEST_F(MainWindowTest, PleaseWaitFollowsTheCatchUp)
{
    const auto window = makeWindow();
    // While the catch-up runs the main window is disabled and the please-wait window shows.
    Q_EMIT m_hub.catchUpStarted();
    ASSERT_TRUE(window->pleaseWaitWindow());
    EXPECT_TRUE(window->pleaseWaitWindow()->isVisible());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_EQ(window->statusPanel(0)->text(), QStringLiteral("Downloading data"));
    // The progress goes both into panel 0, after a colon, and into the please-wait window.
    Q_EMIT m_hub.catchUpProgress(40);
    EXPECT_EQ(window->statusPanel(0)->text(), QStringLiteral("Downloading data:40%"));
    EXPECT_EQ(window->pleaseWaitWindow()->progress(), 40);
    Q_EMIT m_hub.catchUpFinished();
    // Runs pending deleteLater calls, so the please-wait window may be gone; the expectation
    // allows it gone or hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->pleaseWaitWindow() && window->pleaseWaitWindow()->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->statusPanel(0)->text().isEmpty());
    // Closing the please-wait window logs one program line.
    EXPECT_EQ(programLines, QStringList{QStringLiteral("PleaseWaitForm.Close executed")});
}

TEST_F(MainWindowTest, TheServicesWriteTheirStatusPanels)
{
    const auto window = makeWindow();
    Q_EMIT m_hub.statusPanelChanged(1, QStringLiteral("Updating APRS"));
    Q_EMIT m_hub.statusPanelChanged(2, QStringLiteral("Updating Weather Underground"));
    EXPECT_EQ(window->statusPanel(1)->text(), QStringLiteral("Updating APRS"));
    EXPECT_EQ(window->statusPanel(2)->text(), QStringLiteral("Updating Weather Underground"));
    // An empty text clears the panel.
    Q_EMIT m_hub.statusPanelChanged(1, QString());
    EXPECT_TRUE(window->statusPanel(1)->text().isEmpty());
}

TEST_F(MainWindowTest, ExitAsksWhenConfirmCloseIsOnButATerminationDoesNot)
{
    DesktopOptions options;
    options.confirmClose = true;
    const auto window = makeWindow(options);
    window->show();
    int closes = 0;
    // Counts each closeAccepted, which comes only when the close goes ahead.
    QObject::connect(window.get(), &MainWindow::closeAccepted, [&closes] { ++closes; });

    // "No" keeps the program running.
    bool asked = false;
    // The zero-delay timer fires inside the modal dialog's own event loop, started by exitClicked,
    // so it finds the dialog and presses Escape, which answers no.
    QTimer::singleShot(0, [&asked] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            asked = dialog->windowTitle() == QStringLiteral("Exit Brezmor?");
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    // Returns only after the dialog closes; asked stays false if no dialog appeared.
    window->exitClicked();
    EXPECT_TRUE(asked);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(debugLines.size(), 1);
    // The debug line ends with " Exit clicked" after a prefix that the test does not check.
    EXPECT_TRUE(debugLines[0].endsWith(QStringLiteral(" Exit clicked")));

    // A close by termination does not ask: one close, and the window hides.
    window->closeWithoutAsking();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, CopyToClipboardPutsTheReport)
{
    const auto window = makeWindow();
    m_core->DoOutsideTemp(4.5f, kNoon);
    window->copyToClipboard();
    const QString copied = QGuiApplication::clipboard()->text();
    // The report lines end in CRLF, with the value padded to its column.
    EXPECT_TRUE(copied.contains(QStringLiteral("Current          4.5\r\n"))) << copied.toStdString();
}

TEST_F(MainWindowTest, TheDebugWindowCollectsLinesWhileItIsOpen)
{
    const auto window = makeWindow();
    // The hub feeds debug lines to the window only while the debug window is open.
    EXPECT_FALSE(m_hub.debugWindowFollowed());
    window->showDebugWindow();
    EXPECT_TRUE(m_hub.debugWindowFollowed());
    m_hub.postDebugWindowLine(QStringLiteral("frame 42"));
    // The debug window starts with a "Debug info:" line, and a posted line follows it.
    EXPECT_EQ(window->debugWindow()->text(), QStringLiteral("Debug info:\nframe 42"));
    window->debugWindow()->close();
    // Runs the deferred deletion of the closed debug window, after which the hub stops following.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_hub.debugWindowFollowed());
}

TEST(Colours, SettingsColoursAreBlueGreenRedOrASystemColour)
{
    // The setting holds blue, green and red from the high byte down: 0x4080FF is red 255, green
    // 128, blue 64.
    EXPECT_EQ(ColourFromSetting(0x4080FF), QColor(255, 128, 64));
    EXPECT_EQ(ColourFromSetting(0xA00000), QColor(0, 0, 160));
    // A value with its top byte set is taken as a system colour; this one gives the palette's
    // Button colour.
    EXPECT_EQ(ColourFromSetting(static_cast<int>(0xFF00000Fu)), QGuiApplication::palette().color(QPalette::Button));
}

// The moon's lit side: right of the picture while waxing in the north, left
// while waning, and the other way round south of the equator.
TEST(Instruments, TheMoonIsLitOnTheRightSide)
{
    struct Case {
        double fraction;
        bool southern;
        bool litOnRight;
    };
    // The expected side flips with the sign of the fraction and again with the hemisphere.
    for (const Case& c : {Case{0.3, false, true}, Case{-0.3, false, false}, Case{0.3, true, false}, Case{-0.3, true, true}}) {
        SCOPED_TRACE(c.fraction);
        SCOPED_TRACE(c.southern);
        const QImage image = RenderInstrument(QSize(60, 60), [&c](QPainter& painter, const QRectF& area) {
            DrawMoon(painter, area, MoonState{c.fraction, c.southern});
        });
        // Pixels 8 and 52 on the middle row of a 60 by 60 picture lie in the left and right
        // halves.
        const int right = qGray(image.pixel(52, 30));
        const int left = qGray(image.pixel(8, 30));
        EXPECT_EQ(right > left, c.litOnRight) << right << " " << left;
    }
}

TEST(Instruments, EveryInstrumentDrawsIntoAPicture)
{
    // Counts non-transparent pixels at every fourth point, 30 by 30 = 900 samples on a 120 by 120
    // picture.
    const auto drawn = [](const std::function<void(QPainter&, const QRectF&)>& draw) {
        const QImage image = RenderInstrument(QSize(120, 120), draw);
        int painted = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return painted;
    };
    // More than 400 of 900 samples painted means the gauge face was drawn.
    EXPECT_GT(drawn([](QPainter& p, const QRectF& r) { DrawWindGauge(p, r, WindGaugeState{12, 20, 8, 50, Qt::gray, "Wind m/s"}); }), 400);
    EXPECT_GT(drawn([](QPainter& p, const QRectF& r) { DrawCompass(p, r, CompassState{90, 120, Qt::gray}); }), 800);
    WindRoseState rose;
    // Bin 4 is east; one filled bin is enough to draw the rose's line.
    rose.totals[4] = 3.0f;
    EXPECT_GT(drawn([&rose](QPainter& p, const QRectF& r) { DrawWindRose(p, r, rose); }), 800);
}

// The widgets keep their face as a picture and draw only what moves; after
// any change, moving or of the face, they must show what the whole drawing
// shows.
template <typename Widget>
void ExpectWidgetShowsTheWholeDrawing(const typename Widget::State& first, const typename Widget::State& second,
                                      void (*draw)(QPainter&, const QRectF&, const typename Widget::State&))
{
    // The widget is built at the same size as the whole drawing, so pixels compare one to one.
    const QSize size(120, 120);
    Widget widget(size);
    const auto shown = [&widget, size] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The first state is rendered once, so the widget caches its face before the change; without
    // it, the second render would draw everything afresh and the cached path would go untested.
    widget.setState(first);
    static_cast<void>(shown());
    widget.setState(second);
    const QImage afterChange = shown();
    // The whole drawing of the second state, made by the same drawing function as the widget uses.
    const QImage whole = RenderInstrument(size, [&](QPainter& painter, const QRectF& area) { draw(painter, area, second); });
    int differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = afterChange.pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            // Smoothed edges may differ slightly, so only a channel apart by more than 8 counts.
            const int worst = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            differing += worst > 8 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
}

TEST(Instruments, AWidgetAfterAChangeShowsTheWholeDrawingOfItsState)
{
    // Each variant changes one thing from calm: the needle alone, the scale and so the face, or
    // the caption on the face.
    const WindGaugeState calm{3, 5, 2, 50, Qt::gray, "Wind m/s"};
    WindGaugeState stronger = calm;
    stronger.speed = 30;
    WindGaugeState rescaled = calm;
    rescaled.speed = 60;
    rescaled.scale = 100;
    WindGaugeState recaptioned = calm;
    recaptioned.caption = "Wind mph";
    {
        SCOPED_TRACE("gauge needle");
        ExpectWidgetShowsTheWholeDrawing<WindGauge>(calm, stronger, DrawWindGauge);
    }
    {
        SCOPED_TRACE("gauge scale");
        ExpectWidgetShowsTheWholeDrawing<WindGauge>(calm, rescaled, DrawWindGauge);
    }
    {
        SCOPED_TRACE("gauge caption");
        ExpectWidgetShowsTheWholeDrawing<WindGauge>(calm, recaptioned, DrawWindGauge);
    }
    {
        SCOPED_TRACE("compass pointers");
        // Both pointers move; the next case changes the colour alone.
        ExpectWidgetShowsTheWholeDrawing<Compass>(CompassState{90, 120, Qt::gray}, CompassState{270, 250, Qt::gray},
                                                  DrawCompass);
    }
    {
        SCOPED_TRACE("compass colour");
        ExpectWidgetShowsTheWholeDrawing<Compass>(CompassState{90, 120, Qt::gray}, CompassState{90, 120, Qt::yellow},
                                                  DrawCompass);
    }
    WindRoseState east;
    east.totals[4] = 3.0f;
    WindRoseState west = east;
    // Bin 12 is west, so the line of the rose changes; the background change below alters the
    // face.
    west.totals[12] = 9.0f;
    WindRoseState greenWest = west;
    greenWest.background = Qt::green;
    {
        SCOPED_TRACE("rose line");
        ExpectWidgetShowsTheWholeDrawing<WindRose>(east, west, DrawWindRose);
    }
    {
        SCOPED_TRACE("rose colour");
        ExpectWidgetShowsTheWholeDrawing<WindRose>(west, greenWest, DrawWindRose);
    }
    {
        SCOPED_TRACE("moon");
        // A waxing moon then a waning one, which lights the other side.
        ExpectWidgetShowsTheWholeDrawing<MoonPicture>(MoonState{0.3, false}, MoonState{-0.8, false}, DrawMoon);
    }
}

}  // namespace
}  // namespace brezmor
