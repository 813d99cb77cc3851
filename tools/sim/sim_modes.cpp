/*
 * Picks a simulated station by its command-line name. A table pairs each name with a factory that
 * turns the shared SimOptions into that station's own options and builds its SimMode. SimModeNames
 * lists the names in table order. MakeSimMode scans the table for an exact match and returns null
 * when there is none. The Vantage simulator sends only answers, so it is wrapped in an adapter
 * whose advance() sends nothing.
 */
#include "sim_modes.h"

#include "oregon_mode.h"
#include "vantage_mode.h"
#include "ws2300_mode.h"

#include <array>

namespace brezmor {
namespace {

std::unique_ptr<SimMode> MakeWs2300(const SimOptions& options, TDateTime now)
{
    Ws2300Mode::Options station;
    station.seed = options.seed;
    station.historyRecords = options.historyRecords;
    station.intervalMinutes = options.intervalMinutes;
    // Of the faults, the WS2300 mode takes only the bad-echo rate.
    station.badEchoRate = options.faults.badEchoRate;
    return std::make_unique<Ws2300Mode>(station, now);
}

// The Vantage console answers what it is asked and sends nothing unasked.
class VantageMode final : public SimMode {
public:
    // This adapter ignores `now`; the console keeps its own clock in the settings.
    explicit VantageMode(VantageSimulatorSettings settings) : m_console(std::move(settings)) {}

    std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes, TDateTime) override
    {
        return m_console.receive(bytes);
    }
    std::vector<std::uint8_t> advance(TDateTime) override { return {}; }

private:
    VantageSimulator m_console;
};

std::unique_ptr<SimMode> MakeVantage(const SimOptions& options, TDateTime now)
{
    VantageSimulatorSettings console;
    // The console's clock starts at `now`, and it gets no SimFaults.
    console.consoleTime = now;
    console.archiveIntervalMinutes = options.intervalMinutes;
    console.archiveRecords = options.historyRecords;
    return std::make_unique<VantageMode>(console);
}

OregonMode::Options OregonOptions(OregonConsole console, const SimOptions& options)
{
    OregonMode::Options station;
    station.console = console;
    station.seed = options.seed;
    // framePeriod is left at its default of 1000 ms.
    station.noiseRate = options.faults.noiseRate;
    station.badChecksumRate = options.faults.badChecksumRate;
    return station;
}

std::unique_ptr<SimMode> MakeWmr928(const SimOptions& options, TDateTime now)
{
    return std::make_unique<OregonMode>(OregonOptions(OregonConsole::Wmr928, options), now);
}

std::unique_ptr<SimMode> MakeWm918(const SimOptions& options, TDateTime now)
{
    return std::make_unique<OregonMode>(OregonOptions(OregonConsole::Wm918, options), now);
}

struct ModeRow {
    const char* name;
    std::unique_ptr<SimMode> (*make)(const SimOptions&, TDateTime);
};

// Names are matched exactly, case included, and the table order is the order SimModeNames reports.
constexpr std::array kModes = {
    ModeRow{"ws2300", MakeWs2300},
    ModeRow{"vantage", MakeVantage},
    ModeRow{"wmr928", MakeWmr928},
    ModeRow{"wm918", MakeWm918},
};

}  // namespace

QStringList SimModeNames()
{
    QStringList names;
    for (const ModeRow& row : kModes)
        names << QString::fromLatin1(row.name);
    return names;
}

std::unique_ptr<SimMode> MakeSimMode(const QString& name, const SimOptions& options, TDateTime now)
{
    for (const ModeRow& row : kModes) {
        if (name == QLatin1String(row.name))
            return row.make(options, now);
    }
    return nullptr;
}

}  // namespace brezmor
