/*
 * Drives Ws2300Link over a pseudo-terminal against a station played either by a scripted thread or
 * by SimulatedWs2300. The tests check the bytes on the wire, the count of tries, and what reaches
 * the program and debug logs. Each test opens the fixture's QtSerialLink on the station's device
 * before building a link on it, and every read takes the fixture's stop token, which only the last
 * test triggers.
 */
#include "stations/ws2300_link.h"

#include "logging/logging_fixture.h"
#include "serial/qt_serial_link.h"
#include "simulated_ws2300.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <thread>

namespace brezmor {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// 2400 baud, eight data bits, no parity and one stop bit, used for the port in every test.
const SerialSettings kLine{2400, 8, SerialParity::None, SerialStopBits::One};

class Ws2300LinkTest : public LoggingTest {
protected:
    void SetUp() override { start(); }

    // A link on the test's thread: the blocking reads need no event loop.
    void open(const QString& device)
    {
        ASSERT_FALSE(m_port.open(device, kLine).has_value());
    }

    // Each call builds a new link on the one port; a test that counts across several reads keeps a
    // single link.
    [[nodiscard]] Ws2300Link link(Ws2300Timing timing = {})
    {
        return Ws2300Link(m_port, m_diagnostics->program, m_diagnostics->debug, timing);
    }

    [[nodiscard]] int programLogCount(const char* text) const
    {
        return static_cast<int>(programLogLines().filter(QString::fromLatin1(text)).size());
    }

    QtSerialLink m_port;
    // Stopped only in the last test, so the other reads run through all their tries.
    std::stop_source m_stop;
};

// The station's side played by hand, byte by byte: the reset, each command
// byte answered before the next is sent, the data and the checksum.
TEST_F(Ws2300LinkTest, AReadIsTheResetTheCommandByteByByteTheDataAndTheChecksum)
{
    PtyPair station;
    open(station.devicePath());
    // The reset 0x06 is answered with 0x02. The answer to the last command byte carries its echo
    // 0x33, the three data bytes, and the checksum 0x00 + 0x2C + 0x50 = 0x7C.
    const std::vector<std::pair<std::uint8_t, Bytes>> script = {
        {0x06, {0x02}},
        {0x82, {0x00}},
        {0x96, {0x15}},
        {0x8A, {0x22}},
        {0x9E, {0x37}},
        {0xCE, {0x33, 0x00, 0x2C, 0x50, 0x7C}},
    };
    Bytes received;
    // The scripted station answers a byte only if it is the one expected and stops at the first
    // mismatch, so the received bytes show how far the link got.
    std::thread playing([&] {
        for (const auto& [expected, answer] : script) {
            const Bytes got = station.read(1);
            received.insert(received.end(), got.begin(), got.end());
            if (got != Bytes{expected})
                return;
            station.write(answer);
        }
    });
    const std::optional<Bytes> data = link().read(kWs2300Wind, m_stop.get_token());
    playing.join();

    EXPECT_EQ(received, (Bytes{0x06, 0x82, 0x96, 0x8A, 0x9E, 0xCE}));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, (Bytes{0x00, 0x2C, 0x50}));
    // Received data is logged as lowercase hex pairs, each followed by a space.
    EXPECT_TRUE(debugLogText().contains(QStringLiteral("WS2300 data: 00 2c 50 \r\n")));
    EXPECT_EQ(programLogCount("WS2300:"), 0);
}

// Each wrong acknowledgement costs one try; the read goes on until one
// comes through whole.
TEST_F(Ws2300LinkTest, WrongAcknowledgementsAreRetriedUntilAReadComesThrough)
{
    Ws2300Mode::Options options;
    options.badEchoRate = 0.5;
    options.liveWeather = false;
    SimulatedWs2300 station(options, EncodeDateTime(2026, 1, 16, 12, 0));
    const Ws2300Field fields[] = {kWs2300IndoorTemp, kWs2300OutdoorTemp,  kWs2300DewPoint,         kWs2300WindChill,
                                  kWs2300Wind,       kWs2300RainTotal,    kWs2300RelativePressure, kWs2300HistoryDetails,
                                  kWs2300RainLastHour, kWs2300OutdoorHumidity};
    // The expected bytes are taken from the memory image before the station runs, so a retried
    // read must return exactly these.
    std::vector<Bytes> expected;
    for (const Ws2300Field& field : fields)
        expected.push_back(station.memory().read(field.address, field.bytes));
    station.run();
    open(station.devicePath());
    Ws2300Link ws2300 = link();

    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(ws2300.read(fields[i], m_stop.get_token()), expected[i]) << i;
    EXPECT_GT(station.mode().counts().badEchoes, 0);
    // Each try begins with a reset, so there is one reset per field plus one per bad echo: each
    // wrong acknowledgement costs exactly one extra try.
    EXPECT_EQ(station.mode().counts().resets, static_cast<int>(std::size(fields)) + station.mode().counts().badEchoes);
    EXPECT_EQ(programLogCount("WS2300: read max retries reached"), 0);
}

TEST_F(Ws2300LinkTest, AGarbledLineFailsTheReadAfterTwentyTries)
{
    Ws2300Mode::Options options;
    options.badEchoRate = 1.0;
    SimulatedWs2300 station(options, EncodeDateTime(2026, 1, 16, 12, 0));
    station.run();
    open(station.devicePath());

    // With every echo wrong, each of the kTries tries resets once and fails, and the retry limit
    // is logged only once.
    EXPECT_FALSE(link().read(kWs2300OutdoorTemp, m_stop.get_token()).has_value());
    EXPECT_EQ(station.mode().counts().resets, Ws2300Link::kTries);
    EXPECT_EQ(programLogCount("WS2300: read max retries reached"), 1);
    EXPECT_EQ(programLogCount("WS2300: Could not reset"), 0) << "the station answered every reset";
    EXPECT_TRUE(debugLogText().contains(QStringLiteral("WS2300 data: ")));
}

// A silent station: every reset attempt times out. On the station's own
// pace this costs minutes per read, so the test shortens the pace.
TEST_F(Ws2300LinkTest, ASilentLineFailsEveryResetAndTheRead)
{
    SimFaults faults;
    faults.silentAfter = 0ms;
    SimulatedWs2300 station(Ws2300Mode::Options{}, EncodeDateTime(2026, 1, 16, 12, 0), faults);
    station.run();
    open(station.devicePath());

    // The shortened timing keeps the many timed-out resets quick.
    EXPECT_FALSE(link({1ms, 0ms}).read(kWs2300IndoorTemp, m_stop.get_token()).has_value());
    EXPECT_EQ(programLogCount("WS2300: Could not reset"), Ws2300Link::kTries);
    EXPECT_EQ(programLogCount("WS2300: read max retries reached"), 1);
    EXPECT_GT(station.mode().counts().resets, 0) << "the station heard the resets and kept quiet";
}

// The close must not wait for twenty times fifty-one resets.
TEST_F(Ws2300LinkTest, AThreadAskedToEndReadsNothingAndLogsNothing)
{
    SimFaults faults;
    faults.silentAfter = 0ms;
    SimulatedWs2300 station(Ws2300Mode::Options{}, EncodeDateTime(2026, 1, 16, 12, 0), faults);
    station.run();
    open(station.devicePath());
    Ws2300Link ws2300 = link();

    std::thread reading([&] { EXPECT_FALSE(ws2300.read(kWs2300IndoorTemp, m_stop.get_token()).has_value()); });
    // Waiting for three resets puts the read inside its retry loop before the stop arrives.
    while (station.mode().counts().resets < 3)
        std::this_thread::sleep_for(1ms);
    m_stop.request_stop();
    reading.join();
    // A stopped read logs neither a failed reset nor the retry limit.
    EXPECT_EQ(programLogCount("WS2300:"), 0);
}

}  // namespace
}  // namespace brezmor
