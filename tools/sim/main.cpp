// brezmor-sim: a weather station on a pseudo-terminal, for trying a serial
// reader end to end and for tests. Point [Station] ComPortName at the link.

#include "platform/clock.h"
#include "serial/pseudo_terminal.h"
#include "sim_modes.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <optional>
#include <variant>

namespace brezmor {
namespace {

// Written only by the signal handler and read by the stop check given to RunSimulator; volatile
// sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t g_stopRequested = 0;

// Only sets the flag, so nothing unsafe runs inside the signal handler.
void OnTerminationSignal(int)
{
    g_stopRequested = 1;
}

void PrintUsage(FILE* stream)
{
    std::fprintf(stream,
                 "Usage: brezmor-sim MODE --link PATH [options]\n"
                 "\n"
                 "Plays a weather station on a pseudo-terminal until SIGINT or SIGTERM.\n"
                 "Modes: %s\n"
                 "\n"
                 "  --link PATH             make PATH a symbolic link to the station's terminal\n"
                 "  --history N             records in the station's logger at the start (default 0)\n"
                 "  --interval MINUTES      minutes between logger records (default 5)\n"
                 "  --seed N                seed of the weather (default 1)\n"
                 "  --drop-rate R           chance (0..1) that each byte the station sends is lost\n"
                 "  --bad-echo-rate R       chance (0..1) that a command is acknowledged wrongly\n"
                 "  --noise-rate R          chance (0..1) that random bytes go before a frame sent unasked\n"
                 "  --bad-checksum-rate R   chance (0..1) that a frame sent unasked has a wrong checksum\n"
                 "  --silent-after SECONDS  the station stops answering after this long\n",
                 qPrintable(SimModeNames().join(QStringLiteral(", "))));
}

struct Parsed {
    QString mode;
    QString link;
    SimOptions options;
};

// A number option within its bounds, or the reason it is not.
template <typename Number>
std::optional<QString> ReadNumber(const QCommandLineParser& parser, const QString& name, double lowest, double highest,
                                  Number& into)
{
    // An option that is not given leaves into at its default and is no problem.
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    // Every option is read as a double and checked against bounds that include both ends, then
    // cast: --history 2.7 passes 0..175 and becomes 2 in an integer field.
    const double value = parser.value(name).toDouble(&ok);
    if (!ok || value < lowest || value > highest)
        return QStringLiteral("--%1 must be a number from %2 to %3").arg(name).arg(lowest).arg(highest);
    into = static_cast<Number>(value);
    return std::nullopt;
}

// Gives either the parsed run or the text of the first problem found.
std::variant<Parsed, QString> Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("link"), {}, QStringLiteral("PATH")},
        {QStringLiteral("history"), {}, QStringLiteral("N")},
        {QStringLiteral("interval"), {}, QStringLiteral("MINUTES")},
        {QStringLiteral("seed"), {}, QStringLiteral("N")},
        {QStringLiteral("drop-rate"), {}, QStringLiteral("R")},
        {QStringLiteral("bad-echo-rate"), {}, QStringLiteral("R")},
        {QStringLiteral("noise-rate"), {}, QStringLiteral("R")},
        {QStringLiteral("bad-checksum-rate"), {}, QStringLiteral("R")},
        {QStringLiteral("silent-after"), {}, QStringLiteral("SECONDS")},
    });
    // Fails on any option not added above, such as a misspelt one.
    if (!parser.parse(arguments))
        return parser.errorText();
    if (parser.positionalArguments().size() != 1)
        return QStringLiteral("give one mode");
    Parsed parsed;
    parsed.mode = parser.positionalArguments().front();
    if (!SimModeNames().contains(parsed.mode))
        return QStringLiteral("no mode ") + parsed.mode;
    parsed.link = parser.value(QStringLiteral("link"));
    if (parsed.link.isEmpty())
        return QStringLiteral("--link PATH is needed");
    SimOptions& options = parsed.options;
    // -1 marks that --silent-after was not given, since ReadNumber leaves it untouched when the
    // option is absent.
    double silentAfterSeconds = -1.0;
    // The list is built before the loop starts, so every option is read and stored first, and only
    // then is the first problem in list order returned.
    for (const std::optional<QString>& problem : {
             ReadNumber(parser, QStringLiteral("history"), 0, 175, options.historyRecords),
             ReadNumber(parser, QStringLiteral("interval"), 1, 4096, options.intervalMinutes),
             ReadNumber(parser, QStringLiteral("seed"), 0, 4294967295.0, options.seed),
             ReadNumber(parser, QStringLiteral("drop-rate"), 0, 1, options.faults.dropRate),
             ReadNumber(parser, QStringLiteral("bad-echo-rate"), 0, 1, options.faults.badEchoRate),
             ReadNumber(parser, QStringLiteral("noise-rate"), 0, 1, options.faults.noiseRate),
             ReadNumber(parser, QStringLiteral("bad-checksum-rate"), 0, 1, options.faults.badChecksumRate),
             ReadNumber(parser, QStringLiteral("silent-after"), 0, 1e9, silentAfterSeconds),
         }) {
        if (problem)
            return *problem;
    }
    // Seconds become milliseconds: 2.5 gives 2500 ms.
    if (silentAfterSeconds >= 0.0)
        options.faults.silentAfter = std::chrono::milliseconds(static_cast<long long>(silentAfterSeconds * 1000.0));
    // The faults use the same seed as the weather.
    options.faults.seed = options.seed;
    return parsed;
}

int Run(const QStringList& arguments)
{
    // --help is checked before parsing, because the parser does not know it and would reject it as
    // an unknown option.
    if (arguments.contains(QStringLiteral("--help"))) {
        PrintUsage(stdout);
        return 0;
    }
    const auto parsed = Parse(arguments);
    if (const auto* problem = std::get_if<QString>(&parsed)) {
        std::fprintf(stderr, "brezmor-sim: %s\n\n", qPrintable(*problem));
        PrintUsage(stderr);
        // Exit 2 for a bad command line, 1 when the terminal cannot be opened.
        return 2;
    }
    const Parsed& run = std::get<Parsed>(parsed);
    PseudoTerminalOpen opened = PseudoTerminal::open(run.link);
    if (const auto* failure = std::get_if<QString>(&opened)) {
        std::fprintf(stderr, "brezmor-sim: %s\n", qPrintable(*failure));
        return 1;
    }
    PseudoTerminal& terminal = std::get<PseudoTerminal>(opened);
    // The mode starts from the live clock's present time.
    const LiveClock clock;
    const std::unique_ptr<SimMode> mode = MakeSimMode(run.mode, run.options, clock.now());

    // The handlers are installed only once the terminal and mode are ready; a signal before that
    // ends the process in the default way.
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);
    std::printf("brezmor-sim: %s on %s (linked from %s), %d logger records; Ctrl+C stops it.\n", qPrintable(run.mode),
                qPrintable(terminal.slavePath()), qPrintable(run.link), run.options.historyRecords);
    // Flushed so the line shows at once even when stdout is a pipe.
    std::fflush(stdout);
    // The simulator gets the time and the stop check as callables; the stop check reads the flag
    // set by the signal handler.
    RunSimulator(terminal, *mode, run.options.faults, [&clock] { return clock.now(); },
                 [] { return g_stopRequested != 0; });
    return 0;
}

}  // namespace
}  // namespace brezmor

int main(int argc, char* argv[])
{
    // QCoreApplication must exist before QCoreApplication::arguments() is called.
    const QCoreApplication application(argc, argv);
    return brezmor::Run(QCoreApplication::arguments());
}
