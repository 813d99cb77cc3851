/*
 * Benchmarks web output from a program that has replayed two days of simulated readings. WebFolder
 * writes a settings file, starts the program and feeds two generated days through RunReplay from
 * an in-memory stream. It then builds a WebPublisher over the program's view, hub, clock and
 * diagnostic logs, with the folder as its base path. BM_WebPages times page generation and
 * BM_RealtimeFile times writing the realtime file. Both skip when the replay reported an error.
 */
#include "../tools/replay_year.h"

#include "core/diagnostics.h"
#include "platform/clock.h"
#include "program.h"
#include "replay.h"
#include "web/realtime_file.h"
#include "web/web_pages.h"
#include "web/web_publisher.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

namespace brezmor {
namespace {

// A program after two replayed days (the wind rose nearly full), with the
// program's own templates in its web folder, on disk.
class WebFolder {
public:
    // The clock starts at midnight of the first replayed day.
    WebFolder() : m_clock(EncodeDateTime(2026, 6, 14, 0, 0))
    {
        QFile settings(m_root.filePath(QStringLiteral("Brezmor.ini")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Station]\r\nType=4\r\nCalculatedDP=1\r\nCalculatedWC=1\r\nRolloverHour=9\r\n");
        settings.close();
        m_program = std::make_unique<Program>(m_root.path(), m_clock, RegionalSettings::fromLocale(QLocale::c()),
                                              ClockDrive::Replay);
        m_program->FormCreate();
        m_program->startStation(ReaderChoice::None);
        std::stringstream days;
        WriteReplayDays(days, QDate(2026, 6, 14), 2);
        // An empty error text from the replay is taken as success.
        m_ready = RunReplay(days, *m_program, m_clock).isEmpty();
        Diagnostics& d = m_program->diagnostics();
        m_publisher = std::make_unique<WebPublisher>(WebContext{m_program->view(), m_program->hub(), m_clock,
                                                                d.program, d.debug, d.losses,
                                                                m_root.path() + u'/', Program::versionText(),
                                                                QStringLiteral("0")});
    }
    // Members are destroyed after this body in reverse order: the publisher before the program,
    // and the program before the temporary folder is removed.
    ~WebFolder() { m_program->FormClose(); }

    [[nodiscard]] bool ready() const { return m_ready; }
    WebPublisher& publisher() { return *m_publisher; }

private:
    QTemporaryDir m_root;
    SimulatedClock m_clock;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<WebPublisher> m_publisher;
    // Stays false unless the replay succeeded.
    bool m_ready = false;
};

// One web cycle's page making: the six pages from our templates, each read,
// filled and replaced on disk.
void BM_WebPages(benchmark::State& state)
{
    WebFolder folder;
    if (!folder.ready()) {
        state.SkipWithError("the replay failed");
        return;
    }
    for (auto _ : state) {
        const PageGeneration generation = folder.publisher().DoHTMLFiles();
        // The first failed generation stops the benchmark with its error text.
        if (!generation.ok()) {
            state.SkipWithError(generation.error.toStdString().c_str());
            return;
        }
        // Keeps the result so the generation cannot be dropped.
        benchmark::DoNotOptimize(generation);
    }
}
BENCHMARK(BM_WebPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// One realtime tick: the line built and the file replaced on disk.
void BM_RealtimeFile(benchmark::State& state)
{
    WebFolder folder;
    if (!folder.ready()) {
        state.SkipWithError("the replay failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(folder.publisher().writeRealtimeFile());
}
BENCHMARK(BM_RealtimeFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace brezmor
