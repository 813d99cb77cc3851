/*
 * Measures how fast the Oregon receiver turns a day of simulated console bytes into readings, for
 * two console types. The byte stream of 86,400 frames, noise bursts and bad checksums included, is
 * built once before timing. Each iteration then feeds the whole stream to the receiver in 64-byte
 * batches. The readings go to handlers that only count them, and throughput is reported as bytes
 * and frames per second.
 */
#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/messages.h"
#include "core/units.h"
#include "oregon_mode.h"
#include "platform/clock.h"
#include "stations/oregon_reader.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace brezmor {
namespace {

// Counts the readings and does nothing else: what is measured is the
// assembling, checking and decoding.
class CountingHandlers final : public QuantityHandlers {
public:
    // The total across every handler; it is read after the timed loop so the counting cannot be
    // dropped.
    long long calls = 0;

    void DoWind(int, float, float, TDateTime) override { ++calls; }
    void DoWindChill(float, TDateTime) override { ++calls; }
    void DoInsideHumidity(int) override { ++calls; }
    void DoOutsideHumidity(int) override { ++calls; }
    void DoOutsideDewpoint(float) override { ++calls; }
    void DoPressure(float, TDateTime) override { ++calls; }
    void DoPressureTrendText(const QString&) override { ++calls; }
    void DoInsideTemp(float) override { ++calls; }
    void DoOutsideTemp(float, TDateTime) override { ++calls; }
    void DoRain(float, float, TDateTime) override { ++calls; }
    void DoConsoleBattery(float) override { ++calls; }
    void DoTransmitterBattery(const QString&) override { ++calls; }
    void DoForecast(const QString&) override { ++calls; }
    void DoStatusPanel() override { ++calls; }
    void DoET(float) override { ++calls; }
    void DoUV(float) override { ++calls; }
    void DoSolarRad(int) override { ++calls; }
};

// A day of a console's frames at one a second, a tenth of them after a
// burst of noise and one in fifty with a wrong checksum.
std::vector<std::uint8_t> DayOfFrames(OregonConsole console)
{
    // One frame per second of simulated time, so a day is 86,400 frames.
    constexpr int kFrames = 86'400;
    const TDateTime start = EncodeDateTime(2026, 1, 15);
    OregonMode::Options options;
    options.console = console;
    options.noiseRate = 0.1;
    options.badChecksumRate = 0.02;
    OregonMode station(options, start);
    std::vector<std::uint8_t> stream;
    for (int second = 0; second < kFrames; ++second) {
        // Dividing by kSecondsPerDay turns a count of seconds into a fraction of a day: second
        // 43,200 is start + 0.5, which is noon.
        const std::vector<std::uint8_t> sent = station.advance(start + second / kSecondsPerDay);
        stream.insert(stream.end(), sent.begin(), sent.end());
    }
    return stream;
}

void DecodeADayOfFrames(benchmark::State& state, OregonConsole console, StationType type)
{
    // The stream is generated before the timed loop, so its cost is left out of the figures.
    const std::vector<std::uint8_t> stream = DayOfFrames(console);
    QTemporaryDir folder;
    CountingHandlers handlers;
    const Units units;
    const SimulatedClock clock(EncodeDateTime(2026, 1, 15, 12, 0));
    EngineHub hub;
    DebugLog debugLog(folder.filePath(QStringLiteral("debug.log")));
    // The last argument is a callable that does nothing.
    OregonReceiver receiver(type, OregonReceiver::Context{handlers, units, clock, hub, debugLog, [] {}});
    // The port hands the bytes over in the batches a data-available event sees.
    constexpr std::size_t kBatch = 64;
    for (auto _ : state) {
        // The last batch takes what is left. A stream of 1,000 bytes gives fifteen batches of 64
        // and one of 40.
        for (std::size_t at = 0; at < stream.size(); at += kBatch)
            receiver.receive(std::span(stream).subspan(at, std::min(kBatch, stream.size() - at)));
    }
    benchmark::DoNotOptimize(handlers.calls);
    // The whole stream counts once per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    // kIsRate divides the frame total by the elapsed time, giving iterations times 86,400 frames
    // per second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 86'400, benchmark::Counter::kIsRate);
}

void BM_Wmr928DayOfFrames(benchmark::State& state)
{
    DecodeADayOfFrames(state, OregonConsole::Wmr928, StationType::Wmr928);
}
BENCHMARK(BM_Wmr928DayOfFrames)->Unit(benchmark::kMillisecond);

void BM_Wm918DayOfFrames(benchmark::State& state)
{
    DecodeADayOfFrames(state, OregonConsole::Wm918, StationType::Wm918);
}
BENCHMARK(BM_Wm918DayOfFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brezmor
