/*
 * Speaks the console's serial protocol on top of a SerialLink. Every command first wakes the
 * console with a line feed and is written with its own line feed. The console answers with one
 * acknowledgement byte and, for most commands, a fixed-size block that is read whole and then
 * checked or decoded by the protocol functions. The public requests wrap that sequence in a retry
 * loop bounded by blockAttempts, keep the last error, and stop early on a port failure or a stop
 * request. Every read takes its time-out from the VantageTimings given at construction, and the
 * stop token is polled only between attempts and between download pages.
 */
#include "stations/vantage/vantage_link.h"

#include <algorithm>
#include <array>

namespace brezmor {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Time still left until `deadline`, clamped at zero so a passed deadline gives a zero wait instead
// of a negative one; wakeUp and drain use it to spread one deadline over several reads.
std::chrono::milliseconds Left(SteadyClock::time_point deadline)
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()),
                    std::chrono::milliseconds(0));
}

// A time-out means the console owed bytes that never came (NoAnswer), which is retried; any other
// serial failure is the device's (Port), which Retryable stops on.
VantageLinkError FromSerial(const SerialError& error)
{
    return VantageLinkError{error.kind == SerialError::Kind::Timeout ? VantageLinkError::Kind::NoAnswer
                                                                      : VantageLinkError::Kind::Port,
                            error.message};
}

// Keeps the decoder's message but not its finer kind: a short, CRC-failed or implausible block all
// become Garbled, so all are retried.
VantageLinkError Garbled(const VantageDecodeError& error)
{
    return VantageLinkError{VantageLinkError::Kind::Garbled, error.message};
}

// A failure worth another attempt: not a failed device, not a closing reader.
bool Retryable(const VantageLinkError& error)
{
    // NoAnswer, Refused and Garbled all pass, so a retry loop ends early only on Port or Stopped.
    return error.kind != VantageLinkError::Kind::Port && error.kind != VantageLinkError::Kind::Stopped;
}

// At least two upper-case hexadecimal digits, zero-padded: 10 gives "0A" and 0x4D gives "4D";
// larger values simply take more digits.
QString Hex(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// The port is held by reference, so the SerialLink must outlive this link; the stop token starts
// empty, so stopped() reports false until setStopToken is called.
VantageLink::VantageLink(SerialLink& port, VantageTimings timings)
    : m_port(port)
    , m_timings(timings)
{
}

VantageLinkStatus VantageLink::write(std::span<const std::uint8_t> bytes)
{
    // Every write gets the reply time-out as its limit, so a write that times out becomes NoAnswer
    // through FromSerial.
    if (SerialStatus status = m_port.write(bytes, m_timings.reply))
        return FromSerial(*status);
    return std::nullopt;
}

VantageLinkStatus VantageLink::writeByte(std::uint8_t byte)
{
    // Used for the single control bytes: line feed, ACK, NAK and escape.
    return write(std::span(&byte, 1));
}

VantageLinkStatus VantageLink::wakeUp()
{
    // Each attempt stands on its own: purge, one line feed, then up to wakeReply for the answer.
    // With wakeAttempts at 0 or less, the loop is skipped and NoAnswer is returned at once.
    for (int attempt = 0; attempt < m_timings.wakeAttempts; ++attempt) {
        // The stop request is looked at only here, between attempts, so a closing reader waits out
        // at most the attempt under way.
        if (stopped())
            return VantageLinkError{VantageLinkError::Kind::Stopped, QStringLiteral("The reader is closing")};
        // Whatever is left of an earlier answer would be taken for this one.
        if (SerialStatus status = m_port.purge())
            return FromSerial(*status);
        if (VantageLinkStatus status = writeByte(kVantageLineFeed))
            return status;
        const SteadyClock::time_point deadline = SteadyClock::now() + m_timings.wakeReply;
        // Reset for every attempt, so an LF from a failed attempt cannot pair with a CR from the
        // next one.
        std::uint8_t previous = 0;
        // Reads in chunks until the deadline; the LF CR pair may be split across two reads, which
        // is why `previous` lives outside this loop.
        for (;;) {
            std::array<std::uint8_t, 32> buffer{};
            const SerialCount read = m_port.read(buffer, Left(deadline));
            if (const auto* error = std::get_if<SerialError>(&read))
                return FromSerial(*error);
            const std::size_t count = std::get<std::size_t>(read);
            // A read that brings nothing in the time left ends this attempt, and the next one
            // starts with a fresh line feed.
            if (count == 0)
                break;
            for (std::size_t i = 0; i < count; ++i) {
                // The answer is an LF directly followed by a CR anywhere in the stream, e.g. 0x0A
                // as the last byte of one read and 0x0D as the first of the next; stray bytes
                // before it are skipped.
                if (previous == kVantageLineFeed && buffer[i] == kVantageCarriageReturn) {
                    // Anything after the answer would shift the next reply.
                    if (SerialStatus status = m_port.purge())
                        return FromSerial(*status);
                    return std::nullopt;
                }
                previous = buffer[i];
            }
        }
    }
    // The message names the device and the attempt count, e.g. "3 wake-up calls" with the default
    // timings.
    return VantageLinkError{VantageLinkError::Kind::NoAnswer,
                            QStringLiteral("The console on %1 did not wake: no answer to %2 wake-up calls")
                                .arg(m_port.devicePath())
                                .arg(m_timings.wakeAttempts)};
}

VantageLinkStatus VantageLink::command(QByteArrayView text)
{
    // A failed wake-up is passed on unchanged, so the caller sees NoAnswer, Port or Stopped as
    // wakeUp reported it.
    if (VantageLinkStatus status = wakeUp())
        return status;
    // The text and its line feed go out in one write, e.g. "LOOP 1" becomes seven bytes.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(kVantageLineFeed);
    return write(bytes);
}

VantageLinkStatus VantageLink::expectAck(const QString& what)
{
    std::array<std::uint8_t, 1> answer{};
    // Only one byte is read, so a block that follows the acknowledgement stays in the port for
    // readBlock.
    const SerialCount read = m_port.read(answer, m_timings.reply);
    if (const auto* error = std::get_if<SerialError>(&read))
        return FromSerial(*error);
    // No byte within `reply` is reported as NoAnswer with `what` in the message, not as a serial
    // error.
    if (std::get<std::size_t>(read) == 0)
        return VantageLinkError{VantageLinkError::Kind::NoAnswer, QStringLiteral("No answer to %1").arg(what)};
    // NAK and CANCEL both count as Refused, which is retried; any other byte is Garbled, e.g. byte
    // 7 gives "Answer 0x07 to ...".
    switch (answer[0]) {
    case kVantageAck:
        return std::nullopt;
    case kVantageNak:
        return VantageLinkError{VantageLinkError::Kind::Refused, QStringLiteral("The console refused %1").arg(what)};
    case kVantageCancel:
        return VantageLinkError{VantageLinkError::Kind::Refused,
                                QStringLiteral("The console found a bad CRC in %1").arg(what)};
    default:
        return VantageLinkError{VantageLinkError::Kind::Garbled,
                                QStringLiteral("Answer 0x%1 to %2 instead of an acknowledgement").arg(Hex(answer[0]), what)};
    }
}

VantageLinkResult<std::vector<std::uint8_t>> VantageLink::readBlock(std::size_t size, const QString& what)
{
    // The whole block is asked for within a single `reply` time-out, not one time-out per byte.
    SerialBytes read = m_port.readExactly(size, m_timings.reply);
    if (const auto* error = std::get_if<SerialError>(&read)) {
        VantageLinkError failure = FromSerial(*error);
        // Prefixes the block's name, e.g. "The LOOP packet: " before the serial message.
        failure.message = what + QStringLiteral(": ") + failure.message;
        return failure;
    }
    // No CRC check happens here; each caller checks or decodes the bytes itself.
    return std::get<std::vector<std::uint8_t>>(std::move(read));
}

void VantageLink::drain()
{
    // `reply` bounds the whole drain, however long the console keeps talking.
    const SteadyClock::time_point deadline = SteadyClock::now() + m_timings.reply;
    std::array<std::uint8_t, 64> buffer{};
    while (Left(deadline).count() > 0) {
        // Each read waits at most `quiet`, or less when the overall deadline is nearer; a read
        // that brings nothing in that time means the line has gone quiet.
        const SerialCount read = m_port.read(buffer, std::min(m_timings.quiet, Left(deadline)));
        // A serial error also ends the drain without being reported, since the drained answer is
        // never used.
        if (std::holds_alternative<SerialError>(read) || std::get<std::size_t>(read) == 0)
            return;
    }
}

VantageLinkResult<int> VantageLink::stationType()
{
    // Returned unchanged only when blockAttempts is 0 or less; otherwise every pass through the
    // loop replaces it.
    VantageLinkError last{VantageLinkError::Kind::NoAnswer, {}};
    for (int attempt = 0; attempt < m_timings.blockAttempts; ++attempt) {
        // Read one byte from address 0x4D of bank 1 (0x12): the station type.
        VantageLinkStatus status = command(QByteArrayView("WRD\x12\x4D", 5));
        // Each step runs only if the one before succeeded, so `status` ends up holding this
        // attempt's first failure.
        if (!status)
            status = expectAck(QStringLiteral("the station type request"));
        if (!status) {
            auto block = readBlock(1, QStringLiteral("The station type"));
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&block))
                return int(bytes->front());
            status = std::get<VantageLinkError>(block);
        }
        last = *status;
        if (!Retryable(last))
            break;
    }
    return last;
}

VantageLinkResult<std::vector<std::uint8_t>> VantageLink::readEeprom(int address, int count)
{
    // Address and count go out in hex, e.g. address 10 and count 4 give "EEBRD 0A 04"; the text is
    // built once and reused by every attempt.
    const QByteArray text = QStringLiteral("EEBRD %1 %2").arg(Hex(address), Hex(count)).toLatin1();
    VantageLinkError last{VantageLinkError::Kind::NoAnswer, {}};
    for (int attempt = 0; attempt < m_timings.blockAttempts; ++attempt) {
        VantageLinkStatus status = command(text);
        if (!status)
            status = expectAck(QString::fromLatin1(text));
        if (!status) {
            // The `count` data bytes arrive with two CRC bytes after them, hence count + 2.
            auto block = readBlock(std::size_t(count) + 2, QStringLiteral("Configuration memory"));
            if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&block)) {
                // A CRC over the data and its appended CRC comes out 0 when they agree; the two
                // CRC bytes are then cut off, e.g. 6 bytes read become the 4 asked for.
                if (VantageCrc(*bytes) == 0) {
                    bytes->resize(std::size_t(count));
                    return std::move(*bytes);
                }
                status = VantageLinkError{VantageLinkError::Kind::Garbled,
                                          QStringLiteral("Configuration memory: CRC does not check")};
            } else {
                status = std::get<VantageLinkError>(block);
            }
        }
        last = *status;
        if (!Retryable(last))
            break;
    }
    return last;
}

VantageLinkResult<VantageLoop> VantageLink::readLoop()
{
    VantageLinkError last{VantageLinkError::Kind::NoAnswer, {}};
    for (int attempt = 0; attempt < m_timings.blockAttempts; ++attempt) {
        VantageLinkStatus status = command("LOOP 1");
        // A console that does not wake will not wake on the next try either.
        if (status && status->kind == VantageLinkError::Kind::NoAnswer)
            return *status;
        if (!status)
            status = expectAck(QStringLiteral("LOOP 1"));
        if (!status) {
            const auto block = readBlock(kVantageLoopSize, QStringLiteral("The LOOP packet"));
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&block)) {
                // Decoding checks length, CRC and framing; any failure becomes Garbled, and the
                // whole LOOP 1 command is sent again.
                VantageDecode<VantageLoop> loop = DecodeVantageLoop(*bytes);
                if (auto* decoded = std::get_if<VantageLoop>(&loop))
                    return *decoded;
                status = Garbled(std::get<VantageDecodeError>(loop));
            } else {
                status = std::get<VantageLinkError>(block);
            }
        }
        last = *status;
        if (!Retryable(last))
            break;
    }
    return last;
}

VantageLinkStatus VantageLink::setTime(const VantageClockTime& time)
{
    // The time block and its CRC are built once, outside the retry loop.
    const std::array<std::uint8_t, kVantageTimeSize> block = EncodeVantageTime(time);
    VantageLinkError last{VantageLinkError::Kind::NoAnswer, {}};
    for (int attempt = 0; attempt < m_timings.blockAttempts; ++attempt) {
        // Two acknowledged steps, the command and then the time block; a failure in either
        // restarts from the wake-up and the command.
        VantageLinkStatus status = command("SETTIME");
        if (!status)
            status = expectAck(QStringLiteral("SETTIME"));
        if (!status)
            status = write(block);
        if (!status)
            status = expectAck(QStringLiteral("the new time"));
        if (!status)
            return std::nullopt;
        last = *status;
        if (!Retryable(last))
            break;
    }
    return last;
}

VantageLinkResult<VantageDumpHeader> VantageLink::requestDownload(VantageStamp stamp)
{
    // A single attempt, since downloadAfter retries the whole request: command, ACK, stamp block
    // with its CRC, ACK, then the header block.
    VantageLinkStatus status = command("DMPAFT");
    if (!status)
        status = expectAck(QStringLiteral("DMPAFT"));
    if (!status)
        status = write(EncodeVantageStampBlock(stamp));
    if (!status)
        status = expectAck(QStringLiteral("the download time stamp"));
    if (status)
        return *status;
    const auto block = readBlock(kVantageDumpHeaderSize, QStringLiteral("The download header"));
    if (const auto* error = std::get_if<VantageLinkError>(&block))
        return *error;
    VantageDecode<VantageDumpHeader> header = DecodeVantageDumpHeader(std::get<std::vector<std::uint8_t>>(block));
    if (const auto* error = std::get_if<VantageDecodeError>(&header)) {
        // Leaves the console waiting for nothing.
        [[maybe_unused]] const VantageLinkStatus ended = writeByte(kVantageEscape);
        return Garbled(*error);
    }
    return std::get<VantageDumpHeader>(header);
}

VantageDownload VantageLink::downloadAfter(VantageStamp stamp,
                                           const std::function<void(int pagesDone, int pages)>& progress)
{
    // `download.error` holds the latest failure while retrying and is cleared once a header or a
    // page is taken.
    VantageDownload download;
    std::optional<VantageDumpHeader> header;
    // Repeats until a header arrives or the attempts run out; Port or Stopped returns at once with
    // that error.
    for (int attempt = 0; attempt < m_timings.blockAttempts && !header; ++attempt) {
        VantageLinkResult<VantageDumpHeader> answer = requestDownload(stamp);
        if (const auto* error = std::get_if<VantageLinkError>(&answer)) {
            download.error = *error;
            if (!Retryable(*error))
                return download;
            continue;
        }
        header = std::get<VantageDumpHeader>(answer);
    }
    // No header after every attempt: the last error is returned with no records, or no error at
    // all if blockAttempts is 0 or less.
    if (!header)
        return download;
    download.error.reset();
    // Zero pages means there is nothing to send: no records, no error, and no ACK is written.
    if (header->pages == 0)
        return download;
    // The ACK after the header asks the console to start sending pages.
    if (VantageLinkStatus status = writeByte(kVantageAck)) {
        download.error = status;
        return download;
    }

    // A stamp with no valid moment gives no `after`, and then every decoded record is kept.
    const std::optional<TDateTime> after = stamp.moment();
    // The time of the last decoded record, carried across pages and used to spot where the ring's
    // newest data ends.
    std::optional<TDateTime> previous;
    for (int page = 0; page < header->pages; ++page) {
        std::optional<VantagePage> decoded;
        // Up to blockAttempts reads per page; a stop request ends this page's tries with Stopped.
        for (int attempt = 0; attempt < m_timings.blockAttempts && !decoded; ++attempt) {
            if (stopped()) {
                download.error = VantageLinkError{VantageLinkError::Kind::Stopped, QStringLiteral("The reader is closing")};
                break;
            }
            const auto block = readBlock(kVantagePageSize, QStringLiteral("Archive page %1").arg(page + 1));
            if (const auto* error = std::get_if<VantageLinkError>(&block)) {
                download.error = *error;
                if (!Retryable(*error))
                    break;
            } else {
                VantageDecode<VantagePage> result = DecodeVantagePage(std::get<std::vector<std::uint8_t>>(block));
                if (auto* good = std::get_if<VantagePage>(&result)) {
                    decoded = *good;
                    break;
                }
                download.error = Garbled(std::get<VantageDecodeError>(result));
            }
            // Whatever is left of a short page would run into the resent one.
            [[maybe_unused]] const SerialStatus purged = m_port.purge();
            // After a failed try, NAK asks the console to send the page again, except after the
            // last try, when nothing more will be read.
            if (attempt + 1 < m_timings.blockAttempts) {
                if (VantageLinkStatus status = writeByte(kVantageNak)) {
                    download.error = status;
                    break;
                }
            }
        }
        // A page that never decoded ends the download: ESC tells the console to stop, and records
        // from earlier pages are returned with the last error.
        if (!decoded) {
            [[maybe_unused]] const VantageLinkStatus ended = writeByte(kVantageEscape);
            return download;
        }
        download.error.reset();

        bool ended = false;
        // Only the first page starts at firstRecord, skipping the slots before it; later pages are
        // read from slot 0.
        const std::size_t first = page == 0 ? std::size_t(header->firstRecord) : 0;
        for (std::size_t slot = first; slot < kVantageRecordsPerPage && !ended; ++slot) {
            const auto& bytes = decoded->records[slot];
            // The newest record is behind us: the rest of the ring is empty...
            if (IsUnwrittenVantageRecord(bytes)) {
                ended = true;
                break;
            }
            VantageDecode<VantageArchiveEntry> entry = DecodeVantageRecord(bytes);
            auto* record = std::get_if<VantageArchiveEntry>(&entry);
            // An undecodable record, e.g. one whose stamp has day 0, is skipped and does not
            // become `previous`.
            if (record == nullptr)
                continue;
            // ... or left from the ring's previous lap, far older. A step
            // back of an hour is the clock going back in autumn.
            if (previous && *previous - record->time > kOneHour + kOneMinute / 2) {
                ended = true;
                break;
            }
            previous = record->time;
            // Records at or before the stamp's moment still update `previous` but are not kept.
            if (!after || record->time > *after)
                download.records.push_back(*record);
        }
        // Progress is reported for every page taken, including the one where the records ended.
        if (progress)
            progress(page + 1, header->pages);
        const bool last = page + 1 == header->pages;
        // Records ended before the last page, so ESC stops the console from sending the rest.
        if (ended && !last) {
            [[maybe_unused]] const VantageLinkStatus escaped = writeByte(kVantageEscape);
            break;
        }
        // Every page but the last is acknowledged to get the next one; the last page gets no ACK.
        if (!last) {
            if (VantageLinkStatus status = writeByte(kVantageAck)) {
                download.error = status;
                break;
            }
        }
    }
    return download;
}

VantageLinkStatus VantageLink::sendText(std::span<const std::uint8_t> text)
{
    // Unlike command, no line feed is added: `text` goes out exactly as given, after the wake-up.
    if (VantageLinkStatus status = wakeUp())
        return status;
    if (VantageLinkStatus status = write(text))
        return status;
    // Whatever the console answers is read and discarded, so it cannot be taken for the next
    // command's reply.
    drain();
    return std::nullopt;
}

}  // namespace brezmor
