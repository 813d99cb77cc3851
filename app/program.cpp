#include "program.h"

#include "program_folder.h"

#include "core/diagnostics.h"
#include "core/messages.h"
#include "core/weather_core.h"
#include "graphs/graph_data.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "logging/minute_clock.h"
#include "logging/rain_totals.h"
#include "logging/recent_graph_data.h"
#include "logging/recent_samples.h"
#include "logging/timed_work.h"
#include "platform/clock.h"
#include "platform/file_access.h"
#include "services/online_services.h"
#include "settings/settings.h"
#include "web/web_publisher.h"

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace brezmor {
namespace {

constexpr int kMinute = 60'000;
constexpr int kBackupsKept = 10;

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Old backups go to the user's trash where a desktop keeps one. Without
// one (a server, a service account) the trash would be made beside the
// data, at the top of its file system, so they are deleted instead.
bool HasDesktopTrash()
{
    return QFileInfo(UserDataHome() + QStringLiteral("/Trash")).isDir();
}

void RemoveEntry(const QString& path)
{
    if (HasDesktopTrash() && QFile::moveToTrash(path))
        return;
    const QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Copies a data file that is a regular file; a named pipe in its place
// would hold the start-up for ever, a device would copy without end.
std::optional<QString> CopyRegularFile(const QString& from, const QString& to)
{
    QFile original(from);
    if (const std::optional<QString> problem = OpenRegularFile(original, QIODevice::ReadOnly))
        return problem;
    QFile::remove(to);
    QFile copy(to);
    if (!copy.open(QIODevice::WriteOnly))
        return copy.errorString();
    while (!original.atEnd()) {
        const QByteArray block = original.read(1 << 16);
        if (original.error() != QFileDevice::NoError)
            return original.errorString();
        if (const std::optional<QString> problem = WriteAll(copy, block))
            return problem;
    }
    copy.close();
    if (copy.error() != QFileDevice::NoError)
        return copy.errorString();
    return std::nullopt;
}

}  // namespace

std::optional<int> PublishingPeriodMs(std::int64_t intervalMinutes)
{
    if (intervalMinutes <= 0)
        return std::nullopt;
    constexpr std::int64_t kLongestMs = std::numeric_limits<int>::max();
    constexpr std::int64_t kMinuteMs = kMinute;
    // Past about 24 days a timer cannot wait in one go; such an interval is
    // held at the longest it can, rather than wrapping round to a negative.
    return static_cast<int>(intervalMinutes > kLongestMs / kMinuteMs ? kLongestMs : intervalMinutes * kMinuteMs);
}

QString Program::versionText()
{
    return QStringLiteral(BREZMOR_VERSION);
}

Program::Program(QString programFolder, const Clock& clock, RegionalSettings regional, ClockDrive drive)
    : m_programFolder(WithSlash(QDir(programFolder).absolutePath())),
      m_dataFolder(m_programFolder + QStringLiteral("data/")),
      m_backupFolder(m_programFolder + QStringLiteral("backup/")),
      m_clock(clock),
      m_regional(std::move(regional)),
      m_drive(drive)
{
}

Program::~Program()
{
    FormClose();
}

bool Program::FormCreate()
{
    m_minuteClock = std::make_unique<MinuteHourClock>(
        m_clock, [this](int hour) { m_timedWork->ClockHoursChanged(hour); },
        [this](int minute) { m_timedWork->ClockMinutesChanged(minute); });

    if (!QDir().mkpath(m_dataFolder))
        return false;
    m_diagnostics = std::make_unique<Diagnostics>(m_programFolder, m_clock, &m_hub);
    ProgramLog& log = m_diagnostics->program;
    log.LogMessage(QStringLiteral("Brezmor %1 Build %2 startup").arg(versionText()).arg(BREZMOR_BUILD));
    log.LogMessage(QStringLiteral("{OSVI}"));

    m_settings = std::make_unique<Settings>(m_programFolder + SettingsFileName(), m_regional,
                                            m_programFolder);
    for (const QString& problem : m_settings->load(m_clock.now()))
        log.LogMessage(problem);

    BackupDataFiles();
    m_diagnostics->debug.setEnabled(m_settings->boolean(Setting::StationLogging));

    m_core = std::make_unique<WeatherCore>(*m_settings, m_clock, m_regional, *m_diagnostics, m_hub, m_dataFolder);
    const std::optional<StationType> type = StationTypeFromCode(m_settings->integer(Setting::Type));
    m_core->setStationNeeds(NeedsOf(AbilitiesOf(type.value_or(StationType::None))));
    if (m_drive == ClockDrive::Replay)
        m_core->setTodayFileWrites(TodayFileWrites::DayEndAndClose);
    m_threadToVcl = std::make_unique<ThreadToVCL>(
        *m_core, [&log](const QString& line) { log.LogMessage(line); },
        [&log](const QString& error) { log.LogMessage(error); });
    m_graphs = std::make_unique<GraphData>(&m_hub);
    m_dataLog = std::make_unique<DataLog>(*m_core, m_dataFolder);
    m_rollover = std::make_unique<DayRollover>(*m_core, m_dataFolder);
    connect(&m_hub, &EngineHub::dayFinished, this, [this](const FinishedDay& day) {
        m_graphs->addDay(ToDateTime(day.date), day.lowTemp, day.highTemp, day.averageTemp, day.rainToday);
    });
    // A catch-up wrote data-log lines and summary lines the charts have not
    // seen: they are read again from the files.
    connect(&m_hub, &EngineHub::catchUpFinished, this,
            [this] { LoadRecentGraphData(*m_core, m_dataFolder, *m_graphs); });
    m_timedWork = std::make_unique<TimedWork>(*m_core, *m_dataLog, *m_rollover, *m_graphs);
    prepareOnlineServices();
    prepareWebPublishing();

    m_core->DoSunAndMoon();
    m_core->records().ReadAllTimeRecords();
    // The main window attaches here, before today's values are restored.
    log.LogMessage(QStringLiteral("Showing main form"));
    m_core->todayFiles().ReadTodayfile(m_core->conditions());
    m_core->todayFiles().ReadYesterdayfile(m_core->conditions());
    m_core->showTodayExtremes();
    LoadRainTotals(*m_core, m_dataFolder);
    return true;
}

// Online services publish live weather only: a replay runs on simulated
// time, and its uploads would claim a past as now.
void Program::prepareOnlineServices()
{
    if (m_drive != ClockDrive::Live)
        return;
    const ServiceContext context{m_core->view(),       m_hub,
                                 m_clock,              m_diagnostics->program,
                                 m_diagnostics->debug, m_diagnostics->errors,
                                 m_programFolder,      versionText()};
    m_services = std::make_unique<OnlineServices>(context, ServiceSettings::from(*m_settings),
                                                  QSysInfo::machineHostName());
    m_services->attach(m_publishing.weatherUnderground, m_publishing.pwsWeather, m_publishing.aprs);
}

// Pages and the realtime file show live weather, like the online services.
void Program::prepareWebPublishing()
{
    if (m_drive != ClockDrive::Live)
        return;
    m_web = std::make_unique<WebPublisher>(WebContext{m_core->view(), m_hub, m_clock, m_diagnostics->program,
                                                      m_diagnostics->debug, m_diagnostics->losses, m_programFolder,
                                                      versionText(), QString::number(BREZMOR_BUILD)});
    m_web->attach(m_publishing.web, m_publishing.realtime);
}

const WeatherView& Program::view() const
{
    return m_core->view();
}

ReaderContext Program::readerContext()
{
    return ReaderContext{
        *m_core,
        *m_threadToVcl,
        m_clock,
        m_diagnostics->program,
        m_diagnostics->debug,
        m_hub,
        [this] { m_core->PressureTrendText(); },
        [this] { StartTimedWork(); },
        [this](QString prefix, HistoryCatchUp::Finished finished) {
            return std::make_unique<HistoryCatchUp>(*m_core, *m_dataLog, *m_rollover, std::move(prefix),
                                                    std::move(finished));
        },
        m_core->view(),
        m_stationThreads,
        [this](std::optional<float> counter, RainDayStart dayStart) {
            return m_core->takeStationRainCounter(counter, dayStart);
        },
        m_diagnostics->errors,
    };
}

void Program::startStation(ReaderChoice choice)
{
    switch (choice) {
    case ReaderChoice::Configured: {
        // Of the configured types only the data file starts timed work at
        // once; a station with a logger starts it after its catch-up, and
        // a serial station once its port is open.
        const auto type = StationTypeFromCode(m_settings->integer(Setting::Type));
        startStation(MakeStationReader, type == StationType::EasyWeather);
        return;
    }
    case ReaderChoice::Demo:
        startStation(MakeDemoStationReader, true);
        return;
    case ReaderChoice::None:
        startStation(ReaderFactory(), true);
        return;
    }
}

void Program::startStation(const ReaderFactory& makeReader, bool timedWorkAtOnce)
{
    const ReaderSettings settings = ReaderSettings::from(*m_settings, m_core->units());
    // Every start rebuilds the trend lists from the data logs, so a restart
    // shows the right trends at once; the data-file reader too, although it
    // has no logger of its own to catch up from.
    LoadRecentSamples(*m_core, m_dataFolder);
    ReaderContext context = readerContext();
    m_reader = makeReader ? makeReader(settings, context) : nullptr;
    if (m_reader) {
        m_core->setStationNeeds(NeedsOf(m_reader->abilities()));
        m_reader->start();
    }
    const bool started = !m_reader || m_reader->stationStarted();
    m_timedWork->setStationStarted(started);
    if (started)
        LoadRecentGraphData(*m_core, m_dataFolder, *m_graphs);
    if (timedWorkAtOnce && !(m_reader && m_reader->startsTimedWork()))
        StartTimedWork();
}

void Program::StartTimedWork()
{
    if (m_timedWorkStarted)
        return;
    m_timedWorkStarted = true;
    m_minuteClock->activate(m_drive == ClockDrive::Live);
    armPublishingTimers();
}

void Program::armPublishingTimers()
{
    const Settings& s = *m_settings;
    // Nothing is published from a replay: it runs on simulated time.
    const bool publish = m_drive == ClockDrive::Live;
    const auto arm = [publish](QTimer& timer, bool enabled, std::optional<int> periodMs) {
        if (enabled && publish && periodMs) {
            timer.start(*periodMs);
            return;
        }
        timer.stop();
        if (periodMs)
            timer.setInterval(*periodMs);
    };
    constexpr int kRapidFireMs = 5000;
    arm(m_publishing.weatherUnderground, s.boolean(Setting::WundergroundEnabled),
        s.boolean(Setting::RapidFire) ? kRapidFireMs : PublishingPeriodMs(s.integer(Setting::WundergroundInterval)));
    arm(m_publishing.pwsWeather, s.boolean(Setting::PwsEnabled), PublishingPeriodMs(s.integer(Setting::PwsInterval)));
    arm(m_publishing.aprs, s.boolean(Setting::AprsEnabled), PublishingPeriodMs(s.integer(Setting::AprsInterval)));
    arm(m_publishing.web, s.boolean(Setting::AutoUpdate), PublishingPeriodMs(s.integer(Setting::UpdateInterval)));
    const int realtimeMs = s.integer(Setting::RealtimeInterval);
    arm(m_publishing.realtime, s.boolean(Setting::EnableRealtime),
        realtimeMs > 0 ? std::optional<int>(realtimeMs) : std::nullopt);
    if (m_services)
        m_services->apply(ServiceSettings::from(s));
}

void Program::FormClose()
{
    if (m_closed || !m_core)
        return;
    m_closed = true;
    m_stationThreads.terminateAll();
    if (m_reader)
        m_reader->stop();
    m_minuteClock->deactivate();
    m_publishing.weatherUnderground.stop();
    m_publishing.pwsWeather.stop();
    m_publishing.aprs.stop();
    m_publishing.web.stop();
    m_publishing.realtime.stop();
    // A request under way is dropped.
    m_services.reset();
    m_diagnostics->debug.flush();
    m_core->SaveTodayfile();
    saveSettings();
}

void Program::saveSettings()
{
    QString error;
    if (!m_settings->save(&error))
        m_diagnostics->program.LogMessage(QStringLiteral("Error saving settings: ") + error);
}

void Program::BackupDataFiles()
{
    LossReports& losses = m_diagnostics->losses;
    const auto cannotCreate = [&](const QString& folder) {
        losses.report(folder, QStringLiteral("cannot create"),
                      QStringLiteral("Could not back up the data files: cannot create the folder ") + folder);
    };
    QDir backups(m_backupFolder);
    if (!backups.mkpath(QStringLiteral("."))) {
        cannotCreate(m_backupFolder);
        return;
    }
    QStringList entries = backups.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // Names are times, so text order is time order; after this start at most
    // ten remain: the nine newest and the new one.
    while (entries.size() > kBackupsKept - 1)
        RemoveEntry(backups.filePath(entries.takeFirst()));

    const QString stamp = ToQDateTime(m_clock.now()).toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString target = WithSlash(backups.filePath(stamp));
    if (!QDir().mkpath(target)) {
        cannotCreate(target);
        return;
    }
    const QStringList files{
        m_dataFolder + QStringLiteral("alltime.rec"), DayfilePath(m_dataFolder),
        m_dataFolder + QStringLiteral("today.ini"), m_dataFolder + QStringLiteral("yesterday.ini"),
        DataLogFileName(m_dataFolder, m_clock.now(), m_settings->integer(Setting::RolloverHour), m_clock,
                        m_regional.locale)};
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        if (const std::optional<QString> problem = CopyRegularFile(file, target + QFileInfo(file).fileName()))
            losses.report(file, *problem, QStringLiteral("Could not back up ") + file + QStringLiteral(": ") + *problem);
    }
}

}  // namespace brezmor
