/*
 * Builds the station's 9-byte read command, steps backwards through the ring of weather records,
 * and turns fixed-block, pressure-block and record bytes into metric values. Multi-byte fields are
 * read low byte first. Temperatures keep their sign in a separate bit instead of two's complement.
 * CheckFineOffsetRecord applies its plausibility limits one after another and reports only the
 * first that fails, as ready-made log lines. The bearing, dew-point and wind-chill functions
 * depend only on their arguments.
 */
#include "stations/fineoffset_protocol.h"

#include <cmath>

namespace brezmor {
namespace {

constexpr std::uint8_t kReadCommand = 0xA1;
constexpr std::uint8_t kSensorContactLostBit = 0x40;
constexpr int kLastDirectionDegrees = 360;

int LittleEndian(std::uint8_t low, std::uint8_t high)
{
    // The high byte is promoted to int before the shift, so the result covers 0 to 65535. For
    // example, 20 3c gives 0x3C20.
    return low | (high << 8);
}

// Tenths of °C in 15 bits with the sign in bit 7 of the high byte.
float SignedTenths(std::uint8_t low, std::uint8_t high)
{
    // Bit 7 is masked off before the bytes are joined, so 3b 80 gives a magnitude of 5.9, and the
    // sign test below turns it into -5.9. The largest magnitude is 0x7FFF / 10 = 3276.7.
    const float magnitude = static_cast<float>(((high & 0x7F) << 8) | low) / 10.0f;
    return (high & 0x80) != 0 ? -magnitude : magnitude;
}

QString Number(float value)
{
    // Widening to double lets QString::number use its default 'g' format with 6 significant
    // digits.
    return QString::number(static_cast<double>(value));
}

}  // namespace

std::array<std::uint8_t, 9> FineOffsetReadCommand(std::uint16_t address)
{
    const auto high = static_cast<std::uint8_t>(address >> 8);
    const auto low = static_cast<std::uint8_t>(address & 0xFF);
    // The block size of 32 becomes the length byte 0x20.
    constexpr auto length = static_cast<std::uint8_t>(kFineOffsetBlockSize);
    // Report ID 0 comes first, followed by the same four command bytes twice.
    return {0x00, kReadCommand, high, low, length, kReadCommand, high, low, length};
}

std::uint16_t PreviousRecordAddress(std::uint16_t address)
{
    // Any address at or below the first record wraps round to the last. So 0x0100 gives 0xFFF0,
    // while 0x0110 simply gives 0x0100.
    if (address <= kFineOffsetFirstRecord)
        return kFineOffsetLastRecord;
    return static_cast<std::uint16_t>(address - kFineOffsetRecordSize);
}

bool IsGoodSignature(std::uint8_t first, std::uint8_t second, FfSignature ff)
{
    if (first == 0x55 && second == 0xAA)
        return true;
    if (first == 0x00 && second == 0x00)
        return true;
    // FF FF passes only when the caller allows it. Any other pair fails.
    return ff == FfSignature::Accepted && first == 0xFF && second == 0xFF;
}

std::uint16_t CurrentRecordAddress(FineOffsetReport fixedBlockFourthReport)
{
    // The address sits in bytes 6 and 7 of the fourth report, low byte first.
    return static_cast<std::uint16_t>(LittleEndian(fixedBlockFourthReport[6], fixedBlockFourthReport[7]));
}

FineOffsetPressures DecodeFineOffsetPressures(FineOffsetReport pressureReport)
{
    const FineOffsetReport& r = pressureReport;
    return {static_cast<float>(LittleEndian(r[0], r[1])) / 10.0f,
            static_cast<float>(LittleEndian(r[2], r[3])) / 10.0f};
}

std::optional<float> FineOffsetPressureOffsetHpa(const FineOffsetPressures& pressures)
{
    // Only the relative value is tested, and values up to and including 1200 pass. With the
    // header's example, 1012.9 - 1007.6 gives an offset of 5.3 hPa.
    if (pressures.relativeHpa > kFineOffsetHighestRelativeHpa)
        return std::nullopt;
    return pressures.relativeHpa - pressures.absoluteHpa;
}

FineOffsetRecord DecodeFineOffsetRecord(FineOffsetRecordBytes bytes)
{
    const FineOffsetRecordBytes& b = bytes;
    FineOffsetRecord record;
    record.intervalMinutes = b[0];
    record.indoorHumidityPct = b[1];
    record.indoorTempC = SignedTenths(b[2], b[3]);
    record.outdoorHumidityPct = b[4];
    record.outdoorTempC = SignedTenths(b[5], b[6]);
    record.absolutePressureHpa = static_cast<float>(LittleEndian(b[7], b[8])) / 10.0f;
    // The average speed is a single byte, so it tops out at 25.5 m/s. The gust below takes two
    // bytes.
    record.windAverageMs = static_cast<float>(b[9]) / 10.0f;
    record.windGustMs = static_cast<float>(LittleEndian(b[10], b[11])) / 10.0f;
    record.windDirectionIndex = b[12];
    record.rainCounterTips = LittleEndian(b[13], b[14]);
    // Only bit 6 of the status byte is read. The other bits have no effect on the record.
    record.sensorContactLost = (b[15] & kSensorContactLostBit) != 0;
    return record;
}

int FineOffsetBearing(int directionIndex)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const int degrees = static_cast<int>(std::nearbyint(directionIndex * 22.5));
    // Index 16 gives exactly 360, which is kept. Index 17 gives 382.5, rounded to 382, which is
    // over 360 and so becomes 0.
    return degrees > kLastDirectionDegrees ? 0 : degrees;
}

float FineOffsetDewPointC(float tempC, float humidityPct)
{
    // At 100 % the logarithm is 0, so the dew point equals the temperature. At 10 °C and 50 %: ln
    // 0.5 × (1.3 + 13.6) ≈ -10.3, giving about -0.3 °C.
    return tempC + std::log(humidityPct / 100.0f) * (0.13f * tempC + 13.6f);
}

float FineOffsetWindChillC(float tempC, float windMs)
{
    // The polynomial is evaluated in °F and mph, and the result is converted back to °C. At 0 °C
    // and 10 m/s (22.37 mph) chillF comes to about 15.8, which is about -9.0 °C.
    const float tempF = tempC * 1.8f + 32.0f;
    const float windMph = windMs * 2.23693629f;
    const float chillF = 3.16f - 1.2f * windMph + 0.98f * tempF + 0.0044f * windMph * windMph
                         + 0.0083f * windMph * tempF;
    return (chillF - 32.0f) / 1.8f;
}

std::optional<FineOffsetRejection> CheckFineOffsetRecord(const FineOffsetRecord& record, float pressureOffsetHpa,
                                                         std::optional<int> previousRainTips, int rainLimitTips)
{
    using Kind = FineOffsetRejection::Kind;
    // The optional second argument adds a line only when it is non-empty. Every rejection
    // therefore has one or two lines.
    const auto reject = [](Kind kind, const QString& what, const QString& against = {}) {
        QStringList lines{QStringLiteral("Ignoring bad data: ") + what};
        // The second line lines up under the first one's value.
        if (!against.isEmpty())
            lines.append(QStringLiteral("                   ") + against);
        return FineOffsetRejection{kind, lines};
    };
    // Both bounds are inclusive, so -50 and 70 themselves pass.
    const auto outOfRange = [](float value, float low, float high) { return value < low || value > high; };

    // A humidity of 100 passes. The field comes from one unsigned byte, so it can never be
    // negative.
    if (record.indoorHumidityPct >= 101)
        return reject(Kind::IndoorHumidity, QStringLiteral("inhum = %1").arg(record.indoorHumidityPct));
    if (record.outdoorHumidityPct >= 101)
        return reject(Kind::OutdoorHumidity, QStringLiteral("outhum = %1").arg(record.outdoorHumidityPct));
    if (outOfRange(record.outdoorTempC, -50.0f, 70.0f))
        return reject(Kind::OutdoorTemperature, QStringLiteral("outtemp = ") + Number(record.outdoorTempC));
    if (outOfRange(record.windGustMs, 0.0f, 60.0f))
        return reject(Kind::Gust, QStringLiteral("gust = ") + Number(record.windGustMs));
    // With no previous counter, the rain test is skipped altogether. The first record after
    // start-up therefore cannot fail on rain.
    if (previousRainTips) {
        const int rise = record.rainCounterTips - *previousRainTips;
        // A fall counts as a counter wrapping only when the new value is small. With a limit of
        // 50: 65530 followed by 10 is accepted, 1150 followed by 1100 is rejected, and 1150
        // followed by 1210 is rejected because it rises by 60.
        const bool fellTooFar = record.rainCounterTips < *previousRainTips && record.rainCounterTips > rainLimitTips;
        if (rise > rainLimitTips || fellTooFar) {
            return reject(Kind::RainCounter, QStringLiteral("raintot = %1").arg(record.rainCounterTips),
                          QStringLiteral("prevraintotal = %1").arg(*previousRainTips));
        }
    }
    if (outOfRange(record.indoorTempC, -50.0f, 70.0f))
        return reject(Kind::IndoorTemperature, QStringLiteral("intemp = ") + Number(record.indoorTempC));
    // The offset is added before the test, so the 900-1200 window applies to the relative
    // (sea-level) pressure, not the raw absolute value.
    const float pressureHpa = record.absolutePressureHpa + pressureOffsetHpa;
    if (outOfRange(pressureHpa, 900.0f, 1200.0f)) {
        return reject(Kind::Pressure, QStringLiteral("pressure = ") + Number(pressureHpa),
                      QStringLiteral("offset = ") + Number(pressureOffsetHpa));
    }
    return std::nullopt;
}

QString FineOffsetBytesText(std::span<const std::uint8_t> bytes)
{
    QString text;
    // Each byte takes three characters: two lowercase hex digits and a space.
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (const std::uint8_t byte : bytes)
        text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
    return text;
}

}  // namespace brezmor
