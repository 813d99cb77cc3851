#pragma once

#include "platform/datetime.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace brezmor {

// The WS2300 is a memory device: every quantity sits at a fixed address of
// its nibble memory, and a read returns whole bytes from there. Byte k of a
// read at address A holds nibble A+2k in its low half and A+2k+1 in its high
// half; lo(d) and hi(d) below are those halves of byte d.
struct Ws2300Field {
    std::uint16_t address;  // in nibbles
    std::size_t bytes;
};

inline constexpr Ws2300Field kWs2300IndoorTemp{0x346, 2};
inline constexpr Ws2300Field kWs2300OutdoorTemp{0x373, 2};
inline constexpr Ws2300Field kWs2300DewPoint{0x3CE, 2};
inline constexpr Ws2300Field kWs2300WindChill{0x3A0, 2};
inline constexpr Ws2300Field kWs2300IndoorHumidity{0x3FB, 1};
inline constexpr Ws2300Field kWs2300OutdoorHumidity{0x419, 1};
inline constexpr Ws2300Field kWs2300Wind{0x527, 3};
inline constexpr Ws2300Field kWs2300RainLastHour{0x4B4, 3};
inline constexpr Ws2300Field kWs2300RainTotal{0x4D2, 3};
inline constexpr Ws2300Field kWs2300RelativePressure{0x5E2, 3};
inline constexpr Ws2300Field kWs2300PressureOffset{0x5EC, 3};
inline constexpr Ws2300Field kWs2300TendencyForecast{0x26B, 1};
inline constexpr Ws2300Field kWs2300HistoryDetails{0x6B2, 10};

// The logger keeps 175 records in a ring, 19 nibbles apart, right after the
// history details.
inline constexpr int kWs2300HistorySlots = 175;
inline constexpr std::uint16_t kWs2300FirstHistoryRecord = 0x6C6;
inline constexpr int kWs2300HistoryRecordNibbles = 19;
[[nodiscard]] constexpr Ws2300Field Ws2300HistoryRecordField(int index)
{
    return Ws2300Field{static_cast<std::uint16_t>(kWs2300FirstHistoryRecord + kWs2300HistoryRecordNibbles * index), 10};
}

// The longest read the protocol allows: the station's receive buffer.
inline constexpr std::size_t kWs2300MaxReadBytes = 20;

// The read command, one byte at a time, each acknowledged before the next:
//
//   c0..c3  0x82 + 4 x nibble i of the address, most significant first;
//           the station echoes i x 16 + nibble i
//   c4      0xC2 + 4 x number of bytes (modulo 256); echoed as 0x30 + count
//
// then the station sends the data bytes and one checksum byte, the sum of
// the data bytes modulo 256. Address 0x527, 3 bytes:
//
//   sent     82 96 8A 9E CE
//   echoed   00 15 22 37 33
using Ws2300Command = std::array<std::uint8_t, 5>;
[[nodiscard]] Ws2300Command Ws2300CommandBytes(std::uint16_t address, std::size_t count);
[[nodiscard]] Ws2300Command Ws2300CommandEchoes(std::uint16_t address, std::size_t count);
[[nodiscard]] std::uint8_t Ws2300Checksum(std::span<const std::uint8_t> data);

// Why a decode gave no value: fewer bytes than the field has, or bytes that
// cannot be a reading (the sensor's status flags, a sensor that is not
// there, a value beyond the sensor's range).
enum class Ws2300Fault { TooShort, StatusFlags, NoSensor, OutOfRange };

template <typename Value>
using Ws2300Decoded = std::variant<Value, Ws2300Fault>;

// Temperatures, 2 bytes, four decimal digits offset by 30 °C:
//   d0  lo hundredths, hi tenths    d1  lo units, hi tens
// 23 45 reads 45.23 - 30 = 15.23 °C; the range is -30 to 69.99 °C.
[[nodiscard]] Ws2300Decoded<double> DecodeWs2300TemperatureC(std::span<const std::uint8_t> bytes);

// The outdoor sensor's plausible range, -40 to 60 °C inclusive (140 °F at
// the top); anything else is a garbled reading, never posted.
[[nodiscard]] Ws2300Decoded<double> DecodeWs2300OutdoorTemperatureC(std::span<const std::uint8_t> bytes);

// Humidity, 1 byte, two decimal digits: lo units, hi tens. 0x57 is 57 %.
[[nodiscard]] Ws2300Decoded<int> DecodeWs2300HumidityPct(std::span<const std::uint8_t> bytes);

// Wind, 3 bytes:
//   d0      status: only bit 3 may be set
//   d1      speed, low 8 bits        } speed = (lo(d2) x 256 + d1) / 10 m/s
//   lo(d2)  speed, high 4 bits       }
//   hi(d2)  direction, 22.5° steps
// d1 = FF with lo(d2) 0 or 1 means no sensor; more than 55 m/s is beyond it.
// 00 2C 50 reads 4.4 m/s from 112.5°.
struct Ws2300Wind {
    double speedMs = 0.0;
    double directionDeg = 0.0;
};
[[nodiscard]] Ws2300Decoded<Ws2300Wind> DecodeWs2300Wind(std::span<const std::uint8_t> bytes);

// Rain amounts, 3 bytes, six decimal digits:
//   d0  lo hundredths, hi tenths    d1  lo units, hi tens
//   d2  lo hundreds, hi thousands
// 34 12 01 reads 112.34 mm.
[[nodiscard]] Ws2300Decoded<double> DecodeWs2300RainMm(std::span<const std::uint8_t> bytes);

// Pressure, 3 bytes, five decimal digits:
//   d0  lo tenths, hi units    d1  lo tens, hi hundreds    lo(d2) thousands
// 23 01 01 reads 1012.3 hPa. The offset between relative and absolute
// pressure is stored the same way, 1000 hPa above its value.
[[nodiscard]] Ws2300Decoded<double> DecodeWs2300PressureHpa(std::span<const std::uint8_t> bytes);
[[nodiscard]] Ws2300Decoded<double> DecodeWs2300PressureOffsetHpa(std::span<const std::uint8_t> bytes);

// The console's tendency and forecast, 1 byte: lo forecast, hi tendency.
// Tendencies 0 Steady, 1 Rising, 2 Falling; forecasts 0 Rainy, 1 Cloudy,
// 2 Sunny; a higher index is an empty text.
struct Ws2300Outlook {
    QString tendency;
    QString forecast;
};
[[nodiscard]] Ws2300Decoded<Ws2300Outlook> DecodeWs2300TendencyForecast(std::span<const std::uint8_t> bytes);

// History details, 10 bytes:
//   d0, lo(d1)   interval: lo(d1) x 256 + d0 + 1 minutes
//   hi(d1), d2   countdown: d2 x 16 + hi(d1) + 1 minutes to the next record
//   d3..d7       the latest record's minute, hour, day, month, year - 2000,
//                each two decimal digits (hi tens, lo units)
//   d8           the latest record's index, 0..174
//   d9           the number of records, 0..175
// A time that is no date, an index beyond the ring or more records than it
// holds is out of range.
struct Ws2300HistoryDetails {
    int intervalMinutes = 0;
    int countdownMinutes = 0;
    TDateTime latestTime = 0.0;
    int latestIndex = 0;
    int count = 0;
};
[[nodiscard]] Ws2300Decoded<Ws2300HistoryDetails> DecodeWs2300HistoryDetails(std::span<const std::uint8_t> bytes);

// The history's rain counter has twelve bits of 0.518 mm tips, so it
// starts again from 0 after this much rain.
inline constexpr double kWs2300HistoryRainWrapMm = 4096 * 0.518;

// A history record, 10 bytes of binary fields:
//   d0, d1, lo(d2)     t: indoor = (t mod 1000) / 10 - 30 °C,
//                         outdoor = (t div 1000) / 10 - 30 °C
//   hi(d2), d3, d4     v = d4 x 4096 + d3 x 16 + hi(d2): absolute pressure =
//                         (v mod 10000) / 10 + 1000 hPa, less 1000 from
//                         1502.2 up; indoor humidity = v div 10000 %
//   d5                 outdoor humidity, two decimal digits
//   d6, lo(d7)         rain counter: (lo(d7) x 256 + d6) x 0.518 mm
//   hi(d7), d8         wind speed: (d8 x 16 + hi(d7)) / 10 m/s
//   lo(d9)             wind direction, 22.5° steps
// v = 15022 reads 502.2 hPa and 1 %.
struct Ws2300HistoryRecord {
    double indoorTempC = 0.0;
    double outdoorTempC = 0.0;
    double absolutePressureHpa = 0.0;
    int indoorHumidityPct = 0;
    int outdoorHumidityPct = 0;
    double rainMm = 0.0;
    double windSpeedMs = 0.0;
    double windDirectionDeg = 0.0;
};
[[nodiscard]] Ws2300Decoded<Ws2300HistoryRecord> DecodeWs2300HistoryRecord(std::span<const std::uint8_t> bytes);

// One record to fetch in a download: its ring index and its time.
struct Ws2300HistoryStep {
    int index = 0;
    TDateTime time = 0.0;
};

// The records to download, newest first: from the latest record back one
// interval at a time, the index stepping down and from 0 round to 174,
// while records remain and their time is later than `lastUpdate`.
[[nodiscard]] std::vector<Ws2300HistoryStep> Ws2300HistoryWalk(const Ws2300HistoryDetails& details,
                                                              TDateTime lastUpdate);

// What a history record itself does not carry, derived as the station's own
// software did. The wind chill (°C from °C and km/h) is the air temperature
// up to walking pace (4.8 km/h) and the formula above it, with no other
// limit; the dew point takes the Magnus constants a = 17.2694 with
// b = 237.3 above 0 °C and 265.5 otherwise, and is not a number for a
// humidity of 0.
[[nodiscard]] double Ws2300HistoryWindChillC(double tempC, double windKph);
[[nodiscard]] double Ws2300HistoryDewPointC(double tempC, double humidityPct);

}  // namespace brezmor
