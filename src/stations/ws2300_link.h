#pragma once

#include "stations/ws2300_decode.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace brezmor {

class DebugLog;
class ProgramLog;
class SerialLink;

// Why one try of a read exchange failed.
enum class Ws2300ExchangeFault {
    // Nothing came within the read time-out: a silent or disconnected line.
    NoReply,
    // A command byte came back other than the station acknowledges it.
    BadEcho,
    // The data bytes do not add up to the checksum that followed them.
    BadChecksum,
    // The port would not take a command byte (gone, unplugged).
    PortError,
};

// The station's pace; tests of a silent line shorten it.
struct Ws2300Timing {
    // The longest wait for each byte of an answer.
    std::chrono::milliseconds readTimeout{175};
    // Reset attempt k waits k steps after it failed.
    std::chrono::milliseconds resetBackOffStep{5};
};

// The exchanges with a WS2300 over its serial line, on the reader's own
// thread: the reset that brings the station to its command state, the read
// exchange, and the retries around both. Every byte is sent and answered
// on its own, each answer awaited at most 175 ms.
class Ws2300Link {
public:
    static constexpr int kResetAttempts = 51;
    static constexpr int kTries = 20;

    Ws2300Link(SerialLink& port, ProgramLog& programLog, DebugLog& debugLog, Ws2300Timing timing = {});

    // Up to 51 attempts, attempt k waiting k x 5 ms after it failed: discard
    // what was received, send 06, and read until the station answers 02 (a
    // read that times out ends the attempt; other bytes are skipped). After
    // the last attempt "WS2300: Could not reset" goes to the program log.
    [[nodiscard]] bool reset(const std::stop_token& stop);
    // One try of the read exchange (the command, its echoes, the data bytes
    // and the checksum); nothing when it succeeded.
    [[nodiscard]] std::optional<Ws2300ExchangeFault> exchange(Ws2300Field field);
    // Up to 20 tries of a reset and the exchange. The data bytes, or nothing
    // when every try failed ("WS2300: read max retries reached" in the
    // program log) or the thread is asked to end. Either way the debug log
    // shows the bytes of the receive buffer.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> read(Ws2300Field field, const std::stop_token& stop);

private:
    [[nodiscard]] std::optional<std::uint8_t> readByte();
    [[nodiscard]] bool send(std::uint8_t byte);
    // Sends one byte and compares the station's answer with `expected`.
    [[nodiscard]] std::optional<Ws2300ExchangeFault> sendAndCheck(std::uint8_t byte, std::uint8_t expected);

    SerialLink& m_port;
    ProgramLog& m_programLog;
    DebugLog& m_debugLog;
    const Ws2300Timing m_timing;
    // The data bytes of the last exchange, as far as it came.
    std::array<std::uint8_t, kWs2300MaxReadBytes> m_buffer{};
};

// Bytes as the logs show them: two lower-case hexadecimal digits and a
// space each ("%.2x ").
[[nodiscard]] QString Ws2300HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace brezmor
