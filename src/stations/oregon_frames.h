#pragma once

#include "core/sensor_battery.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace brezmor {

// The Oregon Scientific WMR-928 and WM-918 consoles send a frame whenever a
// sensor reports, unasked, at 9600 baud 8N1. Every value is metric and mostly
// BCD: for a byte b, hi(b) and lo(b) are its upper and lower nibble,
// BCD(b) = hi(b) x 10 + lo(b), and H(b) = (BCD(b) mod 10) x 100 is a hundreds
// digit kept in the lower nibble. Bytes are numbered from 0, the first byte
// of the frame included.
//
// Nothing here touches a port: the assemblers take bytes one at a time and
// hand back whole frames; the checks and decoders work on a frame's bytes.

inline constexpr std::size_t kLongestOregonFrame = 35;

// The checksum of both consoles: the sum of every byte but the last, modulo
// 256, is the last byte.
struct OregonFrameCheck {
    enum class Verdict {
        Sound,
        // Fewer bytes than the smallest frame of the console.
        TooShort,
        // A WMR-928 frame must start with FF FF.
        NoFrameStart,
        ChecksumMismatch,
    };
    Verdict verdict = Verdict::TooShort;
    std::uint8_t received = 0;  // the frame's last byte
    std::uint8_t computed = 0;  // the sum of the others
};

// The checksum byte that follows `data`.
[[nodiscard]] std::uint8_t OregonChecksum(std::span<const std::uint8_t> data);

// "FFFF0000254205378003" : two upper-case hexadecimal digits per byte.
[[nodiscard]] QString OregonFrameHex(std::span<const std::uint8_t> frame);

// ----------------------------------------------------------------------------
// WMR-928
//
// FF FF, a type byte, data and a checksum byte; the length of each type, FF
// FF and checksum included:
//
//   type  0 11  wind and wind chill            type  5 13  indoor, pressure, forecast
//   type  1 16  rain                           type  6 14  indoor, pressure, forecast
//   type  2  9  extra sensor (not decoded)     type 14  5  minute (not decoded)
//   type  3  9  outdoor temperature, humidity  type 15  9  clock (not decoded)
//
// Types 4 and 7 to 13 have no known length. In every decoded frame hi(b3) is
// the sending sensor's battery level, 0 (full) to 15.
//
//   wind     FF FF 00 00 25 42 05 37 80 03 24
//            direction BCD(b4) + H(b5) = 225 degrees
//            gust      (hi(b5) + BCD(b6) x 10) / 10 = 5.4 m/s
//            average   (BCD(b7) + H(b8)) / 10 = 3.7 m/s
//            chill     BCD(b9) °C, negative when hi(b8) = 8: -3 °C
//   rain     FF FF 01 10 05 00 25 12 00 00 00 00 00 00 00 4B
//            rate      BCD(b4) + H(b5) = 5 mm per hour
//            total     BCD(b6) + BCD(b7) x 100 = 1225 mm
//   outdoor  FF FF 03 20 23 01 78 09 C6
//            temp      (BCD(b4) + H(b5)) / 10 °C, negative when hi(b5) = 8: 12.3 °C
//            humidity  BCD(b6) = 78 %       dew point  BCD(b7) = 9 °C
//   indoor   FF FF 05 40 15 02 45 00 D1 60 40 80 90
//            temp      as outdoor: 21.5 °C  humidity  BCD(b6) = 45 %
//            pressure  BCD(b10) div 10 + BCD(b11) x 10 + b8 = 4 + 800 + 209 = 1013 hPa
//            forecast  hi(b9): 2 Cloudy, 3 Rain, 6 Partly Cloudy, 12 Clear, else ""
//   indoor   FF FF 06 00 15 02 45 00 9D C0 00 00 06 C3
//            temp      (BCD(b4) + BCD(b5) x 100) / 10 = 21.5 °C, never negative
//            humidity  BCD(b6) = 45 %
//            pressure  b8 + 856 + BCD(b11) + BCD(b12) x 100 - 600 = 157 + 856 + 600 - 600 = 1013 hPa
//            forecast  hi(b9) as type 5, but any other value keeps the forecast as it is

inline constexpr std::uint8_t kWmr928Sync = 0xFF;

// The length of a frame of `type`, or none for a type whose length is unknown.
[[nodiscard]] std::optional<std::size_t> Wmr928FrameLength(std::uint8_t type);
[[nodiscard]] OregonFrameCheck CheckWmr928Frame(std::span<const std::uint8_t> frame);

// Collects WMR-928 frames from a byte stream: FF FF, then a type byte of
// 15 or less, then as many bytes as the type's frame has. It never holds
// more than one frame's bytes.
class Wmr928Assembler {
public:
    // Takes the next byte; the whole frame when this byte completed one. The
    // frame's bytes stay valid until the next call.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>> take(std::uint8_t byte);
    // The bytes of a frame begun and not yet complete.
    [[nodiscard]] std::size_t bytesHeld() const { return m_size; }

private:
    enum class State { Searching, OneSync, TwoSyncs, Collecting };
    State m_state = State::Searching;
    std::array<std::uint8_t, kLongestOregonFrame> m_frame{};
    std::size_t m_size = 0;
    std::size_t m_length = 0;
};

struct Wmr928Wind {
    float gustMs = 0.0f;
    float averageMs = 0.0f;
    int directionDeg = 0;
    int windChillC = 0;
};
struct Wmr928Rain {
    int totalMm = 0;
    int rateMmPerHour = 0;
};
struct Wmr928Outdoor {
    float tempC = 0.0f;
    int humidityPct = 0;
    int dewPointC = 0;
};
struct Wmr928Indoor {
    float tempC = 0.0f;
    int humidityPct = 0;
    int pressureHpa = 0;
    // None: the forecast stays as it is.
    std::optional<QString> forecast;
};

struct Wmr928Reading {
    SensorBattery sensor = SensorBattery::Wind;
    int batteryLevel = 0;
    std::variant<Wmr928Wind, Wmr928Rain, Wmr928Outdoor, Wmr928Indoor> values;
};

// What a battery level shows on its bar: 15 is empty, 0 full.
[[nodiscard]] int OregonBatteryPercent(int batteryLevel);

// Why a sound frame gave no reading: not as long as its type says, or a type
// that carries nothing the program uses.
enum class OregonFrameFault { WrongLength, NotDecoded };

using Wmr928Decoded = std::variant<Wmr928Reading, OregonFrameFault>;
// The readings of a frame whose checksum has been found sound.
[[nodiscard]] Wmr928Decoded DecodeWmr928Frame(std::span<const std::uint8_t> frame);

// ----------------------------------------------------------------------------
// WM-918
//
// A group byte, data and a checksum byte. The group byte's upper nibble says
// the length (group byte and checksum included); only the five exact group
// bytes below are decoded, other starts from 8F to CF are collected and
// checked all the same:
//
//   8F 35 humidity     indoor BCD(b8) %, outdoor BCD(b20) %
//   9F 34 temperature  indoor (BCD(b1) + (b2 & 7) x 100) / 10 °C, negative when b2 & 8;
//                      outdoor the same from b16 and b17, none at -50.0 °C or below
//   AF 31 pressure     dew point BCD(b18) °C;
//                      pressure BCD(b3) div 10 + BCD(b4) x 10 + (BCD(b5) mod 10) x 1000 hPa;
//                      forecast lo(b6): 1 Clear, 2 Cloudy, 4 Partly Cloudy, 8 Rain, else ""
//   BF 14 rain         rate BCD(b1) mm per hour, total BCD(b5) + BCD(b6) x 100 mm
//   CF 27 wind         gust (BCD(b1) + H(b2)) / 10 m/s, average (BCD(b4) + H(b5)) / 10 m/s,
//                      direction hi(b2) + BCD(b3) x 10 degrees,
//                      chill BCD(b16) °C, negative when b21 & 20, none at -70 °C or below
//
// A wind frame, 5.4 m/s gusts from 225 degrees, 3.7 m/s average, -3 °C chill:
//
//   CF 54 50 22 37 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 00 20 00 00 00 00 EF

inline constexpr std::uint8_t kWm918FirstGroup = 0x8F;
inline constexpr std::uint8_t kWm918LastGroup = 0xCF;

// The length of a frame starting with `group`, or none when no frame starts so.
[[nodiscard]] std::optional<std::size_t> Wm918FrameLength(std::uint8_t group);
[[nodiscard]] OregonFrameCheck CheckWm918Frame(std::span<const std::uint8_t> frame);

// Collects WM-918 frames: a byte from 8F to CF, then as many bytes as its
// upper nibble's frame has. It never holds more than one frame's bytes.
class Wm918Assembler {
public:
    // As Wmr928Assembler::take.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>> take(std::uint8_t byte);
    [[nodiscard]] std::size_t bytesHeld() const { return m_size; }

private:
    std::array<std::uint8_t, kLongestOregonFrame> m_frame{};
    std::size_t m_size = 0;
    std::size_t m_length = 0;  // 0 while searching
};

struct Wm918Humidity {
    int indoorPct = 0;
    int outdoorPct = 0;
};
struct Wm918Temperatures {
    // None when the sensor reads -50.0 °C or below: no sensor is there.
    std::optional<float> outdoorC;
    float indoorC = 0.0f;
};
struct Wm918Pressure {
    int dewPointC = 0;
    int pressureHpa = 0;
    QString forecast;
};
struct Wm918Rain {
    int totalMm = 0;
    int rateMmPerHour = 0;
};
struct Wm918Wind {
    float gustMs = 0.0f;
    float averageMs = 0.0f;
    int directionDeg = 0;
    // None at -70 °C or below.
    std::optional<int> windChillC;
};

using Wm918Reading = std::variant<Wm918Humidity, Wm918Temperatures, Wm918Pressure, Wm918Rain, Wm918Wind>;
using Wm918Decoded = std::variant<Wm918Reading, OregonFrameFault>;
// The readings of a frame whose checksum has been found sound.
[[nodiscard]] Wm918Decoded DecodeWm918Frame(std::span<const std::uint8_t> frame);

}  // namespace brezmor
