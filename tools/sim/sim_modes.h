#pragma once

#include "platform/datetime.h"
#include "sim_mode.h"
#include "sim_runner.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace brezmor {

// What every simulated station is started with.
struct SimOptions {
    unsigned seed = 1;
    // Records in the station's logger at the start, for stations with one.
    int historyRecords = 0;
    int intervalMinutes = 5;
    SimFaults faults;
};

// The stations the simulator can play, by the name its command line takes.
// A new station is one more mode file and one more row here.
[[nodiscard]] QStringList SimModeNames();
// The mode of that name, or none when there is no such mode.
[[nodiscard]] std::unique_ptr<SimMode> MakeSimMode(const QString& name, const SimOptions& options, TDateTime now);

}  // namespace brezmor
