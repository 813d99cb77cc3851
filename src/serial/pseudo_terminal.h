#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace brezmor {

class PseudoTerminal;

// The terminal, or why it could not be made.
using PseudoTerminalOpen = std::variant<PseudoTerminal, QString>;
using PseudoTerminalRead = std::variant<std::vector<std::uint8_t>, QString>;

// A pseudo-terminal pair standing in for a station on a serial line: the
// program opens the slave device through its serial link as it would open
// /dev/ttyS0, and a test or the station simulator speaks the station's side
// through the master.
//
// The slave starts in raw mode (no echo, no line editing, no character
// translation), so bytes pass through unchanged whatever the link sets. The
// terminal keeps a slave descriptor of its own open for its whole life: the
// master then never sees a hang-up while the program closes and reopens its
// port, and the bytes the master writes wait for the program to open it.
class PseudoTerminal {
public:
    // With a `linkPath`, a symbolic link there names the slave, so that a
    // fixed setting (`Station`/`ComPortName`) can point at a simulator whose
    // slave number changes from run to run. A link left by an earlier run is
    // replaced; any other file in the way is an error and is left alone.
    [[nodiscard]] static PseudoTerminalOpen open(const QString& linkPath = {});

    PseudoTerminal(PseudoTerminal&& other) noexcept;
    PseudoTerminal& operator=(PseudoTerminal&& other) noexcept;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    // Closes both sides, which the program's open link sees as the device
    // going away, and removes the symbolic link while it still names this
    // terminal's slave.
    ~PseudoTerminal();

    // The slave, such as "/dev/pts/3".
    [[nodiscard]] const QString& slavePath() const { return m_slavePath; }
    // What a serial link opens: the symbolic link when there is one, else the slave.
    [[nodiscard]] const QString& devicePath() const { return m_linkPath.isEmpty() ? m_slavePath : m_linkPath; }
    // For a simulator that waits for bytes in its own poll(2) or event loop.
    // Non-blocking.
    [[nodiscard]] int masterDescriptor() const { return m_master; }

    // Writes all the bytes to the master, waiting at most `timeout` for room
    // while the slave's input is full. Nothing on success.
    [[nodiscard]] std::optional<QString> write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout);
    // Collects up to `count` bytes from the master for at most `timeout` in
    // all; fewer when the time runs out, none when nothing came.
    [[nodiscard]] PseudoTerminalRead read(std::size_t count, std::chrono::milliseconds timeout);

private:
    PseudoTerminal(int master, int slave, QString slavePath, QString linkPath);
    void release() noexcept;

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_linkPath;
};

}  // namespace brezmor
