#pragma once

#include "platform/datetime.h"

#include <chrono>
#include <functional>
#include <optional>

namespace brezmor {

class PseudoTerminal;
class SimMode;

// Faults on the line, on demand, so that the reader's retries can be seen
// at work. The mode plays the faults that need its protocol (a wrong
// acknowledgement); the runner plays the rest.
struct SimFaults {
    // The chance that each byte the station sends is lost on the way.
    double dropRate = 0.0;
    // The chance that a command is acknowledged wrongly.
    double badEchoRate = 0.0;
    // Stations that send unasked: the chance that a burst of noise goes
    // before a frame, and that a frame's checksum is wrong.
    double noiseRate = 0.0;
    double badChecksumRate = 0.0;
    // From this long after the start the station answers nothing more.
    std::optional<std::chrono::milliseconds> silentAfter;
    unsigned seed = 1;
};

// Plays `mode` on the terminal's master side until `stopRequested` holds:
// what the program sends goes to the mode, what the mode answers goes back
// through the faults, and time passes for the mode between bytes. `now` is
// the station's clock.
void RunSimulator(PseudoTerminal& terminal, SimMode& mode, const SimFaults& faults,
                  const std::function<TDateTime()>& now, const std::function<bool()>& stopRequested);

}  // namespace brezmor
