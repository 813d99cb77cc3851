#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brezmor {

// The Fine Offset USB weather station (sold under many names) is 64 KiB of
// memory behind a HID interface, read 32 bytes at a time. Its values are
// metric; everything here stays metric, and the reader converts.
//
// Memory map:
//   0000-001F  fixed block: signature, settings, the current record's address
//   0020-003F  more settings, the relative and absolute pressure first
//   0100-FFFF  a ring of 4080 weather records of 16 bytes; the station fills
//              one (the current record) and then moves on to the next,
//              wrapping from FFF0 to 0100

inline constexpr std::uint16_t kFineOffsetVendorId = 0x1941;
inline constexpr std::uint16_t kFineOffsetProductId = 0x8021;

inline constexpr std::size_t kFineOffsetMemorySize = 0x10000;
inline constexpr std::size_t kFineOffsetBlockSize = 32;
// A block comes as four input reports of 8 bytes.
inline constexpr std::size_t kFineOffsetReportSize = 8;
inline constexpr int kFineOffsetReportsPerBlock = 4;
inline constexpr std::size_t kFineOffsetRecordSize = 16;

inline constexpr std::uint16_t kFineOffsetFixedBlock = 0x0000;
inline constexpr std::uint16_t kFineOffsetPressureBlock = 0x0020;
inline constexpr std::uint16_t kFineOffsetFirstRecord = 0x0100;
inline constexpr std::uint16_t kFineOffsetLastRecord = 0xFFF0;
inline constexpr int kFineOffsetRingRecords =
    static_cast<int>((kFineOffsetMemorySize - kFineOffsetFirstRecord) / kFineOffsetRecordSize);

// Byte 0 of a record the station has never written.
inline constexpr int kFineOffsetEmptyRecord = 255;

// Each rain tip is 0.3 mm.
inline constexpr float kFineOffsetRainMmPerTip = 0.3f;

using FineOffsetReport = std::span<const std::uint8_t, kFineOffsetReportSize>;
using FineOffsetRecordBytes = std::span<const std::uint8_t, kFineOffsetRecordSize>;

// The read command, one output report of 9 bytes:
//
//   00 A1 hh ll 20 A1 hh ll 20
//
//   byte 0     report ID, 0
//   bytes 1-4  A1 (read), the address high and low byte, 20 (32 bytes)
//   bytes 5-8  the same again
[[nodiscard]] std::array<std::uint8_t, 9> FineOffsetReadCommand(std::uint16_t address);

// The record before `address` in the ring: 16 bytes back, and from the first
// record (0100) round to the last (FFF0).
[[nodiscard]] std::uint16_t PreviousRecordAddress(std::uint16_t address);

// Whether FF FF counts as a good signature ([Station] EWFF): some stations
// start their memory that way.
enum class FfSignature { Refused, Accepted };

// The fixed block's first two bytes: 55 AA as a rule, 00 00 on some
// stations, FF FF only when allowed.
[[nodiscard]] bool IsGoodSignature(std::uint8_t first, std::uint8_t second, FfSignature ff);

// The fourth report of the fixed block (block bytes 24-31):
//
//   .. .. .. .. .. .. 20 3c
//   bytes 6-7  (block bytes 30-31) the current record's address,
//              little-endian: here 3C20
[[nodiscard]] std::uint16_t CurrentRecordAddress(FineOffsetReport fixedBlockFourthReport);

struct FineOffsetPressures {
    float relativeHpa = 0.0f;
    float absoluteHpa = 0.0f;
};

// The first report of block 0020:
//
//   91 27 5c 27 .. .. .. ..
//   bytes 0-1  relative (sea-level) pressure, tenths of hPa, little-endian:
//              2791 = 1012.9 hPa
//   bytes 2-3  absolute pressure, the same way: 275C = 1007.6 hPa
[[nodiscard]] FineOffsetPressures DecodeFineOffsetPressures(FineOffsetReport pressureReport);

// Relative pressure above this is a misread, not weather.
inline constexpr float kFineOffsetHighestRelativeHpa = 1200.0f;

// What the reader adds to each absolute pressure: relative − absolute, or
// nothing when the relative pressure is implausible.
[[nodiscard]] std::optional<float> FineOffsetPressureOffsetHpa(const FineOffsetPressures& pressures);

struct FineOffsetRecord {
    // Minutes the record covers; for the current record, minutes since it
    // began; 255 for a record never written.
    int intervalMinutes = 0;
    int indoorHumidityPct = 0;
    float indoorTempC = 0.0f;
    int outdoorHumidityPct = 0;
    float outdoorTempC = 0.0f;
    float absolutePressureHpa = 0.0f;
    float windAverageMs = 0.0f;
    float windGustMs = 0.0f;
    int windDirectionIndex = 0;
    // Tips of 0.3 mm since the station was set up; wraps at 65536.
    int rainCounterTips = 0;
    bool sensorContactLost = false;

    friend bool operator==(const FineOffsetRecord&, const FineOffsetRecord&) = default;
};

// One weather record as the station writes it:
//
//   05 2d d7 00 55 3b 00 4c 27 0e 19 00 05 7e 04 00
//
//   byte 0      interval, minutes: 5
//   byte 1      indoor humidity, %: 45
//   bytes 2-3   indoor temperature, tenths of °C, low byte first; bit 7 of
//               the high byte is the sign: 00D7 = 21.5 °C
//   byte 4      outdoor humidity, %: 85
//   bytes 5-6   outdoor temperature, as indoor: 3b 00 is 5.9 °C, 3b 80 −5.9
//   bytes 7-8   absolute pressure, tenths of hPa, little-endian: 1006.0 hPa
//   byte 9      average wind speed, tenths of m/s: 1.4 m/s
//   bytes 10-11 gust speed, tenths of m/s, little-endian: 2.5 m/s
//   byte 12     wind direction, compass point 0-15 from north: 5 (ESE)
//   bytes 13-14 rain counter, tips of 0.3 mm, little-endian: 047E = 1150
//   byte 15     status; bit 6 (40) = contact with the outdoor sensors lost
[[nodiscard]] FineOffsetRecord DecodeFineOffsetRecord(FineOffsetRecordBytes bytes);

// A compass-point index in whole degrees: index × 22.5, halves to even
// (5 is 112, 7 is 158), and 0 for an index past north (17 and up).
[[nodiscard]] int FineOffsetBearing(int directionIndex);

// The station's own approximation of the dew point, °C, from °C and %.
[[nodiscard]] float FineOffsetDewPointC(float tempC, float humidityPct);
// The wind chill of the station's own formula, °C, from °C and m/s, at any
// speed: the caller keeps the temperature below walking pace.
[[nodiscard]] float FineOffsetWindChillC(float tempC, float windMs);
// Below this average speed the chill is the air temperature.
inline constexpr float kFineOffsetLeastChillingWindMs = 1.5f;

// The rise in the rain counter that a record may show over the last one
// accepted: tens of minutes of a live poll, a whole interval (or more, after
// an outage) in the catch-up.
inline constexpr int kFineOffsetLiveRainLimitTips = 50;
inline constexpr int kFineOffsetCatchUpRainLimitTips = 500;

// Why a record cannot be right; the whole record is then dropped.
struct FineOffsetRejection {
    enum class Kind {
        IndoorHumidity,
        OutdoorHumidity,
        OutdoorTemperature,
        Gust,
        RainCounter,
        IndoorTemperature,
        Pressure,
    };
    Kind kind;
    // The log lines: "Ignoring bad data: " and what is wrong, with the
    // value it was judged against on a line of its own where there is one.
    QStringList lines;
};

// Checks a record in this order: humidity indoors and out, outdoor
// temperature, gust, rain counter (only against a known previous counter:
// a rise beyond `rainLimitTips`, or a fall to above it, is a misread),
// indoor temperature, pressure with the offset applied.
[[nodiscard]] std::optional<FineOffsetRejection> CheckFineOffsetRecord(const FineOffsetRecord& record,
                                                                       float pressureOffsetHpa,
                                                                       std::optional<int> previousRainTips,
                                                                       int rainLimitTips);

// The 16 bytes of a record as the logs show them: "05 2d d7 ... ".
[[nodiscard]] QString FineOffsetBytesText(std::span<const std::uint8_t> bytes);

}  // namespace brezmor
