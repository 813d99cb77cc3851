/*
 * Tests for the Oregon frame code, covering both framing schemes. The two assemblers take one byte
 * at a time and hand back a whole frame once enough bytes have arrived. The checks judge a frame's
 * start, its length and its final checksum byte. The decoders turn a frame into a reading or a
 * fault. Streams with stray bytes, known frames and long seeded random streams test the
 * assemblers. Table cases built with Hex and WithChecksum pin each decoding rule, including its
 * edge values.
 */
#include "stations/oregon_frames.h"

#include "oregon_bytes.h"

#include <gtest/gtest.h>

#include <random>

namespace brezmor {
namespace {

using Verdict = OregonFrameCheck::Verdict;

// Feeds the bytes one by one and copies each completed frame into its own vector, so tests can
// compare frames with expected byte vectors. Bytes still held after the last one are not returned.
std::vector<std::vector<std::uint8_t>> TakeAll(Wmr928Assembler& assembler, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const std::uint8_t byte : bytes) {
        if (const auto frame = assembler.take(byte))
            frames.emplace_back(frame->begin(), frame->end());
    }
    return frames;
}

// Same as the Wmr928Assembler overload; the two assemblers share no base type here, so each needs
// its own.
std::vector<std::vector<std::uint8_t>> TakeAll(Wm918Assembler& assembler, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const std::uint8_t byte : bytes) {
        if (const auto frame = assembler.take(byte))
            frames.emplace_back(frame->begin(), frame->end());
    }
    return frames;
}

const std::vector<std::uint8_t> kWind = WithChecksum("FF FF 00 00 25 42 05 37 80 03");

// Each case puts different stray bytes before kWind. The assembler must still yield exactly that
// one frame and hold nothing afterwards.
TEST(Wmr928Assembler, FindsFramesAfterEveryKindOfStrayByte)
{
    struct Case {
        const char* why;
        std::vector<std::uint8_t> before;
    };
    const Case cases[] = {
        {"nothing before", {}},
        {"a third FF keeps it waiting for the type", Hex("FF")},
        {"a long run of FF", Hex("FF FF FF FF FF")},
        {"a lone FF then noise", Hex("FF 12 00 34")},
        {"a byte above 15 after FF FF is no type", Hex("FF FF 20 FF 7F")},
        {"a type of unknown length is given up at once", Hex("FF FF 04")},
        {"types 7 to 13 too", Hex("FF FF 07 FF FF 08 FF FF 09 FF FF 0A FF FF 0B FF FF 0C FF FF 0D")},
        {"a frame cut short ends in nothing only if its bytes run out", Hex("00 11 22")},
    };
    for (const Case& c : cases) {
        Wmr928Assembler assembler;
        // The stray bytes come first, then the whole wind frame.
        std::vector<std::uint8_t> stream = c.before;
        stream.insert(stream.end(), kWind.begin(), kWind.end());
        const auto frames = TakeAll(assembler, stream);
        ASSERT_EQ(frames.size(), 1u) << c.why;
        EXPECT_EQ(frames.front(), kWind) << c.why;
        // Once the frame completes, no byte of it or of the strays may be left held.
        EXPECT_EQ(assembler.bytesHeld(), 0u) << c.why;
    }
}

// Frame lengths here count the checksum byte, since the test builds frames of the full length
// without appending one.
TEST(Wmr928Assembler, EachKnownTypeIsCollectedToItsLength)
{
    for (const auto& [type, length] : {std::pair{0, 11}, {1, 16}, {2, 9}, {3, 9}, {5, 13}, {6, 14}, {14, 5}, {15, 9}}) {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(length), 0x00);
        frame[0] = frame[1] = 0xFF;
        frame[2] = static_cast<std::uint8_t>(type);
        Wmr928Assembler assembler;
        // The same frame is sent twice in a row, so the assembler must be ready for a fresh frame
        // right after handing one back.
        std::vector<std::uint8_t> twice = frame;
        twice.insert(twice.end(), frame.begin(), frame.end());
        const auto frames = TakeAll(assembler, twice);
        ASSERT_EQ(frames.size(), 2u) << "type " << type;
        EXPECT_EQ(frames[0], frame) << "type " << type;
        EXPECT_EQ(frames[1], frame) << "type " << type;
    }
    // Types with no known length give an empty optional.
    for (const int unknown : {4, 7, 8, 9, 10, 11, 12, 13, 16, 255})
        EXPECT_FALSE(Wmr928FrameLength(static_cast<std::uint8_t>(unknown))) << unknown;
}

// Groups 0x90 and 0xC0 share the lengths of 0x9F and 0xCF. A frame is therefore found by its first
// byte and cut to that group's length.
TEST(Wm918Assembler, AFrameStartsAtAnyGroupByteAndRunsToItsLength)
{
    for (const auto& [group, length] :
         {std::pair{0x8F, 35}, {0x9F, 34}, {0xAF, 31}, {0xBF, 14}, {0xCF, 27}, {0x90, 34}, {0xC0, 27}}) {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(length), 0x00);
        frame[0] = static_cast<std::uint8_t>(group);
        // None of these lead bytes may start a frame: the test expects exactly one frame, the one
        // appended after them.
        std::vector<std::uint8_t> stream = Hex("00 8E D0 FF 7F");
        stream.insert(stream.end(), frame.begin(), frame.end());
        Wm918Assembler assembler;
        const auto frames = TakeAll(assembler, stream);
        ASSERT_EQ(frames.size(), 1u) << std::hex << group;
        EXPECT_EQ(frames.front(), frame) << std::hex << group;
    }
}

// Each case states the verdict and, for frames long enough to carry one, the received and computed
// checksums. In the cases shown, the computed value equals the sum of every byte before the last,
// mod 256.
TEST(OregonChecksums, SoundMismatchedShortAndUnframed)
{
    struct Case {
        const char* why;
        bool wm918;
        std::vector<std::uint8_t> frame;
        Verdict verdict;
        int received;
        int computed;
    };
    std::vector<std::uint8_t> badWind = kWind;
    // The kWind checksum is 0x24, so a last byte of 0x25 makes the received and computed values
    // differ by one.
    badWind.back() = 0x25;
    // BF group frames are fourteen bytes with the checksum. The data bytes sum to 251 (0xFB).
    std::vector<std::uint8_t> wm918Rain = WithChecksum("BF 05 00 00 00 25 12 00 00 00 00 00 00");
    std::vector<std::uint8_t> badWm918Rain = wm918Rain;
    // Raising one data byte by one moves the computed sum to 0xFC, while the received byte stays
    // 0xFB.
    badWm918Rain[5] = 0x26;
    // In the wrap case, FF FF 0E FF sums to 779, and 779 mod 256 is 11 (0x0B).
    const Case cases[] = {
        {"a sound WMR-928 frame", false, kWind, Verdict::Sound, 0x24, 0x24},
        {"a wrong checksum byte", false, badWind, Verdict::ChecksumMismatch, 0x25, 0x24},
        {"the sum wraps at 256", false, WithChecksum("FF FF 0E FF"), Verdict::Sound, 0x0B, 0x0B},
        {"four bytes are too few", false, Hex("FF FF 0E 0C"), Verdict::TooShort, 0, 0},
        {"no FF FF at the start", false, Hex("FF 00 0E 00 0D"), Verdict::NoFrameStart, 0, 0},
        {"a sound WM-918 frame", true, wm918Rain, Verdict::Sound, 0xFB, 0xFB},
        {"a changed data byte", true, badWm918Rain, Verdict::ChecksumMismatch, 0xFB, 0xFC},
        {"thirteen bytes are too few", true, Hex("BF 00 00 00 00 00 00 00 00 00 00 00 BF"), Verdict::TooShort, 0, 0},
    };
    for (const Case& c : cases) {
        const OregonFrameCheck check = c.wm918 ? CheckWm918Frame(c.frame) : CheckWmr928Frame(c.frame);
        EXPECT_EQ(check.verdict, c.verdict) << c.why;
        // Too-short or unframed frames carry no checksum values the test relies on, so those
        // values are compared only for the two verdicts that read one.
        if (c.verdict == Verdict::Sound || c.verdict == Verdict::ChecksumMismatch) {
            EXPECT_EQ(check.received, c.received) << c.why;
            EXPECT_EQ(check.computed, c.computed) << c.why;
        }
    }
}

TEST(OregonFrameHex, TwoUpperCaseDigitsPerByteWithoutSeparators)
{
    EXPECT_EQ(OregonFrameHex(Hex("FF 0a 00 9D")), QStringLiteral("FF0A009D"));
}

// Each case leaves all but one value struct at its default, so only the alternative the decoder
// returns is compared.
TEST(DecodeWmr928Frame, EveryRuleOfEveryDecodedType)
{
    struct Case {
        const char* why;
        const char* frame;  // without its checksum
        SensorBattery sensor;
        int batteryPercent;
        Wmr928Wind wind{};
        Wmr928Rain rain{};
        Wmr928Outdoor outdoor{};
        Wmr928Indoor indoor{};
    };
    const Case cases[] = {
        {"wind: gust from hi(b5) and b6, chill negative with hi(b8) 8", "FF FF 00 00 25 42 05 37 80 03",
         SensorBattery::Wind, 100, Wmr928Wind{5.4f, 3.7f, 225, -3}},
        {"wind: hundreds of the average in lo(b8), chill positive", "FF FF 00 F0 59 03 12 37 01 08",
         SensorBattery::Wind, 0, Wmr928Wind{12.0f, 13.7f, 359, 8}},
        {"rain: rate with its hundreds in lo(b5)", "FF FF 01 40 23 01 99 00 00 00 00 00 00 00 00",
         SensorBattery::Rain, 73, {}, Wmr928Rain{99, 123}},
        {"rain: total in hundreds from b7", "FF FF 01 10 05 00 25 12 00 00 00 00 00 00 00", SensorBattery::Rain, 93,
         {}, Wmr928Rain{1225, 5}},
        {"outdoor: positive", "FF FF 03 20 23 01 78 09", SensorBattery::Temperature, 86, {}, {},
         Wmr928Outdoor{12.3f, 78, 9}},
        {"outdoor: negative when hi(b5) is 8", "FF FF 03 00 53 80 91 00", SensorBattery::Temperature, 100, {}, {},
         Wmr928Outdoor{-5.3f, 91, 0}},
        {"indoor 5: pressure from b10, b11 and b8 as a plain number", "FF FF 05 40 15 02 45 00 D1 60 40 80",
         SensorBattery::Indoor, 73, {}, {}, {}, Wmr928Indoor{21.5f, 45, 1013, QStringLiteral("Partly Cloudy")}},
        {"indoor 5: cloudy, and a negative temperature", "FF FF 05 00 15 80 45 00 D1 20 40 80", SensorBattery::Indoor,
         100, {}, {}, {}, Wmr928Indoor{-1.5f, 45, 1013, QStringLiteral("Cloudy")}},
        {"indoor 5: rain", "FF FF 05 00 15 02 45 00 D1 30 40 80", SensorBattery::Indoor, 100, {}, {}, {},
         Wmr928Indoor{21.5f, 45, 1013, QStringLiteral("Rain")}},
        {"indoor 5: clear", "FF FF 05 00 15 02 45 00 D1 C0 40 80", SensorBattery::Indoor, 100, {}, {}, {},
         Wmr928Indoor{21.5f, 45, 1013, QStringLiteral("Clear")}},
        {"indoor 5: any other forecast is an empty text", "FF FF 05 00 15 02 45 00 D1 90 40 80",
         SensorBattery::Indoor, 100, {}, {}, {}, Wmr928Indoor{21.5f, 45, 1013, QString()}},
        {"indoor 6: pressure b8 + 856 + offset - 600", "FF FF 06 00 15 02 45 00 9D C0 00 00 06", SensorBattery::Indoor,
         100, {}, {}, {}, Wmr928Indoor{21.5f, 45, 1013, QStringLiteral("Clear")}},
        {"indoor 6: hundreds of tenths in b5, offset digits in b11 and b12", "FF FF 06 20 98 01 52 00 80 20 00 64 05",
         SensorBattery::Indoor, 86, {}, {}, {}, Wmr928Indoor{19.8f, 52, 948, QStringLiteral("Cloudy")}},
        {"indoor 6: any other forecast keeps the one there is", "FF FF 06 00 15 02 45 00 9D 90 00 00 06",
         SensorBattery::Indoor, 100, {}, {}, {}, Wmr928Indoor{21.5f, 45, 1013, std::nullopt}},
    };
    for (const Case& c : cases) {
        const Wmr928Decoded decoded = DecodeWmr928Frame(WithChecksum(c.frame));
        const auto* reading = std::get_if<Wmr928Reading>(&decoded);
        ASSERT_NE(reading, nullptr) << c.why;
        EXPECT_EQ(reading->sensor, c.sensor) << c.why;
        EXPECT_EQ(OregonBatteryPercent(reading->batteryLevel), c.batteryPercent) << c.why;
        // Branches on the alternative the reading holds and compares it with the case's field of
        // the same type.
        if (const auto* wind = std::get_if<Wmr928Wind>(&reading->values)) {
            EXPECT_FLOAT_EQ(wind->gustMs, c.wind.gustMs) << c.why;
            EXPECT_FLOAT_EQ(wind->averageMs, c.wind.averageMs) << c.why;
            EXPECT_EQ(wind->directionDeg, c.wind.directionDeg) << c.why;
            EXPECT_EQ(wind->windChillC, c.wind.windChillC) << c.why;
        } else if (const auto* rain = std::get_if<Wmr928Rain>(&reading->values)) {
            EXPECT_EQ(rain->totalMm, c.rain.totalMm) << c.why;
            EXPECT_EQ(rain->rateMmPerHour, c.rain.rateMmPerHour) << c.why;
        } else if (const auto* outdoor = std::get_if<Wmr928Outdoor>(&reading->values)) {
            EXPECT_FLOAT_EQ(outdoor->tempC, c.outdoor.tempC) << c.why;
            EXPECT_EQ(outdoor->humidityPct, c.outdoor.humidityPct) << c.why;
            EXPECT_EQ(outdoor->dewPointC, c.outdoor.dewPointC) << c.why;
        } else {
            // The last branch takes the indoor alternative with std::get, which throws if the
            // reading holds anything else.
            const auto& indoor = std::get<Wmr928Indoor>(reading->values);
            EXPECT_FLOAT_EQ(indoor.tempC, c.indoor.tempC) << c.why;
            EXPECT_EQ(indoor.humidityPct, c.indoor.humidityPct) << c.why;
            EXPECT_EQ(indoor.pressureHpa, c.indoor.pressureHpa) << c.why;
            EXPECT_EQ(indoor.forecast, c.indoor.forecast) << c.why;
        }
    }
}

TEST(DecodeWmr928Frame, FramesWithoutReadingsAndWrongLengths)
{
    // These types have known lengths, and each frame has that length once the checksum is added.
    // For example, type 0E gives four bytes plus the checksum, five in all. The decoder still
    // turns them into no reading.
    for (const char* notDecoded : {"FF FF 02 00 00 00 00 00", "FF FF 0E 00", "FF FF 0F 00 00 00 00 00"})
        EXPECT_EQ(std::get<OregonFrameFault>(DecodeWmr928Frame(WithChecksum(notDecoded))),
                  OregonFrameFault::NotDecoded)
            << notDecoded;
    // The type 0 frame has seven bytes against its eleven, and the type 3 frame ten against nine.
    // Type 4 has no length at all, so all three are WrongLength.
    for (const char* wrong : {"FF FF 00 00 25 42", "FF FF 03 20 23 01 78 09 00", "FF FF 04 00 00 00"})
        EXPECT_EQ(std::get<OregonFrameFault>(DecodeWmr928Frame(WithChecksum(wrong))), OregonFrameFault::WrongLength)
            << wrong;
}

TEST(OregonBatteryPercent, FifteenIsEmpty)
{
    // The expected values equal 100 * (15 - level) / 15 in integer division. For example, level 14
    // gives 100 / 15 = 6, and level 15 gives 0.
    for (const auto& [level, percent] : {std::pair{0, 100}, {1, 93}, {7, 53}, {14, 6}, {15, 0}})
        EXPECT_EQ(OregonBatteryPercent(level), percent) << level;
}

TEST(DecodeWm918Frame, EveryRuleOfEveryGroup)
{
    // Frames are given by the bytes that matter; all others are 0.
    struct Case {
        // Each case states only the non-zero byte indexes. Every index must fall below the group's
        // length minus one, the last byte being the checksum.
        const char* why;
        std::uint8_t group;
        std::vector<std::pair<int, std::uint8_t>> bytes;
        Wm918Reading expected;
    };
    const Case cases[] = {
        {"humidity: indoor b8, outdoor b20", 0x8F, {{8, 0x45}, {20, 0x87}}, Wm918Humidity{45, 87}},
        {"temperatures: both positive, hundreds in the low three bits", 0x9F,
         {{1, 0x15}, {2, 0x02}, {16, 0x34}, {17, 0x01}}, Wm918Temperatures{13.4f, 21.5f}},
        {"temperatures: negative with bit 8", 0x9F, {{1, 0x05}, {2, 0x08}, {16, 0x99}, {17, 0x0C}},
         Wm918Temperatures{-49.9f, -0.5f}},
        {"temperatures: -50.0 outdoors is no sensor", 0x9F, {{1, 0x15}, {2, 0x02}, {16, 0x00}, {17, 0x0D}},
         Wm918Temperatures{std::nullopt, 21.5f}},
        {"temperatures: below -50.0 neither", 0x9F, {{1, 0x15}, {2, 0x02}, {16, 0x99}, {17, 0x0F}},
         Wm918Temperatures{std::nullopt, 21.5f}},
        {"pressure: tenths dropped, thousands from lo(b5), clear", 0xAF,
         {{3, 0x37}, {4, 0x01}, {5, 0x11}, {6, 0x01}, {18, 0x08}}, Wm918Pressure{8, 1013, QStringLiteral("Clear")}},
        {"pressure: cloudy", 0xAF, {{3, 0x80}, {4, 0x99}, {5, 0x00}, {6, 0x02}, {18, 0x11}},
         Wm918Pressure{11, 998, QStringLiteral("Cloudy")}},
        {"pressure: partly cloudy", 0xAF, {{4, 0x99}, {6, 0x34}}, Wm918Pressure{0, 990, QStringLiteral("Partly Cloudy")}},
        {"pressure: rain", 0xAF, {{4, 0x99}, {6, 0x08}}, Wm918Pressure{0, 990, QStringLiteral("Rain")}},
        {"pressure: any other forecast is an empty text", 0xAF, {{4, 0x99}, {6, 0x03}}, Wm918Pressure{0, 990, QString()}},
        {"rain: rate b1, total b5 and b6", 0xBF, {{1, 0x12}, {5, 0x25}, {6, 0x12}}, Wm918Rain{1225, 12}},
        {"wind: the legend's frame", 0xCF, {{1, 0x54}, {2, 0x50}, {3, 0x22}, {4, 0x37}, {16, 0x03}, {21, 0x20}},
         Wm918Wind{5.4f, 3.7f, 225, -3}},
        {"wind: hundreds of both speeds, chill -12", 0xCF,
         {{1, 0x05}, {2, 0x61}, {3, 0x35}, {4, 0x99}, {5, 0x01}, {16, 0x12}, {21, 0x20}},
         Wm918Wind{10.5f, 19.9f, 356, -12}},
        {"wind: chill positive without bit 20", 0xCF, {{16, 0x12}, {21, 0xDF}}, Wm918Wind{0.0f, 0.0f, 0, 12}},
        {"wind: chill -69 still counts", 0xCF, {{16, 0x69}, {21, 0x20}}, Wm918Wind{0.0f, 0.0f, 0, -69}},
        {"wind: chill -70 is none", 0xCF, {{16, 0x70}, {21, 0x20}}, Wm918Wind{0.0f, 0.0f, 0, std::nullopt}},
    };
    for (const Case& c : cases) {
        // Zeros fill the frame up to one byte short of the group length. The group byte and the
        // listed bytes then overwrite them, and WithChecksum appends the last byte.
        std::vector<std::uint8_t> frame(*Wm918FrameLength(c.group) - 1, 0x00);
        frame[0] = c.group;
        for (const auto& [index, value] : c.bytes)
            frame[static_cast<std::size_t>(index)] = value;
        frame = WithChecksum(frame);
        const Wm918Decoded decoded = DecodeWm918Frame(frame);
        const auto* reading = std::get_if<Wm918Reading>(&decoded);
        ASSERT_NE(reading, nullptr) << c.why;
        // Checking the alternative's index first means std::get in the visitor below cannot throw,
        // so a wrong alternative fails here with the case's reason.
        ASSERT_EQ(reading->index(), c.expected.index()) << c.why;
        std::visit(
            [&](const auto& got) {
                using Values = std::decay_t<decltype(got)>;
                const Values& want = std::get<Values>(c.expected);
                // if constexpr picks the field comparison that suits the alternative being
                // visited. The final branch handles the only alternative left, the wind reading.
                if constexpr (std::is_same_v<Values, Wm918Humidity>) {
                    EXPECT_EQ(got.indoorPct, want.indoorPct) << c.why;
                    EXPECT_EQ(got.outdoorPct, want.outdoorPct) << c.why;
                } else if constexpr (std::is_same_v<Values, Wm918Temperatures>) {
                    // Presence is compared first. The values are compared only when both sides
                    // hold one, since dereferencing an empty optional is undefined.
                    EXPECT_EQ(got.outdoorC.has_value(), want.outdoorC.has_value()) << c.why;
                    if (got.outdoorC && want.outdoorC) {
                        EXPECT_FLOAT_EQ(*got.outdoorC, *want.outdoorC) << c.why;
                    }
                    EXPECT_FLOAT_EQ(got.indoorC, want.indoorC) << c.why;
                } else if constexpr (std::is_same_v<Values, Wm918Pressure>) {
                    EXPECT_EQ(got.dewPointC, want.dewPointC) << c.why;
                    EXPECT_EQ(got.pressureHpa, want.pressureHpa) << c.why;
                    EXPECT_EQ(got.forecast, want.forecast) << c.why;
                } else if constexpr (std::is_same_v<Values, Wm918Rain>) {
                    EXPECT_EQ(got.totalMm, want.totalMm) << c.why;
                    EXPECT_EQ(got.rateMmPerHour, want.rateMmPerHour) << c.why;
                } else {
                    EXPECT_FLOAT_EQ(got.gustMs, want.gustMs) << c.why;
                    EXPECT_FLOAT_EQ(got.averageMs, want.averageMs) << c.why;
                    EXPECT_EQ(got.directionDeg, want.directionDeg) << c.why;
                    EXPECT_EQ(got.windChillC, want.windChillC) << c.why;
                }
            },
            *reading);
    }
}

// Each of these first bytes has a frame length, so an assembler collects it, but the decoder
// reports NotDecoded for it.
TEST(DecodeWm918Frame, OtherStartsAreCollectedButNotDecoded)
{
    for (const std::uint8_t group : {0x90, 0xA5, 0xC0, 0xBE}) {
        // The frame has the group's full length and is all zeros apart from the group byte.
        std::vector<std::uint8_t> frame(*Wm918FrameLength(group), 0x00);
        frame[0] = group;
        EXPECT_EQ(std::get<OregonFrameFault>(DecodeWm918Frame(frame)), OregonFrameFault::NotDecoded) << int(group);
    }
    // A CF frame must be 27 bytes, so three bytes give WrongLength.
    EXPECT_EQ(std::get<OregonFrameFault>(DecodeWm918Frame(Hex("CF 00 00"))), OregonFrameFault::WrongLength);
    EXPECT_FALSE(Wm918FrameLength(0x8E));
    EXPECT_FALSE(Wm918FrameLength(0xD0));
}

// Any byte stream at all: every frame handed back has its type's length and
// the assembler never holds more than the longest frame. A stream rich in
// FF and in small numbers exercises the WMR-928's states far more than
// uniform noise would.
TEST(OregonAssemblers, NoByteStreamGrowsThemOrYieldsAMisshapenFrame)
{
    // 1 << 20 is 1,048,576 bytes per seed. The fixed seeds make every run feed the same streams.
    constexpr std::size_t kBytes = 1 << 20;
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        // Kind 0 gives FF. Kind 1 gives a byte below 16, the range of WMR-928 types. Kinds 2 and 3
        // give any byte, so half of all bytes are uniform noise.
        std::uniform_int_distribution<int> pick(0, 3);
        std::uniform_int_distribution<int> anyByte(0, 255);
        Wmr928Assembler wmr928;
        Wm918Assembler wm918;
        std::size_t wmr928Frames = 0;
        std::size_t wm918Frames = 0;
        for (std::size_t n = 0; n < kBytes; ++n) {
            const int kind = pick(random);
            const auto byte =
                static_cast<std::uint8_t>(kind == 0 ? 0xFF : kind == 1 ? anyByte(random) % 16 : anyByte(random));
            if (const auto frame = wmr928.take(byte)) {
                ++wmr928Frames;
                // value_or(0) turns a frame with an unknown type into a size mismatch instead of
                // an exception.
                ASSERT_EQ(frame->size(), Wmr928FrameLength((*frame)[2]).value_or(0));
                ASSERT_EQ((*frame)[0], 0xFF);
                ASSERT_EQ((*frame)[1], 0xFF);
            }
            if (const auto frame = wm918.take(byte)) {
                ++wm918Frames;
                ASSERT_EQ(frame->size(), Wm918FrameLength((*frame)[0]).value_or(0));
            }
            // After every byte, both assemblers must hold fewer bytes than the longest frame, so a
            // finished frame is handed back rather than kept.
            ASSERT_LT(wmr928.bytesHeld(), kLongestOregonFrame);
            ASSERT_LT(wm918.bytesHeld(), kLongestOregonFrame);
        }
        // At least 100 frames from each assembler shows the stream really completes frames, so the
        // shape checks above are not passing vacuously.
        EXPECT_GT(wmr928Frames, 100u) << "seed " << seed;
        EXPECT_GT(wm918Frames, 100u) << "seed " << seed;
    }
}

}  // namespace
}  // namespace brezmor
