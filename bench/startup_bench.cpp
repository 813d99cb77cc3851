#include "ten_year_folder.h"

#include <benchmark/benchmark.h>

namespace brezmor {
namespace {

// From nothing to a running station and back: the program on a folder with
// ten years of data, started as the replay starts it and closed again.
void BM_StartUpOnTenYears(benchmark::State& state)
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
        program.startStation(ReaderChoice::None);
        program.FormClose();
    }
}
BENCHMARK(BM_StartUpOnTenYears)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brezmor
