/*
 * Simulates a WS2300 on its serial line. The constructor runs the weather model from before the
 * oldest record and logs one history record per interval into the ring. It then writes the current
 * readings and logger details, and advance repeats this as time passes. receive feeds each byte to
 * answer, a state machine over four address bytes and a count byte. answer acknowledges each byte,
 * then returns the requested bytes from the memory image with a checksum. The weather paths write
 * the memory image and answer reads it.
 */
#include "ws2300_mode.h"

#include "stations/ws2300_decode.h"

#include <algorithm>

namespace brezmor {
namespace {

constexpr std::uint8_t kResetCommand = 0x06;
constexpr std::uint8_t kResetAnswer = 0x02;
// An address byte is 0x82 plus four times the nibble, and a count byte is 0xC2 plus four times the
// count.
constexpr int kAddressCommandBase = 0x82;
constexpr int kCountCommandBase = 0xC2;
constexpr int kCommandStep = 4;
constexpr int kAddressNibbles = 4;
// Before the first logged record the weather runs for an hour, so that the
// last-hour rain and the pressure tendency start with some history.
constexpr TDateTime kWarmUp = kOneHour;

long long IntervalOf(const Ws2300Mode::Options& options)
{
    // An interval of zero or less becomes one minute, which keeps the modulo in LatestLogMinute
    // from dividing by zero.
    return std::max(1, options.intervalMinutes);
}

int RecordsOf(const Ws2300Mode::Options& options)
{
    return std::clamp(options.historyRecords, 0, kWs2300HistorySlots);
}

TDateTime MinuteTime(long long minuteNumber)
{
    return static_cast<double>(minuteNumber) / kMinutesPerDay;
}

// The logger writes on whole multiples of its interval.
long long LatestLogMinute(const Ws2300Mode::Options& options, TDateTime now)
{
    const long long nowMinute = MinuteNumber(now);
    // With a 5-minute interval, 12:07 gives the minute of 12:05.
    return nowMinute - nowMinute % IntervalOf(options);
}

TDateTime HistoryStart(const Ws2300Mode::Options& options, TDateTime now)
{
    // With the latest log at 12:05 and three records five minutes apart, the weather starts at
    // 11:50 less the warm-up, which is 10:50. The first record is logged at 11:55.
    return MinuteTime(LatestLogMinute(options, now) - RecordsOf(options) * IntervalOf(options)) - kWarmUp;
}

int NextSlot(int slot)
{
    return (slot + 1) % kWs2300HistorySlots;
}

int Tendency(double change3hHpa)
{
    if (change3hHpa > 1.0)
        return 1;
    if (change3hHpa < -1.0)
        return 2;
    return 0;
}

int Forecast(double pressureHpa)
{
    if (pressureHpa > 1020.0)
        return 2;
    if (pressureHpa < 1005.0)
        return 0;
    return 1;
}

}  // namespace

Ws2300Mode::Ws2300Mode(const Options& options, TDateTime now)
    : m_options(options),
      m_weather(options.seed, HistoryStart(options, now)),
      m_random(options.seed)
{
    const long long interval = IntervalOf(options);
    const long long latestMinute = LatestLogMinute(options, now);
    const int records = RecordsOf(options);
    // Stores the clamped interval, so advance and putDetails never see one below a minute.
    m_options.intervalMinutes = static_cast<int>(interval);
    // Records are logged oldest first. m_latestSlot starts one before kOldestSlot, so the first
    // record lands there.
    for (int j = 0; j < records; ++j) {
        m_latestTime = MinuteTime(latestMinute - (records - 1 - j) * interval);
        logRecord(m_weather.advanceTo(m_latestTime));
    }
    // Set again so that the details still name the latest log time when there are no records.
    m_latestTime = MinuteTime(latestMinute);
    showWeather(m_weather.advanceTo(now));
    putDetails(now);
}

std::vector<std::uint8_t> Ws2300Mode::receive(std::span<const std::uint8_t> bytes, TDateTime)
{
    std::vector<std::uint8_t> out;
    for (const std::uint8_t byte : bytes)
        answer(byte, out);
    return out;
}

std::vector<std::uint8_t> Ws2300Mode::advance(TDateTime now)
{
    if (!m_options.liveWeather)
        return {};
    const TDateTime interval = m_options.intervalMinutes * kOneMinute;
    // Logs each interval boundary passed since the latest record: with the latest at 12:05,
    // interval 5 and now 12:17, it logs 12:10 and 12:15.
    while (MinuteNumber(m_latestTime + interval) <= MinuteNumber(now)) {
        m_latestTime = MinuteTime(MinuteNumber(m_latestTime + interval));
        logRecord(m_weather.advanceTo(m_latestTime));
    }
    showWeather(m_weather.advanceTo(now));
    putDetails(now);
    return {};
}

std::uint8_t Ws2300Mode::echo(std::uint8_t right)
{
    // m_wrongEcho names which acknowledgement gets its low bit flipped: 0-3 for the address bytes,
    // 4 for the count.
    if (m_wrongEcho != m_commandByte)
        return right;
    ++m_counts.badEchoes;
    return right ^ 0x01;
}

// The station reads one command byte at a time and acknowledges each; a
// byte that is no command is not answered, which the reader sees as a
// silent line and answers with a reset.
void Ws2300Mode::answer(std::uint8_t byte, std::vector<std::uint8_t>& out)
{
    if (byte == kResetCommand) {
        ++m_counts.resets;
        out.push_back(kResetAnswer);
        m_commandByte = 0;
        m_address = 0;
        m_wrongEcho.reset();
        // A reset starts a new command and decides again, at badEchoRate, whether one of its five
        // acknowledgements will be wrong.
        if (std::bernoulli_distribution(m_options.badEchoRate)(m_random))
            m_wrongEcho = std::uniform_int_distribution(0, kAddressNibbles)(m_random);
        return;
    }
    if (m_commandByte < kAddressNibbles) {
        const int step = byte - kAddressCommandBase;
        // Nibble 0xA arrives as 0xAA and, as the second address byte, is acknowledged as 0x1A. The
        // address is built high nibble first.
        if (step < 0 || step % kCommandStep != 0 || step / kCommandStep > 15) {
            m_commandByte = 0;
            return;
        }
        const int nibble = step / kCommandStep;
        m_address = static_cast<std::uint16_t>(m_address << 4 | nibble);
        out.push_back(echo(static_cast<std::uint8_t>(m_commandByte * 16 + nibble)));
        ++m_commandByte;
        return;
    }
    const int step = byte - kCountCommandBase;
    const int count = step / kCommandStep;
    // A request for three bytes arrives as 0xCE and is acknowledged as 0x33, followed by the data
    // and its checksum.
    if (step < 0 || step % kCommandStep != 0 || count < 1 || count > static_cast<int>(kWs2300MaxReadBytes)) {
        m_commandByte = 0;
        return;
    }
    out.push_back(echo(static_cast<std::uint8_t>(0x30 + count)));
    const std::vector<std::uint8_t> data = m_memory.read(m_address, static_cast<std::size_t>(count));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(Ws2300Checksum(data));
    ++m_counts.reads;
    // The command is complete, so the next byte starts a new address.
    m_commandByte = 0;
    m_address = 0;
}

void Ws2300Mode::showWeather(const SimWeather& weather)
{
    m_memory.putTemperature(kWs2300IndoorTemp.address, weather.indoorTempC);
    m_memory.putTemperature(kWs2300OutdoorTemp.address, weather.outdoorTempC);
    m_memory.putTemperature(kWs2300DewPoint.address, weather.dewPointC);
    m_memory.putTemperature(kWs2300WindChill.address, weather.windChillC);
    m_memory.putHumidity(kWs2300IndoorHumidity.address, weather.indoorHumidityPct);
    m_memory.putHumidity(kWs2300OutdoorHumidity.address, weather.outdoorHumidityPct);
    m_memory.putWind(weather.windMs, weather.bearingDeg);
    m_memory.putRain(kWs2300RainTotal.address, weather.rainTotalMm);
    m_memory.putRain(kWs2300RainLastHour.address, weather.rainLastHourMm);
    m_memory.putRelativePressure(weather.relativePressureHpa);
    m_memory.putPressureOffset(weather.pressureOffsetHpa);
    m_memory.putOutlook(Tendency(weather.pressureChange3hHpa), Forecast(weather.relativePressureHpa));
}

void Ws2300Mode::logRecord(const SimWeather& weather)
{
    m_latestSlot = NextSlot(m_latestSlot);
    // The count stops at the ring's size once the logger has wrapped.
    m_count = std::min(m_count + 1, kWs2300HistorySlots);
    // History records hold absolute pressure: the relative pressure less the station's offset.
    m_memory.putHistoryRecord(m_latestSlot, Ws2300HistoryRecord{
                                                weather.indoorTempC,
                                                weather.outdoorTempC,
                                                weather.relativePressureHpa - weather.pressureOffsetHpa,
                                                weather.indoorHumidityPct,
                                                weather.outdoorHumidityPct,
                                                weather.rainTotalMm,
                                                weather.windMs,
                                                weather.bearingDeg,
                                            });
}

void Ws2300Mode::putDetails(TDateTime now)
{
    // The countdown is the interval less the minutes since the latest record, at least 1. Two
    // minutes into a 5-minute interval leave 3.
    const long long sinceLatest = MinuteNumber(now) - MinuteNumber(m_latestTime);
    m_memory.putHistoryDetails(Ws2300HistoryDetails{
        m_options.intervalMinutes,
        static_cast<int>(std::max<long long>(1, m_options.intervalMinutes - sinceLatest)),
        m_latestTime,
        m_latestSlot,
        m_count,
    });
}

}  // namespace brezmor
