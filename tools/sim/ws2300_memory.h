#pragma once

#include "stations/ws2300_decode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brezmor {

// A WS2300's nibble memory, written as the station writes it (from the
// values the reader's decoders give) and read as the reader reads it: byte
// k of a read at address A is nibble A+2k in the low half and nibble A+2k+1
// in the high half. Values beyond what a field holds are held at its
// limits, as the console shows them.
class Ws2300Memory {
public:
    // Room for the history ring's last record and the nibble after it.
    static constexpr std::size_t kNibbles = 0x1400;

    // What the station returns for a read; beyond the memory it reads zeros.
    [[nodiscard]] std::vector<std::uint8_t> read(std::uint16_t address, std::size_t count) const;

    // Four decimal digits of hundredths, 30 °C below.
    void putTemperature(std::uint16_t address, double tempC);
    void putHumidity(std::uint16_t address, int humidityPct);
    void putWind(double speedMs, double bearingDeg, std::uint8_t status = 0);
    // Six decimal digits of hundredths.
    void putRain(std::uint16_t address, double rainMm);
    void putRelativePressure(double pressureHpa);
    void putPressureOffset(double offsetHpa);
    // Tendency 0 steady, 1 rising, 2 falling; forecast 0 rainy, 1 cloudy, 2 sunny.
    void putOutlook(int tendency, int forecast);

    void putHistoryDetails(const Ws2300HistoryDetails& details);
    // The record's 19 nibbles in ring slot `index`; the nibble after them
    // is the next slot's.
    void putHistoryRecord(int index, const Ws2300HistoryRecord& record);

private:
    // `value` as `digits` nibbles, the lowest first.
    void putBinary(std::uint16_t address, unsigned value, int digits);
    void putDecimal(std::uint16_t address, long long value, int digits);

    std::array<std::uint8_t, kNibbles> m_nibbles{};
};

}  // namespace brezmor
