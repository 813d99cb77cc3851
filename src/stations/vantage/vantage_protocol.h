#pragma once

#include "platform/datetime.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

// The wire format of the Vantage Pro and Pro2 console's serial protocol:
// pure functions from bytes to values and back, with no port and no clock.
// Numbers are little-endian; every CRC goes most significant byte first.
// All raw values are the console's own units whatever its display shows:
// tenths of °F, thousandths of inHg, mph, rain-gauge clicks.

namespace brezmor {

inline constexpr std::uint8_t kVantageAck = 0x06;
// The console's "bad parameters"; the reader sends it too, for "send that page again".
inline constexpr std::uint8_t kVantageNak = 0x21;
// Also "send that page again", from some readers: the console accepts both.
inline constexpr std::uint8_t kVantageResend = 0x15;
// The console's answer to a block whose CRC failed.
inline constexpr std::uint8_t kVantageCancel = 0x18;
// Ends an archive download.
inline constexpr std::uint8_t kVantageEscape = 0x1B;
inline constexpr std::uint8_t kVantageLineFeed = 0x0A;
inline constexpr std::uint8_t kVantageCarriageReturn = 0x0D;

inline constexpr std::size_t kVantageLoopSize = 99;
inline constexpr std::size_t kVantageRecordSize = 52;
inline constexpr std::size_t kVantageRecordsPerPage = 5;
inline constexpr std::size_t kVantagePageSize = 267;
inline constexpr std::size_t kVantageStampSize = 6;
inline constexpr std::size_t kVantageDumpHeaderSize = 6;
inline constexpr std::size_t kVantageTimeSize = 8;

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection): over a block
// followed by its own two CRC bytes it comes to 0.
[[nodiscard]] std::uint16_t VantageCrc(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);
// The block with its CRC appended, high byte first.
[[nodiscard]] std::vector<std::uint8_t> WithVantageCrc(std::span<const std::uint8_t> block);

// Why a block was refused: too few bytes, a CRC that does not check (the
// line garbled it), or bytes that check but cannot be what was asked for
// (another packet type, an impossible date).
struct VantageDecodeError {
    enum class Kind { TooShort, CrcMismatch, Implausible };
    Kind kind;
    QString message;
};

template <typename Value>
using VantageDecode = std::variant<Value, VantageDecodeError>;

// A LOOP packet, dashed fields empty.
struct VantageLoop {
    // -60, -20, 0, 20 or 60; empty while the console has under three hours of
    // barometer data, and on old firmware that sends the "P" of "LOOP" here.
    std::optional<int> barometerTrend;
    std::optional<int> barometerThousandthsInHg;
    std::optional<int> insideTempTenthsF;
    std::optional<int> insideHumidityPct;
    std::optional<int> outsideTempTenthsF;
    std::optional<int> windSpeedMph;
    std::optional<int> windAverageMph;
    // 1-360, 360 being north.
    std::optional<int> windDirectionDegrees;
    std::optional<int> outsideHumidityPct;
    std::optional<int> rainRateClicksPerHour;
    std::optional<int> uvIndexTenths;
    std::optional<int> solarRadiationWm2;
    std::optional<int> dayRainClicks;
    std::optional<int> monthRainClicks;
    std::optional<int> yearRainClicks;
    std::optional<int> dayEtThousandthsIn;
    // Bit k set: transmitter k+1 reports a low battery.
    std::uint8_t transmitterBatteryBits = 0;
    int consoleBatteryRaw = 0;
    std::uint8_t forecastIcons = 0;
    std::uint8_t forecastRule = 0;
};

// A LOOP packet as the console sends it after "LOOP n" and its ACK, 99 bytes:
//
//   00: 4c 4f 4f ec 00 d2 04 e1 74 c9 02 2d d3 ff 0c 09
//   16: e1 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff
//   32: ff 57 ff ff ff ff ff ff ff 18 00 23 00 02 0f 00
//   48: 18 3f 0c 00 55 00 92 01 2d 00 7b 00 db 03 ff ff
//   64: ff ff ff ff ff ff 00 00 00 00 00 00 00 00 00 00
//   80: 00 00 00 00 00 00 00 28 03 06 2d 89 02 43 07 0a
//   96: 0d e9 88
//
//   0-2  "LOO"                          41 u16 rain rate, clicks/h; 0xFFFF dash
//   3    s8 barometer trend (see above) 43 u8 UV index x 10; 255 dash
//   4    packet type, 0 = LOOP          44 u16 solar W/m2; 0x7FFF dash
//   7    u16 barometer, inHg x 1000;    50 u16 day rain, clicks; 0xFFFF dash
//        0 dash, outside 20-32.5 wrong  52 u16 month rain, clicks
//   9    s16 inside temp, F x 10        54 u16 year rain, clicks
//   11   u8 inside humidity %           56 u16 day ET, in x 1000; 0xFFFF dash
//   12   s16 outside temp, F x 10       86 u8 transmitter battery bits
//   14   u8 wind speed, mph             87 u16 console battery, V = raw x 300 / 51200
//   15   u8 10-minute average, mph      89 u8 forecast icons
//   16   u16 direction 1-360; 0 dash    90 u8 forecast rule
//   33   u8 outside humidity %          95-96 LF CR
//                                       97-98 CRC, high byte first
//
// Temperatures dash as 0x7FFF, one-byte values as 255. The example decodes to
// -4.5 F outside at 87 %, 29.921 inHg falling slowly, wind 12 mph (9 average)
// from 225 degrees.
[[nodiscard]] VantageDecode<VantageLoop> DecodeVantageLoop(std::span<const std::uint8_t> packet);
// The packet of `loop` with a correct CRC, empty fields dashed.
[[nodiscard]] std::vector<std::uint8_t> EncodeVantageLoop(const VantageLoop& loop);

// The archive's date and time stamps: the day + 32 x month + 512 x (year -
// 2000), and 100 x hour + minute.
struct VantageStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;

    // Years before 2000 give the zero stamp, which asks for the whole archive.
    [[nodiscard]] static VantageStamp of(int year, int month, int day, int hour, int minute);
    [[nodiscard]] static VantageStamp of(TDateTime moment);
    // The local wall-clock time the stamp names, if it names one.
    [[nodiscard]] std::optional<TDateTime> moment() const;
    [[nodiscard]] int year() const { return 2000 + (date >> 9); }
    [[nodiscard]] int month() const { return (date >> 5) & 0x0F; }
    [[nodiscard]] int day() const { return date & 0x1F; }
    [[nodiscard]] int hour() const { return time / 100; }
    [[nodiscard]] int minute() const { return time % 100; }
    friend bool operator==(const VantageStamp&, const VantageStamp&) = default;
};

// The DMPAFT request block: date stamp, time stamp, CRC.
//   2003-06-06 09:30 -> c6 06 a2 03 6d e2
[[nodiscard]] std::array<std::uint8_t, kVantageStampSize> EncodeVantageStampBlock(VantageStamp stamp);
[[nodiscard]] VantageDecode<VantageStamp> DecodeVantageStampBlock(std::span<const std::uint8_t> block);

// The console's answer to the stamp: the pages that follow and where the
// first new record sits in the first of them (0-4), then CRC.
//   01 00 00 00 76 b4 -> one page, from its first record
struct VantageDumpHeader {
    int pages = 0;
    int firstRecord = 0;
};
[[nodiscard]] VantageDecode<VantageDumpHeader> DecodeVantageDumpHeader(std::span<const std::uint8_t> block);
[[nodiscard]] std::array<std::uint8_t, kVantageDumpHeaderSize> EncodeVantageDumpHeader(VantageDumpHeader header);

// One archive record (Rev B), dashed fields empty. The wind fields are empty
// together when the console heard no wind during the interval.
struct VantageArchiveEntry {
    VantageStamp stamp;
    TDateTime time = 0.0;
    std::optional<int> outsideTempTenthsF;
    std::optional<int> rainClicks;
    std::optional<int> highRainRateClicksPerHour;
    std::optional<int> barometerThousandthsInHg;
    std::optional<int> insideTempTenthsF;
    std::optional<int> insideHumidityPct;
    std::optional<int> outsideHumidityPct;
    std::optional<int> windAverageMph;
    std::optional<int> windHighMph;
    // 0-15 from north clockwise; degrees = code x 22.5.
    std::optional<int> windHighDirectionCode;
};

// A 52-byte archive record, stamped with the end of its interval:
//
//   00: 7f 30 96 05 0b 02 24 02 f5 01 03 00 3c 00 3c 75
//   16: f5 00 6e 00 be 02 29 4c 07 12 0a 09 16 00 85 01
//   32: 1f 2d ff ff ff ff ff ff ff ff 00 ff ff ff ff ff
//   48: ff ff ff ff
//
//   0  u16 date stamp; 0xFFFF: slot never written   18 u16 wind samples; 0: no wind data
//   2  u16 time stamp, hhmm                         20 s16 inside temp, F x 10; 0x7FFF dash
//   4  s16 outside temp, F x 10; 0x7FFF dash        22 u8 inside humidity %; 255 dash
//   10 u16 rain, clicks; 0xFFFF dash                23 u8 outside humidity %; 255 dash
//   12 u16 highest rain rate, clicks/h              24 u8 average wind, mph; 255 dash
//   14 u16 barometer, inHg x 1000; 0 dash           25 u8 highest wind, mph
//                                                   26 u8 its direction code 0-15; 255 dash
//
// The example: 2024-03-31 14:30, 52.3 F outside at 76 %, 3 clicks at up to
// 60 clicks/h, 30.012 inHg, 70.2 F and 41 % inside, wind 7 mph average and
// 18 mph from code 10 (225 degrees).
[[nodiscard]] VantageDecode<VantageArchiveEntry> DecodeVantageRecord(std::span<const std::uint8_t> record);
[[nodiscard]] std::array<std::uint8_t, kVantageRecordSize> EncodeVantageRecord(const VantageArchiveEntry& entry);
// A slot the console has not yet written in this lap of its ring.
[[nodiscard]] bool IsUnwrittenVantageRecord(std::span<const std::uint8_t> record);

// One page of an archive download: a sequence number (0 for the first page
// sent, resends keep theirs), five records, four unused bytes, CRC.
struct VantagePage {
    std::uint8_t sequence = 0;
    std::array<std::array<std::uint8_t, kVantageRecordSize>, kVantageRecordsPerPage> records{};
};
[[nodiscard]] VantageDecode<VantagePage> DecodeVantagePage(std::span<const std::uint8_t> page);
[[nodiscard]] std::vector<std::uint8_t> EncodeVantagePage(const VantagePage& page);

// The console's clock as GETTIME sends it and SETTIME takes it: seconds,
// minutes, hour, day, month, year - 1900, then CRC.
//   2003-06-04 15:27:00 -> 00 1b 0f 04 06 67 56 6c
struct VantageClockTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
[[nodiscard]] std::array<std::uint8_t, kVantageTimeSize> EncodeVantageTime(const VantageClockTime& time);
[[nodiscard]] VantageDecode<VantageClockTime> DecodeVantageTime(std::span<const std::uint8_t> block);

}  // namespace brezmor
