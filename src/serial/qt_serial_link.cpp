/*
 * Implements the serial link over QSerialPort with blocking, time-limited calls. open configures
 * and opens the port. read, write, purge and the DTR and RTS setters each check that the port is
 * open and clear its error first, so a failure reflects only that call. Failures become a
 * SerialError of kind NotOpen, PortError or Timeout. The port's readyRead is forwarded as
 * dataAvailable.
 */
#include "serial/qt_serial_link.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QSerialPort>

#include <algorithm>
#include <limits>

namespace brezmor {
namespace {

// Qt waits take whole milliseconds as an int, where -1 would mean forever.
int WaitMs(std::chrono::milliseconds timeout)
{
    // Negative timeouts become 0, never Qt's -1 for waiting forever, and counts beyond int are
    // capped; so -5 ms waits 0 ms.
    return int(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, std::numeric_limits<int>::max()));
}

// Only 5 to 8 bits map to a Qt value; open refuses anything else before touching the port.
std::optional<QSerialPort::DataBits> QtDataBits(int dataBits)
{
    switch (dataBits) {
    case 5:
        return QSerialPort::Data5;
    case 6:
        return QSerialPort::Data6;
    case 7:
        return QSerialPort::Data7;
    case 8:
        return QSerialPort::Data8;
    default:
        return std::nullopt;
    }
}

// None, and any value outside the enum, gives no parity.
QSerialPort::Parity QtParity(SerialParity parity)
{
    switch (parity) {
    case SerialParity::Even:
        return QSerialPort::EvenParity;
    case SerialParity::Odd:
        return QSerialPort::OddParity;
    case SerialParity::None:
        break;
    }
    return QSerialPort::NoParity;
}

// Anything but Two gives one stop bit.
QSerialPort::StopBits QtStopBits(SerialStopBits stopBits)
{
    return stopBits == SerialStopBits::Two ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

// A thread not started by QThread (a reader's std::jthread) has no event
// dispatcher until an event loop is made there, and the port's socket
// notifiers need one.
void EnsureEventDispatcher()
{
    if (QAbstractEventDispatcher::instance() == nullptr)
        const QEventLoop makesTheDispatcher;
}

// A wait that ended without data and without a fault of the port.
bool IsQuietLine(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::NoError || error == QSerialPort::TimeoutError;
}

}  // namespace

QtSerialLink::QtSerialLink(QObject* parent)
    : SerialLink(parent)
    , m_port(new QSerialPort(this))
{
    // Runs in the constructing thread, which is the thread the port belongs to as a child of this
    // object.
    EnsureEventDispatcher();
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::dataAvailable);
}

QtSerialLink::~QtSerialLink()
{
    close();
}

SerialStatus QtSerialLink::open(const QString& devicePath, const SerialSettings& settings)
{
    // Closing first lets a link be reopened with other settings.
    close();
    // Stored before any check, so error texts name this device even when the open fails.
    m_devicePath = devicePath;
    const std::optional<QSerialPort::DataBits> dataBits = QtDataBits(settings.dataBits);
    if (!dataBits)
        return SerialError{SerialError::Kind::PortError, QStringLiteral("Cannot open %1: %2 data bits are not possible")
                                                             .arg(devicePath)
                                                             .arg(settings.dataBits)};
    m_port->setPortName(devicePath);
    m_port->setBaudRate(settings.baudRate);
    m_port->setDataBits(*dataBits);
    m_port->setParity(QtParity(settings.parity));
    m_port->setStopBits(QtStopBits(settings.stopBits));
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Otherwise a leftover error would be read by portError as the open's cause.
    m_port->clearError();
    if (!m_port->open(QIODevice::ReadWrite))
        return portError(QStringLiteral("open %1").arg(devicePath));
    return std::nullopt;
}

void QtSerialLink::close()
{
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
}

bool QtSerialLink::isOpen() const
{
    return m_port->isOpen();
}

SerialCount QtSerialLink::read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    const QString operation = QStringLiteral("read from %1").arg(target());
    if (!m_port->isOpen())
        return notOpen(operation);
    if (buffer.empty())
        return std::size_t{0};
    m_port->clearError();
    // Bytes already buffered are read without waiting; only an empty buffer waits, for up to the
    // timeout.
    if (m_port->bytesAvailable() == 0 && !m_port->waitForReadyRead(WaitMs(timeout))) {
        // A wait that ends quietly on a port still open is an empty read of 0 bytes, not an error.
        if (IsQuietLine(m_port->error()) && m_port->isOpen()) {
            m_port->clearError();
            return std::size_t{0};
        }
        return portError(operation);
    }
    // Returns what is buffered, up to the buffer's size, which may be fewer bytes than asked for.
    const qint64 n = m_port->read(reinterpret_cast<char*>(buffer.data()), qint64(buffer.size()));
    if (n < 0)
        return portError(operation);
    return std::size_t(n);
}

SerialStatus QtSerialLink::write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    const QString operation = QStringLiteral("write to %1").arg(target());
    if (!m_port->isOpen())
        return notOpen(operation);
    m_port->clearError();
    // Qt queues the whole block, and the loop below then waits for it to leave the port.
    if (m_port->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return portError(operation);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (m_port->bytesToWrite() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Example: 10 bytes with 4 still queued at the deadline give "4 of 10 bytes not taken".
        if (left <= std::chrono::milliseconds(0))
            return SerialError{SerialError::Kind::Timeout, QStringLiteral("Timed out writing to %1: %2 of %3 bytes not taken")
                                                               .arg(target())
                                                               .arg(m_port->bytesToWrite())
                                                               .arg(bytes.size())};
        if (!m_port->waitForBytesWritten(WaitMs(left))) {
            // A quiet, unfinished wait loops back to the deadline check instead of failing.
            if (!IsQuietLine(m_port->error()) || !m_port->isOpen())
                return portError(operation);
            m_port->clearError();
        }
    }
    return std::nullopt;
}

SerialStatus QtSerialLink::purge()
{
    const QString operation = QStringLiteral("purge %1").arg(target());
    if (!m_port->isOpen())
        return notOpen(operation);
    m_port->clearError();
    // Discards bytes waiting in both directions.
    if (!m_port->clear(QSerialPort::AllDirections))
        return portError(operation);
    return std::nullopt;
}

SerialStatus QtSerialLink::setDtr(bool on)
{
    const QString operation = QStringLiteral("set DTR on %1").arg(target());
    if (!m_port->isOpen())
        return notOpen(operation);
    m_port->clearError();
    if (!m_port->setDataTerminalReady(on))
        return portError(operation);
    return std::nullopt;
}

SerialStatus QtSerialLink::setRts(bool on)
{
    const QString operation = QStringLiteral("set RTS on %1").arg(target());
    if (!m_port->isOpen())
        return notOpen(operation);
    m_port->clearError();
    if (!m_port->setRequestToSend(on))
        return portError(operation);
    return std::nullopt;
}

QString QtSerialLink::target() const
{
    // Used before any open, when no device has been named yet.
    return m_devicePath.isEmpty() ? QStringLiteral("the serial port") : m_devicePath;
}

SerialError QtSerialLink::notOpen(const QString& operation) const
{
    return SerialError{SerialError::Kind::NotOpen, QStringLiteral("Cannot %1: the port is not open").arg(operation)};
}

SerialError QtSerialLink::portError(const QString& operation)
{
    // A hung-up terminal (a USB adapter pulled out, a simulator stopped)
    // reads as end of file, which Qt reports as a read error with whatever
    // errno an earlier call left behind; that text would mislead.
    const QString reason = m_port->error() == QSerialPort::ReadError ? QStringLiteral("the device hung up or was removed")
                                                                      : m_port->errorString();
    // Cleared after its text is taken, leaving the port with no pending error.
    m_port->clearError();
    return SerialError{SerialError::Kind::PortError, QStringLiteral("Cannot %1: %2").arg(operation, reason)};
}

}  // namespace brezmor
