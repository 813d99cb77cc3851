#include "sim_modes.h"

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
    station.badEchoRate = options.faults.badEchoRate;
    return std::make_unique<Ws2300Mode>(station, now);
}

struct ModeRow {
    const char* name;
    std::unique_ptr<SimMode> (*make)(const SimOptions&, TDateTime);
};

constexpr std::array kModes = {
    ModeRow{"ws2300", MakeWs2300},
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
