#include "sim_runner.h"

#include "serial/pseudo_terminal.h"
#include "sim_mode.h"

#include <poll.h>

#include <random>
#include <thread>
#include <variant>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// The longest the runner waits for the program before time passes for the
// station again (and a stop request is seen).
constexpr int kPollMs = 20;

}  // namespace

void RunSimulator(PseudoTerminal& terminal, SimMode& mode, const SimFaults& faults,
                  const std::function<TDateTime()>& now, const std::function<bool()>& stopRequested)
{
    std::mt19937 random(faults.seed);
    std::bernoulli_distribution dropped(faults.dropRate);
    const auto started = std::chrono::steady_clock::now();
    const auto silent = [&] { return faults.silentAfter && std::chrono::steady_clock::now() - started >= *faults.silentAfter; };
    const auto send = [&](const std::vector<std::uint8_t>& bytes) {
        if (bytes.empty() || silent())
            return;
        std::vector<std::uint8_t> arriving;
        for (const std::uint8_t byte : bytes) {
            if (!dropped(random))
                arriving.push_back(byte);
        }
        // A program that stopped reading is no reason to stop the station.
        (void)terminal.write(arriving, 1s);
    };

    while (!stopRequested()) {
        pollfd entry{terminal.masterDescriptor(), POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) > 0) {
            const PseudoTerminalRead received = terminal.read(4096, 0ms);
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&received)) {
                if (!bytes->empty())
                    send(mode.receive(*bytes, now()));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            }
        }
        send(mode.advance(now()));
    }
}

}  // namespace brezmor
