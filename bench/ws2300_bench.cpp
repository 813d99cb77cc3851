#include "core/diagnostics.h"
#include "core/records.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "program.h"
#include "serial/pseudo_terminal.h"
#include "serial/qt_serial_link.h"
#include "sim_runner.h"
#include "stations/history_catch_up.h"
#include "stations/ws2300_link.h"
#include "stations/ws2300_reader.h"
#include "ws2300_mode.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <thread>
#include <variant>

namespace brezmor {
namespace {

const TDateTime kNow = EncodeDateTime(2026, 1, 16, 0, 40);

// The full logger of the simulated station, downloaded and decoded: 175
// records five minutes apart up to 00:40, so the replay crosses midnight.
std::vector<THistoryData> FullLogger(const ReaderSettings& settings)
{
    Ws2300Mode::Options options;
    options.historyRecords = kWs2300HistorySlots;
    options.liveWeather = false;
    Ws2300Mode station(options, kNow);
    const Ws2300Memory& memory = station.memory();
    const Ws2300Field detailsField = kWs2300HistoryDetails;
    const auto details = std::get<Ws2300HistoryDetails>(
        DecodeWs2300HistoryDetails(memory.read(detailsField.address, detailsField.bytes)));
    std::vector<Ws2300LoggedRecord> logged;
    for (const Ws2300HistoryStep& step : Ws2300HistoryWalk(details, 0.0)) {
        const Ws2300Field field = Ws2300HistoryRecordField(step.index);
        logged.push_back(Ws2300LoggedRecord{
            step.time, details.intervalMinutes,
            std::get<Ws2300HistoryRecord>(DecodeWs2300HistoryRecord(memory.read(field.address, field.bytes)))});
    }
    return Ws2300CatchUpRecords(logged, 12.5, settings);
}

// Records that no reading of the simulated weather beats.
void SetStandingRecords(AllTimeRecords& records)
{
    for (int index = 0; index < kRecordCount; ++index) {
        const bool low = index == LowTempRecord || index == LowWindChillRecord || index == LowPressureRecord
                         || index == LowMaxTempRecord;
        records.setRecord(index, low ? -1000.0f : 10000.0f, kNow - 400.0);
    }
}

// The replay of a whole logger once downloaded: each record through the
// handlers, its data-log line appended, the trends, and the rollover at
// midnight, into a fresh program folder each time. With argument 0 the
// folder is new, so nearly every record sets an all-time record (135 of
// them, saved with the today file); with 1 the records stand, as after the
// first days of use.
void BM_Ws2300CatchUpOfAFullLogger(benchmark::State& state)
{
    const bool recordsStand = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        SimulatedClock clock(kNow);
        Program program(root.path(), clock, RegionalSettings::fromSystem(), ClockDrive::Live);
        if (!program.FormCreate()) {
            state.SkipWithError("cannot use the program folder");
            return;
        }
        program.core().conditions().lastUpdateTime = 0.0;
        if (recordsStand)
            SetStandingRecords(program.core().records());
        std::vector<THistoryData> records = FullLogger(ReaderSettings::from(program.settings(), program.core().units()));
        HistoryCatchUp catchUp(program.core(), program.dataLog(), program.rollover(), QStringLiteral("WS2300"), {});
        state.ResumeTiming();

        catchUp.runToEnd(std::move(records));

        state.PauseTiming();
        program.FormClose();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWs2300HistorySlots);
}
BENCHMARK(BM_Ws2300CatchUpOfAFullLogger)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The readings of one live cycle, in the order the cycle reads them.
constexpr std::array kCycle = {kWs2300IndoorTemp,       kWs2300OutdoorTemp,     kWs2300DewPoint,
                               kWs2300RelativePressure, kWs2300TendencyForecast, kWs2300IndoorHumidity,
                               kWs2300OutdoorHumidity,  kWs2300Wind,            kWs2300WindChill,
                               kWs2300RainTotal,        kWs2300RainLastHour};

// One live cycle's serial exchanges with the simulator over a
// pseudo-terminal, on the benchmark's thread as on the reader's. The CPU
// time is this thread's alone (the link, the port, the decoding); the real
// time adds the simulator's answers. At the station's 2400 baud each byte
// on the wire takes 4.17 ms, and every command byte waits for its answer:
// "wire_ms" is that cost, which no code of ours can shorten.
void BM_Ws2300LiveCycleExchanges(benchmark::State& state)
{
    QTemporaryDir folder;
    PseudoTerminalOpen opened = PseudoTerminal::open(folder.filePath(QStringLiteral("ws2300")));
    if (std::holds_alternative<QString>(opened)) {
        state.SkipWithError(qPrintable(std::get<QString>(opened)));
        return;
    }
    PseudoTerminal& terminal = std::get<PseudoTerminal>(opened);
    Ws2300Mode::Options options;
    options.liveWeather = false;
    Ws2300Mode station(options, kNow);
    std::jthread simulator([&](const std::stop_token& stop) {
        RunSimulator(terminal, station, SimFaults{}, [] { return kNow; }, [&stop] { return stop.stop_requested(); });
    });

    LiveClock clock;
    Diagnostics diagnostics(folder.path(), clock, nullptr);
    QtSerialLink port;
    if (port.open(terminal.devicePath(), SerialSettings{2400, 8, SerialParity::None, SerialStopBits::One})) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    Ws2300Link link(port, diagnostics.program, diagnostics.debug);
    const std::stop_source stop;
    int lineBytes = 0;
    for (const Ws2300Field& field : kCycle)
        lineBytes += 13 + static_cast<int>(field.bytes);

    for (auto _ : state) {
        for (const Ws2300Field& field : kCycle) {
            const std::optional<std::vector<std::uint8_t>> bytes = link.read(field, stop.get_token());
            if (!bytes) {
                state.SkipWithError("a read failed");
                return;
            }
            benchmark::DoNotOptimize(DecodeWs2300TemperatureC(*bytes));
        }
    }
    state.counters["line_bytes"] = lineBytes;
    state.counters["wire_ms"] = lineBytes * 10 * 1000.0 / 2400.0;
}
BENCHMARK(BM_Ws2300LiveCycleExchanges)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace brezmor
