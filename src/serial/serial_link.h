#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace brezmor {

enum class SerialParity { None, Even, Odd };
enum class SerialStopBits { One, Two };

// The line settings of a station's port. Flow control is always off: none of
// the serial stations uses hardware or software handshaking, and the WS2300
// needs DTR and RTS under the reader's own control.
struct SerialSettings {
    int baudRate = 9600;
    int dataBits = 8;
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
};

struct SerialError {
    enum class Kind {
        // No port is open: open() was never called, failed, or close() came first.
        NotOpen,
        // Not all the bytes came, or could be sent, within the time-out. The
        // line may be silent for a while and then work again.
        Timeout,
        // The device refused: missing, busy, without permission, gone (a USB
        // adapter pulled out), or unable to do it (DTR on a pseudo-terminal).
        PortError,
    };

    Kind kind;
    // Names the operation and the device, for the user or the log:
    // "Cannot open /dev/ttyUSB0: Permission denied".
    QString message;
};

// Nothing on success.
using SerialStatus = std::optional<SerialError>;
// How many bytes were read; 0 when none came within the time-out.
using SerialCount = std::variant<std::size_t, SerialError>;
using SerialBytes = std::variant<std::vector<std::uint8_t>, SerialError>;

// The port a serial station reader talks through. Readers depend on this
// seam only; QtSerialLink (serial/qt_serial_link.h) is the real port, and
// tests put a pseudo-terminal (serial/pseudo_terminal.h) behind it.
//
// Two ways of use, one per reader kind:
// - Blocking, on a worker thread (WS2300, Davis): read() and readExactly()
//   wait with a time-out, write() waits until the bytes are handed to the
//   device. No event loop is needed.
// - Event-driven, on the main thread (Oregon): dataAvailable() is emitted
//   when bytes arrive; the slot takes them all with read() and a time-out
//   of 0, which never waits. The signal comes again only when more arrive.
//
// A link belongs to the thread that creates it (a QObject's thread affinity):
// create, open, use and destroy it on one thread. A worker-thread reader
// therefore makes its link inside its own thread function, and a reader that
// opens on the main thread cannot hand the open link to a worker; it opens
// there instead. Nothing here is safe to call from two threads at once.
class SerialLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialLink() override = default;

    // Opens the device (a path such as "/dev/ttyS0" or "/dev/ttyUSB0") with
    // the given settings. A link that is open is closed first.
    [[nodiscard]] virtual SerialStatus open(const QString& devicePath, const SerialSettings& settings) = 0;
    // Safe when not open.
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // The device given to the last open(), for messages; empty before.
    [[nodiscard]] virtual QString devicePath() const = 0;

    // Waits at most `timeout` for the first byte, then returns at once with
    // the bytes already received, at most buffer.size() of them. A time-out
    // of 0 never waits.
    [[nodiscard]] virtual SerialCount read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
    // Hands all the bytes to the device, waiting at most `timeout` for it to
    // take them.
    [[nodiscard]] virtual SerialStatus write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) = 0;
    // Discards what has been received and not read, and what was written and
    // not yet sent: a command after a garbled answer starts clean.
    [[nodiscard]] virtual SerialStatus purge() = 0;
    // The modem control lines. A pseudo-terminal has none and reports a
    // PortError.
    [[nodiscard]] virtual SerialStatus setDtr(bool on) = 0;
    [[nodiscard]] virtual SerialStatus setRts(bool on) = 0;

    // Exactly `count` bytes, all within `timeout` in total. On a time-out the
    // bytes that did come are dropped; the error says how many there were.
    [[nodiscard]] SerialBytes readExactly(std::size_t count, std::chrono::milliseconds timeout);

Q_SIGNALS:
    // Bytes have arrived. Emitted on the link's thread from its event loop;
    // a blocking read may emit it too, from inside the read.
    void dataAvailable();
};

// The device of the station's port: a non-empty `Station`/`ComPortName`
// (any device, "/dev/ttyUSB0" or a pseudo-terminal) wins; otherwise
// `Station`/`Port` n of 1 or more is the n-th serial port, "/dev/ttyS<n-1>".
// Nothing when neither names a port (port 0 and no name): no station is
// connected.
[[nodiscard]] std::optional<QString> SerialDeviceName(const QString& comPortName, int port);

}  // namespace brezmor
