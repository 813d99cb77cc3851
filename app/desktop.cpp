/*
 * Builds the desktop layer on top of a started Program. The constructor first places a default
 * alarm sound, then wires each main-window action to the core or diagnostics through lambdas, and
 * makes the main window last. The graphs and select-a-graph windows are made on first request and
 * kept afterwards. A colour picked in a chart is written to the settings and saved straight away.
 */
#include "desktop.h"

#include "core/diagnostics.h"
#include "core/weather_core.h"
#include "graphs/chart_description.h"
#include "logging/log_range.h"
#include "program.h"
#include "settings/settings.h"
#include "ui/desktop_options.h"
#include "ui/graphs_window.h"
#include "ui/main_window.h"
#include "ui/select_graph_window.h"
#include "ui/sound_player.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace brezmor {

QString HelpPage(const QString& programFolder)
{
    // Candidates are tried in this order and the first that exists wins, so a Help/index.html in
    // the program folder shadows the installed copy.
    for (const QString& candidate :
         {programFolder + QStringLiteral("Help/index.html"), QStringLiteral(BREZMOR_DATA_DIR "/help/index.html"),
          QStringLiteral(BREZMOR_SOURCE_DATA_DIR "/help/index.html")})
        if (QFileInfo::exists(candidate))
            return candidate;
    // Empty when no candidate exists; the help action then opens nothing.
    return {};
}

void ProvideDefaultAlarmSound(const QString& programFolder)
{
    const QString target = programFolder + QStringLiteral("alert.wav");
    // An existing file, whether the owner's or one copied at an earlier start, is never
    // overwritten.
    if (QFileInfo::exists(target))
        return;
    // A file copied out of a Qt resource comes out read-only, so the owner is given write
    // permission here.
    if (QFile::copy(QStringLiteral(":/brezmor/alert.wav"), target))
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

Desktop::Desktop(Program& program, const Clock& clock)
    : m_program(program), m_clock(clock), m_sound(std::make_unique<CanberraSoundPlayer>())
{
    ProvideDefaultAlarmSound(program.programFolder());
    Diagnostics& diagnostics = program.diagnostics();
    WeatherCore& core = program.core();
    // These lambdas hold references to the core, the diagnostics and this Desktop, so all three
    // must outlive the main window; m_window is declared last and is therefore destroyed first.
    DesktopActions actions{
        [&core](AlarmCaption caption) { core.acknowledgeAlarms(caption); },
        [&diagnostics] { diagnostics.errors.acknowledge(); },
        [&diagnostics](bool on) { diagnostics.debug.setEnabled(on); },
        [&diagnostics](const QString& line) { diagnostics.debug.writeLine(line); },
        [&diagnostics](const QString& line) { diagnostics.program.LogMessage(line); },
        [folder = program.programFolder()] {
            const QString page = HelpPage(folder);
            if (!page.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(page));
        },
        [this] {
            GraphsWindow& window = graphsWindow();
            window.show();
            window.raise();
        },
        [this] {
            SelectAGraphWindow& window = selectAGraphWindow();
            window.show();
            window.raise();
        },
    };
    // m_sound was made in the initializer list, so the player reference handed to the window is
    // already valid.
    m_window = std::make_unique<MainWindow>(program.view(), program.hub(), clock, DesktopOptions::from(program.settings()),
                                            std::move(actions), *m_sound);
}

Desktop::~Desktop() = default;

GraphsWindow& Desktop::graphsWindow()
{
    // Once made, the same window is returned on every later call, so its state persists between
    // showings.
    if (!m_graphs) {
        // A colour chosen in a chart's menu is kept at once.
        const StoreGraphColour storeColour = [&program = m_program](Setting setting, int colour) {
            program.settings().setInteger(setting, colour);
            program.saveSettings();
        };
        m_graphs = std::make_unique<GraphsWindow>(m_program.graphs(), m_program.hub(), m_clock,
                                                  m_program.view().units(), GraphOptions::from(m_program.settings()),
                                                  storeColour);
    }
    return *m_graphs;
}

SelectAGraphWindow& Desktop::selectAGraphWindow()
{
    // The back colour and graph options are read only when the window is first made, so later
    // setting changes do not reach it.
    if (!m_selectAGraph) {
        const Settings& settings = m_program.settings();
        m_selectAGraph = std::make_unique<SelectAGraphWindow>(
            DataLogRangeReader(m_program.core(), m_program.dataFolder()), m_clock, m_program.view().units(),
            settings.integer(Setting::BackColour), GraphOptions::from(settings));
    }
    return *m_selectAGraph;
}

}  // namespace brezmor
