#pragma once

#include "serial/pseudo_terminal.h"
#include "support/pty_pair.h"
#include "sim_runner.h"
#include "ws2300_mode.h"

#include <QTemporaryDir>

#include <thread>

namespace brezmor {

// A WS2300 played by the station simulator on a pseudo-terminal of the
// test's own, on a thread of its own, until the test ends. Its memory image
// may be set between construction and run(). Wrong acknowledgements come
// from the options, lost bytes and silence from the faults.
class SimulatedWs2300 {
public:
    SimulatedWs2300(const Ws2300Mode::Options& options, TDateTime now, SimFaults faults = {})
        : m_terminal(TakeOrThrow(PseudoTerminal::open(m_folder.filePath(QStringLiteral("ws2300"))))),
          m_mode(options, now),
          m_faults(faults),
          m_now(now)
    {
    }
    ~SimulatedWs2300() { m_thread = {}; }

    void run()
    {
        m_thread = std::jthread([this](const std::stop_token& stop) {
            RunSimulator(m_terminal, m_mode, m_faults, [this] { return m_now; }, [&stop] { return stop.stop_requested(); });
        });
    }

    [[nodiscard]] const QString& devicePath() const { return m_terminal.devicePath(); }
    [[nodiscard]] Ws2300Mode& mode() { return m_mode; }
    [[nodiscard]] Ws2300Memory& memory() { return m_mode.memory(); }

private:
    QTemporaryDir m_folder;
    PseudoTerminal m_terminal;
    Ws2300Mode m_mode;
    SimFaults m_faults;
    const TDateTime m_now;
    // Last: the station stops before what it plays on goes.
    std::jthread m_thread;
};

}  // namespace brezmor
