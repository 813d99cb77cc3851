#include "ten_year_folder.h"

#include "core/weather_core.h"
#include "desktop.h"
#include "ui/main_window.h"
#include "ui/sound_player.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <memory>

namespace brezmor {
namespace {

// From nothing to a shown main window on ten years of data: start-up, the
// window made, shown and painted once, the station started; then the close.
void BM_DesktopStartUpOnTenYears(benchmark::State& state)
{
    const RegionalSettings regional = RegionalSettings::fromSystem();
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 12, 5));
    const TenYearFolder folder(regional, clock);
    if (!folder.ready()) {
        state.SkipWithError("cannot build the ten-year folder");
        return;
    }
    for (auto _ : state) {
        Program program(folder.root(), clock, regional, ClockDrive::Replay);
        if (!program.FormCreate()) {
            state.SkipWithError("cannot use the program folder");
            return;
        }
        Desktop desktop(program, clock);
        desktop.window().show();
        QCoreApplication::processEvents();
        program.startStation(ReaderChoice::None);
        state.PauseTiming();
        desktop.window().closeWithoutAsking();
        program.FormClose();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DesktopStartUpOnTenYears)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

class SilentSoundPlayer final : public SoundPlayer {
public:
    void play(const QString&) override {}
};

// One reading cycle of a serial station through the handlers, with the main
// window following (argument 1) or nobody (0), and the window repainted; 2 is
// the window following without a repaint, the cost of the texts alone. The
// gauge has a timer of its own (every two seconds) and is not part of it.
void BM_ReadingCycle(benchmark::State& state)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 12, 5));
    Program program(root.path(), clock, RegionalSettings::fromSystem(), ClockDrive::Replay);
    if (!program.FormCreate()) {
        state.SkipWithError("cannot use the program folder");
        return;
    }
    program.startStation(ReaderChoice::None);
    SilentSoundPlayer sound;
    std::unique_ptr<MainWindow> window;
    if (state.range(0) >= 1) {
        window = std::make_unique<MainWindow>(program.view(), program.hub(), clock, DesktopOptions::from(program.settings()),
                                              DesktopActions{[](AlarmCaption) {}, [] {}, [](bool) {},
                                                             [](const QString&) {}, [](const QString&) {}, [] {}, {}, {}},
                                              sound);
        window->show();
        QCoreApplication::processEvents();
    }
    WeatherCore& core = program.core();
    int step = 0;
    for (auto _ : state) {
        const float wobble = static_cast<float>(step++ % 20) / 10.0f;
        const TDateTime now = clock.now();
        core.DoInsideHumidity(45);
        core.DoOutsideHumidity(80 + step % 3);
        core.DoOutsideTemp(8.0f + wobble, now);
        core.DoWind(200 + step % 40, 5.0f + wobble, 3.0f, now);
        core.DoWindChill(0.0f, now);
        core.DoRain(100.0f, 0.0f, now);
        core.DoInsideTemp(20.5f);
        core.DoPressure(1010.0f + wobble, now);
        core.DoPressureTrendText(QStringLiteral("Steady"));
        core.DoStatusPanel();
        if (state.range(0) != 2)
            QCoreApplication::processEvents();
    }
    program.FormClose();
}
BENCHMARK(BM_ReadingCycle)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One picture of an instrument at the window's size: 0 the wind gauge, 1 the
// compass, 2 the wind rose, 3 the moon.
void BM_DrawInstrument(benchmark::State& state)
{
    WindRoseState rose;
    for (std::size_t sector = 0; sector < rose.totals.size(); ++sector)
        rose.totals[sector] = static_cast<float>((sector * 7) % 5);
    const std::array<std::function<void(QPainter&, const QRectF&)>, 4> draws{
        [](QPainter& p, const QRectF& r) { DrawWindGauge(p, r, WindGaugeState{12, 20, 8, 50, Qt::gray, "Wind m/s"}); },
        [](QPainter& p, const QRectF& r) { DrawCompass(p, r, CompassState{200, 220, Qt::gray}); },
        [&rose](QPainter& p, const QRectF& r) { DrawWindRose(p, r, rose); },
        [](QPainter& p, const QRectF& r) { DrawMoon(p, r, MoonState{0.3, false}); },
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderInstrument(QSize(170, 170), draws[static_cast<std::size_t>(state.range(0))]));
}
BENCHMARK(BM_DrawInstrument)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brezmor
