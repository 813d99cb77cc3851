/*
 * Turns the console's raw readings into the units the caller picked, and drives the console
 * through a serial link for the reader. openPort() builds the port and the link on top of it;
 * initialiseStation() then checks the station type and reads the setup bytes that give the rain
 * gauge's tip size and the archive interval. archiveRecordsSince() and loadCurrentData() fetch
 * data into m_archive and m_loop, which the const getters only convert and never refetch. Each
 * operation clears m_lastError on entry and, on failure, leaves the link's message there.
 */
#include "stations/vantage/vantage_console.h"

#include "core/meteo.h"
#include "serial/qt_serial_link.h"

#include <QStringList>

#include <cmath>

namespace brezmor {
namespace {

constexpr double kMmPerInch = 25.4;
// One millibar equals one hectopascal, so this factor serves both pressure units; 29.92 inHg gives
// about 1013.2.
constexpr double kMbPerInHg = 33.8639;
// The configuration bytes read at initialisation: the setup bits (rain gauge
// size), the rain season's first month and the archive interval.
constexpr int kSetupAddress = 0x2B;
constexpr int kSetupBytes = 3;
constexpr int kVantageProType = 16;
constexpr int kVantageVueType = 17;

// Keeps "no value" distinct from zero through the conversion; a raw 725 with factor 0.1 becomes
// 72.5.
std::optional<double> Scaled(std::optional<int> raw, double factor)
{
    return raw ? std::optional<double>(*raw * factor) : std::nullopt;
}

std::optional<double> Whole(std::optional<int> raw)
{
    return raw ? std::optional<double>(*raw) : std::nullopt;
}

float Single(double value)
{
    return static_cast<float>(value);
}

// The console's absent value stays absent: an empty optional gives kVantageNoShort, not 0.
std::int16_t Short(std::optional<int> value)
{
    return value ? static_cast<std::int16_t>(*value) : kVantageNoShort;
}

}  // namespace

// Unlike temperature(), any units[0] other than 1 gives Fahrenheit rather than kVantageNoValue.
float VantageUnitConversion::fromCelsius(double celsius) const
{
    return Single(units[0] == 1 ? celsius : celsius * 9.0 / 5.0 + 32.0);
}

std::optional<double> VantageUnitConversion::celsius(std::optional<double> fahrenheit)
{
    // Static because the dew point and wind chill formulas need Celsius whatever unit was set;
    // 72.5 °F gives 22.5 °C.
    return fahrenheit ? std::optional<double>((*fahrenheit - 32.0) * 5.0 / 9.0) : std::nullopt;
}

std::optional<double> VantageUnitConversion::kph(std::optional<double> mph)
{
    return mph ? std::optional<double>(*mph * 1.609344) : std::nullopt;
}

float VantageUnitConversion::temperature(std::optional<double> fahrenheit) const
{
    if (!fahrenheit)
        return kVantageNoValue;
    switch (units[0]) {
    case 0:
        return Single(*fahrenheit);
    case 1:
        return Single(*celsius(fahrenheit));
    default:
        return kVantageNoValue;
    }
}

float VantageUnitConversion::pressure(std::optional<double> inchesOfMercury) const
{
    if (!inchesOfMercury)
        return kVantageNoValue;
    // Both 2 (mb) and 3 (hPa) take the same factor.
    switch (units[2]) {
    case 0:
        return Single(*inchesOfMercury);
    case 2:
    case 3:
        return Single(*inchesOfMercury * kMbPerInHg);
    default:
        return kVantageNoValue;
    }
}

float VantageUnitConversion::windSpeed(std::optional<double> mph) const
{
    if (!mph)
        return kVantageNoValue;
    switch (units[3]) {
    case 0:
        return Single(*mph);
    case 1:
        // Knots; case 3 gives metres per second.
        return Single(*mph * 0.868976);
    case 2:
        return Single(*kph(mph));
    case 3:
        return Single(*mph * 0.44704);
    default:
        return kVantageNoValue;
    }
}

// Without a known gauge size, clicks cannot be turned into a depth, so rain is always no value.
// With 0.2 mm per tip, 12 clicks give 2.4 mm, or about 0.094 in.
float VantageUnitConversion::rain(std::optional<double> clicks) const
{
    if (!clicks || !rainClickMm)
        return kVantageNoValue;
    const double mm = *clicks * *rainClickMm;
    return Single(units[1] == 1 ? mm : mm / kMmPerInch);
}

// For values the console already keeps in inches, such as evapotranspiration, so no gauge size is
// needed.
float VantageUnitConversion::rainInches(std::optional<double> inches) const
{
    if (!inches)
        return kVantageNoValue;
    return Single(units[1] == 1 ? *inches * kMmPerInch : *inches);
}

QString VantageTrendText(std::optional<int> trend)
{
    if (!trend)
        return {};
    // Only these five codes have a text; any other code gives an empty string, which text() turns
    // into kVantageNoText.
    switch (*trend) {
    case -60:
        return QStringLiteral("Falling Rapidly");
    case -20:
        return QStringLiteral("Falling Slowly");
    case 0:
        return QStringLiteral("Steady");
    case 20:
        return QStringLiteral("Rising Slowly");
    case 60:
        return QStringLiteral("Rising Rapidly");
    default:
        return {};
    }
}

// The console's forecast icons (b0 rain, b1 cloud, b2 partly cloudy, b3 sun,
// b4 snow) in the combinations it shows.
QString VantageForecastText(std::uint8_t icons)
{
    switch (icons) {
    case 0x08:
        return QStringLiteral("Mostly clear");
    case 0x06:
        return QStringLiteral("Partly cloudy");
    case 0x02:
        return QStringLiteral("Mostly cloudy");
    case 0x03:
        return QStringLiteral("Mostly cloudy, rain within 12 hours");
    case 0x12:
        return QStringLiteral("Mostly cloudy, snow within 12 hours");
    case 0x13:
        return QStringLiteral("Mostly cloudy, rain or snow within 12 hours");
    case 0x07:
        return QStringLiteral("Partly cloudy, rain within 12 hours");
    case 0x16:
        return QStringLiteral("Partly cloudy, snow within 12 hours");
    case 0x17:
        return QStringLiteral("Partly cloudy, rain or snow within 12 hours");
    default:
        return {};
    }
}

QString VantageTransmitterBatteryText(std::uint8_t lowBits)
{
    if (lowBits == 0)
        return QStringLiteral("ok");
    QStringList low;
    // Bit n stands for transmitter n+1: lowBits 0x05 gives "low: 1, 3".
    for (int transmitter = 0; transmitter < 8; ++transmitter) {
        if ((lowBits & (1 << transmitter)) != 0)
            low << QString::number(transmitter + 1);
    }
    return QStringLiteral("low: ") + low.join(QStringLiteral(", "));
}

std::optional<double> VantageRainClickMm(std::uint8_t setupBits)
{
    // Only bits 4 and 5 count; 0x00 is a 0.01 inch gauge (0.254 mm), and 0x30 has no size, so rain
    // stays unread.
    switch (setupBits & 0x30) {
    case 0x00:
        return 0.01 * kMmPerInch;
    case 0x10:
        return 0.2;
    case 0x20:
        return 0.1;
    default:
        return std::nullopt;
    }
}

VantageConsole::VantageConsole(VantageTimings timings)
    : m_timings(timings)
{
}

VantageConsole::~VantageConsole() = default;

void VantageConsole::setStopToken(std::stop_token stop)
{
    // Kept even when no link exists yet, so that openPort() can hand it to the link it builds.
    m_stop = std::move(stop);
    if (m_link)
        m_link->setStopToken(m_stop);
}

bool VantageConsole::ready(const char* operation)
{
    if (m_link)
        return true;
    // The message names the operation, so a caller sees which step was tried before the port was
    // opened.
    m_lastError = QStringLiteral("Cannot %1: the port to the console is not open").arg(QLatin1String(operation));
    return false;
}

void VantageConsole::fail(const VantageLinkError& error)
{
    m_lastError = error.message;
}

std::int16_t VantageConsole::openPort(const QString& device, std::int32_t baudRate)
{
    // The link is built on the port, so it goes before the port is replaced.
    m_link.reset();
    m_port = std::make_unique<QtSerialLink>();
    m_lastError.clear();
    if (SerialStatus status = m_port->open(device, SerialSettings{baudRate, 8, SerialParity::None, SerialStopBits::One})) {
        m_lastError = status->message;
        // Dropping the port leaves m_link empty, so every later operation fails in ready() until a
        // new open succeeds.
        m_port.reset();
        return kVantagePortNotOpened;
    }
    m_link = std::make_unique<VantageLink>(*m_port, m_timings);
    m_link->setStopToken(m_stop);
    return 0;
}

std::int16_t VantageConsole::initialiseStation()
{
    if (!ready("initialise the station"))
        return kVantagePortNotOpened;
    m_lastError.clear();
    const VantageLinkResult<int> type = m_link->stationType();
    if (const auto* error = std::get_if<VantageLinkError>(&type)) {
        fail(*error);
        // A port failure is reported as if the port were not open; any other link failure means
        // the console did not answer.
        return error->kind == VantageLinkError::Kind::Port ? kVantagePortNotOpened : kVantageNoAnswer;
    }
    const int code = std::get<int>(type);
    if (code != kVantageProType && code != kVantageVueType) {
        m_lastError = QStringLiteral("The station on %1 is of type %2, not a Vantage").arg(m_port->devicePath()).arg(code);
        return kVantageNotAVantage;
    }
    const VantageLinkResult<std::vector<std::uint8_t>> setup = m_link->readEeprom(kSetupAddress, kSetupBytes);
    if (const auto* error = std::get_if<VantageLinkError>(&setup)) {
        fail(*error);
        return kVantageSetupUnreadable;
    }
    const std::vector<std::uint8_t>& bytes = std::get<std::vector<std::uint8_t>>(setup);
    // bytes[1], the rain season's first month, is read but not kept.
    m_rainClickMm = VantageRainClickMm(bytes[0]);
    m_archiveIntervalMinutes = bytes[2];
    // Still a success: the port and the station are fine, but lastError tells what rain readings
    // will lack.
    if (!m_rainClickMm)
        m_lastError = QStringLiteral("The console names no rain gauge size we know (setup bits 0x%1): rain is not read")
                          .arg(bytes[0], 2, 16, QLatin1Char('0'));
    return 0;
}

void VantageConsole::setConsoleClock(const VantageClockRecord& clock)
{
    if (!ready("set the console clock"))
        return;
    m_lastError.clear();
    // Seconds are sent as 0, since the record holds time only to the minute.
    if (VantageLinkStatus status = m_link->setTime(VantageClockTime{clock.year, clock.month, clock.day, clock.hour,
                                                                    clock.minute, 0}))
        fail(*status);
}

std::int32_t VantageConsole::archiveRecordsSince(int minute, int hour, int day, int month, int year)
{
    // Cleared first, so that a failed call leaves archiveRecord() nothing stale to hand out.
    m_archive.clear();
    if (!ready("download the archive"))
        return 0;
    m_lastError.clear();
    VantageDownload download =
        m_link->downloadAfter(VantageStamp::of(year, month, day, hour, minute), [this](int done, int pages) {
            // Three pages done of twelve reports 25.
            if (m_progress)
                m_progress(done * 100 / pages);
        });
    if (download.error)
        fail(*download.error);
    // Records fetched before an error are kept and counted, while lastError tells of the failure.
    m_archive = std::move(download.records);
    return static_cast<std::int32_t>(m_archive.size());
}

VantageArchiveRecord VantageConsole::archiveRecord(std::int16_t index) const
{
    VantageArchiveRecord record;
    // An index outside the download gives a default record: year 0 and every value absent.
    if (index < 0 || static_cast<std::size_t>(index) >= m_archive.size())
        return record;
    const VantageArchiveEntry& entry = m_archive[static_cast<std::size_t>(index)];
    const VantageUnitConversion convert{m_units, m_rainClickMm};
    record.year = static_cast<std::int16_t>(entry.stamp.year());
    record.month = static_cast<std::uint8_t>(entry.stamp.month());
    record.day = static_cast<std::uint8_t>(entry.stamp.day());
    // 14:30 gives 870.
    record.minutesOfDay = static_cast<std::int16_t>(entry.stamp.hour() * 60 + entry.stamp.minute());
    // The interval comes from the console's setup, not from the record, so it is 0 when
    // initialiseStation() has not run.
    record.intervalMinutes = static_cast<std::uint16_t>(m_archiveIntervalMinutes);
    const std::optional<double> outsideF = Scaled(entry.outsideTempTenthsF, 0.1);
    record.outsideTemperature = convert.temperature(outsideF);
    record.insideTemperature = convert.temperature(Scaled(entry.insideTempTenthsF, 0.1));
    record.barometer = convert.pressure(Scaled(entry.barometerThousandthsInHg, 0.001));
    if (entry.outsideHumidityPct)
        record.outsideHumidity = static_cast<float>(*entry.outsideHumidityPct);
    if (entry.insideHumidityPct)
        record.insideHumidity = static_cast<float>(*entry.insideHumidityPct);
    record.rainfall = convert.rain(Whole(entry.rainClicks));
    record.highRainRate = convert.rain(Whole(entry.highRainRateClicksPerHour));
    record.averageWindSpeed = convert.windSpeed(Whole(entry.windAverageMph));
    record.highWindSpeed = convert.windSpeed(Whole(entry.windHighMph));
    record.highWindDirection = Short(entry.windHighDirectionCode);
    // The archive holds no dew point: the console's own formula gives it.
    if (outsideF && entry.outsideHumidityPct && *entry.outsideHumidityPct > 0)
        record.dewPoint = convert.fromCelsius(DewPointC(*VantageUnitConversion::celsius(outsideF), *entry.outsideHumidityPct));
    return record;
}

std::int16_t VantageConsole::loadCurrentData()
{
    // Cleared first, so that after a failed load every getter reports no value rather than older
    // readings.
    m_loop.reset();
    if (!ready("load the current data"))
        return kVantageNoCurrentData;
    m_lastError.clear();
    VantageLinkResult<VantageLoop> loop = m_link->readLoop();
    if (const auto* error = std::get_if<VantageLinkError>(&loop)) {
        fail(*error);
        return kVantageNoCurrentData;
    }
    m_loop = std::get<VantageLoop>(std::move(loop));
    return 0;
}

float VantageConsole::outsideTemperature() const
{
    // A fresh conversion each call picks up the units and gauge size set at the time of reading,
    // not at loading.
    return m_loop ? VantageUnitConversion{m_units, m_rainClickMm}.temperature(Scaled(m_loop->outsideTempTenthsF, 0.1))
                  : kVantageNoValue;
}

float VantageConsole::insideTemperature() const
{
    return m_loop ? VantageUnitConversion{m_units, m_rainClickMm}.temperature(Scaled(m_loop->insideTempTenthsF, 0.1))
                  : kVantageNoValue;
}

std::int16_t VantageConsole::outsideHumidity() const
{
    return m_loop ? Short(m_loop->outsideHumidityPct) : kVantageNoShort;
}

std::int16_t VantageConsole::insideHumidity() const
{
    return m_loop ? Short(m_loop->insideHumidityPct) : kVantageNoShort;
}

float VantageConsole::dewPoint() const
{
    // LOOP carries no dew point (only the Pro2's LOOP2 does, in whole
    // degrees): it comes from the temperature and humidity, as the console
    // works it out.
    if (!m_loop || !m_loop->outsideTempTenthsF || !m_loop->outsideHumidityPct || *m_loop->outsideHumidityPct == 0)
        return kVantageNoValue;
    // Fahrenheit goes to Celsius for DewPointC, then fromCelsius() brings the result back into the
    // set unit.
    const double celsius = *VantageUnitConversion::celsius(Scaled(m_loop->outsideTempTenthsF, 0.1));
    return VantageUnitConversion{m_units, m_rainClickMm}.fromCelsius(DewPointC(celsius, *m_loop->outsideHumidityPct));
}

float VantageConsole::barometer() const
{
    return m_loop ? VantageUnitConversion{m_units, m_rainClickMm}.pressure(Scaled(m_loop->barometerThousandthsInHg, 0.001))
                  : kVantageNoValue;
}

std::int16_t VantageConsole::windDirection() const
{
    return m_loop ? Short(m_loop->windDirectionDegrees) : kVantageNoShort;
}

float VantageConsole::windChill() const
{
    // Not in LOOP either: from the temperature and the ten-minute average.
    if (!m_loop || !m_loop->outsideTempTenthsF || !m_loop->windAverageMph)
        return kVantageNoValue;
    const double celsius = *VantageUnitConversion::celsius(Scaled(m_loop->outsideTempTenthsF, 0.1));
    // The average is whole mph turned into km/h, the unit WindChillC is given along with Celsius.
    const double kph = *VantageUnitConversion::kph(Whole(m_loop->windAverageMph));
    return VantageUnitConversion{m_units, m_rainClickMm}.fromCelsius(
        WindChillC(static_cast<float>(celsius), static_cast<float>(kph)));
}

std::int16_t VantageConsole::solarRadiation() const
{
    return m_loop ? Short(m_loop->solarRadiationWm2) : kVantageNoShort;
}

float VantageConsole::value(VantageValue selector) const
{
    if (!m_loop)
        return kVantageNoValue;
    const VantageUnitConversion convert{m_units, m_rainClickMm};
    switch (selector) {
    case VantageValue::WindSpeed:
        return convert.windSpeed(Whole(m_loop->windSpeedMph));
    case VantageValue::WindAverage:
        return convert.windSpeed(Whole(m_loop->windAverageMph));
    case VantageValue::RainTotal:
        return convert.rain(Whole(m_loop->yearRainClicks));
    case VantageValue::RainRate:
        return convert.rain(Whole(m_loop->rainRateClicksPerHour));
    case VantageValue::Evapotranspiration:
        return convert.rainInches(Scaled(m_loop->dayEtThousandthsIn, 0.001));
    case VantageValue::UvIndex:
        // Tenths: a raw 45 gives a UV index of 4.5.
        return m_loop->uvIndexTenths ? Single(*m_loop->uvIndexTenths / 10.0) : kVantageNoValue;
    case VantageValue::ConsoleBatteryVolts:
        // No optional here, so a value is always given; a raw 512 gives 3.0 volts.
        return Single(m_loop->consoleBatteryRaw * 300.0 / 512.0 / 100.0);
    }
    // Reached only by a selector outside the listed enumerators.
    return kVantageNoValue;
}

VantageText VantageConsole::text(VantageTextKind selector) const
{
    if (!m_loop)
        return {};
    QString text;
    switch (selector) {
    case VantageTextKind::TransmitterBattery:
        text = VantageTransmitterBatteryText(m_loop->transmitterBatteryBits);
        break;
    case VantageTextKind::Forecast:
        text = VantageForecastText(m_loop->forecastIcons);
        break;
    case VantageTextKind::PressureTrend:
        text = VantageTrendText(m_loop->barometerTrend);
        break;
    }
    // An empty text means no code matched, and the caller gets kVantageNoText with an empty
    // string.
    if (text.isEmpty())
        return {};
    return VantageText{0, text};
}

void VantageConsole::sendCommand(const QByteArray& text)
{
    if (!ready("send a command"))
        return;
    m_lastError.clear();
    // The bytes go as they are; no line feed is added here.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (VantageLinkStatus status = m_link->sendText(bytes))
        fail(*status);
}

}  // namespace brezmor
