#include "stations/vantage/vantage_console.h"
#include "stations/vantage/vantage_protocol.h"

#include "vantage_mode.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace brezmor {
namespace {

// One archive page as the download takes it: CRC, then its five records.
void BM_VantageDecodePage(benchmark::State& state)
{
    VantagePage page;
    for (std::size_t slot = 0; slot < kVantageRecordsPerPage; ++slot) {
        VantageArchiveEntry entry;
        entry.stamp = VantageStamp::of(2024, 1, 15, 10, int(slot) * 5);
        entry.outsideTempTenthsF = 523;
        entry.windAverageMph = 7;
        page.records[slot] = EncodeVantageRecord(entry);
    }
    const std::vector<std::uint8_t> bytes = EncodeVantagePage(page);
    for (auto _ : state) {
        const VantageDecode<VantagePage> decoded = DecodeVantagePage(bytes);
        for (const auto& record : std::get<VantagePage>(decoded).records)
            benchmark::DoNotOptimize(DecodeVantageRecord(record));
    }
}
BENCHMARK(BM_VantageDecodePage);

// A whole archive (2560 records, 512 pages) downloaded over a pseudo-terminal
// from the simulated console: the work of our side and the terminal's, with
// none of the real line's 19200 baud.
void BM_VantageWholeArchiveDownload(benchmark::State& state)
{
    QTemporaryDir folder;
    VantageSimulatorSettings settings;
    settings.archiveRecords = 2560;
    settings.archiveIntervalMinutes = 5;
    VantageSimulatorThread simulator(settings, folder.filePath(QStringLiteral("tty")));
    VantageConsole console;
    if (console.openPort(simulator.devicePath(), 19200) != 0 || console.initialiseStation() != 0) {
        state.SkipWithError(console.lastError().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (console.archiveRecordsSince(0, 0, 0, 0, 0) != 2560) {
            state.SkipWithError(console.lastError().toStdString().c_str());
            return;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(512.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VantageWholeArchiveDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brezmor
