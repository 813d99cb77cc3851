#include "core/diagnostics.h"
#include "core/messages.h"
#include "core/weather_core.h"
#include "logging/minute_clock.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "program.h"
#include "settings/settings.h"
#include "stations/demo_station.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace brezmor {
namespace {

// The live path of a station: the demo station's worker posts a whole
// reading cycle (ten messages), the main thread takes them one wake-up at a
// time through the event loop, the handlers run, the cycle's end writes the
// today file when it changed, and every sixth cycle a minute's work follows
// (trends, graphs, wind run, a data-log line every minute). Headless, as on
// a small board. The clock is simulated so that a day's swing of weather,
// new extremes included, passes during the run.
class LiveStation {
public:
    LiveStation() : m_clock(EncodeDateTime(2026, 1, 15, 0, 0))
    {
        QFile settings(m_root.filePath(QStringLiteral("Brezmor.ini")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Station]\r\nDataLogInterval=0\r\nCalculatedDP=1\r\nCalculatedWC=1\r\nWind10MinAverage=1\r\n");
        settings.close();
        m_program = std::make_unique<Program>(m_root.path(), m_clock, RegionalSettings::fromLocale(QLocale::c()),
                                              ClockDrive::Replay);
        m_program->FormCreate();
        // Live writes: the today file follows each cycle that changed it.
        m_program->core().setTodayFileWrites(TodayFileWrites::EachCycle);
        m_program->startStation(ReaderChoice::None);
        m_demo = std::make_unique<DemoStation>(m_program->threadToVcl(), m_program->core().units(), m_clock);
    }

    void cycle()
    {
        m_clock.setNow(m_clock.now() + 10.0 / kSecondsPerDay);
        m_demo->readOnce();
        while (m_program->threadToVcl().pending() > 0)
            QCoreApplication::processEvents();
        m_program->minuteClock().tick();
    }

    [[nodiscard]] qsizetype todayWrites() const
    {
        QFile log(m_program->diagnostics().program.filePath());
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return log.readAll().count("Writing todayfile");
    }

private:
    QTemporaryDir m_root;
    SimulatedClock m_clock;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<DemoStation> m_demo;
};

void BM_LiveReadingCycle(benchmark::State& state)
{
    LiveStation station;
    // Warm up past the first hour, when every reading is a new extreme.
    for (int i = 0; i < 360; ++i)
        station.cycle();
    const qsizetype writesBefore = station.todayWrites();
    for (auto _ : state)
        station.cycle();
    state.counters["today_writes_per_cycle"] =
        static_cast<double>(station.todayWrites() - writesBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveReadingCycle)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Iterations(6000);

}  // namespace
}  // namespace brezmor

// The live path runs queued deliveries, so the benchmark has an application.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
