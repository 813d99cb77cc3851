#pragma once

#include "serial/pseudo_terminal.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brezmor {

// Bytes from a text, for writing and comparing short frames.
inline std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The value of a pseudo-terminal's result, or an exception with its failure,
// which fails the test with the reason.
template <typename Value>
Value TakeOrThrow(std::variant<Value, QString>&& result)
{
    if (auto* failure = std::get_if<QString>(&result))
        throw std::runtime_error(failure->toStdString());
    return std::get<Value>(std::move(result));
}

// A pseudo-terminal for a test: the serial link under test opens
// devicePath(), the test plays the station on the master side. A failure of
// the pair itself throws, which fails the test with the reason.
//
// The device is reached through a symbolic link of the test's own, as a
// user's `ComPortName` may name one. The port's lock file is named after the
// path opened, and the kernel hands a freed /dev/pts number straight to the
// next terminal, so test programs running side by side would otherwise
// contend for one lock.
class PtyPair {
public:
    PtyPair()
        : m_terminal(TakeOrThrow(PseudoTerminal::open(m_folder.filePath(QStringLiteral("tty")))))
    {
    }
    explicit PtyPair(const QString& linkPath)
        : m_terminal(TakeOrThrow(PseudoTerminal::open(linkPath)))
    {
    }

    [[nodiscard]] const QString& devicePath() const { return m_terminal.devicePath(); }
    [[nodiscard]] const QString& slavePath() const { return m_terminal.slavePath(); }

    void write(const std::vector<std::uint8_t>& bytes)
    {
        if (const std::optional<QString> failure = m_terminal.write(bytes, std::chrono::seconds(10)))
            throw std::runtime_error(failure->toStdString());
    }

    // Up to `count` bytes within `timeout`: the bytes the link sent.
    [[nodiscard]] std::vector<std::uint8_t> read(std::size_t count,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return TakeOrThrow(m_terminal.read(count, timeout));
    }

private:
    QTemporaryDir m_folder;
    PseudoTerminal m_terminal;
};

}  // namespace brezmor
