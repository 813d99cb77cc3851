#pragma once

#include "serial/serial_link.h"

class QSerialPort;

namespace brezmor {

// A serial link on a real device through Qt SerialPort. The port object is
// made in the constructor and shares the link's thread, so the rules of
// SerialLink hold exactly: construct the link on the thread that will use
// it. On a worker thread without an event loop the blocking calls work on
// their own; dataAvailable() needs the thread's event loop to run.
class QtSerialLink final : public SerialLink {
    Q_OBJECT
public:
    explicit QtSerialLink(QObject* parent = nullptr);
    ~QtSerialLink() override;

    [[nodiscard]] SerialStatus open(const QString& devicePath, const SerialSettings& settings) override;
    void close() override;
    [[nodiscard]] bool isOpen() const override;
    [[nodiscard]] QString devicePath() const override { return m_devicePath; }

    [[nodiscard]] SerialCount read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    [[nodiscard]] SerialStatus write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override;
    [[nodiscard]] SerialStatus purge() override;
    [[nodiscard]] SerialStatus setDtr(bool on) override;
    [[nodiscard]] SerialStatus setRts(bool on) override;

private:
    // The device for messages, also before any open().
    [[nodiscard]] QString target() const;
    // `operation` reads as "Cannot <operation>: <why>", e.g. "read from /dev/ttyS0".
    [[nodiscard]] SerialError notOpen(const QString& operation) const;
    // The port's own error, which is then cleared so that it is reported once.
    [[nodiscard]] SerialError portError(const QString& operation);

    // A child of the link: it shares the link's thread and goes with it.
    QSerialPort* m_port;
    QString m_devicePath;
};

}  // namespace brezmor
