/*
 * Plays a Vantage console on a byte stream. receive() passes each byte to take(). take() is a
 * state machine that collects a command line, a fixed-size time or stamp block, or download
 * acknowledgements. Finished lines go to command(), which answers or switches the state. The
 * constructor fills an archive that ends at the console time, and DMPAFT sends it page by page.
 * One mutex guards receive() and the accessors, so tests can read while ServeVantage, on
 * VantageSimulatorThread's thread, pumps terminal bytes into receive().
 */
#include "vantage_mode.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <variant>

#include <poll.h>

namespace brezmor {
namespace {

// EEBRD reads must lie wholly within these bytes.
constexpr std::size_t kEepromSize = 4096;
constexpr std::uint8_t kVantageProType = 16;

// A plausible winter afternoon in tenths, thousandths and tips, varying
// with the record so that every replayed value can be told apart.
VantageArchiveEntry SimulatedRecord(int index, TDateTime time)
{
    VantageArchiveEntry entry;
    entry.time = time;
    entry.stamp = VantageStamp::of(time);
    // Record 3, for example, gives 43.1 °F outside, 73 % humidity, 68.3 °F inside, 29.921 inHg, no
    // rain, wind 6/12 mph and direction code 3. Each index with index % 4 == 1 gets 2 clicks of
    // rain at 24 clicks an hour.
    entry.outsideTempTenthsF = 420 + (index * 37) % 100;
    entry.outsideHumidityPct = 70 + index % 20;
    entry.insideTempTenthsF = 680 + index % 10;
    entry.insideHumidityPct = 40;
    entry.barometerThousandthsInHg = 29900 + (index * 7) % 200;
    entry.rainClicks = index % 4 == 1 ? 2 : 0;
    entry.highRainRateClicksPerHour = index % 4 == 1 ? 24 : 0;
    entry.windAverageMph = 3 + index % 5;
    entry.windHighMph = 9 + index % 5;
    entry.windHighDirectionCode = index % 16;
    return entry;
}

void Append(std::vector<std::uint8_t>& answer, std::span<const std::uint8_t> bytes)
{
    answer.insert(answer.end(), bytes.begin(), bytes.end());
}

void Append(std::vector<std::uint8_t>& answer, const char* text)
{
    // QByteArray stops at the text's terminating null, so that byte is not sent.
    const QByteArray bytes(text);
    answer.insert(answer.end(), bytes.begin(), bytes.end());
}

// A block whose CRC the line garbled on the way.
void Garble(std::vector<std::uint8_t>& block)
{
    // An XOR with a nonzero constant always changes the CRC byte, so the check fails.
    block.back() ^= 0x5A;
}

}  // namespace

VantageSimulator::VantageSimulator(VantageSimulatorSettings settings)
    : m_settings(std::move(settings))
    , m_eeprom(kEepromSize, 0)
{
    // A negative record count gives an empty archive. The last record is stamped at the console
    // time and each earlier one an interval before: 3 records at 5 minutes give -10, -5 and 0
    // minutes.
    const int count = std::max(0, m_settings.archiveRecords);
    for (int index = 0; index < count; ++index) {
        const TDateTime time = m_settings.consoleTime - (count - 1 - index) * m_settings.archiveIntervalMinutes * kOneMinute;
        m_archive.push_back(SimulatedRecord(index, time));
    }
    m_eeprom[0x2B] = m_settings.setupBits;
    // The rain season starts in January.
    m_eeprom[0x2C] = 1;
    m_eeprom[0x2D] = static_cast<std::uint8_t>(m_settings.archiveIntervalMinutes);
}

std::vector<std::uint8_t> VantageSimulator::receive(std::span<const std::uint8_t> bytes)
{
    const std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> answer;
    // A silent console drops the bytes without changing any state.
    if (m_settings.silent)
        return answer;
    for (const std::uint8_t byte : bytes)
        take(byte, answer);
    return answer;
}

void VantageSimulator::take(std::uint8_t byte, std::vector<std::uint8_t>& answer)
{
    // The block states collect bytes until the exact size is reached, then their handler resets
    // the state.
    switch (m_expecting) {
    case Expecting::StampBlock:
        m_block.push_back(byte);
        if (m_block.size() == kVantageStampSize)
            stampReceived(answer);
        return;
    case Expecting::TimeBlock:
        m_block.push_back(byte);
        if (m_block.size() == kVantageTimeSize)
            timeReceived(answer);
        return;
    case Expecting::DownloadStart:
    case Expecting::DownloadPage:
        // The first ACK sends page 0, and each later ACK moves on one page.
        if (byte == kVantageAck) {
            if (m_expecting == Expecting::DownloadPage)
                ++m_page;
            m_expecting = Expecting::DownloadPage;
            sendPage(answer);
            return;
        }
        // NAK or resend repeats the current page only once a page has gone out. Before that, they
        // end the download.
        if ((byte == kVantageNak || byte == kVantageResend) && m_expecting == Expecting::DownloadPage) {
            sendPage(answer);
            return;
        }
        // An escape, or anything else, ends the download.
        m_expecting = Expecting::Command;
        if (byte == kVantageEscape)
            return;
        break;
    case Expecting::Command:
        break;
    }

    // With lossyWake, the byte that wakes the console is swallowed, even if it ends a line.
    if (m_asleep) {
        m_asleep = false;
        if (m_settings.lossyWake)
            return;
    }
    if (byte == kVantageLineFeed || byte == kVantageCarriageReturn) {
        // The line is cleared before it is dispatched, so command() starts with an empty buffer.
        const std::vector<std::uint8_t> line = std::exchange(m_line, {});
        if (line.empty())
            Append(answer, "\n\r");
        else
            command(line, answer);
        return;
    }
    // A stray acknowledgement after a download is over.
    if (m_line.empty() && (byte == kVantageAck || byte == kVantageEscape || byte == kVantageResend))
        return;
    m_line.push_back(byte);
}

void VantageSimulator::command(const std::vector<std::uint8_t>& line, std::vector<std::uint8_t>& answer)
{
    const QByteArray text(reinterpret_cast<const char*>(line.data()), qsizetype(line.size()));
    // Every line is recorded, unknown ones too. split always gives at least one word, so front()
    // exists.
    m_commands << QString::fromLatin1(text);
    const QList<QByteArray> words = text.split(' ');
    const QByteArray& name = words.front();
    if (name == "TEST") {
        Append(answer, "TEST\n\r");
    } else if (text == QByteArrayView("WRD\x12\x4D", 5)) {
        answer.push_back(kVantageAck);
        answer.push_back(kVantageProType);
    } else if (name == "EEBRD" && words.size() == 3) {
        bool addressOk = false;
        bool countOk = false;
        const int address = words[1].toInt(&addressOk, 16);
        const int count = words[2].toInt(&countOk, 16);
        // The address and count are hex. For example, "EEBRD 2B 03" gives ACK, then bytes
        // 0x2B..0x2D and their CRC. An address plus count past 4096 gives NAK.
        if (!addressOk || !countOk || address < 0 || count < 1 || address + count > int(kEepromSize)) {
            answer.push_back(kVantageNak);
            return;
        }
        answer.push_back(kVantageAck);
        Append(answer, WithVantageCrc(std::span(m_eeprom).subspan(std::size_t(address), std::size_t(count))));
    } else if (name == "LOOP" && words.size() == 2) {
        // The count is decimal. A non-number reads as 0, so only the ACK goes out, but the console
        // still sleeps.
        const int count = words[1].toInt();
        answer.push_back(kVantageAck);
        for (int packet = 0; packet < count; ++packet)
            Append(answer, loopPacket());
        // Between packets the console sleeps.
        m_asleep = true;
    } else if (name == "GETTIME") {
        answer.push_back(kVantageAck);
        const QDate date = DateOf(m_settings.consoleTime);
        const QTime time = TimeOf(m_settings.consoleTime);
        Append(answer, EncodeVantageTime(VantageClockTime{date.year(), date.month(), date.day(), time.hour(),
                                                          time.minute(), time.second()}));
    } else if (name == "SETTIME") {
        answer.push_back(kVantageAck);
        m_block.clear();
        // The next kVantageTimeSize bytes are taken as the time block, not as a command.
        m_expecting = Expecting::TimeBlock;
    } else if (name == "DMPAFT") {
        answer.push_back(kVantageAck);
        m_block.clear();
        m_expecting = Expecting::StampBlock;
    } else if (name == "BARREAD") {
        Append(answer, "\n\rOK\n\r");
    } else {
        // Every other command, and a known command with the wrong number of words, gets a NAK.
        answer.push_back(kVantageNak);
    }
}

void VantageSimulator::timeReceived(std::vector<std::uint8_t>& answer)
{
    // The state goes back to Command before decoding, so a bad block never leaves the console
    // waiting.
    m_expecting = Expecting::Command;
    const VantageDecode<VantageClockTime> time = DecodeVantageTime(m_block);
    if (const auto* set = std::get_if<VantageClockTime>(&time)) {
        m_timeSet = *set;
        m_settings.consoleTime = EncodeDateTime(set->year, set->month, set->day, set->hour, set->minute, set->second);
        answer.push_back(kVantageAck);
        return;
    }
    answer.push_back(kVantageCancel);
}

void VantageSimulator::stampReceived(std::vector<std::uint8_t>& answer)
{
    m_expecting = Expecting::Command;
    const VantageDecode<VantageStamp> decoded = DecodeVantageStampBlock(m_block);
    const auto* stamp = std::get_if<VantageStamp>(&decoded);
    if (stamp == nullptr) {
        answer.push_back(kVantageCancel);
        return;
    }
    const int count = int(m_archive.size());
    int first = 0;
    // A stamp equal to a default VantageStamp asks for the whole archive. An exact match starts
    // after that record. Otherwise, unless wholeArchiveUnlessExact, the dump starts at the first
    // record later than the stamp, with a stamp that has no moment taken as time 0.
    if (*stamp != VantageStamp{}) {
        const auto exact = std::find_if(m_archive.begin(), m_archive.end(),
                                        [stamp](const VantageArchiveEntry& entry) { return entry.stamp == *stamp; });
        if (exact != m_archive.end()) {
            first = int(exact - m_archive.begin()) + 1;
        } else if (!m_settings.wholeArchiveUnlessExact) {
            const TDateTime after = stamp->moment().value_or(0.0);
            first = int(std::find_if(m_archive.begin(), m_archive.end(),
                                     [after](const VantageArchiveEntry& entry) { return entry.time > after; })
                        - m_archive.begin());
        }
    }
    const auto perPage = int(kVantageRecordsPerPage);
    VantageDumpHeader header;
    if (first < count) {
        // For example, with 5 records a page, 12 records and first = 7: pages = 2 - 1 + 1 = 2,
        // firstRecord = 2, and m_firstSlot = 5.
        header.pages = (count - 1) / perPage - first / perPage + 1;
        header.firstRecord = first % perPage;
    }
    m_firstSlot = first - first % perPage;
    m_pages = header.pages;
    m_page = 0;
    answer.push_back(kVantageAck);
    Append(answer, EncodeVantageDumpHeader(header));
    // With no pages, the header still goes out but no download state is entered.
    if (header.pages > 0)
        m_expecting = Expecting::DownloadStart;
}

void VantageSimulator::sendPage(std::vector<std::uint8_t>& answer)
{
    if (m_page >= m_pages) {
        m_expecting = Expecting::Command;
        return;
    }
    VantagePage page;
    page.sequence = static_cast<std::uint8_t>(m_page % 256);
    for (std::size_t slot = 0; slot < kVantageRecordsPerPage; ++slot) {
        // The pages start at m_firstSlot, a page boundary. Records before `first` on the first
        // page are real, and header.firstRecord tells the reader to skip them.
        const std::size_t index = std::size_t(m_firstSlot) + std::size_t(m_page) * kVantageRecordsPerPage + slot;
        if (index < m_archive.size())
            page.records[slot] = EncodeVantageRecord(m_archive[index]);
        else
            page.records[slot].fill(0xFF);
    }
    std::vector<std::uint8_t> bytes = EncodeVantagePage(page);
    // The first badPages pages sent are garbled. Once the count is used up, a resend goes out
    // intact.
    if (m_settings.badPages > 0) {
        --m_settings.badPages;
        Garble(bytes);
    }
    Append(answer, bytes);
    ++m_pagesSent;
    // After the last page the state returns to Command, so a final ACK is dropped as a stray.
    if (m_page + 1 == m_pages)
        m_expecting = Expecting::Command;
}

int VantageSimulator::seasonRainClicks() const
{
    // Archived records without a rain value count as 0.
    int clicks = m_settings.seasonRainClicksBefore;
    for (const VantageArchiveEntry& entry : m_archive)
        clicks += entry.rainClicks.value_or(0);
    return clicks;
}

VantageLoop VantageSimulator::currentReadings() const
{
    VantageLoop loop;
    loop.barometerTrend = -20;
    loop.barometerThousandthsInHg = 30012;
    loop.insideTempTenthsF = 702;
    loop.insideHumidityPct = 41;
    loop.outsideTempTenthsF = 523;
    loop.outsideHumidityPct = 76;
    loop.windSpeedMph = 12;
    loop.windAverageMph = 9;
    loop.windDirectionDegrees = 225;
    loop.rainRateClicksPerHour = 0;
    loop.uvIndexTenths = 22;
    loop.solarRadiationWm2 = 245;
    loop.dayRainClicks = 6;
    loop.monthRainClicks = 120;
    loop.yearRainClicks = seasonRainClicks();
    loop.dayEtThousandthsIn = 45;
    loop.consoleBatteryRaw = 808;
    loop.forecastIcons = 0x06;
    loop.forecastRule = 45;
    return loop;
}

std::vector<std::uint8_t> VantageSimulator::loopPacket()
{
    // A configured loopPacket replaces the encoded readings. The badLoopPackets count garbles that
    // many packets, then stops.
    std::vector<std::uint8_t> packet = m_settings.loopPacket.value_or(EncodeVantageLoop(currentReadings()));
    if (m_settings.badLoopPackets > 0) {
        --m_settings.badLoopPackets;
        Garble(packet);
    }
    return packet;
}

QStringList VantageSimulator::commands() const
{
    const std::lock_guard lock(m_mutex);
    return m_commands;
}

std::optional<VantageClockTime> VantageSimulator::timeSet() const
{
    const std::lock_guard lock(m_mutex);
    return m_timeSet;
}

int VantageSimulator::pagesSent() const
{
    const std::lock_guard lock(m_mutex);
    return m_pagesSent;
}

std::vector<VantageArchiveEntry> VantageSimulator::archive() const
{
    // The accessors return copies under the lock, so callers never hold references into live
    // state.
    const std::lock_guard lock(m_mutex);
    return m_archive;
}

void ServeVantage(PseudoTerminal& terminal, VantageSimulator& simulator, const std::stop_token& stop)
{
    using namespace std::chrono_literals;
    while (!stop.stop_requested()) {
        pollfd entry{terminal.masterDescriptor(), POLLIN, 0};
        // Looks at the stop request twenty times a second.
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const PseudoTerminalRead read = terminal.read(4096, 0ms);
        const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
        // A failed read ends the loop, while an empty read passes through with no answer.
        if (bytes == nullptr)
            return;
        const std::vector<std::uint8_t> answer = simulator.receive(*bytes);
        if (!answer.empty() && terminal.write(answer, 10s))
            return;
    }
}

namespace {

PseudoTerminal OpenTerminal(const QString& linkPath)
{
    PseudoTerminalOpen opened = PseudoTerminal::open(linkPath);
    // An open failure turns its message into an exception, so the thread below never starts.
    if (const auto* failure = std::get_if<QString>(&opened))
        throw std::runtime_error(failure->toStdString());
    return std::get<PseudoTerminal>(std::move(opened));
}

}  // namespace

// m_thread's lambda uses m_terminal and m_simulator, and members are built in declaration order,
// so those two must be declared before it.
VantageSimulatorThread::VantageSimulatorThread(VantageSimulatorSettings settings, const QString& linkPath)
    : m_terminal(OpenTerminal(linkPath))
    , m_simulator(std::move(settings))
    , m_thread([this](std::stop_token stop) { ServeVantage(m_terminal, m_simulator, stop); })
{
}

VantageSimulatorThread::~VantageSimulatorThread()
{
    // ServeVantage sees the stop within one 50 ms poll, so the join waits at most about that long,
    // plus any write in progress.
    m_thread.request_stop();
    m_thread.join();
}

}  // namespace brezmor
