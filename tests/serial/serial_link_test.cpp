#include "serial/serial_link.h"

#include <gtest/gtest.h>

namespace brezmor {
namespace {

struct DeviceNameCase {
    const char* why;
    const char* comPortName;
    int port;
    std::optional<const char*> expected;
};

TEST(SerialDeviceName, NamedDeviceWinsAndPortNumbersCountFromOne)
{
    const DeviceNameCase cases[] = {
        {"a named device wins over the port number", "/dev/ttyUSB0", 3, "/dev/ttyUSB0"},
        {"a named device needs no port number", "/tmp/station", 0, "/tmp/station"},
        {"port 1 is the first serial port", "", 1, "/dev/ttyS0"},
        {"port 12 is the twelfth", "", 12, "/dev/ttyS11"},
        {"port 0 without a name is no station", "", 0, std::nullopt},
        {"a negative port is no station either", "", -1, std::nullopt},
        {"a name of blanks is no name", "  ", 2, "/dev/ttyS1"},
        {"blanks around a typed name are not part of it", " /dev/ttyACM0 ", 0, "/dev/ttyACM0"},
    };
    for (const DeviceNameCase& c : cases) {
        const std::optional<QString> name = SerialDeviceName(QString::fromUtf8(c.comPortName), c.port);
        if (c.expected)
            EXPECT_EQ(name.value_or(QStringLiteral("(no port)")).toStdString(), *c.expected) << c.why;
        else
            EXPECT_EQ(name, std::nullopt) << c.why << ": " << name.value_or(QString()).toStdString();
    }
}

}  // namespace
}  // namespace brezmor
