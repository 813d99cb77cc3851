/*
 * Builds the byte frames that simulated WMR-928 and WM-918 consoles send unasked, from one
 * SimWeather snapshot. Small helpers round and clamp each value to its field's range, pack it as
 * BCD digits, and append OregonChecksum. Each builder fills fixed offsets in a zero-filled frame.
 * OregonRound orders one round with the wind frame between every two others. OregonMode::advance,
 * once per frame period, moves the weather model to now, takes the next frame of the round, may
 * put random noise before it or bump its checksum, and counts what it sent.
 */
#include "oregon_mode.h"

#include "stations/oregon_frames.h"

#include <algorithm>
#include <cmath>

namespace brezmor {
namespace {

// The battery levels the sensors report (0 full, 15 empty): the outdoor
// ones are a little down.
constexpr int kWindBattery = 1;
constexpr int kRainBattery = 2;
constexpr int kTemperatureBattery = 3;
constexpr int kIndoorBattery = 0;

// The forecast by the pressure's change over three hours.
enum class Outlook { Clear, PartlyCloudy, Cloudy, Rain };

// A rise of more than 1 hPa gives Clear. A fall of more than 1 hPa gives Rain if any rain fell in
// the last hour, else Cloudy. Anything within ±1 hPa inclusive gives PartlyCloudy. For example,
// -1.5 hPa with 0.2 mm gives Rain, and exactly -1.0 gives PartlyCloudy.
Outlook OutlookOf(const SimWeather& weather)
{
    if (weather.pressureChange3hHpa > 1.0)
        return Outlook::Clear;
    if (weather.pressureChange3hHpa < -1.0)
        return weather.rainLastHourMm > 0.0 ? Outlook::Rain : Outlook::Cloudy;
    return Outlook::PartlyCloudy;
}

// Packs only the last two decimal digits, with the tens in the high nibble: 47 gives 0x47 and 123
// gives 0x23. Callers put any hundreds elsewhere and pass magnitudes, not negatives.
std::uint8_t Bcd(int value)
{
    return static_cast<std::uint8_t>((value / 10 % 10) << 4 | value % 10);
}

// lround rounds halves away from zero before the clamp, so 40.5 gives 41, and 1200 clamped to
// 0..999 gives 999.
int Rounded(double value, int lowest, int highest)
{
    return std::clamp(static_cast<int>(std::lround(value)), lowest, highest);
}

// The checksum covers every byte before it, so it must be appended last, after all fields are set.
std::vector<std::uint8_t> Framed(std::vector<std::uint8_t> bytes)
{
    bytes.push_back(OregonChecksum(bytes));
    return bytes;
}

// ---- WMR-928 --------------------------------------------------------------

std::vector<std::uint8_t> Wmr928Start(int type, int battery, std::size_t length)
{
    // The frame is made one byte short so that Framed's checksum brings it to `length`. b0 and b1
    // are sync, b2 is the type, and the battery level goes in hi(b3).
    std::vector<std::uint8_t> frame(length - 1, 0x00);
    frame[0] = frame[1] = kWmr928Sync;
    frame[2] = static_cast<std::uint8_t>(type);
    frame[3] = static_cast<std::uint8_t>(battery << 4);
    return frame;
}

// Tenths in b4 and b5 (BCD, hundreds in lo(b5)), the sign as hi(b5) = 8.
void PutWmr928Temperature(std::vector<std::uint8_t>& frame, double tempC)
{
    // The magnitude is in tenths, clamped to 0..999. For -12.3 that is 123, so b4 = 0x23 and b5 =
    // 0x81. The sign is set only when the tenths are nonzero, so -0.04 goes out as plain zero.
    const int tenths = Rounded(std::abs(tempC) * 10.0, 0, 999);
    frame[4] = Bcd(tenths % 100);
    frame[5] = static_cast<std::uint8_t>((tempC < 0.0 && tenths > 0 ? 0x80 : 0x00) | tenths / 100);
}

// The code goes in the high nibble. Rain, and any value outside the switch, gives 3.
std::uint8_t Wmr928Forecast(Outlook outlook)
{
    switch (outlook) {
    case Outlook::Clear:
        return 12 << 4;
    case Outlook::PartlyCloudy:
        return 6 << 4;
    case Outlook::Cloudy:
        return 2 << 4;
    case Outlook::Rain:
        break;
    }
    return 3 << 4;
}

std::vector<std::uint8_t> Wmr928WindFrame(const SimWeather& w)
{
    auto frame = Wmr928Start(0, kWindBattery, 11);
    // 360° wraps to 0, so the direction always fits three digits.
    const int direction = Rounded(w.bearingDeg, 0, 360) % 360;
    const int gust = Rounded(w.windMs * 10.0, 0, 999);
    // The average is always three quarters of the gust, which is in tenths of m/s. For 247° and
    // 5.4 m/s: gust 54 and average 41, giving b4 = 0x47, b5 = 0x42, b6 = 0x05 and b7 = 0x41.
    const int average = Rounded(w.windMs * 7.5, 0, 999);
    const int chill = Rounded(w.windChillC, -99, 99);
    frame[4] = Bcd(direction % 100);
    frame[5] = static_cast<std::uint8_t>((gust % 10) << 4 | direction / 100);
    frame[6] = Bcd(gust / 10);
    frame[7] = Bcd(average % 100);
    // The wind chill's sign shares b8 with the average's hundreds digit.
    frame[8] = static_cast<std::uint8_t>((chill < 0 ? 0x80 : 0x00) | average / 100);
    frame[9] = Bcd(std::abs(chill));
    return Framed(frame);
}

std::vector<std::uint8_t> Wmr928RainFrame(const SimWeather& w)
{
    auto frame = Wmr928Start(1, kRainBattery, 16);
    const int rate = Rounded(w.rainLastHourMm, 0, 999);
    // The total is floored and kept to four digits, so 12345.6 mm gives 2345, with b6 = 0x45 and
    // b7 = 0x23.
    const int total = static_cast<int>(std::floor(w.rainTotalMm)) % 10000;
    frame[4] = Bcd(rate % 100);
    frame[5] = static_cast<std::uint8_t>(rate / 100);
    frame[6] = Bcd(total % 100);
    frame[7] = Bcd(total / 100);
    return Framed(frame);
}

std::vector<std::uint8_t> Wmr928OutdoorFrame(const SimWeather& w)
{
    auto frame = Wmr928Start(3, kTemperatureBattery, 9);
    PutWmr928Temperature(frame, w.outdoorTempC);
    frame[6] = Bcd(Rounded(w.outdoorHumidityPct, 0, 99));
    // The frame has no sign for the dew point.
    frame[7] = Bcd(Rounded(w.dewPointC, 0, 99));
    return Framed(frame);
}

// The pressure is b8 + hi(b10) + BCD(b11) x 10 hPa: b11 holds 800 of it.
std::vector<std::uint8_t> Wmr928IndoorFrame(const SimWeather& w)
{
    auto frame = Wmr928Start(5, kIndoorBattery, 13);
    PutWmr928Temperature(frame, w.indoorTempC);
    frame[6] = Bcd(Rounded(w.indoorHumidityPct, 0, 99));
    // Clamping to 800..1055 keeps the offset within one byte. For example, 1013.4 hPa gives b8 =
    // 213.
    frame[8] = static_cast<std::uint8_t>(Rounded(w.relativePressureHpa, 800, 1055) - 800);
    frame[9] = Wmr928Forecast(OutlookOf(w));
    frame[11] = Bcd(80);
    return Framed(frame);
}

// The pressure is b8 + 856 + BCD(b11) + BCD(b12) x 100 - 600 hPa: an offset
// of 600 leaves b8 + 856.
std::vector<std::uint8_t> Wmr928ExtendedIndoorFrame(const SimWeather& w)
{
    auto frame = Wmr928Start(6, kIndoorBattery, 14);
    // The temperature has no sign here, and negative values clamp to 0. 21.6 °C gives 216, with b4
    // = 0x16 and b5 = 0x02.
    const int tenths = Rounded(w.indoorTempC * 10.0, 0, 9999);
    frame[4] = Bcd(tenths % 100);
    frame[5] = Bcd(tenths / 100);
    frame[6] = Bcd(Rounded(w.indoorHumidityPct, 0, 99));
    // The 856..1111 clamp keeps b8 + 856 within one byte.
    frame[8] = static_cast<std::uint8_t>(Rounded(w.relativePressureHpa, 856, 1111) - 856);
    frame[9] = Wmr928Forecast(OutlookOf(w));
    frame[12] = Bcd(6);
    return Framed(frame);
}

std::vector<std::uint8_t> Wmr928ExtraSensorFrame(const SimWeather& w)
{
    auto frame = Wmr928Start(2, kTemperatureBattery, 9);
    // The extra sensor reports the outdoor temperature 1 °C lower, with the same humidity.
    PutWmr928Temperature(frame, w.outdoorTempC - 1.0);
    frame[6] = Bcd(Rounded(w.outdoorHumidityPct, 0, 99));
    return Framed(frame);
}

std::vector<std::uint8_t> Wmr928MinuteFrame(TDateTime now)
{
    auto frame = Wmr928Start(14, 0, 5);
    // The minute overwrites the battery nibble that Wmr928Start put in b3.
    frame[3] = Bcd(TimeOf(now).minute());
    return Framed(frame);
}

std::vector<std::uint8_t> Wmr928ClockFrame(TDateTime now)
{
    const QTime time = TimeOf(now);
    const QDate date = DateOf(now);
    auto frame = Wmr928Start(15, 0, 9);
    frame[3] = Bcd(time.minute());
    frame[4] = Bcd(time.hour());
    frame[5] = Bcd(date.day());
    frame[6] = Bcd(date.month());
    // The year is sent as two digits only.
    frame[7] = Bcd(date.year() % 100);
    return Framed(frame);
}

// ---- WM-918 ---------------------------------------------------------------

std::vector<std::uint8_t> Wm918Start(std::uint8_t group)
{
    // The frame length comes from Wm918FrameLength and is dereferenced unchecked, so only groups
    // it knows may be passed.
    std::vector<std::uint8_t> frame(*Wm918FrameLength(group) - 1, 0x00);
    frame[0] = group;
    return frame;
}

// Tenths: two BCD digits in the first byte, the hundreds in the second's
// low three bits and the sign in its fourth.
void PutWm918Temperature(std::vector<std::uint8_t>& frame, std::size_t at, double tempC)
{
    // The clamp is 0..799 tenths, and the sign is 0x08 in the second byte. For example, -5.2 °C
    // gives 0x52 and 0x08.
    const int tenths = Rounded(std::abs(tempC) * 10.0, 0, 799);
    frame[at] = Bcd(tenths % 100);
    frame[at + 1] = static_cast<std::uint8_t>((tempC < 0.0 && tenths > 0 ? 0x08 : 0x00) | tenths / 100);
}

// Each outlook is one bit. Rain, and any value outside the switch, gives 8.
std::uint8_t Wm918Forecast(Outlook outlook)
{
    switch (outlook) {
    case Outlook::Clear:
        return 1;
    case Outlook::Cloudy:
        return 2;
    case Outlook::PartlyCloudy:
        return 4;
    case Outlook::Rain:
        break;
    }
    return 8;
}

std::vector<std::uint8_t> Wm918HumidityFrame(const SimWeather& w)
{
    auto frame = Wm918Start(0x8F);
    frame[8] = Bcd(Rounded(w.indoorHumidityPct, 0, 99));
    frame[20] = Bcd(Rounded(w.outdoorHumidityPct, 0, 99));
    return Framed(frame);
}

std::vector<std::uint8_t> Wm918TemperaturesFrame(const SimWeather& w)
{
    auto frame = Wm918Start(0x9F);
    PutWm918Temperature(frame, 1, w.indoorTempC);
    PutWm918Temperature(frame, 16, w.outdoorTempC);
    return Framed(frame);
}

// The pressure's units in hi(b3) (tenths in lo(b3)), tens and hundreds in
// b4, thousands in lo(b5).
std::vector<std::uint8_t> Wm918PressureFrame(const SimWeather& w)
{
    auto frame = Wm918Start(0xAF);
    // The pressure is rounded to whole hPa, so the tenths in lo(b3) stay zero. For 1013 hPa: b3 =
    // 0x30, b4 = 0x01 and b5 = 1.
    const int pressure = Rounded(w.relativePressureHpa, 0, 9999);
    frame[3] = static_cast<std::uint8_t>((pressure % 10) << 4);
    frame[4] = Bcd(pressure / 10 % 100);
    frame[5] = static_cast<std::uint8_t>(pressure / 1000);
    frame[6] = Wm918Forecast(OutlookOf(w));
    frame[18] = Bcd(Rounded(w.dewPointC, 0, 99));
    return Framed(frame);
}

std::vector<std::uint8_t> Wm918RainFrame(const SimWeather& w)
{
    auto frame = Wm918Start(0xBF);
    const int total = static_cast<int>(std::floor(w.rainTotalMm)) % 10000;
    // The last hour's rain is clamped to two digits, 0..99 mm.
    frame[1] = Bcd(Rounded(w.rainLastHourMm, 0, 99));
    frame[5] = Bcd(total % 100);
    frame[6] = Bcd(total / 100);
    return Framed(frame);
}

std::vector<std::uint8_t> Wm918WindFrame(const SimWeather& w)
{
    auto frame = Wm918Start(0xCF);
    const int direction = Rounded(w.bearingDeg, 0, 360) % 360;
    const int gust = Rounded(w.windMs * 10.0, 0, 999);
    const int average = Rounded(w.windMs * 7.5, 0, 999);
    const int chill = Rounded(w.windChillC, -69, 99);
    frame[1] = Bcd(gust % 100);
    // For 247° and 5.4 m/s: b1 = 0x54, b2 = 0x70 and b3 = 0x24. The direction's units share b2
    // with the gust's hundreds.
    frame[2] = static_cast<std::uint8_t>((direction % 10) << 4 | gust / 100);
    frame[3] = Bcd(direction / 10);
    frame[4] = Bcd(average % 100);
    frame[5] = static_cast<std::uint8_t>(average / 100);
    frame[16] = Bcd(std::abs(chill));
    // The wind chill's sign is a separate flag in b21, away from its magnitude in b16.
    frame[21] = chill < 0 ? 0x20 : 0x00;
    return Framed(frame);
}

}  // namespace

// Every frame is rebuilt from `weather` on each call. The wind frame is built once and repeated. A
// WM-918 round has 8 frames and a WMR-928 round has 14.
std::vector<std::vector<std::uint8_t>> OregonRound(OregonConsole console, const SimWeather& weather, TDateTime now)
{
    if (console == OregonConsole::Wm918) {
        const auto wind = Wm918WindFrame(weather);
        return {wind, Wm918TemperaturesFrame(weather), wind, Wm918HumidityFrame(weather),
                wind, Wm918PressureFrame(weather),     wind, Wm918RainFrame(weather)};
    }
    const auto wind = Wmr928WindFrame(weather);
    return {wind, Wmr928OutdoorFrame(weather),        wind, Wmr928IndoorFrame(weather),      wind, Wmr928RainFrame(weather),
            wind, Wmr928ExtendedIndoorFrame(weather), wind, Wmr928ExtraSensorFrame(weather), wind, Wmr928MinuteFrame(now),
            wind, Wmr928ClockFrame(now)};
}

// m_nextFrame starts at `now`, so the first advance() sends at once. The weather and the fault
// draws use the same seed.
OregonMode::OregonMode(const Options& options, TDateTime now)
    : m_options(options), m_weather(options.seed, now), m_random(options.seed), m_nextFrame(now)
{
}

// The console takes no commands, so anything the program sends is dropped.
std::vector<std::uint8_t> OregonMode::receive(std::span<const std::uint8_t>, TDateTime)
{
    return {};
}

std::vector<std::uint8_t> OregonMode::advance(TDateTime now)
{
    if (now < m_nextFrame)
        return {};
    // After a pause (a stopped process) the console goes on from now: its
    // sensors do not report the time in between all at once.
    const TDateTime period = static_cast<double>(m_options.framePeriod.count()) / 1000.0 / kSecondsPerDay;
    // With steady calls the schedule keeps its own beat. Only a lag of more than one period moves
    // it to now.
    m_nextFrame = std::max(m_nextFrame + period, now);

    // The weather moves to now before the round is built. m_nextInRound keeps the position in the
    // round across calls, mod the round's size.
    const auto round = OregonRound(m_options.console, m_weather.advanceTo(now), now);
    std::vector<std::uint8_t> frame = round[m_nextInRound % round.size()];
    ++m_nextInRound;
    std::vector<std::uint8_t> sent;
    // The noise draw and the checksum draw are independent, so one frame can get both.
    if (std::bernoulli_distribution(m_options.noiseRate)(m_random)) {
        const int length = std::uniform_int_distribution(1, 8)(m_random);
        for (int n = 0; n < length; ++n)
            sent.push_back(static_cast<std::uint8_t>(std::uniform_int_distribution(0, 255)(m_random)));
        ++m_counts.noiseBursts;
    }
    if (std::bernoulli_distribution(m_options.badChecksumRate)(m_random)) {
        // Adding one to the checksum byte always changes it, wrapping 255 to 0.
        ++frame.back();
        ++m_counts.badChecksums;
    }
    sent.insert(sent.end(), frame.begin(), frame.end());
    // Faulty frames are counted as frames too.
    ++m_counts.frames;
    return sent;
}

}  // namespace brezmor
