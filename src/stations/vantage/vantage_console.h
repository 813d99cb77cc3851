#pragma once

#include "stations/vantage/vantage_link.h"
#include "stations/vantage/vantage_protocol.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace brezmor {

class SerialLink;

// The operations the Davis reader performs on its console, with the
// arguments, records and results it relies on. Results come in the units
// set by setUnits(). A negative short result is a failure. A single of
// -32700 or less, or a short of -32700 or less, means the console has no
// value for it; so does a text result of -32700 or less.
inline constexpr float kVantageNoValue = -32768.0f;
inline constexpr std::int16_t kVantageNoShort = -32768;
inline constexpr std::int32_t kVantageNoText = -32768;

// The failures of opening and initialising, which the user sees as
// "Error <code> while trying to initialise the station".
inline constexpr std::int16_t kVantagePortNotOpened = -1;
inline constexpr std::int16_t kVantageNoAnswer = -2;
inline constexpr std::int16_t kVantageNotAVantage = -3;
inline constexpr std::int16_t kVantageSetupUnreadable = -4;
// Current data could not be loaded this time.
inline constexpr std::int16_t kVantageNoCurrentData = -1;

// The units of every later result, one byte each:
//   0 temperature: 0 °F, 1 °C        3 wind: 0 mph, 1 knots, 2 km/h, 3 m/s
//   1 rain: 0 in, 1 mm               4 elevation: 0 metres, 1 feet
//   2 pressure: 0 inHg, 2 mb, 3 hPa
using VantageUnitsRecord = std::array<std::uint8_t, 5>;

// A local wall-clock time to the minute.
struct VantageClockRecord {
    int minute = 0;
    int hour = 0;
    int day = 1;
    int month = 1;
    int year = 2000;
};

// One archive record in the units set; each single -32768 when the console
// has no value for it.
struct VantageArchiveRecord {
    std::int16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    // Minutes since midnight of the end of the interval.
    std::int16_t minutesOfDay = 0;
    std::uint16_t intervalMinutes = 0;
    float outsideTemperature = kVantageNoValue;
    float insideTemperature = kVantageNoValue;
    float barometer = kVantageNoValue;
    float outsideHumidity = kVantageNoValue;
    float insideHumidity = kVantageNoValue;
    float rainfall = kVantageNoValue;
    float highRainRate = kVantageNoValue;
    float averageWindSpeed = kVantageNoValue;
    float highWindSpeed = kVantageNoValue;
    // Compass point of the highest speed, 0 (north) to 15; -32768 for none.
    std::int16_t highWindDirection = kVantageNoShort;
    float dewPoint = kVantageNoValue;
};

// The values of the loaded current data that value() selects.
enum class VantageValue : std::int32_t {
    WindSpeed = 0x20080,
    WindAverage = 0x1020080,
    // The console keeps rain totals for the day, the storm, the month and
    // the season, but no running counter. This is the season's total, which
    // only falls back to 0 once a year at the start of the rain season.
    RainTotal = 0x55C40,
    RainRate = 0x60060,
    // Today's evapotranspiration, in the rain unit.
    Evapotranspiration = 0x244D,
    UvIndex = 0x80180,
    ConsoleBatteryVolts = 0x90C0220,
};

// The texts of the loaded current data that text() selects.
enum class VantageTextKind : std::int32_t {
    TransmitterBattery = 0xA0C0220,
    Forecast = 0xC0C0220,
    PressureTrend = 0x402A0,
};

struct VantageText {
    // -32768 when there is no text; 0 otherwise.
    std::int32_t result = kVantageNoText;
    QString text;
};

class VantageOperations {
public:
    virtual ~VantageOperations() = default;

    // Opens the serial port to the console: 0, or kVantagePortNotOpened.
    virtual std::int16_t openPort(const QString& device, std::int32_t baudRate) = 0;
    // Wakes the console and checks that it is one: 0, or a negative code.
    virtual std::int16_t initialiseStation() = 0;
    virtual void setUnits(const VantageUnitsRecord& units) = 0;
    virtual void setConsoleClock(const VantageClockRecord& clock) = 0;
    // How many archive records are stored after the given time; fetched from
    // the console once, for the records that archiveRecord() hands out.
    virtual std::int32_t archiveRecordsSince(int minute, int hour, int day, int month, int year) = 0;
    // Record `index` of those counted, 0 being the oldest.
    [[nodiscard]] virtual VantageArchiveRecord archiveRecord(std::int16_t index) const = 0;
    // Fetches the current data that the getters below read: 0, or
    // kVantageNoCurrentData (and every getter then has no value).
    virtual std::int16_t loadCurrentData() = 0;
    [[nodiscard]] virtual float outsideTemperature() const = 0;
    [[nodiscard]] virtual float insideTemperature() const = 0;
    [[nodiscard]] virtual std::int16_t outsideHumidity() const = 0;
    [[nodiscard]] virtual std::int16_t insideHumidity() const = 0;
    [[nodiscard]] virtual float dewPoint() const = 0;
    // Reduced to sea level by the console.
    [[nodiscard]] virtual float barometer() const = 0;
    // Degrees, 1-360.
    [[nodiscard]] virtual std::int16_t windDirection() const = 0;
    [[nodiscard]] virtual float windChill() const = 0;
    // W/m2.
    [[nodiscard]] virtual std::int16_t solarRadiation() const = 0;
    [[nodiscard]] virtual float value(VantageValue selector) const = 0;
    [[nodiscard]] virtual VantageText text(VantageTextKind selector) const = 0;
    // Sends a command text as it is (with its own line feed) and lets any
    // answer pass.
    virtual void sendCommand(const QByteArray& text) = 0;
    // Why the last operation failed, or what it had to do without, naming the
    // device; empty when it went well.
    [[nodiscard]] virtual QString lastError() const = 0;
};

// The console over its serial protocol (wake-up, LOOP, DMPAFT, SETTIME),
// converting the console's imperial values and rain-gauge clicks into the
// units set. Made, used and destroyed on one thread, the one its serial
// link lives on.
class VantageConsole final : public VantageOperations {
public:
    explicit VantageConsole(VantageTimings timings = {});
    ~VantageConsole() override;
    VantageConsole(const VantageConsole&) = delete;
    VantageConsole& operator=(const VantageConsole&) = delete;

    // Lets a closing reader cut retries and a download short.
    void setStopToken(std::stop_token stop);
    // Hears of each downloaded page, as a percentage.
    void setDownloadProgress(std::function<void(int percent)> progress) { m_progress = std::move(progress); }
    // From the console's configuration: 0 before initialiseStation().
    [[nodiscard]] int archiveIntervalMinutes() const { return m_archiveIntervalMinutes; }
    // Millimetres per tip of the console's rain gauge, if it says.
    [[nodiscard]] std::optional<double> rainClickMm() const { return m_rainClickMm; }

    std::int16_t openPort(const QString& device, std::int32_t baudRate) override;
    std::int16_t initialiseStation() override;
    void setUnits(const VantageUnitsRecord& units) override { m_units = units; }
    void setConsoleClock(const VantageClockRecord& clock) override;
    std::int32_t archiveRecordsSince(int minute, int hour, int day, int month, int year) override;
    [[nodiscard]] VantageArchiveRecord archiveRecord(std::int16_t index) const override;
    std::int16_t loadCurrentData() override;
    [[nodiscard]] float outsideTemperature() const override;
    [[nodiscard]] float insideTemperature() const override;
    [[nodiscard]] std::int16_t outsideHumidity() const override;
    [[nodiscard]] std::int16_t insideHumidity() const override;
    [[nodiscard]] float dewPoint() const override;
    [[nodiscard]] float barometer() const override;
    [[nodiscard]] std::int16_t windDirection() const override;
    [[nodiscard]] float windChill() const override;
    [[nodiscard]] std::int16_t solarRadiation() const override;
    [[nodiscard]] float value(VantageValue selector) const override;
    [[nodiscard]] VantageText text(VantageTextKind selector) const override;
    void sendCommand(const QByteArray& text) override;
    [[nodiscard]] QString lastError() const override { return m_lastError; }

private:
    [[nodiscard]] bool ready(const char* operation);
    void fail(const VantageLinkError& error);

    VantageTimings m_timings;
    std::stop_token m_stop;
    std::unique_ptr<SerialLink> m_port;
    std::unique_ptr<VantageLink> m_link;
    std::function<void(int)> m_progress;
    QString m_lastError;
    VantageUnitsRecord m_units{};
    int m_archiveIntervalMinutes = 0;
    std::optional<double> m_rainClickMm;
    std::vector<VantageArchiveEntry> m_archive;
    std::optional<VantageLoop> m_loop;
};

// Unit conversions from the console's raw values into the units a record
// sets; an empty raw value, or a unit the console does not know, gives
// kVantageNoValue.
struct VantageUnitConversion {
    VantageUnitsRecord units{};
    // Millimetres per tip of the rain gauge; empty when the console's
    // configuration names no size we know.
    std::optional<double> rainClickMm;

    [[nodiscard]] float temperature(std::optional<double> fahrenheit) const;
    [[nodiscard]] float pressure(std::optional<double> inchesOfMercury) const;
    [[nodiscard]] float windSpeed(std::optional<double> mph) const;
    [[nodiscard]] float rain(std::optional<double> clicks) const;
    [[nodiscard]] float rainInches(std::optional<double> inches) const;
    [[nodiscard]] float fromCelsius(double celsius) const;
    [[nodiscard]] static std::optional<double> celsius(std::optional<double> fahrenheit);
    [[nodiscard]] static std::optional<double> kph(std::optional<double> mph);
};

// The texts the console's codes stand for; empty for a code without one.
[[nodiscard]] QString VantageTrendText(std::optional<int> trend);
[[nodiscard]] QString VantageForecastText(std::uint8_t icons);
[[nodiscard]] QString VantageTransmitterBatteryText(std::uint8_t lowBits);
// The rain gauge's millimetres per tip from the setup bits (address 0x2B).
[[nodiscard]] std::optional<double> VantageRainClickMm(std::uint8_t setupBits);

}  // namespace brezmor
