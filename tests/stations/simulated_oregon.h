#pragma once

#include "oregon_mode.h"
#include "platform/datetime.h"
#include "serial/pseudo_terminal.h"
#include "support/pty_pair.h"
#include "sim_runner.h"

#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace brezmor {

// A WMR-928 or WM-918 played by the station simulator on a pseudo-terminal
// of the test's own, on a thread of its own, until the test ends. Its clock
// runs from `start` at the pace of real time, so frames come one period
// apart.
class SimulatedOregon {
public:
    SimulatedOregon(const OregonMode::Options& options, TDateTime start)
        : m_terminal(TakeOrThrow(PseudoTerminal::open(m_folder.filePath(QStringLiteral("oregon"))))), m_mode(options, start), m_start(start)
    {
    }
    ~SimulatedOregon() { m_thread = {}; }

    void run()
    {
        const auto began = std::chrono::steady_clock::now();
        m_thread = std::jthread([this, began](const std::stop_token& stop) {
            const auto now = [this, began] {
                const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
                return m_start + elapsed.count() / kSecondsPerDay;
            };
            RunSimulator(m_terminal, m_mode, SimFaults{}, now, [&stop] { return stop.stop_requested(); });
        });
    }

    [[nodiscard]] const QString& devicePath() const { return m_terminal.devicePath(); }
    [[nodiscard]] const OregonMode& mode() const { return m_mode; }

private:
    QTemporaryDir m_folder;
    PseudoTerminal m_terminal;
    OregonMode m_mode;
    const TDateTime m_start;
    // Last: the station stops before what it plays on goes.
    std::jthread m_thread;
};

}  // namespace brezmor
