/*
 * Runs the program from its command line. Parse turns the arguments into Options or an exit code.
 * runMain makes a widget application only for the desktop, after checking for a display, and a
 * core application otherwise; RunParsed then chooses between the replay run and the live run. A
 * termination signal only sets a flag and writes a byte: the live run watches the byte with a
 * socket notifier, while the replay passes the flag to RunReplay as its stop test. Both runs call
 * FormCreate before starting the station and FormClose at the end.
 */
#include "run.h"

#include "platform/clock.h"
#include "platform/regional.h"
#include "program.h"
#include "program_folder.h"
#include "replay.h"
#include "replay_file.h"
#include "core/diagnostics.h"
#include "core/weather_core.h"
#include "settings/settings.h"
#include "stations/demo_station.h"
#include "stations/station_reader.h"
#include "suspend_watch.h"
#include "desktop.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

namespace brezmor {
namespace {

struct Options {
    // Desktop unless --headless or --replay is given; Parse refuses --replay together with
    // --headless.
    enum class Mode { Desktop, Headless, Replay } mode = Mode::Desktop;
    // The built-in demo station, on the desktop or headless.
    bool demo = false;
    // The program folder; --demo replaces it even when --root is given.
    QString root;
    // Used only in Replay mode.
    QString replayFile;
};

// A signal handler may only write to a descriptor; the main thread reads
// the byte and shuts down through the normal sequence.
int g_signalSocket[2] = {-1, -1};
// Set by the signal handler and read by the replay's stop test; volatile sig_atomic_t is the type
// a handler may write.
volatile std::sig_atomic_t g_stopRequested = 0;

// Writes to g_signalSocket[0] while the live run's notifier watches [1]. In replay mode no pair is
// made, the descriptors stay -1 and only the flag is set.
void OnTerminationSignal(int)
{
    g_stopRequested = 1;
    if (g_signalSocket[0] < 0)
        return;
    const char byte = 1;
    // A handler has nothing useful to do if the write fails, so the result is dropped.
    [[maybe_unused]] const auto written = ::write(g_signalSocket[0], &byte, 1);
}

void PrintUsage(FILE* stream)
{
    std::fprintf(stream,
                 "Usage: brezmor [--headless] [--demo DIR | --replay FILE] [--root DIR]\n"
                 "\n"
                 "  (no option)     the desktop: the station's main window\n"
                 "  --headless      run without windows; SIGINT or SIGTERM closes it normally\n"
                 "  --replay FILE   run the station messages of FILE on simulated time, then exit\n"
                 "  --demo DIR      run on DIR with a built-in simulated station (with\n"
                 "                  --headless, without windows)\n"
                 "  --root DIR      use DIR as the program folder (settings, data, logs);\n"
                 "                  without it, the executable's own folder, or\n"
                 "                  $XDG_DATA_HOME/brezmor when installed in the system\n"
                 "  --help          show this text\n"
                 "  --version       show the version\n");
}

// Parses the command line; a mistake gives the usage text and status 2.
std::variant<Options, ExitCode> Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption headless(QStringLiteral("headless"));
    // An option given a value name takes a value, e.g. --replay FILE.
    const QCommandLineOption replay(QStringLiteral("replay"), {}, QStringLiteral("FILE"));
    const QCommandLineOption demo(QStringLiteral("demo"), {}, QStringLiteral("DIR"));
    const QCommandLineOption root(QStringLiteral("root"), {}, QStringLiteral("DIR"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({headless, replay, demo, root, help, version});
    // Fails on an unknown option or a missing value.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "brezmor: %s\n", qPrintable(parser.errorText()));
        PrintUsage(stderr);
        return ExitCode::Usage;
    }
    // --help and --version are answered before the clash check, so "--help --replay x --demo y"
    // still prints the usage with status 0.
    if (parser.isSet(help)) {
        PrintUsage(stdout);
        return ExitCode::Success;
    }
    if (parser.isSet(version)) {
        std::printf("brezmor %s\n", qPrintable(Program::versionText()));
        return ExitCode::Success;
    }
    // --demo with --headless is allowed; only --replay must stand alone.
    const bool clash = parser.isSet(replay) && (parser.isSet(headless) || parser.isSet(demo));
    // parse() takes arguments[0] as the program name, so any further positional argument is a
    // mistake.
    if (clash || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "brezmor: %s\n",
                     clash ? "--replay runs on its own, without --headless or --demo"
                               : qPrintable(QStringLiteral("unexpected argument ") + parser.positionalArguments().front()));
        PrintUsage(stderr);
        return ExitCode::Usage;
    }
    Options options;
    // Without --root the folder follows from the executable's folder, taken from argument 0, and
    // the user data home.
    options.root = parser.isSet(root) ? parser.value(root)
                                      : DefaultProgramFolder(QFileInfo(arguments.value(0)).absolutePath(), UserDataHome());
    if (parser.isSet(headless))
        options.mode = Options::Mode::Headless;
    if (parser.isSet(replay)) {
        options.mode = Options::Mode::Replay;
        options.replayFile = parser.value(replay);
    }
    // Comes after the root choice, so "--root A --demo B" runs on B.
    if (parser.isSet(demo)) {
        options.demo = true;
        options.root = parser.value(demo);
    }
    return options;
}

// Without windows, what a window would show at once goes to the terminal:
// a catch-up's progress on one line, and messages meant for a message box.
void FollowOnTerminal(EngineHub& hub)
{
    // The hub is the context object, so these connections end with it. The '\r' rewrites one
    // terminal line for each percentage.
    QObject::connect(&hub, &EngineHub::catchUpProgress, &hub, [](int percent) {
        std::printf("\rDownloading data: %d%%", percent);
        std::fflush(stdout);
    });
    QObject::connect(&hub, &EngineHub::catchUpFinished, &hub, [] {
        std::printf("\rDownloading data: done\n");
        std::fflush(stdout);
    });
    QObject::connect(&hub, &EngineHub::stationMessage, &hub,
                     [](const QString& text) { std::fprintf(stderr, "brezmor: %s\n", qPrintable(text)); });
}

// The time of the first message of a replay file: the run starts there.
std::optional<TDateTime> FirstReplayTime(std::istream& input)
{
    // Returns the time of the first line that parses. Comments and empty lines are skipped; the
    // first error, a too-long line or the end gives nullopt. The stream is left consumed, and the
    // caller rewinds it.
    ReplayLineReader lines(input);
    std::string_view line;
    while (lines.next(line) == ReplayRead::Line) {
        const ReplayParse parsed = ParseReplayLine(line);
        if (const auto* message = std::get_if<ReplayLine>(&parsed))
            return message->message.Timestamp;
        if (std::holds_alternative<ReplayError>(parsed))
            return std::nullopt;
    }
    return std::nullopt;
}

ExitCode RunReplayMode(const Options& options)
{
    // A folder opens as a stream that simply holds nothing, which would pass
    // for an empty replay.
    if (QFileInfo(options.replayFile).isDir()) {
        std::fprintf(stderr, "brezmor: %s is a folder, not a file\n", qPrintable(options.replayFile));
        return ExitCode::Usage;
    }
    std::ifstream input(options.replayFile.toStdString());
    if (!input) {
        std::fprintf(stderr, "brezmor: cannot open %s\n", qPrintable(options.replayFile));
        return ExitCode::Usage;
    }
    // With no usable first time (an empty file, or a first line in error), the simulated clock
    // starts at the current live time.
    SimulatedClock clock(FirstReplayTime(input).value_or(LiveClock().now()));
    // Reading to the end sets the end-of-file and failure flags; seekg does nothing on a failed
    // stream, so they are cleared first.
    input.clear();
    input.seekg(0);
    // ClockDrive::Replay, with the simulated clock the replay moves forward.
    Program program(options.root, clock, RegionalSettings::fromSystem(), ClockDrive::Replay);
    if (!program.FormCreate()) {
        std::fprintf(stderr, "brezmor: cannot use the program folder %s\n", qPrintable(options.root));
        return ExitCode::Failure;
    }
    // ReaderChoice::None: no station is read, and the messages come from the file through
    // RunReplay.
    program.startStation(ReaderChoice::None);
    // SIGINT and SIGTERM end the replay between two lines, through the
    // normal shutdown, so everything read so far is saved.
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);
    // The handlers are installed only after FormCreate, so a signal before this point takes its
    // default action.
    const QString error = RunReplay(input, program, clock, [] { return g_stopRequested != 0; });
    // FormClose runs even when the replay failed, before the error is printed and status 2
    // returned.
    program.FormClose();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return ExitCode::Usage;
    }
    return ExitCode::Success;
}

// Whether windows can be shown: a display server, or a platform chosen by
// hand (offscreen, vnc).
bool DisplayPresent()
{
    // QT_QPA_PLATFORM counts as a display because a chosen platform such as offscreen needs no
    // display server.
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

void SayNoDisplay(const Options& options)
{
    std::fprintf(stderr,
                 "brezmor: no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "To run without windows: brezmor --headless%s\n",
                 options.demo ? qPrintable(QStringLiteral(" --demo ") + options.root) : "");
}

ExitCode RunLive(const Options& options)
{
    // The pair is made before the handlers are installed, so every handled signal has a descriptor
    // to write to.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSocket) != 0) {
        std::fprintf(stderr, "brezmor: cannot set up signal handling\n");
        return ExitCode::Failure;
    }
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);

    LiveClock clock;
    Program program(options.root, clock, RegionalSettings::fromSystem(), ClockDrive::Live);
    if (!program.FormCreate()) {
        std::fprintf(stderr, "brezmor: cannot use the program folder %s\n", qPrintable(options.root));
        return ExitCode::Failure;
    }
    // The demo settings, units and sun and moon values are set before the desktop or the station
    // is built.
    if (options.demo) {
        PrepareDemoSettings(program.settings());
        program.core().applyUnitSettings();
        program.core().DoSunAndMoon();
    }

    // A termination signal or a suspend closes the program as its menu
    // would, but never stops to ask.
    std::unique_ptr<Desktop> desktop;
    // Headless closing just ends the event loop; the desktop replaces this with the window's own
    // close.
    std::function<void()> close = [] { QCoreApplication::quit(); };
    if (options.mode == Options::Mode::Desktop) {
        // The loop then ends only through closeAccepted. The connection is queued, so quit runs
        // after the window's close handling has returned.
        QApplication::setQuitOnLastWindowClosed(false);
        desktop = std::make_unique<Desktop>(program, clock);
        MainWindow& window = desktop->window();
        QObject::connect(&window, &MainWindow::closeAccepted, QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        // close is captured by reference by the notifier and suspend lambdas below; it is declared
        // before them, so it outlives both.
        close = [&window] { window.closeWithoutAsking(); };
        window.show();
    } else {
        FollowOnTerminal(program.hub());
    }
    QSocketNotifier notifier(g_signalSocket[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [&close] { close(); });
    // The setting is read through the lambda each time SuspendWatch calls it, not copied once
    // here.
    SuspendWatch suspend(QDBusConnection::systemBus(),
                         [&program] { return program.settings().boolean(Setting::CloseOnSuspend); });
    QObject::connect(&suspend, &SuspendWatch::closeRequested, QCoreApplication::instance(), [&program, &close] {
        program.diagnostics().program.LogMessage(QStringLiteral("The computer is about to suspend; closing"));
        close();
    });

    if (options.demo) {
        // ReaderChoice::Demo runs the built-in simulated station; otherwise the default station
        // choice is used.
        program.startStation(ReaderChoice::Demo);
        std::printf("Brezmor demo: a simulated station writes to %s every minute. %s\n",
                    qPrintable(QDir(program.dataFolder()).absolutePath()),
                    desktop ? "Close the window to stop it." : "Ctrl+C stops it.");
    } else {
        program.startStation();
        std::printf("Brezmor %s running on %s. %s\n", qPrintable(Program::versionText()),
                    qPrintable(QDir(options.root).absolutePath()),
                    desktop ? "Close the window to stop it." : "Ctrl+C stops it.");
    }
    std::fflush(stdout);
    // Blocks until quit is called, from the window, a signal or a suspend.
    QCoreApplication::exec();
    // The desktop is built on the program, so it is destroyed before FormClose.
    desktop.reset();
    program.FormClose();
    return ExitCode::Success;
}

ExitCode RunParsed(const Options& options)
{
    // Headless and Desktop share RunLive; only the windows differ.
    if (options.mode == Options::Mode::Replay)
        return RunReplayMode(options);
    return RunLive(options);
}

}  // namespace

ExitCode run(const QStringList& arguments)
{
    // Needs an application object already made by the caller, since RunParsed uses the event loop.
    const auto parsed = Parse(arguments);
    if (const auto* code = std::get_if<ExitCode>(&parsed))
        return *code;
    return RunParsed(std::get<Options>(parsed));
}

ExitCode runMain(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Parsing happens before any application object exists, so --help and --version work without a
    // display.
    const auto parsed = Parse(arguments);
    if (const auto* code = std::get_if<ExitCode>(&parsed))
        return *code;
    const Options& options = std::get<Options>(parsed);
    if (options.mode == Options::Mode::Desktop) {
        // Checked before QApplication is made, so a missing display gives this message and status
        // 1.
        if (!DisplayPresent()) {
            SayNoDisplay(options);
            return ExitCode::Failure;
        }
        // The application must live until RunParsed returns.
        const QApplication application(argc, argv);
        return RunParsed(options);
    }
    const QCoreApplication application(argc, argv);
    return RunParsed(options);
}

}  // namespace brezmor
