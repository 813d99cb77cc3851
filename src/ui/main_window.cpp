/*
 * Builds and runs the station's main window: a grid of group boxes whose figure labels are stored
 * in m_fields, indexed by Display, and whose unit labels are stored in m_units, keyed by object
 * name. Signals from EngineHub push changes in. showField re-reads one field's text from
 * WeatherView, and the alarm, record, error and catch-up slots update captions, lamps, the status
 * bar and the small windows. Timers poll the wind gauge and the clock. The constructor has to
 * build every widget before it connects signals or calls applyOptions and refreshAll, because all
 * of these dereference the stored pointers. With tray mode on, minimising hides the window behind
 * a tray icon, and news flashes that icon until the window is restored.
 */
#include "ui/main_window.h"

#include "core/hub.h"
#include "core/records.h"
#include "core/text_format.h"
#include "core/weather_view.h"
#include "platform/clock.h"
#include "reports/current_data_report.h"
#include "ui/colours.h"
#include "ui/small_windows.h"
#include "ui/sound_player.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brezmor {
namespace {

// The gauge is polled from the view at this interval instead of following displayChanged, so it
// moves at most every two seconds.
constexpr int kGaugeMs = 2000;
constexpr int kClockMs = 1000;
// Each tick swaps the tray icon, so a whole alert-and-normal cycle takes one second.
constexpr int kFlashMs = 500;
constexpr QSize kInstrumentSize{170, 170};
constexpr QSize kMoonSize{56, 56};

// Every alarm caption the window colours. refreshAll colours them in this order, and CaptionOf
// searches them in this order.
constexpr std::array<AlarmCaption, 6> kAlarmCaptions{AlarmCaption::Temp,     AlarmCaption::Pressure,
                                                     AlarmCaption::RainToday, AlarmCaption::RainRate,
                                                     AlarmCaption::Gust,     AlarmCaption::Wind};

// Finds the caption whose AcknowledgedBy list holds the alarm. If two captions list the same
// alarm, the earlier one in kAlarmCaptions wins.
AlarmCaption CaptionOf(AlarmId alarm)
{
    for (const AlarmCaption caption : kAlarmCaptions) {
        const std::vector<AlarmId> alarms = AcknowledgedBy(caption);
        if (std::find(alarms.begin(), alarms.end(), alarm) != alarms.end())
            return caption;
    }
    // An alarm that no caption lists recolours the temperature caption.
    return AlarmCaption::Temp;
}

// Sets the disabled roles as well as the active ones. catchUpStarted disables the whole window,
// and without these roles the figures would take the palette's disabled colour for the length of a
// download.
void SetTextColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    palette.setColor(QPalette::Disabled, QPalette::Text, colour);
    widget.setPalette(palette);
}

QIcon AppIcon()
{
    // Loaded from the Qt resource system, so the icon is built into the program.
    return QIcon(QStringLiteral(":/brezmor/brezmor.png"));
}

// The tray's second picture while news waits: the icon with a red dot.
QIcon AlertIcon()
{
    // The dot is 32 pixels across at x 30 to 62 and y 2 to 34, which puts it in the top-right
    // corner of the 64-pixel icon. The white pen rings it so it stands out on a dark tray.
    QPixmap pixmap = AppIcon().pixmap(64, 64);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(Qt::red);
    painter.drawEllipse(QRectF(30, 2, 32, 32));
    return QIcon(pixmap);
}

}  // namespace

CaptionLabel::CaptionLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The hand cursor shows that the caption can be clicked: a click acknowledges its alarms.
    setCursor(Qt::PointingHandCursor);
}

void CaptionLabel::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first, and clicked is then emitted for every press, whatever the
    // button.
    QLabel::mousePressEvent(event);
    Q_EMIT clicked();
}

// Raised outranks Cleared, and Cleared outranks idle. For example, {Cleared, Idle, Raised} gives
// the raised colour, and an empty list gives the idle colour.
QColor AlarmCaptionColour(const std::vector<AlarmState>& states)
{
    const auto any = [&states](AlarmState wanted) { return std::find(states.begin(), states.end(), wanted) != states.end(); };
    if (any(AlarmState::Raised))
        return kAlarmRaisedColour;
    if (any(AlarmState::Cleared))
        return kAlarmClearedColour;
    return kAlarmIdleColour;
}

MainWindow::MainWindow(const WeatherView& view, EngineHub& hub, const Clock& clock, DesktopOptions options,
                       DesktopActions actions, SoundPlayer& sound, QWidget* parent)
    : QMainWindow(parent),
      m_view(view),
      m_hub(hub),
      m_clock(clock),
      m_options(std::move(options)),
      m_actions(std::move(actions)),
      m_sound(sound)
{
    setWindowTitle(QStringLiteral("Brezmor"));
    setWindowIcon(AppIcon());

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainPanel"));
    auto* grid = new QGridLayout(central);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    buildHeading(*grid);

    auto* instruments = new QHBoxLayout;
    instruments->addWidget(buildWind());
    // The instruments are parented to the central widget, so Qt deletes them with the window.
    m_gauge = new WindGauge(kInstrumentSize, central);
    m_gauge->setObjectName(QStringLiteral("WindGauge"));
    m_compass = new Compass(kInstrumentSize, central);
    m_compass->setObjectName(QStringLiteral("Compass"));
    m_rose = new WindRose(kInstrumentSize, central);
    m_rose->setObjectName(QStringLiteral("SpiderGraph"));
    instruments->addWidget(m_gauge);
    instruments->addWidget(m_compass);
    instruments->addWidget(m_rose);
    grid->addLayout(instruments, 2, 0, 1, 3);

    auto* quantities = new QHBoxLayout;
    quantities->addWidget(buildTemperature());
    auto* middle = new QVBoxLayout;
    middle->addWidget(buildBarometer());
    middle->addWidget(buildIndoor());
    quantities->addLayout(middle);
    quantities->addWidget(buildRainfall());
    quantities->addWidget(buildSolar());
    grid->addLayout(quantities, 3, 0, 1, 3);

    auto* lower = new QHBoxLayout;
    lower->addWidget(buildExtremes());
    lower->addWidget(buildStatus());
    grid->addLayout(lower, 4, 0, 1, 3);

    // The forecast and transmitter-battery lines span all three columns under the groups. Because
    // they sit in m_headingLabels, they take the heading colour instead of the figure colour.
    addValue(Display::Forecast, "Forecast", central);
    grid->addWidget(m_fields[static_cast<int>(Display::Forecast)], 5, 0, 1, 3);
    addValue(Display::TransmitterBattery, "txbat", central);
    grid->addWidget(m_fields[static_cast<int>(Display::TransmitterBattery)], 6, 0, 1, 3);
    m_headingLabels.push_back(m_fields[static_cast<int>(Display::Forecast)]);
    m_headingLabels.push_back(m_fields[static_cast<int>(Display::TransmitterBattery)]);
    setCentralWidget(central);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The menus must exist before applyOptions, which sets the check on m_debugLogAction.
    // buildStatus, called above, has already created m_errorLamp for the connection below.
    buildMenus();
    buildStatusBar();
    buildTray();

    connect(&m_hub, &EngineHub::displayChanged, this, &MainWindow::showField);
    connect(&m_hub, &EngineHub::windRoseChanged, this, &MainWindow::updateWindRose);
    connect(&m_hub, &EngineHub::alarmChanged, this, &MainWindow::showAlarm);
    connect(&m_hub, &EngineHub::recordSet, this, &MainWindow::showRecord);
    connect(&m_hub, &EngineHub::errorLine, this, &MainWindow::showErrorLine);
    connect(&m_hub, &EngineHub::errorLampChanged, m_errorLamp, &Lamp::setLit);
    connect(&m_hub, &EngineHub::catchUpStarted, this, &MainWindow::catchUpStarted);
    connect(&m_hub, &EngineHub::catchUpProgress, this, &MainWindow::catchUpProgress);
    connect(&m_hub, &EngineHub::catchUpFinished, this, &MainWindow::catchUpFinished);
    connect(&m_hub, &EngineHub::stationMessage, this, &MainWindow::showStationMessage);
    // The enum value is used as the index. buildStatus stored the bars in the order Rain, Wind,
    // Temp, Indoor.
    connect(&m_hub, &EngineHub::sensorBatteryChanged, this, [this](SensorBattery sensor, int percent) {
        m_sensorBatteryBars[static_cast<std::size_t>(sensor)]->setValue(percent);
    });
    // A panel number outside the status bar's labels is ignored.
    connect(&m_hub, &EngineHub::statusPanelChanged, this, [this](int panel, const QString& text) {
        if (panel >= 0 && panel < static_cast<int>(m_statusPanels.size()))
            m_statusPanels[static_cast<std::size_t>(panel)]->setText(text);
    });

    connect(&m_gaugeTimer, &QTimer::timeout, this, &MainWindow::updateWindGauge);
    m_gaugeTimer.start(kGaugeMs);
    connect(&m_clockTimer, &QTimer::timeout, this, &MainWindow::updateClock);
    m_clockTimer.start(kClockMs);
    // Only connected here. The flash timer is started by showRecord or showErrorLine, and only
    // while the window is hidden in the tray.
    connect(&m_flashTimer, &QTimer::timeout, this, &MainWindow::flashTray);

    // applyOptions sets units, visibility and colours first, and refreshAll then fills in every
    // reading from the view.
    applyOptions(m_options);
    refreshAll();
}

MainWindow::~MainWindow() = default;

QLabel* MainWindow::addValue(Display field, const char* name, QWidget* parent)
{
    // Right-aligned so that the figures in a column line up on their last digit.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stored by field. If the same field were registered twice, showField would write only to the
    // later label.
    m_fields[static_cast<std::size_t>(field)] = label;
    return label;
}

QLabel* MainWindow::addFigure(Display field, const char* name, QWidget* parent)
{
    QLabel* label = addValue(field, name, parent);
    // A figure has a fixed size, so that a new text repaints the label alone
    // instead of laying the whole window out again at every reading.
    const QFontMetrics metrics(label->font());
    // The width is that of the widest text expected. For "-00000.00" that is nine characters, plus
    // two pixels of height.
    label->setFixedSize(metrics.horizontalAdvance(QStringLiteral("-00000.00")), metrics.height() + 2);
    return label;
}

QLabel* MainWindow::addUnit(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Keyed by object name, which setUnitCaptions rebuilds from a prefix and a number. A repeated
    // name would replace the earlier label in the map.
    m_units[label->objectName()] = label;
    return label;
}

CaptionLabel* MainWindow::addAlarmCaption(const QString& text, const char* name, AlarmCaption caption, QWidget* parent)
{
    auto* label = new CaptionLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // The caption is copied into the lambda, so each label acknowledges its own group of alarms.
    // Storing the label in m_alarmCaptions is left to the build functions.
    connect(label, &CaptionLabel::clicked, this, [this, caption] { m_actions.acknowledgeAlarms(caption); });
    return label;
}

void MainWindow::addRow(QGridLayout& grid, int row, QLabel* caption, Display field, const char* name,
                        const char* unitName)
{
    QWidget* parent = grid.parentWidget();
    // Columns are caption 0, figure 1 and unit 2. Rows without a unit name leave column 2 for the
    // caller, for example a literal "%" or a compass text.
    grid.addWidget(caption, row, 0);
    grid.addWidget(addFigure(field, name, parent), row, 1);
    if (unitName)
        grid.addWidget(addUnit(unitName, parent), row, 2);
}

void MainWindow::buildHeading(QGridLayout& grid)
{
    QWidget* parent = grid.parentWidget();
    QLabel* title = addValue(Display::Heading, "Title", parent);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont big = title->font();
    // The title is 1.8 times and the date 1.2 times the default size. The clock reuses the date
    // font so the two sit level in one row.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    title->setFont(big);
    QLabel* date = addValue(Display::DateToday, "DateToday", parent);
    date->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont dateFont = date->font();
    dateFont.setPointSizeF(dateFont.pointSizeF() * 1.2);
    date->setFont(dateFont);
    m_clockLabel = new QLabel(parent);
    m_clockLabel->setObjectName(QStringLiteral("Clock"));
    m_clockLabel->setAlignment(Qt::AlignCenter);
    m_clockLabel->setAutoFillBackground(true);
    m_clockLabel->setFrameShape(QFrame::Panel);
    m_clockLabel->setFrameShadow(QFrame::Sunken);
    m_clockLabel->setMinimumWidth(90);
    m_clockLabel->setFont(dateFont);
    // Each label in m_headingLabels is given the heading colour by applyColours, after the figure
    // colour, so the heading colour is the one that remains.
    m_headingLabels.insert(m_headingLabels.end(), {title, date});

    auto* titleBox = new QVBoxLayout;
    titleBox->addWidget(title);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(date);
    dateRow->addWidget(m_clockLabel);
    dateRow->addStretch();
    titleBox->addLayout(dateRow);
    grid.addLayout(titleBox, 0, 0);

    struct Event {
        const char* caption;
        Display field;
        const char* name;
    };
    // Builds one caption/value grid per call. Every label it makes is a heading label, so the sun
    // and moon times take the heading colour.
    const auto column = [&](std::initializer_list<Event> events) {
        auto* layout = new QGridLayout;
        int row = 0;
        for (const Event& event : events) {
            auto* caption = new QLabel(QString::fromLatin1(event.caption), parent);
            QLabel* value = addValue(event.field, event.name, parent);
            layout->addWidget(caption, row, 0);
            layout->addWidget(value, row++, 1);
            m_headingLabels.insert(m_headingLabels.end(), {caption, value});
        }
        return layout;
    };
    grid.addLayout(column({{"Sun rises", Display::Sunrise, "sunrise"},
                           {"Sun sets", Display::Sunset, "sunset"},
                           {"Day length", Display::DayLength, "daylength"}}),
                   0, 1);
    auto* moonBox = new QHBoxLayout;
    moonBox->addLayout(column({{"Moon rises", Display::Moonrise, "MoonRise"},
                               {"Moon sets", Display::Moonset, "MoonSet"},
                               {"Moon phase", Display::MoonPhase, "MoonPhase"}}));
    m_moon = new MoonPicture(kMoonSize, parent);
    m_moon->setObjectName(QStringLiteral("Moon1"));
    moonBox->addWidget(m_moon);
    grid.addLayout(moonBox, 0, 2);
}

QGroupBox* MainWindow::buildWind()
{
    // A placeholder title. showField replaces it with the WindCaption text.
    m_windBox = new QGroupBox(QStringLiteral("Wind - F0 Calm"));
    m_windBox->setObjectName(QStringLiteral("Wind"));
    auto* grid = new QGridLayout(m_windBox);
    // Both the Latest and the Gust captions acknowledge the gust alarms. The Average and Wind Run
    // captions acknowledge the wind alarms.
    addRow(*grid, 0, addAlarmCaption(QStringLiteral("Latest"), "GustLabel", AlarmCaption::Gust, m_windBox),
           Display::LatestWind, "Latest", "WindLab1");
    addRow(*grid, 1, addAlarmCaption(QStringLiteral("Gust"), "GustCaption", AlarmCaption::Gust, m_windBox),
           Display::WindGust, "Gust", "WindLab2");
    addRow(*grid, 2, addAlarmCaption(QStringLiteral("Average"), "WindLabel", AlarmCaption::Wind, m_windBox),
           Display::WindAverage, "AvgSpeed", "WindLab3");
    addRow(*grid, 3, new QLabel(QStringLiteral("Bearing"), m_windBox), Display::Bearing, "Bearing", nullptr);
    grid->addWidget(addFigure(Display::BearingCompass, "WindDir", m_windBox), 3, 2);
    addRow(*grid, 4, new QLabel(QStringLiteral("Avg bearing"), m_windBox), Display::AverageBearing, "AvgBearing", nullptr);
    grid->addWidget(addFigure(Display::AverageBearingCompass, "WindAvgDir", m_windBox), 4, 2);
    addRow(*grid, 5, addAlarmCaption(QStringLiteral("Wind Run"), "WindRunCaption", AlarmCaption::Wind, m_windBox),
           Display::WindRunToday, "WindRunText", "WindRunLab");
    m_fields[static_cast<int>(Display::BearingCompass)]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_fields[static_cast<int>(Display::AverageBearingCompass)]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the Latest and Average captions are mapped, so colourAlarmCaption recolours those two.
    // The Gust and Wind Run captions acknowledge on click but keep their colour.
    m_alarmCaptions[AlarmCaption::Gust] = m_windBox->findChild<CaptionLabel*>(QStringLiteral("GustLabel"));
    m_alarmCaptions[AlarmCaption::Wind] = m_windBox->findChild<CaptionLabel*>(QStringLiteral("WindLabel"));
    return m_windBox;
}

QGroupBox* MainWindow::buildTemperature()
{
    auto* box = new QGroupBox(QStringLiteral("Temperature"));
    auto* grid = new QGridLayout(box);
    CaptionLabel* temp = addAlarmCaption(QStringLiteral("Temp"), "TempLabel", AlarmCaption::Temp, box);
    m_alarmCaptions[AlarmCaption::Temp] = temp;
    addRow(*grid, 0, temp, Display::OutdoorTemp, "OutTemp", "TempLab1");
    addRow(*grid, 1, new QLabel(QStringLiteral("Trend"), box), Display::TempTrend, "TempTrend", "TempRLab1");
    addRow(*grid, 2, new QLabel(QStringLiteral("Average"), box), Display::AverageTemp, "AvgTemp", "TempLab2");
    addRow(*grid, 3, new QLabel(QStringLiteral("Wind chill"), box), Display::WindChill, "Chill", "TempLab3");
    addRow(*grid, 4, new QLabel(QStringLiteral("Dew point"), box), Display::DewPoint, "OutDew", "TempLab4");
    addRow(*grid, 5, new QLabel(QStringLiteral("Humidity"), box), Display::OutdoorHumidity, "OutHum", nullptr);
    // A literal percent sign, not an entry in m_units, so setUnitCaptions never changes it.
    grid->addWidget(new QLabel(QStringLiteral("%"), box), 5, 2);
    addRow(*grid, 6, new QLabel(QStringLiteral("Heat index"), box), Display::HeatIndex, "Heat", "TempLab5");
    return box;
}

QGroupBox* MainWindow::buildIndoor()
{
    auto* box = new QGroupBox(QStringLiteral("Indoor"));
    auto* grid = new QGridLayout(box);
    addRow(*grid, 0, new QLabel(QStringLiteral("Temp"), box), Display::IndoorTemp, "InTemp", "TempLab6");
    addRow(*grid, 1, new QLabel(QStringLiteral("Humidity"), box), Display::IndoorHumidity, "InHum", nullptr);
    grid->addWidget(new QLabel(QStringLiteral("%"), box), 1, 2);
    return box;
}

QGroupBox* MainWindow::buildBarometer()
{
    // A placeholder. BarometerCaption replaces the title through showField.
    m_barometerBox = new QGroupBox(QStringLiteral("Barometer - Steady"));
    m_barometerBox->setObjectName(QStringLiteral("BarometerBox"));
    auto* grid = new QGridLayout(m_barometerBox);
    CaptionLabel* pressure = addAlarmCaption(QStringLiteral("Pressure"), "PressLabel", AlarmCaption::Pressure, m_barometerBox);
    m_alarmCaptions[AlarmCaption::Pressure] = pressure;
    addRow(*grid, 0, pressure, Display::Pressure, "SeaLPress", "PressLab1");
    addRow(*grid, 1, new QLabel(QStringLiteral("Trend"), m_barometerBox), Display::PressureTrend, "Presstrend", "PressRLab1");
    return m_barometerBox;
}

QGroupBox* MainWindow::buildRainfall()
{
    auto* box = new QGroupBox(QStringLiteral("Rainfall"));
    auto* grid = new QGridLayout(box);
    CaptionLabel* rate = addAlarmCaption(QStringLiteral("Rate"), "RainRateLabel", AlarmCaption::RainRate, box);
    CaptionLabel* today = addAlarmCaption(QStringLiteral("Today"), "RainTodayLabel", AlarmCaption::RainToday, box);
    m_alarmCaptions[AlarmCaption::RainRate] = rate;
    m_alarmCaptions[AlarmCaption::RainToday] = today;
    // Rate and Today are clickable captions because they carry the rain-rate and rain-today
    // alarms. The other rows are plain labels.
    addRow(*grid, 0, rate, Display::RainRate, "RainRate", "RainRLab1");
    addRow(*grid, 1, new QLabel(QStringLiteral("Last hour"), box), Display::RainLastHour, "RainLastHour", "RainLab1");
    addRow(*grid, 2, today, Display::RainToday, "RainToday", "RainLab2");
    addRow(*grid, 3, new QLabel(QStringLiteral("Yesterday"), box), Display::RainYesterday, "RainYest", "RainLab3");
    addRow(*grid, 4, new QLabel(QStringLiteral("This month"), box), Display::RainMonth, "RainMonth", "RainLab4");
    addRow(*grid, 5, new QLabel(QStringLiteral("This year"), box), Display::RainYear, "RainYear", "RainLab5");
    return box;
}

QGroupBox* MainWindow::buildSolar()
{
    // Kept as a member so that setStationTypeVisibility can hide the whole group.
    m_solarBox = new QGroupBox(QStringLiteral("Solar"));
    m_solarBox->setObjectName(QStringLiteral("Solar"));
    auto* grid = new QGridLayout(m_solarBox);
    addRow(*grid, 0, new QLabel(QStringLiteral("ET"), m_solarBox), Display::Evapotranspiration, "ET", "RainLab6");
    addRow(*grid, 1, new QLabel(QStringLiteral("Solar rad"), m_solarBox), Display::SolarRadiation, "SolarRad", nullptr);
    // The unit is fixed in watts per square metre, so it is not registered for relabelling.
    grid->addWidget(new QLabel(QStringLiteral("W/m\u00B2"), m_solarBox), 1, 2);
    addRow(*grid, 2, new QLabel(QStringLiteral("UV"), m_solarBox), Display::UvIndex, "UV", nullptr);
    return m_solarBox;
}

QGroupBox* MainWindow::buildExtremes()
{
    auto* box = new QGroupBox(QStringLiteral("Recent Extremes"));
    box->setObjectName(QStringLiteral("Today"));
    auto* grid = new QGridLayout(box);
    // Row 0 heads two blocks of three columns: Today spans columns 1 to 3 and Yesterday spans 4 to
    // 6.
    grid->addWidget(new QLabel(QStringLiteral("<b>Today</b>"), box), 0, 1, 1, 3, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("<b>Yesterday</b>"), box), 0, 4, 1, 3, Qt::AlignCenter);

    struct Half {
        Display value;
        const char* name;
        const char* unit;
        Display time;
        const char* timeName;
    };
    struct Row {
        const char* caption;
        Half today;
        Half yesterday;
    };
    // Each row gives today's and yesterday's value, unit and time. The "from" rows have no unit,
    // so the bearing and compass text sit in the value and time columns.
    const std::array<Row, 7> rows{{
        {"High gust", {Display::TodayHighGust, "HighGust", "WindLab4", Display::TodayHighGustTime, "HGTime"},
         {Display::YesterdayHighGust, "YHighGust", "WindLab6", Display::YesterdayHighGustTime, "YHGTime"}},
        {"from", {Display::TodayHighGustBearing, "HGBearing", nullptr, Display::TodayHighGustCompass, "HGDir"},
         {Display::YesterdayHighGustBearing, "YHGBearing", nullptr, Display::YesterdayHighGustCompass, "YHGDir"}},
        {"High average", {Display::TodayHighWind, "HighWind", "WindLab5", Display::TodayHighWindTime, "HWTime"},
         {Display::YesterdayHighWind, "YHighWind", "WindLab7", Display::YesterdayHighWindTime, "YHWTime"}},
        {"Low temp", {Display::TodayLowTemp, "LowTemp", "TempLab7", Display::TodayLowTempTime, "LTTime"},
         {Display::YesterdayLowTemp, "YLowTemp", "TempLab9", Display::YesterdayLowTempTime, "YLTTime"}},
        {"High temp", {Display::TodayHighTemp, "HighTemp", "TempLab8", Display::TodayHighTempTime, "HTTime"},
         {Display::YesterdayHighTemp, "YHighTemp", "TempLab10", Display::YesterdayHighTempTime, "YHTTime"}},
        {"Low pressure", {Display::TodayLowPressure, "LowPress", "PressLab3", Display::TodayLowPressureTime, "LPTime"},
         {Display::YesterdayLowPressure, "YLowPress", "PressLab5", Display::YesterdayLowPressureTime, "YLPTime"}},
        {"High pressure", {Display::TodayHighPressure, "HighPress", "PressLab4", Display::TodayHighPressureTime, "HPTime"},
         {Display::YesterdayHighPressure, "YHighPress", "PressLab6", Display::YesterdayHighPressureTime, "YHPTime"}},
    }};
    // For "High gust": HighGust goes in column 1, WindLab4 in 2 and HGTime in 3, then YHighGust,
    // WindLab6 and YHGTime in 4 to 6. The table fills rows 1 to 7.
    int row = 1;
    for (const Row& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.caption), box), row, 0);
        int column = 1;
        for (const Half& half : {r.today, r.yesterday}) {
            grid->addWidget(addFigure(half.value, half.name, box), row, column);
            if (half.unit)
                grid->addWidget(addUnit(half.unit, box), row, column + 1);
            grid->addWidget(addFigure(half.time, half.timeName, box), row, column + 2);
            column += 3;
        }
        ++row;
    }
    // The rain-rate row follows the same column layout in row 8. It is written out here, not added
    // to the table.
    grid->addWidget(new QLabel(QStringLiteral("High rain rate"), box), row, 0);
    grid->addWidget(addFigure(Display::TodayHighRainRate, "HighRain", box), row, 1);
    grid->addWidget(addUnit("RainRLab2", box), row, 2);
    grid->addWidget(addFigure(Display::TodayHighRainRateTime, "HRTime", box), row, 3);
    grid->addWidget(addFigure(Display::YesterdayHighRainRate, "YHighRain", box), row, 4);
    grid->addWidget(addUnit("RainRLab3", box), row, 5);
    grid->addWidget(addFigure(Display::YesterdayHighRainRateTime, "YHRTime", box), row, 6);
    return box;
}

QGroupBox* MainWindow::buildStatus()
{
    auto* box = new QGroupBox(QStringLiteral("Status"));
    auto* layout = new QGridLayout(box);
    m_recordLamp = new Lamp(QStringLiteral("New Record"), QColor(230, 30, 30), box);
    m_recordLamp->setObjectName(QStringLiteral("AlarmLED"));
    m_errorLamp = new Lamp(QStringLiteral("Error"), QColor(230, 30, 30), box);
    m_errorLamp->setObjectName(QStringLiteral("ErrorLED"));
    layout->addWidget(m_recordLamp, 0, 0, 1, 2);
    layout->addWidget(m_errorLamp, 1, 0, 1, 2);
    // The record lamp stays lit until somebody has seen it.
    connect(m_recordLamp, &Lamp::clicked, this, [this] { m_recordLamp->setLit(false); });
    // A click on the error lamp opens the log, which also acknowledges the errors.
    connect(m_errorLamp, &Lamp::clicked, this, &MainWindow::showErrorLog);

    m_batteryLabel = new QLabel(QStringLiteral("Battery"), box);
    m_batteryLabel->setObjectName(QStringLiteral("BatteryLabel"));
    layout->addWidget(m_batteryLabel, 2, 0);
    layout->addWidget(addFigure(Display::ConsoleBattery, "conbat", box), 2, 1);
    constexpr int kFirstBarRow = 3;
    int row = kFirstBarRow;
    for (const auto& [caption, name] : {std::pair{"Rain", "RainBatt"}, std::pair{"Wind", "WindBatt"},
                                        std::pair{"Temp", "TempBatt"}, std::pair{"Indoor", "IndoorBatt"}}) {
        auto* label = new QLabel(QString::fromLatin1(caption), box);
        auto* bar = new QProgressBar(box);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(12);
        // row minus kFirstBarRow gives 0 to 3, matching the SensorBattery index used by the hub
        // connection.
        m_sensorBatteryBars[static_cast<std::size_t>(row - kFirstBarRow)] = bar;
        layout->addWidget(label, row, 0);
        layout->addWidget(bar, row++, 1);
        // The captions and bars are kept together so that setStationTypeVisibility shows or hides
        // them as one set.
        m_batteryBars.insert(m_batteryBars.end(), {label, bar});
    }
    // The stretch below the last bar keeps the lamps and bars at the top when the group is taller
    // than they need.
    layout->setRowStretch(row, 1);
    return box;
}

void MainWindow::buildMenus()
{
    // Generic over the slot. Passing nullptr makes a disabled placeholder entry, chosen at compile
    // time, and any callable is connected to triggered.
    const auto entry = [this](QMenu* menu, const QString& text, auto slot) {
        QAction* action = menu->addAction(text);
        if constexpr (std::is_same_v<decltype(slot), std::nullptr_t>)
            action->setEnabled(false);
        else
            connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    entry(file, QStringLiteral("&Web Update"), nullptr);
    entry(file, QStringLiteral("&Print"), [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        QPainter painter(&printer);
        const QRect page = painter.viewport();
        QSize size = this->size();
        // The window size is scaled to fit the page with its aspect ratio kept. An 800×600 window
        // on a 4000×6000 page becomes 4000×3000, anchored at the page's top-left.
        size.scale(page.size(), Qt::KeepAspectRatio);
        painter.setViewport(page.x(), page.y(), size.width(), size.height());
        // The window rectangle is mapped onto that viewport, so render draws the whole window
        // scaled.
        painter.setWindow(rect());
        render(&painter);
    });
    // exitClicked logs the click and then goes through closeEvent, so the Quit shortcut also asks
    // for confirmation when that option is set.
    entry(file, QStringLiteral("E&xit"), [this] { exitClicked(); })->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    entry(edit, QStringLiteral("All time records"), nullptr);
    entry(edit, QStringLiteral("Alarms"), nullptr);
    entry(edit, QStringLiteral("Copy to clipboard"), [this] { copyToClipboard(); });

    const auto window = [this](QMenu* menu, const QString& text, const std::function<void()>& show) {
        QAction* action = menu->addAction(text);
        // The entry is enabled only when the action function is set. An empty std::function gives
        // a disabled item.
        action->setEnabled(static_cast<bool>(show));
        if (show)
            connect(action, &QAction::triggered, this, show);
    };
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    for (const char* later : {"All time records", "This month", "This Year"})
        entry(view, QString::fromLatin1(later), nullptr);
    window(view, QStringLiteral("Graphs"), m_actions.showGraphs);
    entry(view, QStringLiteral("Weather Diary"), nullptr);
    entry(view, QStringLiteral("Debug Window"), [this] { showDebugWindow(); });
    entry(view, QStringLiteral("Snow Index"), nullptr);
    window(view, QStringLiteral("Select-A-Graph"), m_actions.showSelectAGraph);

    QMenu* configuration = menuBar()->addMenu(QStringLiteral("Configuration"));
    for (const char* later : {"Station", "Internet", "Display", "Calibration"})
        entry(configuration, QString::fromLatin1(later), nullptr);
    m_debugLogAction = configuration->addAction(QStringLiteral("Debug Log"));
    m_debugLogAction->setCheckable(true);
    m_debugLogAction->setChecked(m_options.debugLogging);
    // applyOptions calls setChecked, which emits toggled when the state changes, so a changed
    // debugLogging option also reaches setDebugLogging.
    connect(m_debugLogAction, &QAction::toggled, this, [this](bool on) { m_actions.setDebugLogging(on); });
    entry(configuration, QStringLiteral("FTP Logging"), nullptr);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    entry(help, QStringLiteral("Help topics"), [this] { m_actions.openHelp(); });
    entry(help, QStringLiteral("About..."), [this] {
        AboutBox about(QStringLiteral(BREZMOR_VERSION), BREZMOR_BUILD, this);
        // The box takes the window's background setting before it runs its own modal loop.
        SetBackground(about, ColourFromSetting(m_options.backColour));
        about.exec();
    });
}

void MainWindow::buildStatusBar()
{
    // Minimum widths for the panels, in order. Panel 0 shows download progress, and panel 3 shows
    // the StatusPanel field.
    constexpr std::array<int, 4> kWidths{200, 100, 200, 50};
    for (std::size_t panel = 0; panel < m_statusPanels.size(); ++panel) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setMinimumWidth(kWidths[panel]);
        if (panel == 3) {
            // Rewritten at every reading cycle: a fixed size keeps that to a repaint.
            const QFontMetrics metrics(label->font());
            label->setFixedSize(metrics.horizontalAdvance(QStringLiteral("Last data read at 00:00:00          ")),
                                metrics.height() + 2);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A stretch of 1 lets the last panel take the spare width of the bar, and its text is
            // right-aligned within it.
            statusBar()->addWidget(label, 1);
        } else {
            statusBar()->addWidget(label);
        }
        m_statusPanels[panel] = label;
    }
    statusBar()->setSizeGripEnabled(false);
}

void MainWindow::buildTray()
{
    // Without a tray on this desktop the window minimises as any window does.
    if (!m_options.minimizeToTray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // m_tray stays null unless tray mode is available. Every other use checks it, except
    // flashTray, whose timer is started only after such a check.
    m_tray = new QSystemTrayIcon(AppIcon(), this);
    m_tray->setToolTip(QStringLiteral("Brezmor"));
    auto* menu = new QMenu(this);
    QAction* restore = menu->addAction(QStringLiteral("Restore Brezmor"), this, &MainWindow::restoreFromTray);
    // The default action is the one the platform may run on the menu's primary click. Double-click
    // restore is handled below.
    menu->setDefaultAction(restore);
    menu->addAction(QStringLiteral("Exit Brezmor"), this, &MainWindow::exitClicked);
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
}

void MainWindow::refreshAll()
{
    // Every field index from 0 to kDisplayFieldCount − 1 goes through showField, which also
    // refreshes the compass and moon for the bearing and moon-phase fields.
    for (int field = 0; field < kDisplayFieldCount; ++field)
        showField(static_cast<Display>(field));
    for (const AlarmCaption caption : kAlarmCaptions)
        colourAlarmCaption(caption);
    // The lamp is read directly from the view because errorLampChanged reports only later changes.
    m_errorLamp->setLit(m_view.errorLampOn());
    updateWindRose();
    updateWindGauge();
    updateClock();
}

void MainWindow::applyOptions(const DesktopOptions& options)
{
    // Stored first, because the three helpers below read m_options, not the argument.
    m_options = options;
    m_debugLogAction->setChecked(options.debugLogging);
    setUnitCaptions();
    setStationTypeVisibility();
    applyColours();
}

void MainWindow::setUnitCaptions()
{
    const Units& units = m_view.units();
    // Relabels prefix1 to prefixN by name. Names with no label, for example those of figures never
    // built, are skipped.
    const auto set = [this](const char* prefix, int first, int last, const QString& text) {
        for (int n = first; n <= last; ++n) {
            const auto found = m_units.find(QString::fromLatin1(prefix) + QString::number(n));
            if (found != m_units.end())
                found->second->setText(text);
        }
    };
    set("WindLab", 1, 7, units.windLabel());
    set("RainLab", 1, 6, units.rainLabel());
    set("RainRLab", 1, 3, units.rainRateLabel());
    set("TempLab", 1, 10, units.tempLabel());
    set("TempRLab", 1, 1, units.tempRateLabel());
    set("PressLab", 1, 6, units.pressLabel());
    set("PressRLab", 1, 1, units.pressRateLabel());
    // at() requires WindRunLab, which buildWind always creates.
    m_units.at(QStringLiteral("WindRunLab"))->setText(units.windRunLabel());
    WindGaugeState gauge = m_gauge->state();
    // The gauge caption follows the unit. Updating the state makes the gauge repaint its face,
    // because the caption is part of what its face shows.
    gauge.caption = QStringLiteral("Wind ") + units.windLabel();
    m_gauge->setState(gauge);
}

void MainWindow::setStationTypeVisibility()
{
    // Which console and battery items apply depends on the station type in the options. The solar
    // group follows its own option.
    const StationTypeDisplay display = DisplayForStation(m_options);
    m_batteryLabel->setVisible(display.consoleBattery);
    m_fields[static_cast<int>(Display::ConsoleBattery)]->setVisible(display.consoleBattery);
    QLabel* forecast = m_fields[static_cast<int>(Display::Forecast)];
    forecast->setVisible(display.forecast);
    // The forecast line's alignment is an option of its own and is reapplied with each options
    // change.
    forecast->setAlignment((m_options.forecastCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    for (QWidget* bar : m_batteryBars)
        bar->setVisible(display.batteryBars);
    m_solarBox->setVisible(m_options.displaySolarData);
}

void MainWindow::applyColours()
{
    const QColor font = ColourFromSetting(m_options.fontColour);
    const QColor back = ColourFromSetting(m_options.backColour);
    const QColor heading = ColourFromSetting(m_options.headingColour);
    // Some Display indices have no label, so the array can hold nulls.
    for (QLabel* field : m_fields)
        if (field)
            SetTextColour(*field, font);
    SetTextColour(*m_clockLabel, font);
    QPalette clockPalette = m_clockLabel->palette();
    clockPalette.setColor(QPalette::Window, ColourFromSetting(m_options.clockColour));
    m_clockLabel->setPalette(clockPalette);
    // Runs after the figure colour, so the forecast and battery lines, which are both in m_fields
    // and in the heading list, end up in the heading colour.
    for (QLabel* label : m_headingLabels)
        SetTextColour(*label, heading);

    SetBackground(*centralWidget(), back);
    // The instruments take the window background as their face colour. A changed colour alters the
    // state and so redraws their stored face.
    WindGaugeState gauge = m_gauge->state();
    gauge.face = back;
    m_gauge->setState(gauge);
    CompassState compass = m_compass->state();
    compass.background = back;
    m_compass->setState(compass);
    WindRoseState rose = m_rose->state();
    rose.background = back;
    m_rose->setState(rose);
    // Only the small windows that exist at the moment are recoloured. Each one created later takes
    // the colour when it is built.
    for (QWidget* window : std::initializer_list<QWidget*>{m_debugWindow, m_errorLog, m_pleaseWait})
        if (window)
            SetBackground(*window, back);
}

void MainWindow::showField(Display field)
{
    // The text is always re-read from the view. The signal says only which field changed.
    const QString text = m_view.displayText(field);
    switch (field) {
    // The three caption-like fields are shown as group titles or in a status panel. They return
    // early, so nothing is written to m_fields for them.
    case Display::WindCaption:
        m_windBox->setTitle(text);
        return;
    case Display::BarometerCaption:
        m_barometerBox->setTitle(text);
        return;
    case Display::StatusPanel:
        m_statusPanels[3]->setText(text);
        return;
    case Display::Bearing:
    case Display::AverageBearing:
        // The compass is redrawn from the view's conditions, then the label text below is updated
        // as well.
        updateCompass();
        break;
    case Display::MoonPhase:
        updateMoon();
        break;
    default:
        break;
    }
    // Fields without a widget are read from the view but not shown.
    if (QLabel* label = m_fields[static_cast<std::size_t>(field)])
        label->setText(text);
}

std::optional<QString> MainWindow::fieldText(Display field) const
{
    // Mirrors showField, so each field is read back from wherever showField wrote it.
    switch (field) {
    case Display::WindCaption:
        return m_windBox->title();
    case Display::BarometerCaption:
        return m_barometerBox->title();
    case Display::StatusPanel:
        return m_statusPanels[3]->text();
    default:
        break;
    }
    if (const QLabel* label = m_fields[static_cast<std::size_t>(field)])
        return label->text();
    // Returns nullopt only for a field with no widget, not for an empty text.
    return std::nullopt;
}

void MainWindow::showAlarm(const AlarmEvent& event)
{
    // The whole caption is recoloured from every alarm it covers, not only the one that changed.
    colourAlarmCaption(CaptionOf(event.alarm));
    if (event.playSound)
        m_sound.play(event.soundFile);
}

void MainWindow::colourAlarmCaption(AlarmCaption caption)
{
    std::vector<AlarmState> states;
    // Gathers the current state of each alarm the caption acknowledges. For example, one raised
    // alarm among several idle ones turns the caption to the raised colour.
    for (const AlarmId alarm : AcknowledgedBy(caption))
        states.push_back(m_view.alarm(alarm));
    // at() requires the caption to be mapped. The build functions map all six captions in
    // kAlarmCaptions.
    SetTextColour(*m_alarmCaptions.at(caption), AlarmCaptionColour(states));
}

void MainWindow::showRecord(const RecordEvent& event)
{
    // Records that were not signalled leave the lamp as it is.
    if (!event.signalled)
        return;
    m_recordLamp->setLit(true);
    // Flashing starts only while the window is hidden behind the tray. A visible window relies on
    // the lamp alone.
    if (m_tray && !isVisible())
        m_flashTimer.start(kFlashMs);
}

void MainWindow::showErrorLine(const QString& line)
{
    // The line is added only if the log is open. Otherwise showErrorLog loads every line from the
    // view when it opens.
    if (m_errorLog)
        m_errorLog->addLine(line);
    if (m_tray && !isVisible())
        m_flashTimer.start(kFlashMs);
}

void MainWindow::flashTray()
{
    // Each tick flips between the alert icon and the plain icon.
    m_flashOn = !m_flashOn;
    m_tray->setIcon(m_flashOn ? AlertIcon() : AppIcon());
}

void MainWindow::restoreFromTray()
{
    // The flash is stopped and reset so the icon is left plain, and a later flash starts again on
    // the alert icon.
    m_flashTimer.stop();
    m_flashOn = false;
    if (m_tray) {
        m_tray->setIcon(AppIcon());
        m_tray->hide();
    }
    // showNormal also undoes the minimised state that sent the window to the tray.
    showNormal();
    activateWindow();
}

void MainWindow::catchUpStarted()
{
    // The whole window is disabled while stored data is downloaded. SetTextColour's disabled roles
    // keep the figures in their colours meanwhile.
    setEnabled(false);
    m_statusPanels[0]->setText(QStringLiteral("Downloading data"));
    if (!m_pleaseWait) {
        // Created on first need. It closes itself and is deleted on close.
        m_pleaseWait = new PleaseWaitWindow(this);
        m_pleaseWait->setAttribute(Qt::WA_DeleteOnClose);
        SetBackground(*m_pleaseWait, ColourFromSetting(m_options.backColour));
    }
    m_pleaseWait->setProgress(0);
    m_pleaseWait->show();
}

void MainWindow::catchUpProgress(int percent)
{
    // For example, 40 gives "Downloading data:40%".
    m_statusPanels[0]->setText(QStringLiteral("Downloading data:%1%").arg(percent));
    if (m_pleaseWait)
        m_pleaseWait->setProgress(percent);
}

void MainWindow::catchUpFinished()
{
    // Panel 0 is cleared once the download ends, and the window is enabled again.
    m_statusPanels[0]->clear();
    setEnabled(true);
    if (m_pleaseWait) {
        m_pleaseWait->close();
        // The line is written only when a please-wait window was there to close.
        m_actions.writeProgramLine(QStringLiteral("PleaseWaitForm.Close executed"));
    }
}

void MainWindow::showStationMessage(const QString& text)
{
    // Shown without a loop of its own, so readings go on being handled.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Brezmor"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once. WA_DeleteOnClose deletes the box once the user dismisses it.
    box->open();
}

void MainWindow::showDebugWindow()
{
    if (!m_debugWindow) {
        // Created once and reused while it is open. Its hub connection is made only here, when it
        // is created, and Qt removes it when the window is deleted.
        m_debugWindow = new DebugWindow(this);
        m_debugWindow->setAttribute(Qt::WA_DeleteOnClose);
        SetBackground(*m_debugWindow, ColourFromSetting(m_options.backColour));
        // Following the lines is the readers' sign that the window is open.
        connect(&m_hub, &EngineHub::debugWindowLine, m_debugWindow.data(), &DebugWindow::addLine);
    }
    m_debugWindow->show();
    // raise brings an already open window in front of the main window.
    m_debugWindow->raise();
}

void MainWindow::showErrorLog()
{
    // The errors are acknowledged before the log is shown, so opening the log is what puts the
    // error lamp out.
    m_actions.acknowledgeErrors();
    if (!m_errorLog) {
        m_errorLog = new ErrorLogWindow(this);
        m_errorLog->setAttribute(Qt::WA_DeleteOnClose);
        SetBackground(*m_errorLog, ColourFromSetting(m_options.backColour));
    }
    // The log's lines are replaced with the view's full list on every opening.
    m_errorLog->setLines(m_view.errorLines());
    m_errorLog->show();
    m_errorLog->raise();
}

void MainWindow::updateWindGauge()
{
    const CurrentConditions& c = m_view.conditions();
    WindGaugeState gauge = m_gauge->state();
    // The scale is derived from the raw values, for example latest 52 and gust 40 give a dial to
    // 100, and latest 30 and gust 45 give one to 50.
    gauge.scale = WindGaugeScale(c.latestWindSpeed, c.windGust);
    gauge.speed = c.latestWindSpeed;
    // The gust and average marks are rounded to whole units (12.6 becomes 13), so small changes
    // leave the state equal and skip the repaint.
    gauge.gust = std::round(c.windGust);
    gauge.average = std::round(c.windAverage);
    m_gauge->setState(gauge);
}

void MainWindow::updateCompass()
{
    CompassState compass = m_compass->state();
    // Both bearings come from the conditions, not from the field text, so the pointer is
    // independent of how the degrees are formatted.
    compass.bearing = m_view.conditions().bearing;
    compass.averageBearing = m_view.conditions().averageBearing;
    m_compass->setState(compass);
}

void MainWindow::updateWindRose()
{
    WindRoseState rose = m_rose->state();
    rose.totals = m_view.windRoseTotals();
    m_rose->setState(rose);
}

void MainWindow::updateMoon()
{
    const SunMoonTexts& sunMoon = m_view.sunMoon();
    // A new state replaces the old one. An unchanged fraction and hemisphere leave the picture as
    // it is.
    m_moon->setState(MoonState{sunMoon.moonFraction, sunMoon.southernHemisphere});
}

void MainWindow::updateClock()
{
    // Runs each second and at refreshAll, formatted with the view's regional settings.
    m_clockLabel->setText(FormatDateTime(u"hh:nn:ss", m_clock.now(), m_view.units().regional()));
}

void MainWindow::copyToClipboard()
{
    // The report is built from the view at the clock's present time each time it is copied.
    QGuiApplication::clipboard()->setText(CurrentDataReport(m_view, m_clock.now()));
}

void MainWindow::exitClicked()
{
    // The exit is logged with the time, formatted as "tt" under the regional settings, before
    // closing.
    m_actions.writeDebugLine(FormatDateTime(u"tt", m_clock.now(), m_view.units().regional())
                             + QStringLiteral(" Exit clicked"));
    close();
}

void MainWindow::closeWithoutAsking()
{
    // The flag makes closeEvent skip the confirmation for this close.
    m_closeWithoutAsking = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open and everything running. Nothing is stopped until
    // the close is accepted.
    if (!m_closeWithoutAsking && m_options.confirmClose && !ConfirmExit(this)) {
        event->ignore();
        return;
    }
    event->accept();
    // The timers stop so that no gauge, clock or flash update runs after the window has agreed to
    // close.
    m_gaugeTimer.stop();
    m_clockTimer.stop();
    m_flashTimer.stop();
    if (m_tray)
        m_tray->hide();
    // Sent only for an accepted close, after the tray icon is hidden.
    Q_EMIT closeAccepted();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Runs only with a tray and only on a change into the minimised state. Without a tray,
    // minimising is left to the window system.
    if (event->type() != QEvent::WindowStateChange || !m_tray || !isMinimized())
        return;
    // Hidden once the minimise is done; the tray icon brings it back.
    QTimer::singleShot(0, this, [this] {
        // Once hidden, isVisible is false, so records and errors start the tray flash from now on.
        hide();
        m_tray->show();
    });
}

}  // namespace brezmor
