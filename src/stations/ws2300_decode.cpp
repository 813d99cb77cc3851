/*
 * Turns the bytes of WS2300 memory reads into readings, and builds the read command with its
 * expected echoes and checksum. Each field decoder first checks that the span holds at least the
 * field's byte count, then assembles the value from nibbles and returns either the value or a
 * Ws2300Fault. The outdoor temperature and pressure offset decoders wrap the plain temperature and
 * pressure decoders and pass their faults through. History handling takes two steps: the details
 * decode gives the ring's latest index, time, interval and count, and the walk turns those into
 * the indices and times to fetch, each record then decoded on its own.
 */
#include "stations/ws2300_decode.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace brezmor {
namespace {

int Low(std::uint8_t byte)
{
    return byte & 0x0F;
}

int High(std::uint8_t byte)
{
    return byte >> 4;
}

// Two decimal digits in one byte, tens in the high half.
int TwoDigits(std::uint8_t byte)
{
    return High(byte) * 10 + Low(byte);
}

// i counts from the most significant nibble: for 0x527, i = 0, 1, 2, 3 give 0, 5, 2, 7.
int AddressNibble(std::uint16_t address, int i)
{
    return (address >> (4 * (3 - i))) & 0x0F;
}

constexpr double kMagnusA = 17.2694;
constexpr double kMagnusBAboveZero = 237.3;
constexpr double kMagnusBBelowZero = 265.5;
constexpr double kWalkingPaceKph = 4.8;
// One tip of the 12-bit counter, 0.518 mm.
constexpr double kHistoryRainStepMm = kWs2300HistoryRainWrapMm / 4096;
constexpr int kLowPressureWrapTenths = 5022;
constexpr double kDegreesPerPoint = 22.5;
constexpr double kHighestOutdoorC = 60.0;
constexpr double kLowestOutdoorC = -40.0;
constexpr double kFastestWindMs = 55.0;
constexpr int kWindStatusBitAllowed = 0x08;

}  // namespace

Ws2300Command Ws2300CommandBytes(std::uint16_t address, std::size_t count)
{
    Ws2300Command command{};
    // For 0x527 the nibbles 0, 5, 2, 7 give 82, 96, 8A, 9E.
    for (int i = 0; i < 4; ++i)
        command[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x82 + 4 * AddressNibble(address, i));
    // The narrowing cast takes the count modulo 256; 3 bytes give 0xC2 + 12 = 0xCE.
    command[4] = static_cast<std::uint8_t>(0xC2 + 4 * count);
    return command;
}

Ws2300Command Ws2300CommandEchoes(std::uint16_t address, std::size_t count)
{
    Ws2300Command echoes{};
    // 0x527 gives 00 15 22 37, and the count byte for 3 bytes is 0x33.
    for (int i = 0; i < 4; ++i)
        echoes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 16 + AddressNibble(address, i));
    echoes[4] = static_cast<std::uint8_t>(0x30 + count);
    return echoes;
}

std::uint8_t Ws2300Checksum(std::span<const std::uint8_t> data)
{
    // The sum is taken in unsigned and cut to 8 bits, so FF and 02 give 01.
    return static_cast<std::uint8_t>(std::accumulate(data.begin(), data.end(), 0u));
}

Ws2300Decoded<double> DecodeWs2300TemperatureC(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kWs2300IndoorTemp.bytes)
        return Ws2300Fault::TooShort;
    return TwoDigits(bytes[1]) + High(bytes[0]) / 10.0 + Low(bytes[0]) / 100.0 - 30.0;
}

Ws2300Decoded<double> DecodeWs2300OutdoorTemperatureC(std::span<const std::uint8_t> bytes)
{
    const Ws2300Decoded<double> decoded = DecodeWs2300TemperatureC(bytes);
    // Only a decoded value is range-checked, so TooShort passes through as it is; both bounds are
    // inclusive, so exactly 60.0 °C is kept.
    if (const double* tempC = std::get_if<double>(&decoded); tempC && (*tempC > kHighestOutdoorC || *tempC < kLowestOutdoorC))
        return Ws2300Fault::OutOfRange;
    return decoded;
}

Ws2300Decoded<int> DecodeWs2300HumidityPct(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kWs2300IndoorHumidity.bytes)
        return Ws2300Fault::TooShort;
    return TwoDigits(bytes[0]);
}

Ws2300Decoded<Ws2300Wind> DecodeWs2300Wind(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kWs2300Wind.bytes)
        return Ws2300Fault::TooShort;
    // Masking off bit 3 leaves any other status bit set: 0x08 passes and 0x09 is rejected.
    if ((bytes[0] & ~kWindStatusBitAllowed) != 0)
        return Ws2300Fault::StatusFlags;
    // This test comes before the speed is built, because FF with lo(d2) = 1 would otherwise read
    // as 51.1 m/s.
    if (bytes[1] == 0xFF && Low(bytes[2]) <= 1)
        return Ws2300Fault::NoSensor;
    // The 12 bits reach (15 x 256 + 255) / 10 = 409.5 m/s, so only the limit below bounds the
    // speed; direction index 15 gives 337.5°.
    const Ws2300Wind wind{(Low(bytes[2]) * 256 + bytes[1]) / 10.0, High(bytes[2]) * kDegreesPerPoint};
    if (wind.speedMs > kFastestWindMs)
        return Ws2300Fault::OutOfRange;
    return wind;
}

Ws2300Decoded<double> DecodeWs2300RainMm(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kWs2300RainTotal.bytes)
        return Ws2300Fault::TooShort;
    return High(bytes[2]) * 1000.0 + Low(bytes[2]) * 100.0 + TwoDigits(bytes[1]) + High(bytes[0]) / 10.0
           + Low(bytes[0]) / 100.0;
}

Ws2300Decoded<double> DecodeWs2300PressureHpa(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kWs2300RelativePressure.bytes)
        return Ws2300Fault::TooShort;
    return Low(bytes[2]) * 1000.0 + High(bytes[1]) * 100.0 + Low(bytes[1]) * 10.0 + High(bytes[0])
           + Low(bytes[0]) / 10.0;
}

Ws2300Decoded<double> DecodeWs2300PressureOffsetHpa(std::span<const std::uint8_t> bytes)
{
    const Ws2300Decoded<double> decoded = DecodeWs2300PressureHpa(bytes);
    if (const double* pressure = std::get_if<double>(&decoded))
        return *pressure - 1000.0;
    return decoded;
}

Ws2300Decoded<Ws2300Outlook> DecodeWs2300TendencyForecast(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kWs2300TendencyForecast.bytes)
        return Ws2300Fault::TooShort;
    static const std::array<QString, 3> tendencies = {QStringLiteral("Steady"), QStringLiteral("Rising"),
                                                      QStringLiteral("Falling")};
    static const std::array<QString, 3> forecasts = {QStringLiteral("Rainy"), QStringLiteral("Cloudy"),
                                                     QStringLiteral("Sunny")};
    // A nibble is never negative, so only the upper bound needs a check; indices 3 to 15 give an
    // empty text.
    const auto name = [](const std::array<QString, 3>& names, int index) {
        return index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)] : QString();
    };
    return Ws2300Outlook{name(tendencies, High(bytes[0])), name(forecasts, Low(bytes[0]))};
}

Ws2300Decoded<Ws2300HistoryDetails> DecodeWs2300HistoryDetails(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kWs2300HistoryDetails.bytes)
        return Ws2300Fault::TooShort;
    // QDate and QTime reject impossible values such as month 13 or minute 60, and isValid below
    // catches them.
    const QDate date(2000 + TwoDigits(bytes[7]), TwoDigits(bytes[6]), TwoDigits(bytes[5]));
    const QTime time(TwoDigits(bytes[4]), TwoDigits(bytes[3]));
    Ws2300HistoryDetails details;
    // Both counts are stored less one: d0 = 0x0E with lo(d1) = 0 is a 15-minute interval.
    details.intervalMinutes = Low(bytes[1]) * 256 + bytes[0] + 1;
    details.countdownMinutes = bytes[2] * 16 + High(bytes[1]) + 1;
    details.latestIndex = bytes[8];
    details.count = bytes[9];
    // The latest index must fall inside the ring, while the count may equal 175 when the ring is
    // full.
    if (!date.isValid() || !time.isValid() || details.latestIndex >= kWs2300HistorySlots
        || details.count > kWs2300HistorySlots)
        return Ws2300Fault::OutOfRange;
    details.latestTime = ToDateTime(date, time);
    return details;
}

Ws2300Decoded<Ws2300HistoryRecord> DecodeWs2300HistoryRecord(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < Ws2300HistoryRecordField(0).bytes)
        return Ws2300Fault::TooShort;
    // t = 453215 gives an indoor temperature of 215 / 10 - 30 = -8.5 °C and an outdoor temperature
    // of 453 / 10 - 30 = 15.3 °C.
    const int temperatures = Low(bytes[2]) * 65536 + bytes[1] * 256 + bytes[0];
    const int pressureAndHumidity = bytes[4] * 4096 + bytes[3] * 16 + High(bytes[2]);
    Ws2300HistoryRecord record;
    record.indoorTempC = (temperatures % 1000) / 10.0 - 30.0;
    record.outdoorTempC = (temperatures / 1000) / 10.0 - 30.0;
    // The field counts tenths above 1000 hPa; from 1502.2 up it means the
    // low pressures instead, 502.2 to 999.9 hPa.
    const int pressureTenths = pressureAndHumidity % 10000;
    // v = 52123 gives tenths of 2123, so 1212.3 hPa, and an indoor humidity of 5 %.
    record.absolutePressureHpa = pressureTenths / 10.0 + (pressureTenths >= kLowPressureWrapTenths ? 0.0 : 1000.0);
    record.indoorHumidityPct = pressureAndHumidity / 10000;
    record.outdoorHumidityPct = TwoDigits(bytes[5]);
    // This is the counter's running total, not the rain since the previous record, and it returns
    // to 0 after kWs2300HistoryRainWrapMm.
    record.rainMm = (Low(bytes[7]) * 256 + bytes[6]) * kHistoryRainStepMm;
    record.windSpeedMs = (bytes[8] * 16 + High(bytes[7])) / 10.0;
    record.windDirectionDeg = Low(bytes[9]) * kDegreesPerPoint;
    return record;
}

std::vector<Ws2300HistoryStep> Ws2300HistoryWalk(const Ws2300HistoryDetails& details, TDateTime lastUpdate)
{
    // In whole minutes and seconds, so that a record logged at the very
    // minute of the last update is never taken for a later one.
    const long long latestMinute = MinuteNumber(details.latestTime);
    // TDateTime counts days, so lastUpdate is turned into whole seconds here. With the latest
    // record at 12:30, a 15-minute interval and a last update at 12:00, the records at 12:30 and
    // 12:15 are taken, and the walk stops at 12:00.
    const long long lastUpdateSecond = std::llround(lastUpdate * kSecondsPerDay);
    std::vector<Ws2300HistoryStep> steps;
    int index = details.latestIndex;
    for (int k = 0; k < details.count; ++k) {
        const long long minute = latestMinute - static_cast<long long>(k) * details.intervalMinutes;
        // Times only move back as k grows, so the first record that is not later ends the walk.
        if (minute * 60 <= lastUpdateSecond)
            break;
        steps.push_back(Ws2300HistoryStep{index, static_cast<double>(minute) / kMinutesPerDay});
        // From index 1 the walk goes 1, 0, 174.
        index = index == 0 ? kWs2300HistorySlots - 1 : index - 1;
    }
    return steps;
}

double Ws2300HistoryWindChillC(double tempC, double windKph)
{
    // At exactly 4.8 km/h the formula is still not used.
    if (windKph <= kWalkingPaceKph)
        return tempC;
    const double windFactor = std::pow(windKph, 0.16);
    return 13.12 + 0.6215 * tempC - 11.37 * windFactor + 0.3965 * tempC * windFactor;
}

double Ws2300HistoryDewPointC(double tempC, double humidityPct)
{
    // A humidity at or below 0 would make the log below infinite or undefined.
    if (humidityPct <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    // Exactly 0 °C takes the below-zero b. At 20 °C and 50 %, gamma = 1.3424 - 0.6931 = 0.6492,
    // which gives a dew point of about 9.3 °C.
    const double b = tempC > 0.0 ? kMagnusBAboveZero : kMagnusBBelowZero;
    const double gamma = kMagnusA * tempC / (b + tempC) + std::log(humidityPct / 100.0);
    return b * gamma / (kMagnusA - gamma);
}

}  // namespace brezmor
