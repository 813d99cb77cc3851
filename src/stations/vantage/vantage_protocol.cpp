/*
 * Converts between the console's binary blocks and plain values: the LOOP packet of current
 * readings, the archive download's stamp, header, pages and records, and the clock time.
 * Multi-byte fields are little-endian. Blocks protected by a CRC end with it high byte first, so a
 * CRC taken over the whole block comes out zero, and CheckBlock tests that and the length before
 * any field is read. Decoders turn dash values and out-of-range readings into empty optionals, and
 * encoders write the matching dash for most empty values.
 */
#include "stations/vantage/vantage_protocol.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace brezmor {
namespace {

// Builds the table for a bitwise CRC-16 with polynomial 0x1021, high bit first: each entry is its
// byte shifted through eight rounds. E.g. byte 1 starts as 0x0100, reaches 0x8000 after seven
// shifts, and the eighth shift and XOR leave 0x1021.
constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[byte] = crc;
    }
    return table;
}

// constexpr, so the table is computed at compile time rather than at start-up.
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

// Dash values: what a field holds when the console has no reading for it.
constexpr int kDashedTemperature = 0x7FFF;
constexpr int kDashedByte = 0xFF;
constexpr int kDashedWord = 0xFFFF;
// The barometer the console reports outside this range is a sensor fault.
constexpr int kLowestBarometer = 20000;
// The limits are inclusive, so 20000 and 32500 are both accepted.
constexpr int kHighestBarometer = 32500;
// Written for an empty trend by EncodeVantageLoop; it is none of the five trends DecodeVantageLoop
// accepts, so it decodes as empty.
constexpr int kEmptyTrend = 'P';
// The forecast rule that stands for "not enough data yet".
constexpr std::uint8_t kRuleWithoutData = 193;

int U8(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at];
}

// Little-endian: bytes 0x34 then 0x12 give 0x1234; `at + 1` must still lie inside the span.
int U16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8);
}

// Reads the word as two's complement: 0xFF9C gives -100, and 0x7FFF stays 32767, the temperature
// dash.
int S16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16(bytes, at)));
}

// Keeps only the low eight bits, so -1 becomes 0xFF.
void PutU8(std::span<std::uint8_t> bytes, std::size_t at, int value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
}

// Low byte first, matching U16; -100 is written as 0x9C, 0xFF, and S16 reads it back as -100.
void PutU16(std::span<std::uint8_t> bytes, std::size_t at, int value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A field, empty when it holds its dash.
std::optional<int> Unless(int value, int dash)
{
    return value == dash ? std::nullopt : std::optional<int>(value);
}

std::optional<int> Humidity(int value)
{
    // Anything above 100 percent is taken as no reading, which covers the 0xFF dash.
    return value <= 100 ? std::optional<int>(value) : std::nullopt;
}

void AppendCrc(std::vector<std::uint8_t>& block)
{
    // Appended high byte first, unlike the data fields; that order makes VantageCrc over the block
    // plus its CRC come out 0, which CheckBlock and readEeprom test.
    const std::uint16_t crc = VantageCrc(block);
    block.push_back(static_cast<std::uint8_t>(crc >> 8));
    block.push_back(static_cast<std::uint8_t>(crc & 0xFF));
}

template <std::size_t Size>
std::array<std::uint8_t, Size> ArrayWithCrc(std::span<const std::uint8_t> data)
{
    // Size must hold the data plus two CRC bytes; the array starts zeroed, so any extra room stays
    // 0.
    std::array<std::uint8_t, Size> block{};
    const std::vector<std::uint8_t> withCrc = WithVantageCrc(data);
    std::copy(withCrc.begin(), withCrc.end(), block.begin());
    return block;
}

// The length and CRC checks every protected block passes first.
std::optional<VantageDecodeError> CheckBlock(std::span<const std::uint8_t> block, std::size_t size, const char* what)
{
    // A longer block passes, and only its first `size` bytes are CRC-checked, so trailing bytes
    // are ignored.
    if (block.size() < size)
        return VantageDecodeError{VantageDecodeError::Kind::TooShort,
                                  QStringLiteral("%1: %2 of %3 bytes").arg(QLatin1String(what)).arg(block.size()).arg(size)};
    if (VantageCrc(block.first(size)) != 0)
        return VantageDecodeError{VantageDecodeError::Kind::CrcMismatch,
                                  QStringLiteral("%1: CRC does not check").arg(QLatin1String(what))};
    return std::nullopt;
}

// For blocks that passed length and CRC but hold values that cannot be.
VantageDecodeError Implausible(QString message)
{
    return VantageDecodeError{VantageDecodeError::Kind::Implausible, std::move(message)};
}

}  // namespace

// Table-driven form of the same CRC, one byte per step; passing one call's result as `crc`
// continues the CRC over a further span.
std::uint16_t VantageCrc(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    for (const std::uint8_t byte : bytes)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ byte) & 0xFF]);
    return crc;
}

// Returns a copy with the two CRC bytes appended; the input is left unchanged.
std::vector<std::uint8_t> WithVantageCrc(std::span<const std::uint8_t> block)
{
    std::vector<std::uint8_t> bytes(block.begin(), block.end());
    AppendCrc(bytes);
    return bytes;
}

VantageDecode<VantageLoop> DecodeVantageLoop(std::span<const std::uint8_t> packet)
{
    // Length and CRC come first, then framing: "LOO" at the start, LF CR at bytes 95 and 96, and
    // type 0 in byte 4. Only then are fields read.
    if (auto error = CheckBlock(packet, kVantageLoopSize, "LOOP packet"))
        return *error;
    if (packet[0] != 'L' || packet[1] != 'O' || packet[2] != 'O' || packet[95] != kVantageLineFeed
        || packet[96] != kVantageCarriageReturn)
        return Implausible(QStringLiteral("LOOP packet: not framed as one"));
    if (packet[4] != 0)
        return Implausible(QStringLiteral("LOOP packet: type %1 instead of 0").arg(packet[4]));

    VantageLoop loop;
    // Byte 3 is a signed trend; only -60, -20, 0, 20 and 60 are kept, and anything else, e.g. the
    // byte 'P', leaves it empty.
    const int trend = static_cast<std::int8_t>(packet[3]);
    if (trend == -60 || trend == -20 || trend == 0 || trend == 20 || trend == 60)
        loop.barometerTrend = trend;
    // A barometer outside the limits stays empty, e.g. 0 or 33000, while 29921 is kept.
    const int barometer = U16(packet, 7);
    if (barometer >= kLowestBarometer && barometer <= kHighestBarometer)
        loop.barometerThousandthsInHg = barometer;
    loop.insideTempTenthsF = Unless(S16(packet, 9), kDashedTemperature);
    loop.insideHumidityPct = Humidity(U8(packet, 11));
    loop.outsideTempTenthsF = Unless(S16(packet, 12), kDashedTemperature);
    loop.windSpeedMph = Unless(U8(packet, 14), kDashedByte);
    loop.windAverageMph = Unless(U8(packet, 15), kDashedByte);
    // 0 is no wind data; north is 360.
    const int direction = U16(packet, 16);
    if (direction >= 1 && direction <= 360)
        loop.windDirectionDegrees = direction;
    loop.outsideHumidityPct = Humidity(U8(packet, 33));
    loop.rainRateClicksPerHour = Unless(U16(packet, 41), kDashedWord);
    loop.uvIndexTenths = Unless(U8(packet, 43), kDashedByte);
    // Solar radiation gets its own check: any value from 0x7FFF up is left empty.
    const int solar = U16(packet, 44);
    if (solar < kDashedTemperature)
        loop.solarRadiationWm2 = solar;
    loop.dayRainClicks = Unless(U16(packet, 50), kDashedWord);
    loop.monthRainClicks = Unless(U16(packet, 52), kDashedWord);
    loop.yearRainClicks = Unless(U16(packet, 54), kDashedWord);
    loop.dayEtThousandthsIn = Unless(U16(packet, 56), kDashedWord);
    // The battery and forecast bytes are copied raw, with no dash or range check.
    loop.transmitterBatteryBits = packet[86];
    loop.consoleBatteryRaw = U16(packet, 87);
    loop.forecastIcons = packet[89];
    loop.forecastRule = packet[90];
    return loop;
}

std::vector<std::uint8_t> EncodeVantageLoop(const VantageLoop& loop)
{
    // Two bytes short of the full packet, so AppendCrc brings it to kVantageLoopSize. Every byte
    // not written below stays 0, including type byte 4, which the decoder requires to be 0.
    std::vector<std::uint8_t> packet(kVantageLoopSize - 2, 0);
    const std::span<std::uint8_t> bytes(packet);
    PutU8(bytes, 0, 'L');
    PutU8(bytes, 1, 'O');
    PutU8(bytes, 2, 'O');
    PutU8(bytes, 3, loop.barometerTrend.value_or(kEmptyTrend));
    // An empty barometer is written as 0, which lies below kLowestBarometer and so decodes as
    // empty.
    PutU16(bytes, 7, loop.barometerThousandthsInHg.value_or(0));
    PutU16(bytes, 9, loop.insideTempTenthsF.value_or(kDashedTemperature));
    PutU8(bytes, 11, loop.insideHumidityPct.value_or(kDashedByte));
    PutU16(bytes, 12, loop.outsideTempTenthsF.value_or(kDashedTemperature));
    PutU8(bytes, 14, loop.windSpeedMph.value_or(kDashedByte));
    PutU8(bytes, 15, loop.windAverageMph.value_or(kDashedByte));
    // Direction 0 is what the decoder treats as no wind data.
    PutU16(bytes, 16, loop.windDirectionDegrees.value_or(0));
    // Extra, soil and leaf temperatures and extra humidities: no such sensors.
    std::fill(packet.begin() + 18, packet.begin() + 33, kDashedByte);
    PutU8(bytes, 33, loop.outsideHumidityPct.value_or(kDashedByte));
    std::fill(packet.begin() + 34, packet.begin() + 41, kDashedByte);
    PutU16(bytes, 41, loop.rainRateClicksPerHour.value_or(kDashedWord));
    PutU8(bytes, 43, loop.uvIndexTenths.value_or(kDashedByte));
    PutU16(bytes, 44, loop.solarRadiationWm2.value_or(kDashedTemperature));
    // No storm under way.
    PutU16(bytes, 48, kDashedWord);
    PutU16(bytes, 50, loop.dayRainClicks.value_or(kDashedWord));
    PutU16(bytes, 52, loop.monthRainClicks.value_or(kDashedWord));
    PutU16(bytes, 54, loop.yearRainClicks.value_or(kDashedWord));
    PutU16(bytes, 56, loop.dayEtThousandthsIn.value_or(kDashedWord));
    // Bytes 62 to 69 are dashed as well; bytes not listed here stay 0.
    std::fill(packet.begin() + 62, packet.begin() + 70, kDashedByte);
    PutU8(bytes, 86, loop.transmitterBatteryBits);
    PutU16(bytes, 87, loop.consoleBatteryRaw);
    PutU8(bytes, 89, loop.forecastIcons);
    PutU8(bytes, 90, loop.forecastRule);
    PutU16(bytes, 91, kDashedTemperature);
    PutU16(bytes, 93, kDashedTemperature);
    PutU8(bytes, 95, kVantageLineFeed);
    PutU8(bytes, 96, kVantageCarriageReturn);
    AppendCrc(packet);
    return packet;
}

VantageStamp VantageStamp::of(int year, int month, int day, int hour, int minute)
{
    // Years before 2000 cannot be packed and give an empty stamp.
    if (year < 2000)
        return {};
    // Date is day + 32 × month + 512 × (year − 2000), and time is 100 × hour + minute: 2024-03-15
    // 14:05 gives 15 + 96 + 12288 = 12399 and 1405. From 2128 on, the date no longer fits 16 bits.
    return VantageStamp{static_cast<std::uint16_t>(day + 32 * month + 512 * (year - 2000)),
                        static_cast<std::uint16_t>(100 * hour + minute)};
}

VantageStamp VantageStamp::of(TDateTime moment)
{
    const QDate date = DateOf(moment);
    // The minute of the day is split back into hour and minute, e.g. 845 into 14 and 5.
    const int minutes = MinuteOfDay(moment);
    return of(date.year(), date.month(), date.day(), minutes / 60, minutes % 60);
}

std::optional<TDateTime> VantageStamp::moment() const
{
    // Impossible stamps such as 30 February, hour 24 or minute 60 have no moment.
    const QDate calendarDate(year(), month(), day());
    if (!calendarDate.isValid() || hour() > 23 || minute() > 59)
        return std::nullopt;
    return EncodeDateTime(year(), month(), day(), hour(), minute());
}

std::array<std::uint8_t, kVantageStampSize> EncodeVantageStampBlock(VantageStamp stamp)
{
    // The date word, then the time word, each low byte first, followed by the CRC.
    std::array<std::uint8_t, 4> data{};
    PutU16(data, 0, stamp.date);
    PutU16(data, 2, stamp.time);
    return ArrayWithCrc<kVantageStampSize>(data);
}

VantageDecode<VantageStamp> DecodeVantageStampBlock(std::span<const std::uint8_t> block)
{
    if (auto error = CheckBlock(block, kVantageStampSize, "archive stamp"))
        return *error;
    return VantageStamp{static_cast<std::uint16_t>(U16(block, 0)), static_cast<std::uint16_t>(U16(block, 2))};
}

VantageDecode<VantageDumpHeader> DecodeVantageDumpHeader(std::span<const std::uint8_t> block)
{
    if (auto error = CheckBlock(block, kVantageDumpHeaderSize, "download header"))
        return *error;
    const VantageDumpHeader header{U16(block, 0), U16(block, 2)};
    // A full archive is 512 pages, and its download repeats the first one.
    if (header.pages > 513 || header.firstRecord >= static_cast<int>(kVantageRecordsPerPage))
        return Implausible(QStringLiteral("download header: %1 pages from record %2").arg(header.pages).arg(header.firstRecord));
    return header;
}

std::array<std::uint8_t, kVantageDumpHeaderSize> EncodeVantageDumpHeader(VantageDumpHeader header)
{
    std::array<std::uint8_t, 4> data{};
    PutU16(data, 0, header.pages);
    PutU16(data, 2, header.firstRecord);
    return ArrayWithCrc<kVantageDumpHeaderSize>(data);
}

bool IsUnwrittenVantageRecord(std::span<const std::uint8_t> record)
{
    // Looks only at the date and time words: all four bytes 0xFF marks a slot never written. A
    // span shorter than four bytes counts as written.
    return record.size() >= 4 && std::all_of(record.begin(), record.begin() + 4, [](std::uint8_t b) { return b == 0xFF; });
}

VantageDecode<VantageArchiveEntry> DecodeVantageRecord(std::span<const std::uint8_t> record)
{
    // Records carry no CRC of their own; in downloadAfter they come from a page whose CRC
    // DecodeVantagePage has already checked.
    if (record.size() < kVantageRecordSize)
        return VantageDecodeError{VantageDecodeError::Kind::TooShort,
                                  QStringLiteral("archive record: %1 of %2 bytes").arg(record.size()).arg(kVantageRecordSize)};
    VantageArchiveEntry entry;
    entry.stamp = VantageStamp{static_cast<std::uint16_t>(U16(record, 0)), static_cast<std::uint16_t>(U16(record, 2))};
    // A stamp with no valid moment, e.g. day 0, makes the whole record implausible.
    const std::optional<TDateTime> time = entry.stamp.moment();
    if (!time)
        return Implausible(QStringLiteral("archive record: no such time as %1-%2-%3 %4:%5")
                               .arg(entry.stamp.year())
                               .arg(entry.stamp.month())
                               .arg(entry.stamp.day())
                               .arg(entry.stamp.hour())
                               .arg(entry.stamp.minute()));
    entry.time = *time;
    entry.outsideTempTenthsF = Unless(S16(record, 4), kDashedTemperature);
    entry.rainClicks = Unless(U16(record, 10), kDashedWord);
    entry.highRainRateClicksPerHour = Unless(U16(record, 12), kDashedWord);
    // For the barometer, 0 means no reading, unlike the 0xFFFF dash of the other words.
    entry.barometerThousandthsInHg = Unless(U16(record, 14), 0);
    entry.insideTempTenthsF = Unless(S16(record, 20), kDashedTemperature);
    entry.insideHumidityPct = Humidity(U8(record, 22));
    entry.outsideHumidityPct = Humidity(U8(record, 23));
    // Without a single wind sample the wind fields hold nothing.
    if (U16(record, 18) > 0) {
        entry.windAverageMph = Unless(U8(record, 24), kDashedByte);
        // The high speed has no dash check.
        entry.windHighMph = U8(record, 25);
        const int code = U8(record, 26);
        // Codes 0 to 15 are kept; 16 and above, including the 0xFF dash, leave the direction
        // empty.
        if (code < 16)
            entry.windHighDirectionCode = code;
    }
    return entry;
}

std::array<std::uint8_t, kVantageRecordSize> EncodeVantageRecord(const VantageArchiveEntry& entry)
{
    std::array<std::uint8_t, kVantageRecordSize> record{};
    // Every byte starts as the 0xFF dash, so fields not written below read as dashes.
    record.fill(kDashedByte);
    const std::span<std::uint8_t> bytes(record);
    PutU16(bytes, 0, entry.stamp.date);
    PutU16(bytes, 2, entry.stamp.time);
    PutU16(bytes, 4, entry.outsideTempTenthsF.value_or(kDashedTemperature));
    PutU16(bytes, 6, 0x8000);
    PutU16(bytes, 8, kDashedTemperature);
    PutU16(bytes, 10, entry.rainClicks.value_or(kDashedWord));
    PutU16(bytes, 12, entry.highRainRateClicksPerHour.value_or(kDashedWord));
    PutU16(bytes, 14, entry.barometerThousandthsInHg.value_or(0));
    PutU16(bytes, 16, kDashedTemperature);
    // Any wind value present sets a nonzero sample count, since the decoder ignores every wind
    // field when the count is 0.
    const bool wind = entry.windAverageMph || entry.windHighMph || entry.windHighDirectionCode;
    // Any number of samples but 0 says the anemometer was heard.
    PutU16(bytes, 18, wind ? 110 : 0);
    PutU16(bytes, 20, entry.insideTempTenthsF.value_or(kDashedTemperature));
    PutU8(bytes, 22, entry.insideHumidityPct.value_or(kDashedByte));
    PutU8(bytes, 23, entry.outsideHumidityPct.value_or(kDashedByte));
    PutU8(bytes, 24, entry.windAverageMph.value_or(kDashedByte));
    PutU8(bytes, 25, entry.windHighMph.value_or(0));
    PutU8(bytes, 26, entry.windHighDirectionCode.value_or(kDashedByte));
    PutU8(bytes, 29, 0);
    PutU16(bytes, 30, 0);
    PutU8(bytes, 32, 0);
    PutU8(bytes, 33, kRuleWithoutData);
    // Rev B: every console since 2002 writes this layout.
    PutU8(bytes, 42, 0);
    return record;
}

VantageDecode<VantagePage> DecodeVantagePage(std::span<const std::uint8_t> page)
{
    if (auto error = CheckBlock(page, kVantagePageSize, "archive page"))
        return *error;
    VantagePage decoded;
    // Byte 0 is the page's sequence number, and records follow from byte 1, each
    // kVantageRecordSize long; bytes after the last record are covered only by the CRC check.
    decoded.sequence = page[0];
    for (std::size_t i = 0; i < kVantageRecordsPerPage; ++i) {
        const auto record = page.subspan(1 + i * kVantageRecordSize, kVantageRecordSize);
        std::copy(record.begin(), record.end(), decoded.records[i].begin());
    }
    return decoded;
}

std::vector<std::uint8_t> EncodeVantagePage(const VantagePage& page)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kVantagePageSize);
    bytes.push_back(page.sequence);
    for (const auto& record : page.records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    // Four zero bytes follow the last record, before the CRC.
    bytes.insert(bytes.end(), 4, 0);
    AppendCrc(bytes);
    return bytes;
}

std::array<std::uint8_t, kVantageTimeSize> EncodeVantageTime(const VantageClockTime& time)
{
    // Order is second, minute, hour, day, month, then years since 1900, e.g. 2024 as 124; each
    // value is truncated to one byte.
    const std::array<std::uint8_t, 6> data{
        static_cast<std::uint8_t>(time.second), static_cast<std::uint8_t>(time.minute),
        static_cast<std::uint8_t>(time.hour),   static_cast<std::uint8_t>(time.day),
        static_cast<std::uint8_t>(time.month),  static_cast<std::uint8_t>(time.year - 1900)};
    return ArrayWithCrc<kVantageTimeSize>(data);
}

VantageDecode<VantageClockTime> DecodeVantageTime(std::span<const std::uint8_t> block)
{
    if (auto error = CheckBlock(block, kVantageTimeSize, "console time"))
        return *error;
    // Read back in the reverse order of EncodeVantageTime.
    const VantageClockTime time{block[5] + 1900, block[4], block[3], block[2], block[1], block[0]};
    // QDate and QTime reject impossible values, e.g. month 13 or second 60.
    if (!QDate(time.year, time.month, time.day).isValid() || !QTime(time.hour, time.minute, time.second).isValid())
        return Implausible(QStringLiteral("console time: no such time as %1-%2-%3 %4:%5:%6")
                               .arg(time.year)
                               .arg(time.month)
                               .arg(time.day)
                               .arg(time.hour)
                               .arg(time.minute)
                               .arg(time.second));
    return time;
}

}  // namespace brezmor
