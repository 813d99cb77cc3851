/*
 * Translates the stored station settings into what the rest of the program works with: a station
 * type, its reader group, its abilities, the needs the core must be told of, and the reader object
 * itself. ReaderSettings::from reads every relevant setting once into a value. MakeStationReader
 * then picks the reader class from that value's type and refuses serial stations that have no
 * device. NeedsOf is built from AbilitiesOf, so changing an ability flag changes what the core is
 * told.
 */
#include "stations/station_reader.h"

#include "core/diagnostics.h"
#include "serial/serial_link.h"
#include "settings/settings.h"
#include "stations/demo_station.h"
#include "stations/easyweather.h"
#include "stations/fineoffset_reader.h"
#include "stations/oregon_reader.h"
#include "stations/vantage/vantage_reader.h"
#include "stations/ws2300_reader.h"
#include "usb/hidapi_transport.h"

namespace brezmor {

// Relies on the enumerators being contiguous from -1 to 6; a type added after Ws2300 must move the
// upper bound. For example 7 gives none, -1 gives None and 2 gives Wmr928.
std::optional<StationType> StationTypeFromCode(int code)
{
    if (code < static_cast<int>(StationType::None) || code > static_cast<int>(StationType::Ws2300))
        return std::nullopt;
    return static_cast<StationType>(code);
}

// Types that break out of the switch, and any value outside the enumerators, fall to FileOrUsb.
ReaderGroup ReaderGroupOf(StationType type)
{
    switch (type) {
    case StationType::VantagePro:
    case StationType::VantagePro2:
        return ReaderGroup::Davis;
    case StationType::Wmr928:
    case StationType::Wm918:
        return ReaderGroup::Oregon;
    case StationType::Ws2300:
        return ReaderGroup::Ws2300;
    case StationType::None:
    case StationType::EasyWeather:
    case StationType::FineOffsetUsb:
        break;
    }
    return ReaderGroup::FileOrUsb;
}

// Every flag starts false. Oregon and EasyWeather keep them all false, so for example they get the
// program's own pressure-trend text.
ReaderAbilities AbilitiesOf(StationType type)
{
    ReaderAbilities abilities;
    switch (type) {
    case StationType::VantagePro:
    case StationType::VantagePro2:
        abilities.loggerCatchUp = true;
        abilities.ownPressureTrendText = true;
        abilities.setsClock = true;
        abilities.extraPressureDecimal = true;
        break;
    case StationType::Ws2300:
        abilities.loggerCatchUp = true;
        abilities.ownPressureTrendText = true;
        break;
    case StationType::FineOffsetUsb:
        abilities.loggerCatchUp = true;
        abilities.rainRateFromCounter = true;
        break;
    case StationType::None:
    case StationType::Wmr928:
    case StationType::Wm918:
    case StationType::EasyWeather:
        break;
    }
    return abilities;
}

// Only two of the five flags reach the core. The braces fill StationNeeds by position, so
// reordering its members would silently swap the two values.
StationNeeds NeedsOf(const ReaderAbilities& abilities)
{
    return StationNeeds{abilities.extraPressureDecimal, abilities.rainRateFromCounter};
}

// An unknown type code becomes None, for which MakeStationReader makes no reader. No usable device
// name becomes an empty string, which the serial types treat as no port.
ReaderSettings ReaderSettings::from(const Settings& settings, const Units& units)
{
    ReaderSettings reader;
    reader.type = StationTypeFromCode(settings.integer(Setting::Type)).value_or(StationType::None);
    reader.serialDevice =
        SerialDeviceName(settings.text(Setting::ComPortName), settings.integer(Setting::StationPort)).value_or(QString());
    reader.units = units;
    reader.useDataLogger = settings.boolean(Setting::UseDataLogger);
    reader.ownForecast = settings.boolean(Setting::UseBrezmorForecast);
    reader.calculatedWindChill = settings.boolean(Setting::CalculatedWC);
    reader.easyWeatherFile = settings.text(Setting::EWFile);
    reader.easyWeatherIntervalMinutes = settings.integer(Setting::EWInterval);
    reader.syncConsoleClock = settings.boolean(Setting::SyncDavisClock);
    reader.forceBarometerUpdate = settings.boolean(Setting::ForceVPBarUpdate);
    reader.altitudeInFeet = settings.boolean(Setting::AltitudeInFeet);
    reader.tempMult = settings.single(Setting::TempMult);
    reader.tempOffset = settings.single(Setting::TempOffset);
    reader.windSpeedMult = settings.single(Setting::WindSpeedMult);
    reader.humMult = settings.single(Setting::HumMult);
    reader.humOffset = settings.integer(Setting::HumOffset);
    reader.acceptFfSignature = settings.boolean(Setting::EWFF);
    reader.outdoorTempSpikeC = settings.single(Setting::EWtempdiff);
    return reader;
}

// Holds no port error of its own; OregonReader appends the port's message only in the program log,
// and the station message gets this text alone.
QString CannotOpenSerialPortText()
{
    return QStringLiteral(
        "Cannot open the serial port. Another application may have opened it. Close the other application and "
        "restart Brezmor, or try rebooting. It may help to disconnect the station from the serial port while the "
        "computer is starting.");
}

// EasyWeather and FineOffsetUsb are built without any device check, while each serial type with an
// empty device gets a log line and no reader. The final return catches values outside the
// enumerators.
std::unique_ptr<StationReader> MakeStationReader(const ReaderSettings& settings, ReaderContext& context)
{
    switch (settings.type) {
    case StationType::None:
        return nullptr;
    case StationType::EasyWeather:
        return std::make_unique<EasyWeatherReader>(context.handlers, context.pressureTrendText, settings,
                                                   context.clock, context.debugLog);
    case StationType::FineOffsetUsb:
        return std::make_unique<FineOffsetReader>(settings, context, std::make_unique<HidapiTransport>());
    case StationType::Ws2300:
        if (settings.serialDevice.isEmpty()) {
            context.programLog.LogMessage(QStringLiteral("WS2300: No serial port set; running without readings"));
            return nullptr;
        }
        return std::make_unique<Ws2300Reader>(settings, context);
    case StationType::VantagePro:
    case StationType::VantagePro2:
        if (settings.serialDevice.isEmpty()) {
            context.programLog.LogMessage(QStringLiteral("VP2: No serial port set; running without readings"));
            return nullptr;
        }
        return std::make_unique<VantageReader>(settings, context, MakeVantageConsoleFactory());
    case StationType::Wmr928:
    case StationType::Wm918:
        if (settings.serialDevice.isEmpty()) {
            context.programLog.LogMessage(QStringLiteral("Oregon: No serial port set; running without readings"));
            return nullptr;
        }
        return std::make_unique<OregonReader>(settings, context);
    }
    return nullptr;
}

// Of the settings, the demo station uses only the units, whatever the configured type.
std::unique_ptr<StationReader> MakeDemoStationReader(const ReaderSettings& settings, ReaderContext& context)
{
    return std::make_unique<DemoStation>(context.buffer, settings.units, context.clock);
}

}  // namespace brezmor
