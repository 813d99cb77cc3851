#pragma once

#include <QMetaType>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace brezmor {

// The seam between a HID station reader and the system's HID devices: the
// hidapi transport for real devices, a fake holding a station's memory in
// tests. A transport and the devices it opens are used from one thread at a
// time; none of them is thread-safe.

// One HID device as the system lists it.
struct HidDeviceInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // What HidTransport::open takes, e.g. "/dev/hidraw3".
    QString path;

    friend bool operator==(const HidDeviceInfo&, const HidDeviceInfo&) = default;
};

// Why an operation failed, naming the operation and the device.
struct HidError {
    QString message;
};

// One input report: its report ID (0 on a device without numbered reports)
// and the data bytes after it.
struct HidInputReport {
    std::uint8_t reportId = 0;
    std::vector<std::uint8_t> data;
};

// No report came within the time-out.
struct HidTimeout {};

using HidReadResult = std::variant<HidInputReport, HidTimeout, HidError>;
// The bytes written, report ID included.
using HidWriteResult = std::variant<std::size_t, HidError>;

class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Sends one output report. Its first byte is the report ID, 0 on a device
    // without numbered reports, so a report of 8 data bytes is 9 bytes here.
    [[nodiscard]] virtual HidWriteResult write(std::span<const std::uint8_t> report) = 0;
    // The next input report, waiting at most `timeout` for it. An error means
    // the device is gone (unplugged) or unusable; it is not opened again.
    [[nodiscard]] virtual HidReadResult read(std::chrono::milliseconds timeout) = 0;
};

class HidTransport {
public:
    virtual ~HidTransport() = default;

    // The HID devices present now.
    [[nodiscard]] virtual std::vector<HidDeviceInfo> enumerate() = 0;
    using OpenResult = std::variant<std::unique_ptr<HidDevice>, HidError>;
    // Opens a device for reading and writing; a device the user may not open
    // (no udev rule) is an error naming the path and the reason.
    [[nodiscard]] virtual OpenResult open(const HidDeviceInfo& device) = 0;
};

}  // namespace brezmor

Q_DECLARE_METATYPE(brezmor::HidDeviceInfo)
