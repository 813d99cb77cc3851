/*
 * Tests the pure encoders and decoders of the Vantage serial protocol: the CRC on each block, LOOP
 * packets, archive records and pages, download stamps, dump headers and clock blocks. Each decoder
 * returns a VantageDecode, a variant holding either the value or a VantageDecodeError whose kind
 * separates a block that is too short, a CRC mismatch and implausible content. Decoded and
 * FailureOf unpack that variant. Fixed hex vectors supply known inputs, and Patched changes one
 * field while keeping the CRC good, so a test reaches the field checks instead of stopping at the
 * CRC. Round trips check that each encoder's output decodes back to what went in.
 */
#include "stations/vantage/vantage_protocol.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>

namespace brezmor {
namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces between byte pairs
// are ignored.
std::vector<std::uint8_t> Hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A LOOP packet built for the protocol notes: -4.5 °F outside, falling slowly.
const std::vector<std::uint8_t> kLoop = Hex(
    "4c 4f 4f ec 00 d2 04 e1 74 c9 02 2d d3 ff 0c 09"
    "e1 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff"
    "ff 57 ff ff ff ff ff ff ff 18 00 23 00 02 0f 00"
    "18 3f 0c 00 55 00 92 01 2d 00 7b 00 db 03 ff ff"
    "ff ff ff ff ff ff 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 00 00 00 28 03 06 2d 89 02 43 07 0a"
    "0d e9 88");

// Two packets from a real Pro2 console: A while it heard no outdoor
// transmitter, B once it did (wind still dashed).
const std::vector<std::uint8_t> kCapturedA = Hex(
    "4c4f4f0000b1040e75020331ff7fffffff7fffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffff7f0000ffff00000000470d00000000a308ffffffff"
    "ffffff0000000000000000000000000000000000002803062d890243070a0dfa42");
const std::vector<std::uint8_t> kCapturedB = Hex(
    "4c4f4f0000b1040e75020331b402ffffff7fffffffffffffffffffffffffffffff"
    "43ffffffffffffff00001e93010000ffff00000000470d00000000a308ffffffff"
    "ffffff0000000000000000000000000000000000002803062d890243070a0de720");

// A known archive record, whose decoded values TheRecordVectorDecodes lists.
const std::vector<std::uint8_t> kRecord = Hex(
    "7f 30 96 05 0b 02 24 02 f5 01 03 00 3c 00 3c 75"
    "f5 00 6e 00 be 02 29 4c 07 12 0a 09 16 00 85 01"
    "1f 2d ff ff ff ff ff ff ff ff 00 ff ff ff ff ff"
    "ff ff ff ff");

// Returns the value, or throws with the error's message, so the gtest failure shows why the decode
// was refused.
template <typename Value>
const Value& Decoded(const VantageDecode<Value>& result)
{
    if (const auto* error = std::get_if<VantageDecodeError>(&result))
        throw std::runtime_error(error->message.toStdString());
    return std::get<Value>(result);
}

// Gives the error kind, or nullopt when the decode succeeded, so EXPECT_EQ can compare against an
// expected kind.
template <typename Value>
std::optional<VantageDecodeError::Kind> FailureOf(const VantageDecode<Value>& result)
{
    if (const auto* error = std::get_if<VantageDecodeError>(&result))
        return error->kind;
    return std::nullopt;
}

// The packet with one field changed and its CRC made good again.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> packet, std::size_t at, std::vector<std::uint8_t> bytes)
{
    // Overwrites bytes starting at offset `at`, drops the old two-byte CRC from the end and
    // appends a fresh one. The packet must already end in a CRC, and the new bytes must fit in
    // front of it.
    std::copy(bytes.begin(), bytes.end(), packet.begin() + std::ptrdiff_t(at));
    packet.resize(packet.size() - 2);
    return WithVantageCrc(packet);
}

TEST(VantageCrc, KnownBlocksGiveTheirCrcAndCheckToZeroWithIt)
{
    EXPECT_EQ(VantageCrc(Hex("313233343536373839")), 0x31C3) << "the CRC-16/XMODEM check value of \"123456789\"";
    const struct {
        const char* why;
        const char* data;
        const char* crc;
    } cases[] = {
        {"the manual's download stamp", "c6cea203", "e2b4"},
        {"a correct download stamp for 2003-06-06 09:30", "c606a203", "6de2"},
        {"the stamp that asks for everything", "00000000", "0000"},
        {"SETTIME 2003-06-04 15:27:00", "001b0f040667", "566c"},
        {"a download header of one page", "01000000", "76b4"},
    };
    // Each row checks both directions: the data with its CRC appended high byte first, and a CRC
    // of 0 over the data plus its CRC, which is how a received block is checked.
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> data = Hex(c.data);
        std::vector<std::uint8_t> expected = data;
        const std::vector<std::uint8_t> crc = Hex(c.crc);
        expected.insert(expected.end(), crc.begin(), crc.end());
        EXPECT_EQ(WithVantageCrc(data), expected) << c.why << ": high byte first";
        EXPECT_EQ(VantageCrc(expected), 0) << c.why;
    }
    // The fixed packets already end in their CRC, so the check over each one is 0.
    for (const auto* packet : {&kLoop, &kCapturedA, &kCapturedB})
        EXPECT_EQ(VantageCrc(*packet), 0);
}

TEST(VantageLoop, TheBuiltPacketDecodesToEveryListedValue)
{
    // Fields stay in raw console units, such as tenths of °F, thousandths of inHg, tips and
    // thousandths of an inch. Conversion is left to VantageUnitConversion.
    const VantageLoop loop = Decoded(DecodeVantageLoop(kLoop));
    EXPECT_EQ(loop.barometerTrend, -20) << "read as signed";
    EXPECT_EQ(loop.barometerThousandthsInHg, 29921);
    EXPECT_EQ(loop.insideTempTenthsF, 713);
    EXPECT_EQ(loop.insideHumidityPct, 45);
    EXPECT_EQ(loop.outsideTempTenthsF, -45) << "two's complement";
    EXPECT_EQ(loop.windSpeedMph, 12);
    EXPECT_EQ(loop.windAverageMph, 9);
    EXPECT_EQ(loop.windDirectionDegrees, 225);
    EXPECT_EQ(loop.outsideHumidityPct, 87);
    EXPECT_EQ(loop.rainRateClicksPerHour, 24);
    EXPECT_EQ(loop.uvIndexTenths, 35);
    EXPECT_EQ(loop.solarRadiationWm2, 512);
    EXPECT_EQ(loop.dayRainClicks, 12);
    EXPECT_EQ(loop.monthRainClicks, 85);
    EXPECT_EQ(loop.yearRainClicks, 402);
    EXPECT_EQ(loop.dayEtThousandthsIn, 45);
    EXPECT_EQ(loop.transmitterBatteryBits, 0);
    EXPECT_EQ(loop.consoleBatteryRaw, 808);
    EXPECT_EQ(loop.forecastIcons, 6);
    EXPECT_EQ(loop.forecastRule, 45);
}

TEST(VantageLoop, CapturedPacketsGiveNoValueWhereTheConsoleShowsDashes)
{
    // With no outdoor transmitter heard, every outdoor field is a dash and must decode to nullopt.
    // Inside readings and the year rain still decode.
    const VantageLoop a = Decoded(DecodeVantageLoop(kCapturedA));
    EXPECT_EQ(a.barometerThousandthsInHg, 29966);
    EXPECT_EQ(a.insideTempTenthsF, 770);
    EXPECT_EQ(a.insideHumidityPct, 49);
    EXPECT_EQ(a.outsideTempTenthsF, std::nullopt);
    EXPECT_EQ(a.windSpeedMph, std::nullopt);
    EXPECT_EQ(a.windAverageMph, std::nullopt);
    EXPECT_EQ(a.windDirectionDegrees, std::nullopt);
    EXPECT_EQ(a.outsideHumidityPct, std::nullopt);
    EXPECT_EQ(a.rainRateClicksPerHour, std::nullopt);
    EXPECT_EQ(a.uvIndexTenths, std::nullopt);
    EXPECT_EQ(a.solarRadiationWm2, std::nullopt);
    EXPECT_EQ(a.yearRainClicks, 3399);

    // B has outdoor temperature, humidity, rain rate, UV and solar values, but its wind direction
    // is still a dash.
    const VantageLoop b = Decoded(DecodeVantageLoop(kCapturedB));
    EXPECT_EQ(b.outsideTempTenthsF, 692);
    EXPECT_EQ(b.outsideHumidityPct, 67);
    EXPECT_EQ(b.rainRateClicksPerHour, 0);
    EXPECT_EQ(b.uvIndexTenths, 30);
    EXPECT_EQ(b.solarRadiationWm2, 403);
    EXPECT_EQ(b.windDirectionDegrees, std::nullopt);
}

TEST(VantageLoop, EachDashBecomesNoValueNeverANumber)
{
    using Field = std::function<bool(const VantageLoop&)>;
    // Each row writes one dash value at a field's byte offset, low byte first for two-byte fields,
    // and names the field that must come back empty. {0x10, 0x27} is 0x2710 = 10000 thousandths,
    // or 10 inHg, which is below the 20 inHg limit.
    const struct {
        const char* why;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        Field empty;
    } cases[] = {
        {"outside temperature 0x7FFF", 12, {0xFF, 0x7F}, [](const VantageLoop& l) { return !l.outsideTempTenthsF; }},
        {"inside temperature 0x7FFF", 9, {0xFF, 0x7F}, [](const VantageLoop& l) { return !l.insideTempTenthsF; }},
        {"barometer 0", 7, {0x00, 0x00}, [](const VantageLoop& l) { return !l.barometerThousandthsInHg; }},
        {"barometer below 20 inHg is a sensor fault", 7, {0x10, 0x27}, [](const VantageLoop& l) { return !l.barometerThousandthsInHg; }},
        {"outside humidity 255", 33, {0xFF}, [](const VantageLoop& l) { return !l.outsideHumidityPct; }},
        {"inside humidity 255", 11, {0xFF}, [](const VantageLoop& l) { return !l.insideHumidityPct; }},
        {"wind speed 255", 14, {0xFF}, [](const VantageLoop& l) { return !l.windSpeedMph; }},
        {"ten-minute average 255", 15, {0xFF}, [](const VantageLoop& l) { return !l.windAverageMph; }},
        {"direction 0 is no wind data, not north", 16, {0x00, 0x00}, [](const VantageLoop& l) { return !l.windDirectionDegrees; }},
        {"rain rate 0xFFFF", 41, {0xFF, 0xFF}, [](const VantageLoop& l) { return !l.rainRateClicksPerHour; }},
        {"UV 255", 43, {0xFF}, [](const VantageLoop& l) { return !l.uvIndexTenths; }},
        {"solar 0x7FFF", 44, {0xFF, 0x7F}, [](const VantageLoop& l) { return !l.solarRadiationWm2; }},
        {"year rain 0xFFFF", 54, {0xFF, 0xFF}, [](const VantageLoop& l) { return !l.yearRainClicks; }},
        {"day ET 0xFFFF", 56, {0xFF, 0xFF}, [](const VantageLoop& l) { return !l.dayEtThousandthsIn; }},
        {"trend 'P' of an old console", 3, {'P'}, [](const VantageLoop& l) { return !l.barometerTrend; }},
        {"trend code that is none of the five", 3, {0x05}, [](const VantageLoop& l) { return !l.barometerTrend; }},
    };
    for (const auto& c : cases) {
        // Patched keeps the CRC good, so the decode itself must succeed. A dash must empty its
        // field and never fail the whole packet.
        const VantageDecode<VantageLoop> result = DecodeVantageLoop(Patched(kLoop, c.at, c.bytes));
        ASSERT_TRUE(std::holds_alternative<VantageLoop>(result)) << c.why;
        EXPECT_TRUE(c.empty(std::get<VantageLoop>(result))) << c.why;
    }
    // 0x0168 = 360 must stay a value, while 0 is read as a dash.
    const VantageLoop north = Decoded(DecodeVantageLoop(Patched(kLoop, 16, {0x68, 0x01})));
    EXPECT_EQ(north.windDirectionDegrees, 360) << "360 is north";
}

TEST(VantageLoop, ShortGarbledAndForeignPacketsAreToldApart)
{
    // One bit flipped without fixing the CRC must give CrcMismatch, not Implausible.
    std::vector<std::uint8_t> garbled = kLoop;
    garbled[20] ^= 0x01;
    // The Implausible rows pass the CRC check but break the packet's shape: a 1 at offset 4 marks
    // LOOP2, offset 95 must hold LF then CR, and the header must start with the LOOP letters.
    const struct {
        const char* why;
        std::vector<std::uint8_t> packet;
        VantageDecodeError::Kind kind;
    } cases[] = {
        {"a packet cut short", std::vector<std::uint8_t>(kLoop.begin(), kLoop.end() - 1), VantageDecodeError::Kind::TooShort},
        {"one bit flipped on the line", garbled, VantageDecodeError::Kind::CrcMismatch},
        {"a LOOP2 packet", Patched(kLoop, 4, {0x01}), VantageDecodeError::Kind::Implausible},
        {"shifted by a stray byte: no LF CR at 95", Patched(kLoop, 95, {0x0D, 0x0A}), VantageDecodeError::Kind::Implausible},
        {"not a LOOP header", Patched(kLoop, 0, {'X'}), VantageDecodeError::Kind::Implausible},
    };
    // FailureOf gives nullopt for a packet that decodes, so a missed check shows up as a mismatch
    // against the expected kind.
    for (const auto& c : cases)
        EXPECT_EQ(FailureOf(DecodeVantageLoop(c.packet)), c.kind) << c.why;
}

TEST(VantageLoop, AnEncodedPacketDecodesToWhatWentIn)
{
    // Edge values for the round trip: a negative temperature, a 360° direction, a year rain near
    // the 16-bit limit and two battery bits.
    VantageLoop loop;
    loop.barometerTrend = 60;
    loop.barometerThousandthsInHg = 30123;
    loop.outsideTempTenthsF = -123;
    loop.outsideHumidityPct = 99;
    loop.windDirectionDegrees = 360;
    loop.yearRainClicks = 65000;
    loop.transmitterBatteryBits = 0x05;
    const std::vector<std::uint8_t> packet = EncodeVantageLoop(loop);
    // The encoder writes a packet of the full LOOP size, so the decoder's length check passes.
    ASSERT_EQ(packet.size(), kVantageLoopSize);
    const VantageLoop back = Decoded(DecodeVantageLoop(packet));
    EXPECT_EQ(back.barometerTrend, 60);
    EXPECT_EQ(back.barometerThousandthsInHg, 30123);
    EXPECT_EQ(back.outsideTempTenthsF, -123);
    EXPECT_EQ(back.outsideHumidityPct, 99);
    EXPECT_EQ(back.windDirectionDegrees, 360);
    EXPECT_EQ(back.yearRainClicks, 65000);
    EXPECT_EQ(back.transmitterBatteryBits, 0x05);
    EXPECT_EQ(back.insideTempTenthsF, std::nullopt) << "what was left out goes as a dash";
    EXPECT_EQ(back.windSpeedMph, std::nullopt);
}

TEST(VantageArchive, TheRecordVectorDecodes)
{
    // The date and time fields are combined into one TDateTime. Here they give 31 March 2024,
    // 14:30.
    const VantageArchiveEntry entry = Decoded(DecodeVantageRecord(kRecord));
    EXPECT_EQ(entry.time, EncodeDateTime(2024, 3, 31, 14, 30));
    EXPECT_EQ(entry.outsideTempTenthsF, 523);
    EXPECT_EQ(entry.rainClicks, 3);
    EXPECT_EQ(entry.highRainRateClicksPerHour, 60);
    EXPECT_EQ(entry.barometerThousandthsInHg, 30012);
    EXPECT_EQ(entry.insideTempTenthsF, 702);
    EXPECT_EQ(entry.insideHumidityPct, 41);
    EXPECT_EQ(entry.outsideHumidityPct, 76);
    EXPECT_EQ(entry.windAverageMph, 7);
    EXPECT_EQ(entry.windHighMph, 18);
    EXPECT_EQ(entry.windHighDirectionCode, 10);

    // Re-encoding and decoding again must give the same stamp and the same fields.
    const VantageArchiveEntry back = Decoded(DecodeVantageRecord(EncodeVantageRecord(entry)));
    EXPECT_EQ(back.stamp, entry.stamp);
    EXPECT_EQ(back.outsideTempTenthsF, 523);
    EXPECT_EQ(back.windHighDirectionCode, 10);
}

TEST(VantageArchive, WindFieldsMeanNothingWithoutWindSamples)
{
    // With bytes 18 and 19 set to zero, the record has no wind samples, so its three wind fields
    // must be empty.
    std::vector<std::uint8_t> calm = kRecord;
    calm[18] = 0;
    calm[19] = 0;
    const VantageArchiveEntry entry = Decoded(DecodeVantageRecord(calm));
    EXPECT_EQ(entry.windAverageMph, std::nullopt);
    EXPECT_EQ(entry.windHighMph, std::nullopt);
    EXPECT_EQ(entry.windHighDirectionCode, std::nullopt);
    EXPECT_EQ(entry.outsideTempTenthsF, 523) << "the rest stands";
}

TEST(VantageArchive, APageOfOneRecordChecksAndEmptySlotsAreKnown)
{
    // One real record goes in slot 0, and every other slot is filled with 0xFF, which
    // IsUnwrittenVantageRecord treats as unwritten.
    VantagePage page;
    std::copy(kRecord.begin(), kRecord.end(), page.records[0].begin());
    for (std::size_t slot = 1; slot < kVantageRecordsPerPage; ++slot)
        page.records[slot].fill(0xFF);
    const std::vector<std::uint8_t> bytes = EncodeVantagePage(page);
    ASSERT_EQ(bytes.size(), kVantagePageSize);
    EXPECT_EQ(bytes[265], 0xB1);
    EXPECT_EQ(bytes[266], 0x32);

    const VantagePage back = Decoded(DecodeVantagePage(bytes));
    EXPECT_FALSE(IsUnwrittenVantageRecord(back.records[0]));
    EXPECT_TRUE(IsUnwrittenVantageRecord(back.records[1]));

    std::vector<std::uint8_t> garbled = bytes;
    // A flipped bit in the body fails the CRC, and 200 bytes are too short for a page.
    garbled[100] ^= 0x40;
    EXPECT_EQ(FailureOf(DecodeVantagePage(garbled)), VantageDecodeError::Kind::CrcMismatch);
    EXPECT_EQ(FailureOf(DecodeVantagePage(std::span(bytes).first(200))), VantageDecodeError::Kind::TooShort);
}

TEST(VantageArchive, ARecordWithoutARealTimeIsImplausible)
{
    // Dates pack as day + 32 × month + 512 × year field, and times as hour × 100 + minute. Each
    // row breaks one field; month 13, for example, gives 1 + 416 + 12288 = 12705.
    const struct {
        const char* why;
        std::uint16_t date;
        std::uint16_t time;
    } cases[] = {
        {"31 February", static_cast<std::uint16_t>(31 + 32 * 2 + 512 * 24), 1200},
        {"month 13", static_cast<std::uint16_t>(1 + 32 * 13 + 512 * 24), 1200},
        {"25 o'clock", static_cast<std::uint16_t>(1 + 32 * 1 + 512 * 24), 2500},
        {"minute 60", static_cast<std::uint16_t>(1 + 32 * 1 + 512 * 24), 1260},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> record = kRecord;
        // Both values are written low byte first into the record's first four bytes. The rest of
        // kRecord stays valid, so only the time can make it implausible.
        record[0] = c.date & 0xFF;
        record[1] = c.date >> 8;
        record[2] = c.time & 0xFF;
        record[3] = c.time >> 8;
        EXPECT_EQ(FailureOf(DecodeVantageRecord(record)), VantageDecodeError::Kind::Implausible) << c.why;
    }
}

TEST(VantageDownloadBlocks, StampsHeadersAndClockBlocks)
{
    // The four stamp bytes and their CRC match the 2003-06-06 09:30 row of the CRC table.
    const std::array<std::uint8_t, kVantageStampSize> stamp = EncodeVantageStampBlock(VantageStamp::of(2003, 6, 6, 9, 30));
    EXPECT_EQ(std::vector<std::uint8_t>(stamp.begin(), stamp.end()), Hex("c606a2036de2")) << "years count from 2000";
    EXPECT_EQ(Decoded(DecodeVantageStampBlock(stamp)), VantageStamp::of(2003, 6, 6, 9, 30));
    // A time of 0.0 encodes as all zeros, CRC included, which matches the CRC table's row for
    // everything.
    const std::array<std::uint8_t, kVantageStampSize> everything = EncodeVantageStampBlock(VantageStamp::of(0.0));
    EXPECT_EQ(std::vector<std::uint8_t>(everything.begin(), everything.end()), Hex("000000000000"))
        << "no last update: the whole archive";

    // Two 16-bit counts, low byte first: 0x010e = 270 pages, and a first record of 2.
    const VantageDumpHeader header = Decoded(DecodeVantageDumpHeader(WithVantageCrc(Hex("0e010200"))));
    EXPECT_EQ(header.pages, 270);
    EXPECT_EQ(header.firstRecord, 2);
    EXPECT_EQ(FailureOf(DecodeVantageDumpHeader(WithVantageCrc(Hex("01000500")))), VantageDecodeError::Kind::Implausible)
        << "a page holds records 0 to 4";

    // The six bytes are second, minute, hour, day, month and year. They match the SETTIME row of
    // the CRC table, and below 0x2a, 0x11, 0x05, 0x1c, 0x01, 0x62 read as 42 s, 17 min, 5 h, the
    // 28th, January and 1900 + 98.
    const std::array<std::uint8_t, kVantageTimeSize> time = EncodeVantageTime(VantageClockTime{2003, 6, 4, 15, 27, 0});
    EXPECT_EQ(std::vector<std::uint8_t>(time.begin(), time.end()), Hex("001b0f040667566c")) << "years count from 1900";
    const VantageClockTime read = Decoded(DecodeVantageTime(WithVantageCrc(Hex("2a11051c0162"))));
    EXPECT_EQ(read.year, 1998);
    EXPECT_EQ(read.month, 1);
    EXPECT_EQ(read.day, 28);
    EXPECT_EQ(read.hour, 5);
    EXPECT_EQ(read.minute, 17);
    EXPECT_EQ(read.second, 42);
    EXPECT_EQ(FailureOf(DecodeVantageTime(WithVantageCrc(Hex("2a11051e0262")))), VantageDecodeError::Kind::Implausible)
        << "30 February";
}

}  // namespace
}  // namespace brezmor
