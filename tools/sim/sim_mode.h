#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brezmor {

// One station the simulator can play. The runner hands a mode the bytes the
// program sent and lets time pass; the mode answers with the bytes its
// station would send. A station that speaks only when asked (WS2300, Davis)
// answers in receive(); one that sends on its own (WMR-928, WM-918) sends
// from advance().
class SimMode {
public:
    virtual ~SimMode() = default;

    // The bytes the program sent, at `now`; returns the answer.
    [[nodiscard]] virtual std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes, TDateTime now) = 0;
    // Called often (every few tens of milliseconds): the weather moves on,
    // the logger logs; returns what the station sends unasked.
    [[nodiscard]] virtual std::vector<std::uint8_t> advance(TDateTime now) = 0;
};

}  // namespace brezmor
