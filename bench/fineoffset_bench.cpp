#include "../tests/support/fineoffset_station.h"

#include "core/records.h"
#include "core/weather_core.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "program.h"
#include "stations/fineoffset_reader.h"
#include "stations/history_catch_up.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace brezmor {
namespace {

// The records of a full station memory as the download leaves them, oldest
// first: 4 079 records of five minutes, two weeks of weather.
std::vector<FineOffsetLoggedRecord> FullMemory(TDateTime now)
{
    FineOffsetLayout layout;
    layout.records = kFineOffsetRingRecords;
    layout.intervalMinutes = 5;
    layout.currentAddress = 0x4000;
    const FineOffsetImage image(layout);
    std::vector<FineOffsetLoggedRecord> records;
    for (int back = kFineOffsetRingRecords - 1; back >= 1; --back)
        records.push_back({image.endOf(back, now), image.record(back)});
    return records;
}

// From the records read to the last one replayed: the checks, the units,
// the rain rates, then every record through the handlers, with its data-log
// line, trends and the day rollovers of a fortnight, on disk.
void BM_FineOffsetCatchUpOfAFullMemory(benchmark::State& state)
{
    SimulatedClock clock(EncodeDateTime(2026, 1, 16, 12, 0));
    const std::vector<FineOffsetLoggedRecord> memory = FullMemory(clock.now());
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto program = std::make_unique<Program>(folder.path(), clock, RegionalSettings::fromSystem(), ClockDrive::Live);
        if (!program->FormCreate()) {
            state.SkipWithError("cannot use the program folder");
            return;
        }
        // Last run a month ago: every record in the memory is new. The
        // station's records stand where years of weather left them.
        program->core().conditions().lastUpdateTime = clock.now() - 30.0;
        AllTimeRecords& allTime = program->core().records();
        const float established[kRecordCount] = {35.0f, -15.0f, 40.0f,  25.0f, -25.0f, 80.0f, 100.0f,
                                                 40.0f, 950.0f, 1050.0f, 300.0f, 22.0f, -8.0f};
        for (int index = 0; index < kRecordCount; ++index)
            allTime.setRecord(index, established[index], clock.now() - 400.0);
        allTime.WriteAllTimeRecords();
        const ReaderSettings settings = ReaderSettings::from(program->settings(), program->core().units());
        HistoryCatchUp catchUp(program->core(), program->dataLog(), program->rollover(), QStringLiteral("EWUSB"), {});
        state.ResumeTiming();

        std::optional<int> previousRain;
        std::vector<THistoryData> records =
            FineOffsetCatchUpRecords(memory, 0.0f, settings, previousRain, [](const QString&) {});
        catchUp.runToEnd(std::move(records));

        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(memory.size());
}
BENCHMARK(BM_FineOffsetCatchUpOfAFullMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace brezmor
