#pragma once

#include "usb/hid_transport.h"

namespace brezmor {

// Real HID devices through hidapi's hidraw backend. Every input report is
// given as report 0 with all the bytes the kernel hands over, which is
// exact for devices without numbered reports (the weather stations this
// serves); a device with numbered reports would show its ID as data[0].
class HidapiTransport final : public HidTransport {
public:
    HidapiTransport();
    ~HidapiTransport() override;
    HidapiTransport(const HidapiTransport&) = delete;
    HidapiTransport& operator=(const HidapiTransport&) = delete;

    [[nodiscard]] std::vector<HidDeviceInfo> enumerate() override;
    [[nodiscard]] OpenResult open(const HidDeviceInfo& device) override;
};

}  // namespace brezmor
