/*
 * Implements the two helpers that every link shares. readExactly builds a fixed-size read out of
 * repeated calls to the virtual read(), all against one deadline. SerialDeviceName turns the
 * station's name-or-number setting into a device path.
 */
#include "serial/serial_link.h"

#include <algorithm>

namespace brezmor {

SerialBytes SerialLink::readExactly(std::size_t count, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    // There is one deadline for the whole call, so each pass gets only the time still left rather
    // than a fresh time-out.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<std::uint8_t> bytes(count);
    std::size_t received = 0;
    while (received < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The remaining time is clamped at zero. Once the deadline has passed, read() is still
        // called once more with 0, which takes bytes already waiting without waiting for more.
        const SerialCount read = this->read(std::span(bytes).subspan(received), std::max(left, std::chrono::milliseconds(0)));
        if (const auto* error = std::get_if<SerialError>(&read))
            return *error;
        const std::size_t n = std::get<std::size_t>(read);
        // Nothing came in all the time that was left.
        if (n == 0)
            break;
        received += n;
    }
    if (received < count)
        return SerialError{SerialError::Kind::Timeout,
                           QStringLiteral("Timed out reading from %1: %2 of %3 bytes came")
                               .arg(devicePath())
                               .arg(received)
                               .arg(count)};
    return bytes;
}

std::optional<QString> SerialDeviceName(const QString& comPortName, int port)
{
    const QString name = comPortName.trimmed();
    if (!name.isEmpty())
        return name;
    if (port >= 1)
        return QStringLiteral("/dev/ttyS%1").arg(port - 1);
    return std::nullopt;
}

}  // namespace brezmor
