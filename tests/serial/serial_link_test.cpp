/*
 * Checks SerialDeviceName, which picks a device from a typed name or a port number, and
 * QtSerialLink, the serial link used by the station readers, against pseudo-terminals from
 * PtyPair. Bytes must cross the link unchanged both ways. read returns what has come or zero on a
 * quiet line, while readExactly gathers pieces or times out with a count. Errors come back as
 * values: a missing device, impossible settings, a closed link, modem lines a pseudo-terminal
 * lacks, and a device that hangs up. Two usage styles are covered: event-driven on the main thread
 * through dataAvailable, and blocking on a worker thread with no event loop.
 */
#include "serial/serial_link.h"

#include "serial/qt_serial_link.h"
#include "support/pty_pair.h"
#include "support/run_events.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <thread>

namespace brezmor {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// Long enough never to run out on a loaded machine; a test that waits this
// long has failed anyway.
constexpr std::chrono::milliseconds kPatience = 10s;

// 2400 baud, 8 data bits, no parity and one stop bit, the line the WS2300 tests open with.
const SerialSettings kWs2300Line{2400, 8, SerialParity::None, SerialStopBits::One};

// Bytes a terminal in its usual cooked mode would change or swallow: line
// ends, XON and XOFF, interrupt, erase, end of file, NUL and 8-bit values.
const std::vector<std::uint8_t> kAwkwardBytes{0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0x04, 0x00, 0xFF, 0x80, 0x1A};

// Takes the first vector by value so it can be extended and returned without touching the caller's
// copy.
std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// ASSERT_ inside a helper returns only from the helper. A caller that needs to stop on failure
// must check for it, and these tests carry on and fail later.
void ExpectOpens(SerialLink& link, const QString& device)
{
    const SerialStatus opened = link.open(device, kWs2300Line);
    ASSERT_FALSE(opened) << opened->message.toStdString();
    ASSERT_TRUE(link.isOpen());
}

// Turns an error into a test failure plus an empty result, so callers compare only byte vectors.
std::vector<std::uint8_t> ReadAll(SerialLink& link, std::size_t count)
{
    const SerialBytes read = link.readExactly(count, kPatience);
    if (const auto* error = std::get_if<SerialError>(&read)) {
        ADD_FAILURE() << error->message.toStdString();
        return {};
    }
    return std::get<std::vector<std::uint8_t>>(read);
}

struct DeviceNameCase {
    const char* why;
    const char* comPortName;
    int port;
    std::optional<const char*> expected;
};

// Port numbers count from 1 while device names count from 0, so port 12 is /dev/ttyS11. A name is
// trimmed first, and one that is blank after trimming falls back to the port. No name and a port
// below 1 give no device.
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

TEST(QtSerialLink, BytesCrossUnchangedBothWays)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());
    EXPECT_EQ(link.devicePath(), pty.devicePath());

    // The command is followed by bytes that cooked-mode processing would alter, so this only
    // passes if the port is in raw mode in both directions.
    const std::vector<std::uint8_t> command = Joined(Bytes("\x06\x82\x96"), kAwkwardBytes);
    const SerialStatus written = link.write(command, kPatience);
    ASSERT_FALSE(written) << written->message.toStdString();
    EXPECT_EQ(pty.read(command.size()), command);

    const std::vector<std::uint8_t> answer = Joined(kAwkwardBytes, Bytes("\x02\x15\x22"));
    pty.write(answer);
    EXPECT_EQ(ReadAll(link, answer.size()), answer);
}

TEST(QtSerialLink, AQuietLineTimesOutWithNothingRead)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());

    std::array<std::uint8_t, 8> buffer{};
    // A 50 ms read on a silent line succeeds with zero bytes rather than returning a timeout
    // error.
    const SerialCount read = link.read(buffer, 50ms);
    ASSERT_TRUE(std::holds_alternative<std::size_t>(read)) << std::get<SerialError>(read).message.toStdString();
    EXPECT_EQ(std::get<std::size_t>(read), 0u);
    EXPECT_TRUE(link.isOpen()) << "a silent line is no reason to close";

    // The line works again once the station answers.
    pty.write(Bytes("A"));
    EXPECT_EQ(ReadAll(link, 1), Bytes("A"));
}

TEST(QtSerialLink, ReadReturnsWhatHasComeWithoutWaitingForMore)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());
    pty.write(Bytes("abc"));

    std::array<std::uint8_t, 3> buffer{};
    std::size_t received = 0;
    // Up to three reads, each filling the rest of the buffer. The bytes may come in pieces, but
    // the loop stops as soon as all three are in.
    for (int turn = 0; turn < 3 && received < buffer.size(); ++turn) {
        const SerialCount read = link.read(std::span(buffer).subspan(received), kPatience);
        ASSERT_TRUE(std::holds_alternative<std::size_t>(read)) << std::get<SerialError>(read).message.toStdString();
        received += std::get<std::size_t>(read);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), Bytes("abc"));

    std::array<std::uint8_t, 1> one{};
    const SerialCount nothingLeft = link.read(one, 0ms);
    // With nothing left and a zero wait, read returns 0 immediately.
    EXPECT_EQ(std::get<std::size_t>(nothingLeft), 0u) << "a time-out of 0 must not wait";
}

TEST(QtSerialLink, ReadExactlyGathersBytesThatArriveInPieces)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());

    pty.write(Bytes("\x01\x02"));
    // The second piece is written from another thread after a delay, so readExactly must keep
    // waiting after the first piece instead of returning it. jthread joins at scope end.
    std::jthread station([&pty] {
        // Late enough that the link has taken the first piece and waits again.
        std::this_thread::sleep_for(100ms);
        pty.write(Bytes("\x03\x04\x05"));
    });
    EXPECT_EQ(ReadAll(link, 5), Bytes("\x01\x02\x03\x04\x05"));
}

TEST(QtSerialLink, ReadExactlyTimesOutWhenTheAnswerStopsShort)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());
    pty.write(Bytes("\x01\x02\x03"));

    const SerialBytes read = link.readExactly(5, 200ms);
    ASSERT_TRUE(std::holds_alternative<SerialError>(read)) << "five bytes were asked for, three came";
    const SerialError& error = std::get<SerialError>(read);
    EXPECT_EQ(error.kind, SerialError::Kind::Timeout);
    // The timeout message names the device and how many of the requested bytes came, here 3 of 5.
    EXPECT_EQ(error.message.toStdString(), "Timed out reading from " + pty.devicePath().toStdString() + ": 3 of 5 bytes came");
}

TEST(QtSerialLink, PurgeDiscardsWhatWasReceivedAndNotRead)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());

    // The first byte read proves the garbled answer has reached the port;
    // the rest of it waits, part in the link's buffer, part in the kernel's.
    pty.write(Bytes("garbled answer"));
    // Reading one byte proves the answer has arrived before purge runs; otherwise purge could run
    // first and the leftovers would arrive afterwards.
    ASSERT_EQ(ReadAll(link, 1), Bytes("g"));

    const SerialStatus purged = link.purge();
    ASSERT_FALSE(purged) << purged->message.toStdString();
    pty.write(Bytes("OK"));
    // Only the bytes written after the purge are read, so both the link's buffer and the kernel's
    // were emptied.
    EXPECT_EQ(ReadAll(link, 2), Bytes("OK"));
}

TEST(QtSerialLink, AMissingDeviceIsNamedInTheError)
{
    // A name of its own: the port's lock file is named after the device, and
    // test programs running side by side must not take each other's lock.
    const QTemporaryDir folder;
    const QString device = folder.filePath(QStringLiteral("ttyMissing"));
    QtSerialLink link;
    const SerialStatus opened = link.open(device, kWs2300Line);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind, SerialError::Kind::PortError);
    EXPECT_EQ(opened->message.toStdString(), "Cannot open " + device.toStdString() + ": No such file or directory");
    EXPECT_FALSE(link.isOpen());

    std::array<std::uint8_t, 1> buffer{};
    // After a failed open, the link still remembers the device name and reports NotOpen with it.
    const SerialCount read = link.read(buffer, 0ms);
    ASSERT_TRUE(std::holds_alternative<SerialError>(read));
    EXPECT_EQ(std::get<SerialError>(read).kind, SerialError::Kind::NotOpen);
    EXPECT_EQ(std::get<SerialError>(read).message.toStdString(),
              "Cannot read from " + device.toStdString() + ": the port is not open");
}

TEST(QtSerialLink, ImpossibleLineSettingsAreRefusedByName)
{
    PtyPair pty;
    QtSerialLink link;
    // Nine data bits cannot be set, and the open fails with a PortError that names the device and
    // the count instead of opening with some other setting.
    const SerialStatus opened = link.open(pty.devicePath(), SerialSettings{9600, 9, SerialParity::None, SerialStopBits::One});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind, SerialError::Kind::PortError);
    EXPECT_EQ(opened->message.toStdString(), "Cannot open " + pty.devicePath().toStdString() + ": 9 data bits are not possible");
    EXPECT_FALSE(link.isOpen());
}

TEST(QtSerialLink, EveryOperationOnAClosedLinkSaysItIsNotOpen)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());
    link.close();
    EXPECT_FALSE(link.isOpen());

    std::array<std::uint8_t, 1> buffer{};
    // Reduces a result to its error kind, if any. SerialStatus is an optional error, while the
    // other results are variants holding either data or a SerialError. No error gives nullopt,
    // which fails the NotOpen check below.
    const auto kindOf = [](const auto& result) -> std::optional<SerialError::Kind> {
        if constexpr (std::is_same_v<std::decay_t<decltype(result)>, SerialStatus>)
            return result ? std::optional(result->kind) : std::nullopt;
        else if (const auto* error = std::get_if<SerialError>(&result))
            return error->kind;
        return std::nullopt;
    };
    // std::function lets operations with different result types share one table, each named for
    // the failure message.
    const std::pair<const char*, std::function<std::optional<SerialError::Kind>()>> operations[] = {
        {"read", [&] { return kindOf(link.read(buffer, 0ms)); }},
        {"readExactly", [&] { return kindOf(link.readExactly(1, 0ms)); }},
        {"write", [&] { return kindOf(link.write(buffer, 0ms)); }},
        {"purge", [&] { return kindOf(link.purge()); }},
        {"setDtr", [&] { return kindOf(link.setDtr(false)); }},
        {"setRts", [&] { return kindOf(link.setRts(true)); }},
    };
    for (const auto& [name, operation] : operations)
        EXPECT_EQ(operation(), SerialError::Kind::NotOpen) << name;
}

TEST(QtSerialLink, ReopeningTakesTheNewDevice)
{
    PtyPair first;
    PtyPair second;
    QtSerialLink link;
    ExpectOpens(link, first.devicePath());
    // Opening again without an explicit close switches the link to the second device.
    ExpectOpens(link, second.devicePath());
    EXPECT_EQ(link.devicePath(), second.devicePath());

    second.write(Bytes("2"));
    EXPECT_EQ(ReadAll(link, 1), Bytes("2"));
}

// A pseudo-terminal has no modem lines; the WS2300 reader sets them after
// opening and must be told, not stopped.
TEST(QtSerialLink, ModemLinesOnAPseudoTerminalFailAsValues)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());

    // Setting DTR or RTS may fail on a pseudo-terminal. When it does, the error must be a
    // PortError that names the device, and the link must stay usable.
    for (const SerialStatus& status : {link.setDtr(false), link.setRts(true)}) {
        if (status) {
            EXPECT_EQ(status->kind, SerialError::Kind::PortError);
            EXPECT_TRUE(status->message.contains(pty.devicePath())) << status->message.toStdString();
        }
    }
    // The line still carries bytes afterwards.
    pty.write(Bytes("ok"));
    EXPECT_EQ(ReadAll(link, 2), Bytes("ok"));
}

TEST(QtSerialLink, ADeviceThatGoesAwayIsAPortErrorNotASilentLine)
{
    auto pty = std::make_unique<PtyPair>();
    const QString device = pty->devicePath();
    QtSerialLink link;
    ExpectOpens(link, device);
    // Destroying the pair closes the master, so the slave sees a hang-up.
    pty.reset();

    // A reader that took this for a quiet line would poll a dead port forever.
    std::array<std::uint8_t, 1> buffer{};
    // The read must end with a PortError well before kPatience, instead of returning zero bytes as
    // a quiet line would.
    const SerialCount read = link.read(buffer, kPatience);
    ASSERT_TRUE(std::holds_alternative<SerialError>(read));
    EXPECT_EQ(std::get<SerialError>(read).kind, SerialError::Kind::PortError);
    EXPECT_EQ(std::get<SerialError>(read).message.toStdString(),
              "Cannot read from " + device.toStdString() + ": the device hung up or was removed");
}

// The Oregon reader: no blocking, the main thread's event loop reports bytes.
TEST(QtSerialLink, DataAvailableIsEmittedOnTheMainThread)
{
    PtyPair pty;
    QtSerialLink link;
    ExpectOpens(link, pty.devicePath());
    std::vector<std::uint8_t> received;
    std::vector<std::thread::id> threads;
    // The handler records its thread and drains what is available with a zero-wait read, as an
    // event-driven reader does.
    QObject::connect(&link, &SerialLink::dataAvailable, [&] {
        threads.push_back(std::this_thread::get_id());
        std::array<std::uint8_t, 64> buffer{};
        const SerialCount read = link.read(buffer, 0ms);
        ASSERT_TRUE(std::holds_alternative<std::size_t>(read)) << std::get<SerialError>(read).message.toStdString();
        received.insert(received.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(std::get<std::size_t>(read)));
    });

    const std::vector<std::uint8_t> frame = Bytes("\xFF\xFF\x03\x00\x21\x43\x65\x17\x09"sv);
    pty.write(frame);
    // The frame may arrive over several signals, so events are processed until all its bytes are
    // in.
    RunEventsUntil([&] { return received.size() >= frame.size(); });

    EXPECT_EQ(received, frame);
    ASSERT_FALSE(threads.empty());
    // Each emission must run on the thread that owns the link, which here is the test's main
    // thread.
    for (const std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// The WS2300 and Davis readers: the link is made, opened and used on the
// reader's own thread, with no event loop there.
TEST(QtSerialLink, BlockingExchangesOnAWorkerThread)
{
    PtyPair pty;
    const QString device = pty.devicePath();
    // The latch holds the test back until the worker has tried to open, so the master is not read
    // before the port exists.
    std::latch opened(1);
    std::promise<std::vector<std::uint8_t>> answer;
    std::future<std::vector<std::uint8_t>> answered = answer.get_future();
    std::jthread reader([&] {
        QtSerialLink link;
        const SerialStatus status = link.open(device, kWs2300Line);
        opened.count_down();
        if (status) {
            // On a failed open the promise still gets a value, so the wait below ends with a
            // mismatch instead of hanging.
            answer.set_value({});
            return;
        }
        // Command and answer, twice, as a reader does for each quantity.
        std::vector<std::uint8_t> all;
        for (const char* command : {"\x06", "\x82"}) {
            // A write error ends the exchange early; a read error adds nothing, so the final
            // comparison shows the shortfall.
            if (link.write(Bytes(command), kPatience))
                break;
            const SerialBytes reply = link.readExactly(2, kPatience);
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&reply))
                all.insert(all.end(), bytes->begin(), bytes->end());
        }
        answer.set_value(all);
    });

    opened.wait();
    // Each command is read from the master before its answer is written, which keeps the exchange
    // in lockstep with the worker.
    EXPECT_EQ(pty.read(1), Bytes("\x06"));
    pty.write(Bytes("\x02\x00"sv));
    EXPECT_EQ(pty.read(1), Bytes("\x82"));
    pty.write(Bytes("\x00\x15"sv));
    // The wait is bounded by kPatience so that a stuck worker fails the test. get is only reached
    // once the value is ready.
    ASSERT_EQ(answered.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(answered.get(), Bytes("\x02\x00\x00\x15"sv));
}

}  // namespace
}  // namespace brezmor
