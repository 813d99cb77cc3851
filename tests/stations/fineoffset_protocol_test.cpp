/*
 * Checks the pure Fine Offset protocol functions on fixed inputs. It covers the read command,
 * stepping back through the record ring, direction bearings and signature checks. It also covers
 * decoding of the fixed block, the pressures and a record, the dew point and wind chill formulas,
 * and the plausibility checks that name why a record is refused. The encoder that writes the fake
 * station's images is tested against the decoder here, so that the reader tests can rely on those
 * images.
 */
#include "stations/fineoffset_protocol.h"

#include "support/fineoffset_station.h"

#include <gtest/gtest.h>

#include <vector>

namespace brezmor {
namespace {

// Only the vector's data pointer is passed, so the vector must hold at least kFineOffsetRecordSize
// bytes.
FineOffsetRecordBytes Bytes(const std::vector<std::uint8_t>& bytes)
{
    return FineOffsetRecordBytes(bytes.data(), kFineOffsetRecordSize);
}

TEST(FineOffsetProtocol, TheReadCommandNamesTheBlockTwice)
{
    // After the leading zero, the four bytes A1 FF F0 20 are sent twice, with the address high
    // byte first.
    const std::array<std::uint8_t, 9> expected{0x00, 0xA1, 0xFF, 0xF0, 0x20, 0xA1, 0xFF, 0xF0, 0x20};
    EXPECT_EQ(FineOffsetReadCommand(0xFFF0), expected);
}

TEST(FineOffsetProtocol, TheRingStepsBackAndWrapsFromItsFirstRecordToItsLast)
{
    // Records are 0x10 bytes apart. The ring's first record, 0x0100, steps back to its last,
    // 0xFFF0, while 0xFFF0 itself steps back like any other record.
    const struct {
        const char* why;
        std::uint16_t from;
        std::uint16_t to;
    } cases[] = {
        {"one record back", 0x3C20, 0x3C10},
        {"down to the first record", 0x0110, 0x0100},
        {"the first record wraps to the last", 0x0100, 0xFFF0},
        {"the last record steps back as any other", 0xFFF0, 0xFFE0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviousRecordAddress(c.from), c.to) << c.why;
}

TEST(FineOffsetProtocol, DirectionIndexesAreWholeDegreesWithHalvesToEven)
{
    // The bearing is the index times 22.5, rounded half to even: 1 gives 22.5 and so 22, while 3
    // gives 67.5 and so 68. Indexes above 16, such as 17 and 255, give 0.
    const struct {
        int index;
        int degrees;
    } cases[] = {
        {0, 0}, {1, 22}, {3, 68}, {5, 112}, {7, 158}, {15, 338}, {16, 360}, {17, 0}, {255, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FineOffsetBearing(c.index), c.degrees) << "index " << c.index;
}

TEST(FineOffsetProtocol, SignaturesAcceptedWithAndWithoutTheFfSetting)
{
    // 55 AA and 00 00 always pass. FF FF passes only when the FF setting is accepted, and a
    // swapped or half-matching pair never passes.
    const struct {
        std::uint8_t first;
        std::uint8_t second;
        bool plain;
        bool withFf;
    } cases[] = {
        {0x55, 0xAA, true, true},
        {0x00, 0x00, true, true},
        {0xFF, 0xFF, false, true},
        {0xAA, 0x55, false, false},
        {0x55, 0x00, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.first) << ' ' << int(c.second));
        EXPECT_EQ(IsGoodSignature(c.first, c.second, FfSignature::Refused), c.plain);
        EXPECT_EQ(IsGoodSignature(c.first, c.second, FfSignature::Accepted), c.withFf);
    }
}

TEST(FineOffsetProtocol, FixedBlockGivesTheCurrentRecordAndThePressures)
{
    // The current record's address is the little-endian word in the fixed block's last two bytes:
    // 20 3C gives 0x3C20.
    const std::array<std::uint8_t, 8> fourth{0, 0, 0, 0, 0, 0, 0x20, 0x3C};
    EXPECT_EQ(CurrentRecordAddress(fourth), 0x3C20);

    // Pressures are little-endian tenths of hPa. 91 27 is 10129, or 1012.9 relative, and 5C 27 is
    // 10076, or 1007.6 absolute, so the offset is 5.3. A relative reading of exactly 1200 still
    // yields an offset.
    const std::array<std::uint8_t, 8> pressureReport{0x91, 0x27, 0x5C, 0x27, 0, 0, 0, 0};
    const FineOffsetPressures pressures = DecodeFineOffsetPressures(pressureReport);
    EXPECT_FLOAT_EQ(pressures.relativeHpa, 1012.9f);
    EXPECT_FLOAT_EQ(pressures.absoluteHpa, 1007.6f);
    EXPECT_NEAR(FineOffsetPressureOffsetHpa(pressures).value(), 5.3f, 1e-3f);
    EXPECT_FALSE(FineOffsetPressureOffsetHpa({1200.1f, 1000.0f})) << "a relative pressure above 1200 hPa is a misread";
    EXPECT_TRUE(FineOffsetPressureOffsetHpa({1200.0f, 1000.0f}));
}

TEST(FineOffsetProtocol, RecordDecodesEveryField)
{
    // Traced byte by byte: 2d is 45 %, and d7 00 is 215 tenths, or 21.5 °C. 3b 80 is 59 tenths
    // with the sign bit set, or -5.9 °C, and 4c 27 is 10060 tenths, or 1006.0 hPa. 19 gives 2.5
    // m/s, plus 25.6 from the 01 byte, for 28.1. 7e 04 is 1150 tips, and 40 sets bit 6.
    const FineOffsetRecord record = DecodeFineOffsetRecord(
        Bytes({0x05, 0x2d, 0xd7, 0x00, 0x55, 0x3b, 0x80, 0x4c, 0x27, 0x0e, 0x19, 0x01, 0x05, 0x7e, 0x04, 0x40}));
    EXPECT_EQ(record.intervalMinutes, 5);
    EXPECT_EQ(record.indoorHumidityPct, 45);
    EXPECT_FLOAT_EQ(record.indoorTempC, 21.5f);
    EXPECT_EQ(record.outdoorHumidityPct, 85);
    EXPECT_FLOAT_EQ(record.outdoorTempC, -5.9f) << "bit 7 of the high byte is the sign";
    EXPECT_FLOAT_EQ(record.absolutePressureHpa, 1006.0f);
    EXPECT_FLOAT_EQ(record.windAverageMs, 1.4f);
    EXPECT_FLOAT_EQ(record.windGustMs, 28.1f) << "the gust's high byte counts 25.6 m/s";
    EXPECT_EQ(record.windDirectionIndex, 5);
    EXPECT_EQ(record.rainCounterTips, 1150);
    EXPECT_TRUE(record.sensorContactLost);

    // 0xBF sets every status bit except bit 6, so contact must read as kept.
    EXPECT_FALSE(DecodeFineOffsetRecord(Bytes(std::vector<std::uint8_t>(16, 0xBF))).sensorContactLost)
        << "only bit 6 of the status says contact is lost";
}

// The fake station's images are written by the inverse of the decoder; the
// two must agree or every reader test would prove nothing.
TEST(FineOffsetProtocol, EncodedRecordsDecodeToThemselves)
{
    // The edits exercise the sign, a gust above 25.6 m/s, the largest 16-bit counter and the
    // contact flag in one round trip.
    FineOffsetRecord record = SteadyWeather(7);
    record.intervalMinutes = 30;
    record.indoorTempC = -12.3f;
    record.windGustMs = 31.7f;
    record.rainCounterTips = 65535;
    record.sensorContactLost = true;
    const auto bytes = EncodeFineOffsetRecord(record);
    const FineOffsetRecord decoded = DecodeFineOffsetRecord(bytes);
    EXPECT_EQ(decoded.intervalMinutes, 30);
    EXPECT_FLOAT_EQ(decoded.indoorTempC, -12.3f);
    EXPECT_FLOAT_EQ(decoded.windGustMs, 31.7f);
    EXPECT_EQ(decoded.rainCounterTips, 65535);
    EXPECT_FLOAT_EQ(decoded.outdoorTempC, record.outdoorTempC);
    EXPECT_TRUE(decoded.sensorContactLost);
}

TEST(FineOffsetProtocol, DewPointAndWindChillFollowTheStationsFormulas)
{
    EXPECT_NEAR(FineOffsetDewPointC(20.0f, 50.0f), 8.771f, 1e-3f);
    EXPECT_NEAR(FineOffsetWindChillC(0.0f, 5.0f), -4.100f, 1e-3f);
    EXPECT_NEAR(FineOffsetWindChillC(-5.0f, 10.0f), -14.817f, 1e-3f);
}

TEST(FineOffsetProtocol, RecordChecksNameTheFirstFaultFound)
{
    using Kind = FineOffsetRejection::Kind;
    // Each case changes one or two fields of a record that passes, so the named fault comes from
    // that change alone.
    const FineOffsetRecord good = SteadyWeather(0);
    const auto with = [&](auto change) {
        FineOffsetRecord record = good;
        change(record);
        return record;
    };
    const struct {
        const char* why;
        FineOffsetRecord record;
        std::optional<int> previousRain;
        // This is the largest accepted rise of the counter: 50 for live polls, 500 for a catch-up.
        int rainLimit;
        std::optional<Kind> fault;
        // A rain fault adds a line with the previous total, and a pressure fault adds one with the
        // offset.
        QStringList lines;
    } cases[] = {
        {"a plausible record", good, 5000, 50, std::nullopt, {}},
        {"indoor humidity of 101", with([](auto& r) { r.indoorHumidityPct = 101; }), 5000, 50, Kind::IndoorHumidity,
         {"Ignoring bad data: inhum = 101"}},
        {"outdoor humidity of an unwritten record", with([](auto& r) { r.outdoorHumidityPct = 255; }), 5000, 50,
         Kind::OutdoorHumidity, {"Ignoring bad data: outhum = 255"}},
        {"outdoor temperature just above 70", with([](auto& r) { r.outdoorTempC = 70.1f; }), 5000, 50,
         Kind::OutdoorTemperature, {"Ignoring bad data: outtemp = 70.1"}},
        {"outdoor temperature of exactly -50 is allowed", with([](auto& r) { r.outdoorTempC = -50.0f; }), 5000, 50,
         std::nullopt, {}},
        {"gust above 60 m/s", with([](auto& r) { r.windGustMs = 60.5f; }), 5000, 50, Kind::Gust,
         {"Ignoring bad data: gust = 60.5"}},
        {"live: 1000 after 940 rose by 60", with([](auto& r) { r.rainCounterTips = 1000; }), 940, 50,
         Kind::RainCounter, {"Ignoring bad data: raintot = 1000", "                   prevraintotal = 940"}},
        {"catch-up: 1000 after 940 is within 500", with([](auto& r) { r.rainCounterTips = 1000; }), 940, 500,
         std::nullopt, {}},
        {"catch-up: a rise of 501", with([](auto& r) { r.rainCounterTips = 1501; }), 1000, 500, Kind::RainCounter,
         {"Ignoring bad data: raintot = 1501", "                   prevraintotal = 1000"}},
        {"a counter that wrapped to 50 is a new start", with([](auto& r) { r.rainCounterTips = 50; }), 65000, 50,
         std::nullopt, {}},
        {"a counter that fell to 51 is a misread", with([](auto& r) { r.rainCounterTips = 51; }), 65000, 50,
         Kind::RainCounter, {"Ignoring bad data: raintot = 51", "                   prevraintotal = 65000"}},
        {"no previous counter, nothing to compare", with([](auto& r) { r.rainCounterTips = 60000; }), std::nullopt,
         50, std::nullopt, {}},
        {"indoor temperature below -50", with([](auto& r) { r.indoorTempC = -50.1f; }), 5000, 50,
         Kind::IndoorTemperature, {"Ignoring bad data: intemp = -50.1"}},
        {"pressure with the offset below 900", with([](auto& r) { r.absolutePressureHpa = 889.0f; }), 5000, 50,
         Kind::Pressure, {"Ignoring bad data: pressure = 899", "                   offset = 10"}},
        {"humidity is judged before temperature", with([](auto& r) {
             // Both fields are out of range, but humidity is checked first, so only its fault is
             // named.
             r.outdoorHumidityPct = 110;
             r.outdoorTempC = 99.0f;
         }),
         5000, 50, Kind::OutdoorHumidity, {"Ignoring bad data: outhum = 110"}},
    };
    for (const auto& c : cases) {
        // 10.0 is the pressure offset, so 889 becomes 899, below the 900 floor. A falling counter
        // counts as a restart only up to the limit: 50 after 65000 passes, 51 does not.
        const std::optional<FineOffsetRejection> rejection =
            CheckFineOffsetRecord(c.record, 10.0f, c.previousRain, c.rainLimit);
        // ASSERT ends the test on a mismatch, so the dereference of c.fault below never meets an
        // empty value.
        ASSERT_EQ(rejection.has_value(), c.fault.has_value()) << c.why;
        if (!rejection)
            continue;
        EXPECT_EQ(rejection->kind, *c.fault) << c.why;
        EXPECT_EQ(rejection->lines, c.lines) << c.why;
    }
}

}  // namespace
}  // namespace brezmor
