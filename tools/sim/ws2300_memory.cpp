/*
 * Encodes simulated readings into the station's nibble image and serves reads from it. Each put
 * method scales a value and clamps it to what its field holds. It then writes the value as binary
 * or decimal nibbles, lowest first, through putBinary or putDecimal; read pairs the nibbles back
 * into bytes.
 */
#include "ws2300_memory.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace brezmor {
namespace {

// Rounds value × factor and holds it at the field's limits: 21.37 °C plus 30 at factor 100 gives
// 5137, while -35 °C clamps to 0.
long long Scaled(double value, double factor, long long lowest, long long highest)
{
    return std::clamp(std::llround(value * factor), lowest, highest);
}

// Direction in 22.5° points, 0..15.
unsigned Points(double bearingDeg)
{
    // 225° gives 10; 350° rounds to 16 and wraps to 0.
    return static_cast<unsigned>(std::lround(bearingDeg / 22.5)) % 16;
}

}  // namespace

std::vector<std::uint8_t> Ws2300Memory::read(std::uint16_t address, std::size_t count) const
{
    // Nibbles past the end read as zero. Nibbles 3 and 0xA at A and A+1 make byte 0xA3.
    const auto nibble = [this](std::size_t at) -> std::uint8_t { return at < kNibbles ? m_nibbles[at] : 0; };
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t k = 0; k < count; ++k)
        bytes[k] = static_cast<std::uint8_t>(nibble(address + 2 * k) | nibble(address + 2 * k + 1) << 4);
    return bytes;
}

void Ws2300Memory::putBinary(std::uint16_t address, unsigned value, int digits)
{
    // Bits above the given digits are dropped, and a field that runs past the memory's end is cut
    // short.
    for (std::size_t i = 0; i < static_cast<std::size_t>(digits) && address + i < kNibbles; ++i)
        m_nibbles[address + i] = static_cast<std::uint8_t>((value >> (4 * i)) & 0x0F);
}

void Ws2300Memory::putDecimal(std::uint16_t address, long long value, int digits)
{
    // Decimal digits go in lowest first, so 5137 over four nibbles is 7, 3, 1, 5; higher digits
    // are dropped.
    for (std::size_t i = 0; i < static_cast<std::size_t>(digits) && address + i < kNibbles; ++i, value /= 10)
        m_nibbles[address + i] = static_cast<std::uint8_t>(value % 10);
}

void Ws2300Memory::putTemperature(std::uint16_t address, double tempC)
{
    putDecimal(address, Scaled(tempC + 30.0, 100.0, 0, 9999), 4);
}

void Ws2300Memory::putHumidity(std::uint16_t address, int humidityPct)
{
    putDecimal(address, std::clamp(humidityPct, 0, 99), 2);
}

void Ws2300Memory::putWind(double speedMs, double bearingDeg, std::uint8_t status)
{
    const std::uint16_t address = kWs2300Wind.address;
    putBinary(address, status, 2);
    // Speed is in tenths of m/s as three binary nibbles, so 3.0 m/s becomes 30 and the top is
    // 409.5.
    putBinary(address + 2, static_cast<unsigned>(Scaled(speedMs, 10.0, 0, 0xFFF)), 3);
    putBinary(address + 5, Points(bearingDeg), 1);
}

void Ws2300Memory::putRain(std::uint16_t address, double rainMm)
{
    putDecimal(address, Scaled(rainMm, 100.0, 0, 999999), 6);
}

void Ws2300Memory::putRelativePressure(double pressureHpa)
{
    putDecimal(kWs2300RelativePressure.address, Scaled(pressureHpa, 10.0, 0, 99999), 6);
}

void Ws2300Memory::putPressureOffset(double offsetHpa)
{
    // The offset is stored with 1000 added, in tenths: 12.5 hPa becomes 10125.
    putDecimal(kWs2300PressureOffset.address, Scaled(offsetHpa + 1000.0, 10.0, 0, 99999), 6);
}

void Ws2300Memory::putOutlook(int tendency, int forecast)
{
    putBinary(kWs2300TendencyForecast.address, static_cast<unsigned>(forecast), 1);
    putBinary(kWs2300TendencyForecast.address + 1, static_cast<unsigned>(tendency), 1);
}

void Ws2300Memory::putHistoryDetails(const Ws2300HistoryDetails& details)
{
    const std::uint16_t address = kWs2300HistoryDetails.address;
    // Interval and countdown are stored one less than their minutes, so 5 minutes is written as 4.
    putBinary(address, static_cast<unsigned>(std::clamp(details.intervalMinutes - 1, 0, 0xFFF)), 3);
    putBinary(address + 3, static_cast<unsigned>(std::clamp(details.countdownMinutes - 1, 0, 0xFFF)), 3);
    const QDate date = DateOf(details.latestTime);
    const QTime time = TimeOf(details.latestTime);
    // Minute, hour, day, month and two-digit year, each as two decimal nibbles from offset 6 on.
    const int fields[] = {time.minute(), time.hour(), date.day(), date.month(), date.year() - 2000};
    for (int i = 0; i < 5; ++i)
        putDecimal(static_cast<std::uint16_t>(address + 6 + 2 * i), std::clamp(fields[i], 0, 99), 2);
    putBinary(address + 16, static_cast<unsigned>(details.latestIndex), 2);
    putBinary(address + 18, static_cast<unsigned>(details.count), 2);
}

void Ws2300Memory::putHistoryRecord(int index, const Ws2300HistoryRecord& record)
{
    const std::uint16_t address = Ws2300HistoryRecordField(index).address;
    const auto tenthsAbove30 = [](double tempC) { return Scaled(tempC + 30.0, 10.0, 0, 999); };
    // Outdoor and indoor temperatures are tenths above -30 °C, packed as one number: 10.0 and 20.5
    // °C give 400 × 1000 + 505 = 400505. Every such value fits five binary nibbles.
    const long long temperatures = tenthsAbove30(record.outdoorTempC) * 1000 + tenthsAbove30(record.indoorTempC);
    // Tenths above 1000 hPa; below 1000 the tenths themselves, from 502.2 up.
    const long long pressureTenths = record.absolutePressureHpa >= 1000.0
                                         ? Scaled(record.absolutePressureHpa - 1000.0, 10.0, 0, 5021)
                                         : Scaled(record.absolutePressureHpa, 10.0, 5022, 9999);
    // Indoor humidity goes in the digits above the pressure: 45 % at 1001.3 hPa gives 450013.
    const long long pressureAndHumidity = std::clamp(record.indoorHumidityPct, 0, 99) * 10000LL + pressureTenths;
    putBinary(address, static_cast<unsigned>(temperatures), 5);
    putBinary(address + 5, static_cast<unsigned>(pressureAndHumidity), 5);
    putDecimal(address + 10, std::clamp(record.outdoorHumidityPct, 0, 99), 2);
    // Rain is counted in whole 0.518 mm steps and wraps at 0x1000, so 120 mm gives 231.
    putBinary(address + 12, static_cast<unsigned>(std::llround(std::floor(record.rainMm / 0.518))) % 0x1000, 3);
    putBinary(address + 15, static_cast<unsigned>(Scaled(record.windSpeedMs, 10.0, 0, 0xFFF)), 3);
    putBinary(address + 18, Points(record.windDirectionDeg), 1);
}

}  // namespace brezmor
