/*
 * Checks the pure WS2300 helpers against hand-made byte strings: the command bytes and their
 * expected echoes, the checksum, the decoder of each memory field, the walk over the history ring,
 * and the wind chill and dew point derived for history records. Every decoder returns either a
 * value or a Ws2300Fault. The two helpers below turn that result into a plain value or an optional
 * fault, so each table case can state both the number it expects and the fault, if any. Nothing
 * here touches a port; each test stands alone.
 */
#include "stations/ws2300_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brezmor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Yields the decoded value. On a fault it records a non-fatal failure naming the fault's number
// and returns a default-built Value, so a table loop goes on to its other cases instead of
// throwing from std::get.
template <typename Value>
Value ValueOf(const Ws2300Decoded<Value>& decoded)
{
    if (const Ws2300Fault* fault = std::get_if<Ws2300Fault>(&decoded))
        ADD_FAILURE() << "decode failed with fault " << static_cast<int>(*fault);
    return std::holds_alternative<Value>(decoded) ? std::get<Value>(decoded) : Value{};
}

// Returns the fault held by a decode result, or nullopt for a value, so one EXPECT_EQ can compare
// an expected fault, or none, in every case.
template <typename Value>
std::optional<Ws2300Fault> FaultOf(const Ws2300Decoded<Value>& decoded)
{
    if (const Ws2300Fault* fault = std::get_if<Ws2300Fault>(&decoded))
        return *fault;
    return std::nullopt;
}

// In the expected bytes, each address nibble n, highest first, is sent as 0x82 + 4n and echoed as
// its position times 16 plus n. The count c closes the command as 0xC2 + 4c, echoed as 0x30 + c.
// For 0x527 and 3: nibble 5 in position 1 gives 0x96 and echo 0x15, and the count gives 0xCE and
// 0x33.
TEST(Ws2300Command, EachByteAndItsEchoCarryOneNibbleOfTheAddress)
{
    const struct {
        const char* why;
        std::uint16_t address;
        std::size_t count;
        Ws2300Command sent;
        Ws2300Command echoed;
    } cases[] = {
        {"the wind, as the station's manual shows it", 0x527, 3, {0x82, 0x96, 0x8A, 0x9E, 0xCE},
         {0x00, 0x15, 0x22, 0x37, 0x33}},
        {"the history details, ten bytes", 0x6B2, 10, {0x82, 0x9A, 0xAE, 0x8A, 0xEA}, {0x00, 0x16, 0x2B, 0x32, 0x3A}},
        {"the last history record, every nibble in use", 0x13B0, 10, {0x86, 0x8E, 0xAE, 0x82, 0xEA},
         {0x01, 0x13, 0x2B, 0x30, 0x3A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Ws2300CommandBytes(c.address, c.count), c.sent);
        EXPECT_EQ(Ws2300CommandEchoes(c.address, c.count), c.echoed);
    }
    // The addresses in these tests fit 0x6C6 plus 19 per slot: 0x6C6 + 174 × 19 = 0x13B0, the last
    // slot of a ring whose slots run 0 to 174.
    EXPECT_EQ(Ws2300HistoryRecordField(174).address, 0x13B0) << "record 174 of the ring";
}

TEST(Ws2300Command, TheChecksumIsTheSumOfTheDataBytesModulo256)
{
    EXPECT_EQ(Ws2300Checksum(Bytes{0x23, 0x01, 0x01}), 0x25);
    // 0xFF + 0x02 + 0x80 = 0x181, of which only the low byte 0x81 is kept.
    EXPECT_EQ(Ws2300Checksum(Bytes{0xFF, 0x02, 0x80}), 0x81) << "carries beyond a byte are dropped";
    EXPECT_EQ(Ws2300Checksum(Bytes{}), 0x00);
}

TEST(Ws2300Decode, Temperatures)
{
    const struct {
        const char* why;
        Bytes bytes;
        double indoorC;
        std::optional<Ws2300Fault> outdoorFault;
    } cases[] = {
        {"digits of hundredths, tenths, units and tens, 30 °C below", {0x23, 0x45}, 15.23, std::nullopt},
        {"the lowest the field holds", {0x00, 0x00}, -30.0, std::nullopt},
        {"60 °C outdoors is still a reading", {0x00, 0x90}, 60.0, std::nullopt},
        {"60.01 °C outdoors is garbled", {0x01, 0x90}, 60.01, Ws2300Fault::OutOfRange},
        {"61 °C outdoors is garbled", {0x00, 0x91}, 61.0, Ws2300Fault::OutOfRange},
        {"the highest the field holds", {0x99, 0x99}, 69.99, Ws2300Fault::OutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(ValueOf(DecodeWs2300TemperatureC(c.bytes)), c.indoorC, 1e-9);
        const Ws2300Decoded<double> outdoor = DecodeWs2300OutdoorTemperatureC(c.bytes);
        EXPECT_EQ(FaultOf(outdoor), c.outdoorFault);
        // A faulted outdoor result has no value to compare, so only its fault is checked.
        if (!c.outdoorFault) {
            EXPECT_NEAR(ValueOf(outdoor), c.indoorC, 1e-9);
        }
    }
}

TEST(Ws2300Decode, PressuresHumidityRainAndTheConsoleOutlook)
{
    // Pressure digits run upwards from the low nibble of the first byte, in tenths of hPa: 0x23,
    // 0x01, 0x01 reads 3, 2, 1, 0, 1, which gives 1012.3.
    EXPECT_NEAR(ValueOf(DecodeWs2300PressureHpa(Bytes{0x23, 0x01, 0x01})), 1012.3, 1e-9);
    EXPECT_NEAR(ValueOf(DecodeWs2300PressureHpa(Bytes{0x75, 0x99, 0xF0})), 997.5, 1e-9) << "hi(d2) is not part of it";
    // The offset is the same five digits less 1000, so 997.5 becomes −2.5 and 1012.5 becomes 12.5.
    EXPECT_NEAR(ValueOf(DecodeWs2300PressureOffsetHpa(Bytes{0x75, 0x99, 0x00})), -2.5, 1e-9);
    EXPECT_NEAR(ValueOf(DecodeWs2300PressureOffsetHpa(Bytes{0x25, 0x01, 0x01})), 12.5, 1e-9);
    EXPECT_EQ(ValueOf(DecodeWs2300HumidityPct(Bytes{0x57})), 57);
    // Rain reads six BCD digits in hundredths of a millimetre, low nibble first: 0x34, 0x12, 0x01
    // gives 112.34, and all nines give the top of the field, 9999.99.
    EXPECT_NEAR(ValueOf(DecodeWs2300RainMm(Bytes{0x34, 0x12, 0x01})), 112.34, 1e-9);
    EXPECT_NEAR(ValueOf(DecodeWs2300RainMm(Bytes{0x99, 0x99, 0x99})), 9999.99, 1e-9);

    // The high nibble picks the tendency (0 Steady, 1 Rising, 2 Falling) and the low nibble picks
    // the forecast (0 Rainy, 1 Cloudy, 2 Sunny). Any other nibble, such as 3 or F here, gives an
    // empty string rather than a fault.
    const struct {
        std::uint8_t byte;
        const char* tendency;
        const char* forecast;
    } outlooks[] = {
        {0x00, "Steady", "Rainy"}, {0x12, "Rising", "Sunny"}, {0x21, "Falling", "Cloudy"},
        {0x30, "", "Rainy"},       {0x0F, "Steady", ""},
    };
    for (const auto& o : outlooks) {
        SCOPED_TRACE(o.byte);
        const Ws2300Outlook outlook = ValueOf(DecodeWs2300TendencyForecast(Bytes{o.byte}));
        EXPECT_EQ(outlook.tendency, QString::fromLatin1(o.tendency));
        EXPECT_EQ(outlook.forecast, QString::fromLatin1(o.forecast));
    }
}

// A wind field is a status byte whose only allowed set bit is bit 3, then twelve bits of speed in
// tenths of m/s, and then the direction. The speed takes the second byte, with the third byte's
// low nibble as its top bits; the direction is the third byte's high nibble times 22.5°. For 0x2C,
// 0x50: the speed is 0x02C = 44, i.e. 4.4 m/s, and the direction is 5 × 22.5 = 112.5°. Raw speeds
// 0x0FF and 0x1FF mean no sensor, while 0x2FF = 767 is only too fast.
TEST(Ws2300Decode, WindAndItsValidity)
{
    const struct {
        const char* why;
        Bytes bytes;
        std::optional<Ws2300Fault> fault;
        double speedMs;
        double directionDeg;
    } cases[] = {
        {"speed in tenths over twelve bits, direction in points", {0x00, 0x2C, 0x50}, std::nullopt, 4.4, 112.5},
        {"status bit 3 alone is allowed", {0x08, 0x00, 0xF0}, std::nullopt, 0.0, 337.5},
        {"55.0 m/s is the fastest reading", {0x00, 0x26, 0x22}, std::nullopt, 55.0, 45.0},
        {"55.1 m/s is beyond the sensor", {0x00, 0x27, 0x22}, Ws2300Fault::OutOfRange, 0.0, 0.0},
        {"any other status bit", {0x01, 0x2C, 0x50}, Ws2300Fault::StatusFlags, 0.0, 0.0},
        {"a high status bit", {0x10, 0x2C, 0x50}, Ws2300Fault::StatusFlags, 0.0, 0.0},
        {"FF and 0: no sensor", {0x00, 0xFF, 0x30}, Ws2300Fault::NoSensor, 0.0, 0.0},
        {"FF and 1: no sensor", {0x00, 0xFF, 0x31}, Ws2300Fault::NoSensor, 0.0, 0.0},
        {"FF with a higher nibble is a speed (too fast here)", {0x00, 0xFF, 0x32}, Ws2300Fault::OutOfRange, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Ws2300Decoded<Ws2300Wind> decoded = DecodeWs2300Wind(c.bytes);
        EXPECT_EQ(FaultOf(decoded), c.fault);
        if (!c.fault) {
            EXPECT_NEAR(ValueOf(decoded).speedMs, c.speedMs, 1e-9);
            EXPECT_EQ(ValueOf(decoded).directionDeg, c.directionDeg);
        }
    }
}

// Each decoder checks the length before reading. It needs two bytes for a temperature, one for
// humidity or the outlook, three for wind, rain and the pressures, and ten for the history details
// or a record; one byte fewer gives TooShort.
TEST(Ws2300Decode, FewerBytesThanTheFieldAreTooShort)
{
    const Bytes one{0x12};
    const Bytes two{0x12, 0x34};
    const Bytes nine(9, 0x11);
    EXPECT_EQ(FaultOf(DecodeWs2300TemperatureC(one)), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300OutdoorTemperatureC(one)), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300HumidityPct(Bytes{})), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300Wind(two)), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300RainMm(two)), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300PressureHpa(two)), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300PressureOffsetHpa(two)), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300TendencyForecast(Bytes{})), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300HistoryDetails(nine)), Ws2300Fault::TooShort);
    EXPECT_EQ(FaultOf(DecodeWs2300HistoryRecord(nine)), Ws2300Fault::TooShort);
}

TEST(Ws2300Decode, HistoryDetails)
{
    // Every 5 minutes, the next in 3, the latest at 12:35 on 16/01/2026 in
    // slot 3, the ring full.
    const Ws2300HistoryDetails details =
        ValueOf(DecodeWs2300HistoryDetails(Bytes{0x04, 0x20, 0x00, 0x35, 0x12, 0x16, 0x01, 0x26, 3, 175}));
    // Byte 0 and the low nibble of byte 1 hold the interval less one, so 0x004 gives 5. Bytes 3 to
    // 7 are the BCD minute, hour, day, month and two-digit year. The last two bytes are the latest
    // slot and the record count.
    EXPECT_EQ(details.intervalMinutes, 5);
    EXPECT_EQ(details.countdownMinutes, 3);
    EXPECT_EQ(details.latestTime, EncodeDateTime(2026, 1, 16, 12, 35));
    EXPECT_EQ(details.latestIndex, 3);
    EXPECT_EQ(details.count, 175);
    // The twelve-bit maximum 0xFFF plus one gives 4096.
    EXPECT_EQ(ValueOf(DecodeWs2300HistoryDetails(Bytes{0xFF, 0x0F, 0xFF, 0, 0, 1, 1, 0, 0, 0})).intervalMinutes, 4096);

    const struct {
        const char* why;
        Bytes bytes;
    } garbled[] = {
        {"month 13", {0x04, 0x00, 0x00, 0x35, 0x12, 0x16, 0x13, 0x26, 3, 175}},
        {"minute 60", {0x04, 0x00, 0x00, 0x60, 0x12, 0x16, 0x01, 0x26, 3, 175}},
        {"a slot beyond the ring", {0x04, 0x00, 0x00, 0x35, 0x12, 0x16, 0x01, 0x26, 175, 175}},
        {"more records than the ring holds", {0x04, 0x00, 0x00, 0x35, 0x12, 0x16, 0x01, 0x26, 3, 176}},
    };
    // A BCD field outside its calendar range, a slot of 175 or more, or a count above 175 is
    // reported OutOfRange, because the ring holds slots 0 to 174.
    for (const auto& g : garbled)
        EXPECT_EQ(FaultOf(DecodeWs2300HistoryDetails(g.bytes)), Ws2300Fault::OutOfRange) << g.why;
}

TEST(Ws2300Decode, HistoryRecords)
{
    const struct {
        const char* why;
        Bytes bytes;
        Ws2300HistoryRecord expected;
    } cases[] = {
        // t = 352515: outdoor 35.2 - 30, indoor 51.5 - 30; v = 450132.
        {"a mild day", {0x03, 0x61, 0x45, 0xE5, 0x6D, 0x87, 0x64, 0xC0, 0x02, 0x05},
         {21.5, 5.2, 1013.2, 45, 87, 51.8, 4.4, 112.5}},
        // v = 15022: 1502.2 hPa wraps round to 502.2, humidity 1.
        {"the low pressures wrap round", {0x00, 0x00, 0xE0, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x00, 0xF0},
         {-30.0, -30.0, 502.2, 1, 0, 0.0, 0.0, 0.0}},
        // v = 15021: the last pressure above 1000.
        {"1502.1 hPa is still above 1000", {0x00, 0x00, 0xD0, 0xAA, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0x0F},
         {-30.0, -30.0, 1502.1, 1, 0, 4095 * 0.518, 409.5, 337.5}},
    };
    // Records pack twenty-bit numbers low nibble first: 0x03, 0x61 and the low 5 of 0x45 make t =
    // 0x56103 = 352515, and the next five nibbles make v. Rain is a twelve-bit count of 0.518 mm
    // steps, so 100 steps give 51.8 mm. Wind speed is twelve bits of tenths of m/s with no 55 m/s
    // limit, as the 409.5 in the last case shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Ws2300HistoryRecord record = ValueOf(DecodeWs2300HistoryRecord(c.bytes));
        EXPECT_NEAR(record.indoorTempC, c.expected.indoorTempC, 1e-9);
        EXPECT_NEAR(record.outdoorTempC, c.expected.outdoorTempC, 1e-9);
        EXPECT_NEAR(record.absolutePressureHpa, c.expected.absolutePressureHpa, 1e-9);
        EXPECT_EQ(record.indoorHumidityPct, c.expected.indoorHumidityPct);
        EXPECT_EQ(record.outdoorHumidityPct, c.expected.outdoorHumidityPct);
        EXPECT_NEAR(record.rainMm, c.expected.rainMm, 1e-9);
        EXPECT_NEAR(record.windSpeedMs, c.expected.windSpeedMs, 1e-9);
        EXPECT_EQ(record.windDirectionDeg, c.expected.windDirectionDeg);
    }
}

TEST(Ws2300HistoryWalk, NewestFirstRoundTheRingUntilTheLastUpdate)
{
    Ws2300HistoryDetails details;
    details.intervalMinutes = 10;
    details.latestTime = EncodeDateTime(2026, 1, 16, 12, 0);
    details.latestIndex = 3;
    details.count = 175;

    // A last update long before the oldest record lets the walk return all 175 records: slot 3
    // first, then down past 0 to 174, ending at slot 4.
    const std::vector<Ws2300HistoryStep> all = Ws2300HistoryWalk(details, EncodeDateTime(2026, 1, 1));
    ASSERT_EQ(all.size(), 175u);
    const std::vector<int> firstSix{3, 2, 1, 0, 174, 173};
    for (std::size_t k = 0; k < firstSix.size(); ++k)
        EXPECT_EQ(all[k].index, firstSix[k]) << k;
    EXPECT_EQ(all.back().index, 4) << "the oldest sits just after the newest";
    EXPECT_EQ(all[1].time, EncodeDateTime(2026, 1, 16, 11, 50));
    EXPECT_EQ(DateOf(all.back().time), QDate(2026, 1, 15));
    EXPECT_EQ(TimeOf(all.back().time), QTime(7, 0)) << "174 intervals of 10 minutes back";

    // The sixth record is the one at the last update: five are newer.
    const std::vector<Ws2300HistoryStep> newer = Ws2300HistoryWalk(details, EncodeDateTime(2026, 1, 16, 11, 10));
    // Five records are strictly newer than 11:10: those at 12:00, 11:50, 11:40, 11:30 and 11:20,
    // in slots 3, 2, 1, 0 and 174.
    ASSERT_EQ(newer.size(), 5u);
    EXPECT_EQ(newer.back().index, 174);
    EXPECT_EQ(newer.back().time, EncodeDateTime(2026, 1, 16, 11, 20));
    EXPECT_EQ(Ws2300HistoryWalk(details, EncodeDateTime(2026, 1, 16, 11, 10) + 1e-12).size(), 5u)
        << "rounding noise in the last update makes no record newer";

    // With two records the walk stops at the count, even though the last update is far older.
    details.count = 2;
    EXPECT_EQ(Ws2300HistoryWalk(details, EncodeDateTime(2026, 1, 1)).size(), 2u) << "only the records there are";
    EXPECT_TRUE(Ws2300HistoryWalk(details, EncodeDateTime(2026, 1, 16, 12, 0)).empty()) << "nothing newer";
}

TEST(Ws2300HistoryDerived, WindChillAndDewPoint)
{
    // Speeds are in km/h, and the results fit the North American wind chill index: 0 °C at 20 km/h
    // gives 13.12 − 11.37 × 20^0.16 ≈ −5.242, and 4.8 km/h still returns the air temperature
    // unchanged.
    EXPECT_EQ(Ws2300HistoryWindChillC(5.0, 4.8), 5.0) << "up to walking pace the air is the chill";
    EXPECT_NEAR(Ws2300HistoryWindChillC(0.0, 20.0), -5.242, 1e-3);
    EXPECT_NEAR(Ws2300HistoryWindChillC(25.0, 30.0), 26.146, 1e-3) << "no limit at 10 °C, nor at the air temperature";

    // At 100 % humidity the dew point equals the air temperature, and at 0 % the result is NaN
    // rather than a number.
    EXPECT_NEAR(Ws2300HistoryDewPointC(20.0, 50.0), 9.269, 1e-3);
    EXPECT_NEAR(Ws2300HistoryDewPointC(-5.0, 80.0), -8.261, 1e-3) << "over ice below 0 °C";
    EXPECT_NEAR(Ws2300HistoryDewPointC(12.0, 100.0), 12.0, 1e-9);
    EXPECT_TRUE(std::isnan(Ws2300HistoryDewPointC(12.0, 0.0)));
}

}  // namespace
}  // namespace brezmor
