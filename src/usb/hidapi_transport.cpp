/*
 * Adapts hidapi to HidTransport: enumerate copies hidapi's device list into HidDeviceInfo values,
 * and open wraps an opened handle in a HidapiDevice that closes it on destruction. Each read or
 * write turns hidapi's negative, zero or positive counts into the error, time-out or data
 * variants. hid_init and hid_exit bracket the transport's life.
 */
#include "usb/hidapi_transport.h"

#include <hidapi/hidapi.h>

#include <QtGlobal>

#include <array>
#include <cerrno>

namespace brezmor {
namespace {

// The longest report a full-speed device sends, with room for a report ID.
constexpr std::size_t kLongestReport = 65;

QString ErrorText(hid_device* device)
{
    const wchar_t* text = hid_error(device);
    return text ? QString::fromWCharArray(text) : QStringLiteral("unknown error");
}

class HidapiDevice final : public HidDevice {
public:
    HidapiDevice(hid_device* device, QString path) : m_device(device), m_path(std::move(path)) {}
    ~HidapiDevice() override { hid_close(m_device); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    HidWriteResult write(std::span<const std::uint8_t> report) override
    {
        const int written = hid_write(m_device, report.data(), report.size());
        if (written < 0)
            return HidError{QStringLiteral("cannot write to %1: %2").arg(m_path, ErrorText(m_device))};
        return static_cast<std::size_t>(written);
    }

    HidReadResult read(std::chrono::milliseconds timeout) override
    {
        std::array<std::uint8_t, kLongestReport> buffer{};
        // Reads into a buffer of 65 bytes. The millisecond time-out is narrowed to the int that
        // hidapi takes.
        const int count = hid_read_timeout(m_device, buffer.data(), buffer.size(), static_cast<int>(timeout.count()));
        if (count < 0)
            return HidError{QStringLiteral("cannot read from %1: %2").arg(m_path, ErrorText(m_device))};
        if (count == 0)
            return HidTimeout{};
        // The report ID is always given as 0, and all count bytes are given as data.
        return HidInputReport{0, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + count)};
    }

private:
    hid_device* m_device;
    QString m_path;
};

}  // namespace

HidapiTransport::HidapiTransport()
{
    hid_init();
}

HidapiTransport::~HidapiTransport()
{
    hid_exit();
}

std::vector<HidDeviceInfo> HidapiTransport::enumerate()
{
    std::vector<HidDeviceInfo> devices;
    // Vendor and product 0 ask hidapi for every HID device.
    hid_device_info* const list = hid_enumerate(0, 0);
    for (const hid_device_info* entry = list; entry; entry = entry->next)
        devices.push_back({entry->vendor_id, entry->product_id, QString::fromLocal8Bit(entry->path)});
    hid_free_enumeration(list);
    return devices;
}

HidTransport::OpenResult HidapiTransport::open(const HidDeviceInfo& device)
{
    const QByteArray path = device.path.toLocal8Bit();
    // errno is cleared first, so a leftover value from an earlier call is not taken for this
    // open's reason.
    errno = 0;
    hid_device* const opened = hid_open_path(path.constData());
    if (!opened) {
        // The system's reason ("Permission denied" without the udev rule)
        // says more than hidapi's own text.
        const QString reason = errno != 0 ? qt_error_string(errno) : ErrorText(nullptr);
        // Both the path and the reason go into the message, so the openFailed text names the
        // device.
        return HidError{QStringLiteral("cannot open %1: %2").arg(device.path, reason)};
    }
    return std::make_unique<HidapiDevice>(opened, device.path);
}

}  // namespace brezmor
