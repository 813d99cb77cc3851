/*
 * Cuts the serial byte streams of two Oregon station families into frames, checks them, and
 * decodes their packed-BCD fields into readings. For the WMR-928, Wmr928Assembler waits for two FF
 * sync bytes, takes the type byte, looks up that type's length and collects that many bytes. For
 * the WM-918, Wm918Assembler starts a frame at a byte within the group range, whose upper nibble
 * gives the length. Both use Collect, and both check functions compare the last byte with the low
 * 8 bits of the sum of the bytes before it. The decoders check that the length matches the type,
 * then map each type to its reading.
 */
#include "stations/oregon_frames.h"

#include <numeric>

namespace brezmor {
namespace {

// This is the shortest length Wmr928FrameLength gives (type 14), so anything shorter cannot be a
// whole frame.
constexpr std::size_t kWmr928ShortestFrame = 5;
// This is the shortest length Wm918FrameLength gives (upper nibble B).
constexpr std::size_t kWm918ShortestFrame = 14;
// OregonBatteryPercent maps level 15 to 0% and level 0 to 100%.
constexpr int kEmptyBatteryLevel = 15;

int Hi(std::uint8_t byte)
{
    return byte >> 4;
}

int Lo(std::uint8_t byte)
{
    return byte & 0x0F;
}

// Two BCD digits, one per nibble: 0x47 gives 47.
int Bcd(std::uint8_t byte)
{
    return Hi(byte) * 10 + Lo(byte);
}

// The low BCD digit scaled as hundreds: 0x23 gives 3, then 300.
int Hundreds(std::uint8_t byte)
{
    return Bcd(byte) % 10 * 100;
}

float Tenths(int tenths)
{
    return static_cast<float>(tenths) / 10.0f;
}

// Needs a non-empty frame, because first(size - 1) is taken; both callers check the length before
// calling it. The received and computed sums are both returned for the caller to show.
OregonFrameCheck CheckSum(std::span<const std::uint8_t> frame)
{
    const std::uint8_t sum = OregonChecksum(frame.first(frame.size() - 1));
    const std::uint8_t received = frame.back();
    return OregonFrameCheck{received == sum ? OregonFrameCheck::Verdict::Sound
                                            : OregonFrameCheck::Verdict::ChecksumMismatch,
                            received, sum};
}

// Appends `byte` to the frame in hand; the frame once it has `length` bytes,
// and then the collection is over.
std::optional<std::span<const std::uint8_t>> Collect(std::array<std::uint8_t, kLongestOregonFrame>& frame,
                                                     std::size_t& size, std::size_t& length, std::uint8_t byte)
{
    frame[size++] = byte;
    if (size < length)
        return std::nullopt;
    // The span points into the caller's array and stays valid only until the next byte is
    // collected. Zeroing the length is also how Wm918Assembler knows no frame is in hand.
    const std::span<const std::uint8_t> whole(frame.data(), size);
    size = 0;
    length = 0;
    return whole;
}

// The forecast is taken from the upper nibble; any other value gives no forecast.
std::optional<QString> Wmr928Forecast(std::uint8_t byte)
{
    switch (Hi(byte)) {
    case 2:
        return QStringLiteral("Cloudy");
    case 3:
        return QStringLiteral("Rain");
    case 6:
        return QStringLiteral("Partly Cloudy");
    case 12:
        return QStringLiteral("Clear");
    default:
        return std::nullopt;
    }
}

// The forecast is taken from the lower nibble; any other value gives an empty string.
QString Wm918Forecast(std::uint8_t byte)
{
    switch (Lo(byte)) {
    case 1:
        return QStringLiteral("Clear");
    case 2:
        return QStringLiteral("Cloudy");
    case 4:
        return QStringLiteral("Partly Cloudy");
    case 8:
        return QStringLiteral("Rain");
    default:
        return QString();
    }
}

// A WMR-928 temperature of four BCD digits, tenths first, with its sign in
// the upper nibble of the second byte.
float Wmr928SignedTempC(std::uint8_t low, std::uint8_t high)
{
    // For example, low 0x45 and high 0x82 give 45 + 200 = 245 tenths; the upper nibble is 8, so
    // the result is -24.5.
    const float tempC = Tenths(Bcd(low) + Hundreds(high));
    return Hi(high) == 8 ? -tempC : tempC;
}

// A WM-918 temperature: three BCD digits, tenths first, the hundreds in the
// second byte's lowest three bits and the sign in its fourth.
int Wm918TempTenths(std::uint8_t low, std::uint8_t high)
{
    // For example, low 0x37 and high 0x0A give 37 + 2 × 100 = 237; bit 0x08 is set, so the result
    // is -237 tenths.
    const int tenths = Bcd(low) + (high & 0x07) * 100;
    return (high & 0x08) != 0 ? -tenths : tenths;
}

Wmr928Reading Wmr928Values(std::span<const std::uint8_t> f)
{
    Wmr928Reading reading;
    reading.batteryLevel = Hi(f[3]);
    switch (f[2]) {
    case 0:
        reading.sensor = SensorBattery::Wind;
        // Byte 5 is split: its upper nibble is the lowest digit of the first value, and its lower
        // nibble is the hundreds of the third. For example, f4=0x45, f5=0x30 and f6=0x12 give 3 +
        // 120 = 12.3 and 45 + 0 = 45. The sign of the last value sits in byte 8's upper nibble.
        reading.values = Wmr928Wind{Tenths(Bcd(f[5]) / 10 + Bcd(f[6]) * 10), Tenths(Bcd(f[7]) + Hundreds(f[8])),
                                    Bcd(f[4]) + Hundreds(f[5]), Hi(f[8]) == 8 ? -Bcd(f[9]) : Bcd(f[9])};
        break;
    case 1:
        reading.sensor = SensorBattery::Rain;
        reading.values = Wmr928Rain{Bcd(f[6]) + Bcd(f[7]) * 100, Bcd(f[4]) + Hundreds(f[5])};
        break;
    case 3:
        reading.sensor = SensorBattery::Temperature;
        reading.values = Wmr928Outdoor{Wmr928SignedTempC(f[4], f[5]), Bcd(f[6]), Bcd(f[7])};
        break;
    case 5: {
        reading.sensor = SensorBattery::Indoor;
        const int pressureHpa = Bcd(f[10]) / 10 + Bcd(f[11]) * 10 + f[8];
        reading.values = Wmr928Indoor{Wmr928SignedTempC(f[4], f[5]), Bcd(f[6]), pressureHpa,
                                      Wmr928Forecast(f[9]).value_or(QString())};
        break;
    }
    // Only type 6 reaches this branch, because DecodeWmr928Frame calls this function for types 0,
    // 1, 3, 5 and 6 alone.
    default: {  // type 6
        reading.sensor = SensorBattery::Indoor;
        const int pressureHpa = f[8] + 856 + Bcd(f[11]) + Bcd(f[12]) * 100 - 600;
        reading.values =
            Wmr928Indoor{Tenths(Bcd(f[4]) + Bcd(f[5]) * 100), Bcd(f[6]), pressureHpa, Wmr928Forecast(f[9])};
        break;
    }
    }
    return reading;
}

}  // namespace

std::uint8_t OregonChecksum(std::span<const std::uint8_t> data)
{
    // Only the low 8 bits of the sum are kept: FF FF 00 sums to 0x1FE and gives 0xFE.
    return static_cast<std::uint8_t>(std::accumulate(data.begin(), data.end(), 0u) & 0xFF);
}

QString OregonFrameHex(std::span<const std::uint8_t> frame)
{
    QString text;
    text.reserve(static_cast<qsizetype>(frame.size() * 2));
    // Two upper-case hex digits per byte with no separator: {0x0A, 0xFF} gives "0AFF".
    for (const std::uint8_t byte : frame)
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

int OregonBatteryPercent(int batteryLevel)
{
    // Integer division: level 6 gives 9 × 100 / 15 = 60.
    return (kEmptyBatteryLevel - batteryLevel) * 100 / kEmptyBatteryLevel;
}

// The lengths count the whole frame, the two sync bytes, the type byte and the checksum included,
// as the assembler stores them.
std::optional<std::size_t> Wmr928FrameLength(std::uint8_t type)
{
    switch (type) {
    case 0:
        return 11;
    case 1:
        return 16;
    case 2:
    case 3:
    case 15:
        return 9;
    case 5:
        return 13;
    case 6:
        return 14;
    case 14:
        return 5;
    default:
        return std::nullopt;
    }
}

OregonFrameCheck CheckWmr928Frame(std::span<const std::uint8_t> frame)
{
    // Fewer bytes cannot hold both syncs, the type and the checksum, and CheckSum must not get an
    // empty span.
    if (frame.size() < kWmr928ShortestFrame)
        return OregonFrameCheck{OregonFrameCheck::Verdict::TooShort};
    if (frame[0] != kWmr928Sync || frame[1] != kWmr928Sync)
        return OregonFrameCheck{OregonFrameCheck::Verdict::NoFrameStart};
    return CheckSum(frame);
}

std::optional<std::span<const std::uint8_t>> Wmr928Assembler::take(std::uint8_t byte)
{
    switch (m_state) {
    case State::Searching:
        if (byte == kWmr928Sync)
            m_state = State::OneSync;
        return std::nullopt;
    case State::OneSync:
        // A byte other than sync after a single FF sends the assembler back to searching.
        m_state = byte == kWmr928Sync ? State::TwoSyncs : State::Searching;
        return std::nullopt;
    case State::TwoSyncs: {
        // A longer run of FF still ends in the two before the type.
        if (byte == kWmr928Sync)
            return std::nullopt;
        const std::optional<std::size_t> length = Wmr928FrameLength(byte);
        // Nothing tells where a frame of a type without a known length ends:
        // waiting for its end would swallow the frames behind it, so the
        // search for the next FF FF starts again at once.
        if (!length) {
            m_state = State::Searching;
            return std::nullopt;
        }
        // The frame is stored with its sync bytes and type, so that m_length, taken from the
        // length table, counts them too.
        m_frame = {kWmr928Sync, kWmr928Sync, byte};
        m_size = 3;
        m_length = *length;
        m_state = State::Collecting;
        return std::nullopt;
    }
    case State::Collecting:
        break;
    }
    // Collect returns the frame once it holds m_length bytes; the search then begins again for the
    // next frame.
    const std::optional<std::span<const std::uint8_t>> frame = Collect(m_frame, m_size, m_length, byte);
    if (frame)
        m_state = State::Searching;
    return frame;
}

Wmr928Decoded DecodeWmr928Frame(std::span<const std::uint8_t> frame)
{
    // The length is checked before any field is indexed. Types 2, 14 and 15 pass this check but
    // are not decoded.
    if (frame.size() < 3 || Wmr928FrameLength(frame[2]) != frame.size())
        return OregonFrameFault::WrongLength;
    switch (frame[2]) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 6:
        return Wmr928Values(frame);
    default:
        return OregonFrameFault::NotDecoded;
    }
}

std::optional<std::size_t> Wm918FrameLength(std::uint8_t group)
{
    if (group < kWm918FirstGroup || group > kWm918LastGroup)
        return std::nullopt;
    // For example, 0x8F gives 35 bytes; upper nibbles in the range without a case of their own,
    // such as 0xCF, give 27.
    switch (Hi(group)) {
    case 0x8:
        return 35;
    case 0x9:
        return 34;
    case 0xA:
        return 31;
    case 0xB:
        return 14;
    default:
        return 27;
    }
}

OregonFrameCheck CheckWm918Frame(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kWm918ShortestFrame)
        return OregonFrameCheck{OregonFrameCheck::Verdict::TooShort};
    return CheckSum(frame);
}

std::optional<std::span<const std::uint8_t>> Wm918Assembler::take(std::uint8_t byte)
{
    // A length of zero means no frame is in hand; bytes outside the group range are dropped until
    // a group byte arrives.
    if (m_length == 0) {
        if (const std::optional<std::size_t> length = Wm918FrameLength(byte)) {
            m_frame[0] = byte;
            m_size = 1;
            m_length = *length;
        }
        return std::nullopt;
    }
    return Collect(m_frame, m_size, m_length, byte);
}

Wm918Decoded DecodeWm918Frame(std::span<const std::uint8_t> f)
{
    if (f.empty() || Wm918FrameLength(f[0]) != f.size())
        return OregonFrameFault::WrongLength;
    switch (f[0]) {
    case 0x8F:
        return Wm918Reading{Wm918Humidity{Bcd(f[8]), Bcd(f[20])}};
    case 0x9F: {
        constexpr int kNoSensorTenths = -500;
        const int outdoorTenths = Wm918TempTenths(f[16], f[17]);
        const std::optional<float> outdoorC =
            outdoorTenths <= kNoSensorTenths ? std::nullopt : std::optional<float>(Tenths(outdoorTenths));
        return Wm918Reading{Wm918Temperatures{outdoorC, Tenths(Wm918TempTenths(f[1], f[2]))}};
    }
    case 0xAF: {
        // For example, f3=0x50, f4=0x01 and f5=0x01 give 5 + 10 + 1000 = 1015.
        const int pressureHpa = Bcd(f[3]) / 10 + Bcd(f[4]) * 10 + Bcd(f[5]) % 10 * 1000;
        return Wm918Reading{Wm918Pressure{Bcd(f[18]), pressureHpa, Wm918Forecast(f[6])}};
    }
    case 0xBF:
        return Wm918Reading{Wm918Rain{Bcd(f[5]) + Bcd(f[6]) * 100, Bcd(f[1])}};
    case 0xCF: {
        constexpr int kLowestChillC = -70;
        // The sign of the chill comes from bit 0x20 of byte 21, and values at or below -70 are
        // left empty.
        const int chillC = (f[21] & 0x20) != 0 ? -Bcd(f[16]) : Bcd(f[16]);
        // Byte 2 is shared: its lower nibble is the hundreds of the first value, and its upper
        // nibble is the units of the third. For example, f1=0x34 and f2=0x52 give 234 tenths, or
        // 23.4, and 5 + Bcd(f[3]) × 10.
        return Wm918Reading{Wm918Wind{Tenths(Bcd(f[1]) + Hundreds(f[2])), Tenths(Bcd(f[4]) + Hundreds(f[5])),
                                      Bcd(f[2]) / 10 + Bcd(f[3]) * 10,
                                      chillC <= kLowestChillC ? std::nullopt : std::optional<int>(chillC)}};
    }
    default:
        return OregonFrameFault::NotDecoded;
    }
}

}  // namespace brezmor
