#pragma once

#include "platform/datetime.h"
#include "serial/pseudo_terminal.h"
#include "stations/vantage/vantage_protocol.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace brezmor {

// What the simulated console holds and which faults it shows.
struct VantageSimulatorSettings {
    // The console's clock; the newest archive record was written at it.
    TDateTime consoleTime = EncodeDateTime(2024, 1, 15, 12, 0);
    int archiveIntervalMinutes = 30;
    // Records in the archive, oldest first, one interval apart. Five make a
    // download page; a console is usually part-way through its newest page.
    int archiveRecords = 18;
    // Configuration address 0x2B: bits 5-4 name the rain gauge (0x10 is
    // 0.2 mm a tip).
    std::uint8_t setupBits = 0x10;
    // The season's rain before the oldest archive record, in tips.
    int seasonRainClicksBefore = 500;
    // A DMPAFT stamp that names no stored record gets the whole archive, as
    // the manual says; otherwise the records after it.
    bool wholeArchiveUnlessExact = true;

    // Faults.
    // The first byte after a sleep wakes the console and is lost; it sleeps
    // after each LOOP packet.
    bool lossyWake = false;
    // Answers nothing at all (a console left in a setup screen).
    bool silent = false;
    // The next n LOOP packets, and archive pages, go out with a bad CRC.
    int badLoopPackets = 0;
    int badPages = 0;
    // Sent as it is for every LOOP request instead of the simulated weather:
    // a captured packet.
    std::optional<std::vector<std::uint8_t>> loopPacket;
};

// A Vantage Pro2 console's side of the serial protocol: wake-up, TEST, WRD,
// EEBRD, LOOP, GETTIME, SETTIME, DMPAFT and BARREAD, with CRCs, and faults
// on demand. It answers the bytes it is given; ServeVantage puts it on a
// pseudo-terminal. Safe to ask about from another thread while it serves.
class VantageSimulator {
public:
    explicit VantageSimulator(VantageSimulatorSettings settings);

    // Takes bytes the reader sent and returns the console's answer.
    [[nodiscard]] std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes);

    // The command lines received, in order ("LOOP 1", "DMPAFT", "BARREAD");
    // wake-ups and binary blocks are left out.
    [[nodiscard]] QStringList commands() const;
    // The time SETTIME set, if it was sent.
    [[nodiscard]] std::optional<VantageClockTime> timeSet() const;
    // Archive pages sent, resends included.
    [[nodiscard]] int pagesSent() const;
    [[nodiscard]] std::vector<VantageArchiveEntry> archive() const;
    // The readings every LOOP packet carries.
    [[nodiscard]] VantageLoop currentReadings() const;
    // The archive records' rain in tips, with the season's rain before them.
    [[nodiscard]] int seasonRainClicks() const;

private:
    enum class Expecting { Command, StampBlock, TimeBlock, DownloadStart, DownloadPage };

    void take(std::uint8_t byte, std::vector<std::uint8_t>& answer);
    void command(const std::vector<std::uint8_t>& line, std::vector<std::uint8_t>& answer);
    void stampReceived(std::vector<std::uint8_t>& answer);
    void timeReceived(std::vector<std::uint8_t>& answer);
    void sendPage(std::vector<std::uint8_t>& answer);
    [[nodiscard]] std::vector<std::uint8_t> loopPacket();

    VantageSimulatorSettings m_settings;
    std::vector<VantageArchiveEntry> m_archive;
    std::vector<std::uint8_t> m_eeprom;
    mutable std::mutex m_mutex;
    QStringList m_commands;
    std::optional<VantageClockTime> m_timeSet;
    bool m_asleep = true;
    Expecting m_expecting = Expecting::Command;
    std::vector<std::uint8_t> m_line;
    std::vector<std::uint8_t> m_block;
    // The download under way: the first slot of its first page, its pages,
    // the next page to send.
    int m_firstSlot = 0;
    int m_pages = 0;
    int m_page = 0;
    int m_pagesSent = 0;
};

// Answers a reader on the terminal's master side until `stop` is requested.
void ServeVantage(PseudoTerminal& terminal, VantageSimulator& simulator, const std::stop_token& stop);

// A simulated console on a pseudo-terminal of its own, served on a thread of
// its own for as long as it lives: what a test or the simulator program
// points a reader at.
class VantageSimulatorThread {
public:
    // With a `linkPath`, a symbolic link there names the device. A terminal
    // that cannot be made throws, naming why.
    explicit VantageSimulatorThread(VantageSimulatorSettings settings, const QString& linkPath = {});
    ~VantageSimulatorThread();
    VantageSimulatorThread(const VantageSimulatorThread&) = delete;
    VantageSimulatorThread& operator=(const VantageSimulatorThread&) = delete;

    [[nodiscard]] const QString& devicePath() const { return m_terminal.devicePath(); }
    [[nodiscard]] VantageSimulator& simulator() { return m_simulator; }

private:
    PseudoTerminal m_terminal;
    VantageSimulator m_simulator;
    std::jthread m_thread;
};

}  // namespace brezmor
