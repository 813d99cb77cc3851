#pragma once

#include "serial/serial_link.h"
#include "stations/vantage/vantage_protocol.h"

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <variant>
#include <vector>

namespace brezmor {

// How long the console may take, and how often it is asked again. A console
// wakes within about a second and answers a command at once; a download page
// takes a seventh of a second on the wire at 19200 baud.
struct VantageTimings {
    std::chrono::milliseconds wakeReply{1200};
    int wakeAttempts = 3;
    // For any answer the console owes: an ACK, a packet, a page.
    std::chrono::milliseconds reply{4000};
    // How long the line must stay quiet before an answer nobody reads (the
    // barometer command's) is taken as over.
    std::chrono::milliseconds quiet{500};
    // How often a garbled packet or page, or a refused block, is tried again.
    int blockAttempts = 3;
};

struct VantageLinkError {
    enum class Kind {
        // The device failed: not open, gone, refused by the system.
        Port,
        // The console did not wake, or owed an answer that never came.
        NoAnswer,
        // The console answered NAK or CANCEL every time.
        Refused,
        // Answers came but never passed their checks.
        Garbled,
        // The reader is closing.
        Stopped,
    };
    Kind kind;
    QString message;
};

using VantageLinkStatus = std::optional<VantageLinkError>;
template <typename Value>
using VantageLinkResult = std::variant<Value, VantageLinkError>;

// What an archive download brought: the records newer than the stamp asked
// for, oldest first, and, when it ended early, why. Whatever arrived before
// a failure is kept.
struct VantageDownload {
    std::vector<VantageArchiveEntry> records;
    VantageLinkStatus error;
};

// The conversation with the console over a serial link: the wake-up before
// every command, commands and their acknowledgements, CRC-checked blocks
// asked for again when garbled. Every wait has a time-out and every retry a
// limit, so a silent or garbled console never holds the calling thread for
// long; a stop request ends the retries and a download at the next step.
// Used on one thread, the link's.
class VantageLink {
public:
    explicit VantageLink(SerialLink& port, VantageTimings timings = {});

    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    // One line feed, answered by LF CR; tried wakeAttempts times, since a
    // sleeping console may lose the first byte it gets.
    [[nodiscard]] VantageLinkStatus wakeUp();
    // The station type byte: 16 for a Vantage Pro or Pro2, 17 for a Vue.
    [[nodiscard]] VantageLinkResult<int> stationType();
    // `count` bytes of the console's configuration memory from `address`.
    [[nodiscard]] VantageLinkResult<std::vector<std::uint8_t>> readEeprom(int address, int count);
    // One LOOP packet of current readings ("LOOP 1"): the console sleeps
    // again after it, so every packet starts with its own wake-up.
    [[nodiscard]] VantageLinkResult<VantageLoop> readLoop();
    [[nodiscard]] VantageLinkStatus setTime(const VantageClockTime& time);
    // The archive records after `stamp` (DMPAFT). `progress` hears of each
    // page taken. Records not newer than the stamp are dropped, since a
    // console sends its whole archive for a stamp that matches no record.
    [[nodiscard]] VantageDownload downloadAfter(VantageStamp stamp,
                                                const std::function<void(int pagesDone, int pages)>& progress);
    // Wakes the console, sends `text` as it is, and lets any answer pass.
    [[nodiscard]] VantageLinkStatus sendText(std::span<const std::uint8_t> text);

private:
    [[nodiscard]] bool stopped() const { return m_stop.stop_requested(); }
    [[nodiscard]] VantageLinkStatus write(std::span<const std::uint8_t> bytes);
    [[nodiscard]] VantageLinkStatus writeByte(std::uint8_t byte);
    // Wakes the console and sends the command with its one line feed.
    [[nodiscard]] VantageLinkStatus command(QByteArrayView text);
    // The one byte that answers a command or a block.
    [[nodiscard]] VantageLinkStatus expectAck(const QString& what);
    [[nodiscard]] VantageLinkResult<std::vector<std::uint8_t>> readBlock(std::size_t size, const QString& what);
    // Reads until the line has been quiet for a while, within `reply`.
    void drain();
    // One DMPAFT request up to the header.
    [[nodiscard]] VantageLinkResult<VantageDumpHeader> requestDownload(VantageStamp stamp);

    SerialLink& m_port;
    VantageTimings m_timings;
    std::stop_token m_stop;
};

}  // namespace brezmor
