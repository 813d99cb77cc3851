#include "stations/ws2300_link.h"

#include "core/diagnostics.h"
#include "serial/serial_link.h"

#include <condition_variable>
#include <mutex>

namespace brezmor {
namespace {

constexpr std::uint8_t kResetCommand = 0x06;
constexpr std::uint8_t kResetAnswer = 0x02;
// A byte takes 4 ms at 2400 baud; a port that takes none for a second is
// stuck, and the try fails rather than the reader hanging on it.
constexpr std::chrono::milliseconds kWriteTimeout{1000};
// A line that never falls silent (another device, the wrong speed) would
// keep one reset attempt going for ever; a station answers within a few
// bytes.
constexpr int kMostSkippedBytes = 32;

// Sleeps unless the thread is asked to end first; false when it was.
bool PauseUnlessStopped(std::chrono::milliseconds pause, const std::stop_token& stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, stop, pause, [] { return false; }) && !stop.stop_requested();
}

}  // namespace

QString Ws2300HexBytes(std::span<const std::uint8_t> bytes)
{
    QString text;
    for (const std::uint8_t byte : bytes)
        text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
    return text;
}

Ws2300Link::Ws2300Link(SerialLink& port, ProgramLog& programLog, DebugLog& debugLog, Ws2300Timing timing)
    : m_port(port), m_programLog(programLog), m_debugLog(debugLog), m_timing(timing)
{
}

std::optional<std::uint8_t> Ws2300Link::readByte()
{
    std::uint8_t byte = 0;
    const SerialCount count = m_port.read(std::span(&byte, 1), m_timing.readTimeout);
    if (const std::size_t* n = std::get_if<std::size_t>(&count); n && *n == 1)
        return byte;
    return std::nullopt;
}

bool Ws2300Link::send(std::uint8_t byte)
{
    return !m_port.write(std::span(&byte, 1), kWriteTimeout).has_value();
}

bool Ws2300Link::reset(const std::stop_token& stop)
{
    for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
        if (stop.stop_requested())
            return false;
        (void)m_port.purge();
        if (send(kResetCommand)) {
            for (int skipped = 0; skipped < kMostSkippedBytes; ++skipped) {
                const std::optional<std::uint8_t> answer = readByte();
                if (!answer)
                    break;
                if (*answer == kResetAnswer) {
                    (void)m_port.purge();
                    return true;
                }
            }
        }
        if (!PauseUnlessStopped(attempt * m_timing.resetBackOffStep, stop))
            return false;
    }
    m_programLog.LogMessage(QStringLiteral("WS2300: Could not reset"));
    return false;
}

std::optional<Ws2300ExchangeFault> Ws2300Link::sendAndCheck(std::uint8_t byte, std::uint8_t expected)
{
    if (!send(byte))
        return Ws2300ExchangeFault::PortError;
    const std::optional<std::uint8_t> answer = readByte();
    if (!answer)
        return Ws2300ExchangeFault::NoReply;
    if (*answer != expected)
        return Ws2300ExchangeFault::BadEcho;
    return std::nullopt;
}

std::optional<Ws2300ExchangeFault> Ws2300Link::exchange(Ws2300Field field)
{
    const Ws2300Command command = Ws2300CommandBytes(field.address, field.bytes);
    const Ws2300Command echoes = Ws2300CommandEchoes(field.address, field.bytes);
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (const std::optional<Ws2300ExchangeFault> fault = sendAndCheck(command[i], echoes[i]))
            return fault;
    }
    for (std::size_t k = 0; k < field.bytes; ++k) {
        const std::optional<std::uint8_t> data = readByte();
        if (!data)
            return Ws2300ExchangeFault::NoReply;
        m_buffer.at(k) = *data;
    }
    const std::optional<std::uint8_t> checksum = readByte();
    if (!checksum)
        return Ws2300ExchangeFault::NoReply;
    if (*checksum != Ws2300Checksum(std::span(m_buffer).first(field.bytes)))
        return Ws2300ExchangeFault::BadChecksum;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Ws2300Link::read(Ws2300Field field, const std::stop_token& stop)
{
    bool received = false;
    for (int attempt = 0; attempt < kTries && !received && !stop.stop_requested(); ++attempt) {
        // A reset that failed is no reason to skip the exchange: the
        // station may have been in its command state all along.
        (void)reset(stop);
        received = !exchange(field).has_value();
    }
    if (stop.stop_requested())
        return std::nullopt;
    const std::span<const std::uint8_t> bytes = std::span(m_buffer).first(field.bytes);
    m_debugLog.writeLine(QStringLiteral("WS2300 data: ") + Ws2300HexBytes(bytes));
    if (!received) {
        m_programLog.LogMessage(QStringLiteral("WS2300: read max retries reached"));
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace brezmor
