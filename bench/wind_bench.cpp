/*
 * Measures the cost of one wind reading through WeatherCore in a steady state, with and without a
 * listener on the hub, and the cost of computing the rose totals. WindBench builds settings,
 * diagnostics and a core in a temporary folder. Its first, strong reading keeps later ones from
 * setting new highs, and kRoseSize further readings fill the rose before timing. reading() then
 * steps the time by two seconds and varies direction and speed without randomness.
 */
#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "settings/settings.h"

#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace brezmor {
namespace {

constexpr TDateTime kStart = 46037.5;  // 2026-01-15 12:00
// Two seconds as a fraction of a day.
constexpr TDateTime kTwoSeconds = 2.0 / kSecondsPerDay;

// What a main window costs the handler: it takes every text and the rose.
class ListeningWindow final : public QObject {
public:
    ListeningWindow(EngineHub& hub, const WeatherView& view)
    {
        // Each handler fetches what changed, as a window would; DoNotOptimize keeps that work.
        connect(&hub, &EngineHub::displayChanged, this,
                [&view](Display field) { benchmark::DoNotOptimize(view.displayText(field).size()); });
        connect(&hub, &EngineHub::windRoseChanged, this,
                [&view] { benchmark::DoNotOptimize(view.windRoseTotals().data()); });
    }
};

// A core with its own averaging, a rose already full and today's highs set
// well above what follows, as after a day of running: the steady state a
// reading at a time meets.
class WindBench {
public:
    // Members are built in declaration order: folder, regional, clock, settings, hub, diagnostics.
    // So the folder exists before the settings and diagnostics use it.
    WindBench()
        : m_regional(RegionalSettings::fromLocale(QLocale::c())),
          m_clock(kStart),
          m_settings(m_folder.filePath(QStringLiteral("Brezmor.ini")), m_regional, m_folder.path()),
          m_diagnostics(m_folder.path(), m_clock, &m_hub)
    {
        m_settings.setBoolean(Setting::Wind10MinAverage, true);
        m_core = std::make_unique<WeatherCore>(m_settings, m_clock, m_regional, m_diagnostics, m_hub,
                                               m_folder.filePath(QStringLiteral("data")));
        // A 60 speed at 270° sets the highs far above the later readings, whose speed never
        // exceeds 6.9.
        m_core->DoWind(270, 60.0f, 60.0f, m_time);
        for (int i = 0; i < WindHistory::kRoseSize; ++i)
            reading();
    }

    void reading()
    {
        m_time += kTwoSeconds;
        // Since 7 and 360 share no factor, m_step visits all 360 values before repeating.
        // Direction runs 180–224 and speed 3.0–6.9: step 47 gives 180 + 5 = 185 and 3.0 + 7 × 0.1
        // = 3.7.
        m_step = (m_step + 7) % 360;
        m_core->DoWind(180 + m_step / 8, 3.0f + static_cast<float>(m_step % 40) * 0.1f, 0.0f, m_time);
    }

    WeatherCore& core() { return *m_core; }

private:
    QTemporaryDir m_folder;
    RegionalSettings m_regional;
    SimulatedClock m_clock;
    Settings m_settings;
    EngineHub m_hub;
    Diagnostics m_diagnostics;
    std::unique_ptr<WeatherCore> m_core;
    TDateTime m_time = kStart;
    int m_step = 0;
};

void BM_DoWindHeadless(benchmark::State& state)
{
    WindBench bench;
    for (auto _ : state)
        bench.reading();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoWindHeadless);

void BM_DoWindWatched(benchmark::State& state)
{
    WindBench bench;
    // Connected after WindBench's set-up, so only the timed readings reach the listener.
    const ListeningWindow window(bench.core().hub(), bench.core().view());
    for (auto _ : state)
        bench.reading();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoWindWatched);

void BM_WindRoseTotals(benchmark::State& state)
{
    WindBench bench;
    // The totals come from the rose filled during set-up, unchanged by the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.core().windRoseTotals());
}
BENCHMARK(BM_WindRoseTotals);

}  // namespace
}  // namespace brezmor
