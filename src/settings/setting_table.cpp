/*
 * Defines every setting in one constexpr table, giving each its section, key, type, default,
 * runtime default, read-only mark and limits. Each row comes from a small helper, and some rows
 * are wrapped by others that add limits or marks. A static_assert checks at compile time that row
 * i holds enumerator i, which lets definitionOf index the table directly. The numbered extra files
 * and the alarms sit in the table as runs of equal-sized groups. Their accessors reach the field
 * of entry n by stepping from entry zero by the group size.
 */
#include "settings/setting_table.h"

#include <QtGlobal>

#include <array>
#include <cstdint>

namespace brezmor {
namespace {

using S = Setting;

// Section names of the settings file, shared by all the rows written under them.
constexpr const char* kStation = "Station";
constexpr const char* kWebSite = "Web Site";
// Part of the FTP keys were always written under "FTP Site"; names match
// without regard to case, so it is the one section, created as "FTP site".
constexpr const char* kFtp = "FTP site";
constexpr const char* kDisplay = "Display";
// Weather Underground, PWS Weather and APRS reuse keys such as "ID" and "Enabled", so only the
// section tells those rows apart.
constexpr const char* kWunderground = "Wunderground";
constexpr const char* kPws = "PWSweather";
constexpr const char* kAprs = "APRS";
constexpr const char* kGraphs = "Graphs";
constexpr const char* kAlarms = "Alarms";
constexpr const char* kOffsets = "Offsets";
constexpr const char* kXap = "xAP";
constexpr const char* kMqtt = "MQTT";

constexpr SettingDefinition integer(Setting id, const char* section, const char* key, int value)
{
    // Each helper fills the members in declaration order. Unused value slots are left zero or
    // empty, with no runtime default, not read-only and with value-initialised limits.
    return {id, section, key, SettingType::Int, value, 0.0, "", RuntimeDefault::None, false, {}};
}

constexpr SettingDefinition flag(Setting id, const char* section, const char* key, bool value)
{
    // A flag keeps its default in the integer slot, as 1 or 0.
    return {id, section, key, SettingType::Bool, value ? 1 : 0, 0.0, "", RuntimeDefault::None, false, {}};
}

constexpr SettingDefinition single(Setting id, const char* section, const char* key, double value)
{
    // Single and Double rows differ only in the type recorded; both keep their default in the
    // double slot.
    return {id, section, key, SettingType::Single, 0, value, "", RuntimeDefault::None, false, {}};
}

constexpr SettingDefinition real(Setting id, const char* section, const char* key, double value)
{
    return {id, section, key, SettingType::Double, 0, value, "", RuntimeDefault::None, false, {}};
}

constexpr SettingDefinition text(Setting id, const char* section, const char* key, const char* value = "")
{
    // The default text is empty unless given, as with Heading's "My Weather".
    return {id, section, key, SettingType::String, 0, 0.0, value, RuntimeDefault::None, false, {}};
}

constexpr SettingDefinition dateTime(Setting id, const char* section, const char* key)
{
    // A date-time row has no fixed default. LastLoggerDownload, the one such row, gets the YearAgo
    // runtime default.
    return {id, section, key, SettingType::DateTime, 0, 0.0, "", RuntimeDefault::None, false, {}};
}

constexpr SettingDefinition withRuntimeDefault(SettingDefinition definition, RuntimeDefault runtimeDefault)
{
    // Each modifier takes the row by value and returns a changed copy, so modifiers can nest
    // inside the table's initialiser.
    definition.runtimeDefault = runtimeDefault;
    return definition;
}

constexpr SettingDefinition alertSound(Setting id, const char* section, const char* key)
{
    // An alert-sound file is a text row whose empty default is filled at run time.
    return withRuntimeDefault(text(id, section, key), RuntimeDefault::AlertSound);
}

constexpr SettingDefinition readOnly(SettingDefinition definition)
{
    // Marked rows include EWFF, EWtempdiff, the station's Logging and SpecialLog, and
    // Wunderground's Logging.
    definition.readOnly = true;
    return definition;
}

// A code out of its list means nothing: the default stands in for it.
constexpr SettingDefinition codes(SettingDefinition definition, int lowest, int highest)
{
    // No Outside handling is given here, unlike between(). Type allows -1 to 6, so a stored 8
    // gives way to the default -1.
    definition.limits = {SettingLimits::Kind::Between, double(lowest), double(highest)};
    return definition;
}

constexpr SettingDefinition eitherOf(SettingDefinition definition, int first, int second)
{
    // The two allowed values are stored as the limits' two bounds under the EitherOf kind:
    // RolloverHour lists 0 and 9, GraphHours 12 and 24.
    definition.limits = {SettingLimits::Kind::EitherOf, double(first), double(second)};
    return definition;
}

// A number typed beyond what its dialog allows is held at the nearest end.
constexpr SettingDefinition between(SettingDefinition definition, double lowest, double highest)
{
    // For example, a Latitude of 95 is held at 90, and an Altitude of -12000 is held at -9999.
    definition.limits = {SettingLimits::Kind::Between, lowest, highest, SettingLimits::Outside::TakeNearest};
    return definition;
}

// A multiplier beyond its range would scale every reading out of all sense
// (1e30 made the logs say "INF"); the neutral default stands in for it.
constexpr SettingDefinition multiplier(Setting id, const char* key)
{
    // Every multiplier sits in the Offsets section with a default of 1.0, so only the key varies.
    SettingDefinition definition = single(id, kOffsets, key, 1.0);
    // No TakeNearest is given, unlike between(): a stored 20000 becomes 1.0 rather than 9999.
    definition.limits = {SettingLimits::Kind::Between, 0.0, 9999.0};
    return definition;
}

// Colours are 0x00BBGGRR; a top byte of 0xFF names a system colour by the
// index in the low byte. The file holds them as signed decimals.
constexpr int colour(std::uint32_t value)
{
    // A value with the top bit set comes out negative: 0xFF00000F becomes -16777201, while
    // 0xC0C0C0 stays 12632256.
    return static_cast<int>(value);
}

// Holds one row per Setting enumerator, in enumerator order. Each extra file's five rows and each
// alarm's four rows must keep their field order, because the accessors step through them by fixed
// strides. xAP's port and address are stored as text and checked only when a message is sent.
constexpr std::array<SettingDefinition, kSettingCount> kTable{
    codes(integer(S::Type, kStation, "Type", -1), -1, 6),
    text(S::Model, kStation, "Model"),
    between(integer(S::StationPort, kStation, "Port", 0), 0, 99),
    between(real(S::Latitude, kStation, "Latitude", 0.0), -90.0, 90.0),
    between(real(S::Longitude, kStation, "Longitude", 0.0), -180.0, 180.0),
    text(S::LatTxt, kStation, "LatTxt"),
    text(S::LonTxt, kStation, "LonTxt"),
    between(integer(S::Altitude, kStation, "Altitude", 0), -9999, 99999),
    flag(S::AltitudeInFeet, kStation, "AltitudeInFeet", true),
    flag(S::Humidity98Fix, kStation, "Humidity98Fix", false),
    flag(S::Wind10MinAverage, kStation, "Wind10MinAverage", false),
    flag(S::CalculatedDP, kStation, "CalculatedDP", false),
    flag(S::CalculatedWC, kStation, "CalculatedWC", false),
    eitherOf(integer(S::RolloverHour, kStation, "RolloverHour", 0), 0, 9),
    flag(S::ConfirmClose, kStation, "ConfirmClose", true),
    flag(S::CloseOnSuspend, kStation, "CloseOnSuspend", true),
    flag(S::SyncDavisClock, kStation, "SyncDavisClock", false),
    codes(integer(S::DataLogInterval, kStation, "DataLogInterval", 2), 0, 5),
    codes(integer(S::WindUnit, kStation, "WindUnit", 0), 0, 3),
    codes(integer(S::PressureUnit, kStation, "PressureUnit", 0), 0, 2),
    codes(integer(S::RainUnit, kStation, "RainUnit", 0), 0, 1),
    codes(integer(S::TempUnit, kStation, "TempUnit", 0), 0, 1),
    text(S::LocName, kStation, "LocName"),
    text(S::LocDesc, kStation, "LocDesc"),
    withRuntimeDefault(text(S::StartDate, kStation, "StartDate"), RuntimeDefault::Today),
    real(S::WindComp, kStation, "WindComp", 1.0),
    withRuntimeDefault(dateTime(S::LastLoggerDownload, kStation, "LastLoggerDownload"), RuntimeDefault::YearAgo),
    between(single(S::YTDrain, kStation, "YTDrain", 0.0), 0.0, 9999.0),
    between(integer(S::YTDrainyear, kStation, "YTDrainyear", 0), 0, 9999),
    integer(S::EWInterval, kStation, "EWInterval", 0),
    text(S::EWFile, kStation, "EWFile"),
    flag(S::UseDataLogger, kStation, "UseDataLogger", true),
    flag(S::UseBrezmorForecast, kStation, "UseBrezmorForecast", false),
    flag(S::UseBrezmorPresstrendstr, kStation, "UseBrezmorPresstrendstr", false),
    flag(S::FCpressinMB, kStation, "FCpressinMB", true),
    between(single(S::FClowpress, kStation, "FClowpress", 950.0), 0.0, 9999.0),
    between(single(S::FChighpress, kStation, "FChighpress", 1050.0), 0.0, 9999.0),
    flag(S::ForceVPBarUpdate, kStation, "ForceVPBarUpdate", false),
    flag(S::UseZeroBearing, kStation, "UseZeroBearing", false),
    text(S::ComPortName, kStation, "ComPortName"),
    readOnly(flag(S::EWFF, kStation, "EWFF", false)),
    readOnly(single(S::EWtempdiff, kStation, "EWtempdiff", 999.0)),
    readOnly(flag(S::StationLogging, kStation, "Logging", false)),
    readOnly(flag(S::SpecialLog, kStation, "SpecialLog", false)),

    // Empty until the owner names them: the pages then offer no link to an
    // address that is not theirs.
    text(S::ForumURL, kWebSite, "ForumURL"),
    text(S::WebcamURL, kWebSite, "WebcamURL"),

    text(S::Host, kFtp, "Host"),
    integer(S::FtpPort, kFtp, "Port", 21),
    text(S::Username, kFtp, "Username"),
    text(S::FtpPassword, kFtp, "Password"),
    text(S::Directory, kFtp, "Directory"),
    flag(S::AutoUpdate, kFtp, "AutoUpdate", false),
    flag(S::ActiveFTP, kFtp, "ActiveFTP", false),
    flag(S::EnableRealtime, kFtp, "EnableRealtime", false),
    integer(S::RealtimeInterval, kFtp, "RealtimeInterval", 3000),
    integer(S::UpdateInterval, kFtp, "UpdateInterval", 15),
    flag(S::IncludeSTD, kFtp, "IncludeSTD", true),
    flag(S::IncludeSTDImages, kFtp, "IncludeSTDImages", true),
    flag(S::FTPRename, kFtp, "FTPRename", false),
    flag(S::DeleteBeforeUpload, kFtp, "DeleteBeforeUpload", false),
    flag(S::ResizeGraphs, kFtp, "ResizeGraphs", false),
    integer(S::GraphHeight, kFtp, "GraphHeight", 300),
    integer(S::GraphWidth, kFtp, "GraphWidth", 750),
    text(S::ExtraLocal0, kFtp, "ExtraLocal0"),
    text(S::ExtraRemote0, kFtp, "ExtraRemote0"),
    flag(S::ExtraProcess0, kFtp, "ExtraProcess0", false),
    flag(S::ExtraBinary0, kFtp, "ExtraBinary0", false),
    flag(S::ExtraRealtime0, kFtp, "ExtraRealtime0", false),
    text(S::ExtraLocal1, kFtp, "ExtraLocal1"),
    text(S::ExtraRemote1, kFtp, "ExtraRemote1"),
    flag(S::ExtraProcess1, kFtp, "ExtraProcess1", false),
    flag(S::ExtraBinary1, kFtp, "ExtraBinary1", false),
    flag(S::ExtraRealtime1, kFtp, "ExtraRealtime1", false),
    text(S::ExtraLocal2, kFtp, "ExtraLocal2"),
    text(S::ExtraRemote2, kFtp, "ExtraRemote2"),
    flag(S::ExtraProcess2, kFtp, "ExtraProcess2", false),
    flag(S::ExtraBinary2, kFtp, "ExtraBinary2", false),
    flag(S::ExtraRealtime2, kFtp, "ExtraRealtime2", false),
    text(S::ExtraLocal3, kFtp, "ExtraLocal3"),
    text(S::ExtraRemote3, kFtp, "ExtraRemote3"),
    flag(S::ExtraProcess3, kFtp, "ExtraProcess3", false),
    flag(S::ExtraBinary3, kFtp, "ExtraBinary3", false),
    flag(S::ExtraRealtime3, kFtp, "ExtraRealtime3", false),
    text(S::ExtraLocal4, kFtp, "ExtraLocal4"),
    text(S::ExtraRemote4, kFtp, "ExtraRemote4"),
    flag(S::ExtraProcess4, kFtp, "ExtraProcess4", false),
    flag(S::ExtraBinary4, kFtp, "ExtraBinary4", false),
    flag(S::ExtraRealtime4, kFtp, "ExtraRealtime4", false),
    text(S::ExtraLocal5, kFtp, "ExtraLocal5"),
    text(S::ExtraRemote5, kFtp, "ExtraRemote5"),
    flag(S::ExtraProcess5, kFtp, "ExtraProcess5", false),
    flag(S::ExtraBinary5, kFtp, "ExtraBinary5", false),
    flag(S::ExtraRealtime5, kFtp, "ExtraRealtime5", false),
    text(S::ExtraLocal6, kFtp, "ExtraLocal6"),
    text(S::ExtraRemote6, kFtp, "ExtraRemote6"),
    flag(S::ExtraProcess6, kFtp, "ExtraProcess6", false),
    flag(S::ExtraBinary6, kFtp, "ExtraBinary6", false),
    flag(S::ExtraRealtime6, kFtp, "ExtraRealtime6", false),
    text(S::ExtraLocal7, kFtp, "ExtraLocal7"),
    text(S::ExtraRemote7, kFtp, "ExtraRemote7"),
    flag(S::ExtraProcess7, kFtp, "ExtraProcess7", false),
    flag(S::ExtraBinary7, kFtp, "ExtraBinary7", false),
    flag(S::ExtraRealtime7, kFtp, "ExtraRealtime7", false),
    text(S::ExtraLocal8, kFtp, "ExtraLocal8"),
    text(S::ExtraRemote8, kFtp, "ExtraRemote8"),
    flag(S::ExtraProcess8, kFtp, "ExtraProcess8", false),
    flag(S::ExtraBinary8, kFtp, "ExtraBinary8", false),
    flag(S::ExtraRealtime8, kFtp, "ExtraRealtime8", false),
    text(S::ExtraLocal9, kFtp, "ExtraLocal9"),
    text(S::ExtraRemote9, kFtp, "ExtraRemote9"),
    flag(S::ExtraProcess9, kFtp, "ExtraProcess9", false),
    flag(S::ExtraBinary9, kFtp, "ExtraBinary9", false),
    flag(S::ExtraRealtime9, kFtp, "ExtraRealtime9", false),

    text(S::Heading, kDisplay, "Heading", "My Weather"),
    flag(S::MinimizeToTray, kDisplay, "MinimizeToTray", false),
    flag(S::ForecastCentred, kDisplay, "ForecastCentred", false),
    integer(S::FontColour, kDisplay, "FontColour", colour(0x4080FF)),
    integer(S::BackColour, kDisplay, "BackColour", colour(0xC0C0C0)),
    integer(S::HeadingColour, kDisplay, "HeadingColour", colour(0xA00000)),
    // The system's button-face colour.
    integer(S::ClockColour, kDisplay, "ClockColour", colour(0xFF00000F)),
    flag(S::DisplaySolarData, kDisplay, "DisplaySolarData", false),

    text(S::WundergroundID, kWunderground, "ID"),
    text(S::WundergroundPassword, kWunderground, "Password"),
    flag(S::WundergroundEnabled, kWunderground, "Enabled", false),
    flag(S::RapidFire, kWunderground, "RapidFire", false),
    integer(S::WundergroundInterval, kWunderground, "Interval", 15),
    readOnly(flag(S::WundergroundLogging, kWunderground, "Logging", false)),
    text(S::WundergroundServer, kWunderground, "Server", "weatherstation.wunderground.com"),
    text(S::RapidFireServer, kWunderground, "RapidFireServer", "rtupdate.wunderground.com"),

    text(S::PwsID, kPws, "ID"),
    text(S::PwsPassword, kPws, "Password"),
    flag(S::PwsEnabled, kPws, "Enabled", false),
    integer(S::PwsInterval, kPws, "Interval", 15),
    text(S::PwsServer, kPws, "Server", "www.pwsweather.com"),

    text(S::AprsID, kAprs, "ID"),
    // The APRS-IS pass code of a login that has no verified one.
    text(S::pass, kAprs, "pass", "-1"),
    text(S::server, kAprs, "server", "cwop.aprs.net"),
    text(S::AprsPort, kAprs, "port", "14580"),
    flag(S::AprsEnabled, kAprs, "Enabled", false),
    integer(S::AprsInterval, kAprs, "Interval", 9),

    eitherOf(integer(S::GraphHours, kGraphs, "GraphHours", 12), 12, 24),
    integer(S::Background, kGraphs, "Background", colour(0xC0C0C0)),
    integer(S::WindColour, kGraphs, "WindColour", colour(0x00FFFF)),
    integer(S::GustColour, kGraphs, "GustColour", colour(0x808000)),
    integer(S::RainColour, kGraphs, "RainColour", colour(0x9161C9)),
    integer(S::RainTodayColour, kGraphs, "RainTodayColour", colour(0x9161C9)),
    integer(S::TempColour, kGraphs, "TempColour", colour(0x9161C9)),
    integer(S::PressColour, kGraphs, "PressColour", colour(0x9161C9)),
    integer(S::WindDirColour, kGraphs, "WindDirColour", colour(0x0000FF)),
    integer(S::DewPointColour, kGraphs, "DewPointColour", colour(0x0000FF)),
    integer(S::MinTempColour, kGraphs, "MinTempColour", colour(0xFF0000)),
    integer(S::MaxTempColour, kGraphs, "MaxTempColour", colour(0x0000FF)),
    integer(S::AvgTempColour, kGraphs, "AvgTempColour", colour(0x008000)),
    integer(S::DailyRainColour, kGraphs, "DailyRainColour", colour(0x008000)),
    integer(S::InsideTempColour, kGraphs, "InsideTempColour", colour(0xFF0000)),
    integer(S::InsideHumColour, kGraphs, "InsideHumColour", colour(0x0000FF)),
    integer(S::OutsideHumColour, kGraphs, "OutsideHumColour", colour(0xFF0000)),
    flag(S::Graph3D, kGraphs, "Graph3D", false),
    flag(S::PlotLatestGust, kGraphs, "PlotLatestGust", false),

    single(S::alarmlowtemp, kAlarms, "alarmlowtemp", 0.0),
    flag(S::LowTempAlarmSet, kAlarms, "LowTempAlarmSet", false),
    flag(S::LowTempAlarmSound, kAlarms, "LowTempAlarmSound", false),
    alertSound(S::LowTempAlarmSoundFile, kAlarms, "LowTempAlarmSoundFile"),
    single(S::alarmhightemp, kAlarms, "alarmhightemp", 0.0),
    flag(S::HighTempAlarmSet, kAlarms, "HighTempAlarmSet", false),
    flag(S::HighTempAlarmSound, kAlarms, "HighTempAlarmSound", false),
    alertSound(S::HighTempAlarmSoundFile, kAlarms, "HighTempAlarmSoundFile"),
    single(S::alarmlowpress, kAlarms, "alarmlowpress", 0.0),
    flag(S::LowPressAlarmSet, kAlarms, "LowPressAlarmSet", false),
    flag(S::LowPressAlarmSound, kAlarms, "LowPressAlarmSound", false),
    alertSound(S::LowPressAlarmSoundFile, kAlarms, "LowPressAlarmSoundFile"),
    single(S::alarmhighpress, kAlarms, "alarmhighpress", 0.0),
    flag(S::HighPressAlarmSet, kAlarms, "HighPressAlarmSet", false),
    flag(S::HighPressAlarmSound, kAlarms, "HighPressAlarmSound", false),
    alertSound(S::HighPressAlarmSoundFile, kAlarms, "HighPressAlarmSoundFile"),
    single(S::alarmhighraintoday, kAlarms, "alarmhighraintoday", 0.0),
    flag(S::HighRainTodayAlarmSet, kAlarms, "HighRainTodayAlarmSet", false),
    flag(S::HighRainTodayAlarmSound, kAlarms, "HighRainTodayAlarmSound", false),
    alertSound(S::HighRainTodayAlarmSoundFile, kAlarms, "HighRainTodayAlarmSoundFile"),
    single(S::alarmhighrainrate, kAlarms, "alarmhighrainrate", 0.0),
    flag(S::HighRainRateAlarmSet, kAlarms, "HighRainRateAlarmSet", false),
    flag(S::HighRainRateAlarmSound, kAlarms, "HighRainRateAlarmSound", false),
    alertSound(S::HighRainRateAlarmSoundFile, kAlarms, "HighRainRateAlarmSoundFile"),
    single(S::alarmhighgust, kAlarms, "alarmhighgust", 0.0),
    flag(S::HighGustAlarmSet, kAlarms, "HighGustAlarmSet", false),
    flag(S::HighGustAlarmSound, kAlarms, "HighGustAlarmSound", false),
    alertSound(S::HighGustAlarmSoundFile, kAlarms, "HighGustAlarmSoundFile"),
    single(S::alarmhighwind, kAlarms, "alarmhighwind", 0.0),
    flag(S::HighWindAlarmSet, kAlarms, "HighWindAlarmSet", false),
    flag(S::HighWindAlarmSound, kAlarms, "HighWindAlarmSound", false),
    alertSound(S::HighWindAlarmSoundFile, kAlarms, "HighWindAlarmSoundFile"),

    // The calibration dialog's limits.
    between(single(S::PressOffset, kOffsets, "PressOffset", 0.0), -9999.0, 9999.0),
    between(single(S::TempOffset, kOffsets, "TempOffset", 0.0), -9999.0, 9999.0),
    between(integer(S::HumOffset, kOffsets, "HumOffset", 0), -99, 99),
    between(integer(S::WindDirOffset, kOffsets, "WindDirOffset", 0), -360, 360),
    multiplier(S::WindSpeedMult, "WindSpeedMult"),
    multiplier(S::WindGustMult, "WindGustMult"),
    multiplier(S::TempMult, "TempMult"),
    multiplier(S::HumMult, "HumMult"),
    multiplier(S::RainMult, "RainMult"),

    flag(S::XapEnabled, kXap, "Enabled", false),
    text(S::UID, kXap, "UID", "4375"),
    text(S::XapPort, kXap, "Port", "3639"),
    text(S::Address, kXap, "Address", "255.255.255.255"),

    flag(S::MqttEnabled, kMqtt, "Enabled", false),
    text(S::MqttHost, kMqtt, "Host", "localhost"),
    integer(S::MqttPort, kMqtt, "Port", 1883),
    text(S::MqttUsername, kMqtt, "Username"),
    text(S::MqttPassword, kMqtt, "Password"),
    flag(S::UseTLS, kMqtt, "UseTLS", false),
    text(S::Topic, kMqtt, "Topic", "brezmor/weather"),
    integer(S::MqttInterval, kMqtt, "Interval", 60),
    flag(S::Discovery, kMqtt, "Discovery", false),
};

// Accessors index the table by enumerator, so a row out of place would hand
// out another key's definition.
constexpr bool rowsInEnumeratorOrder()
{
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // Runs at compile time through the static_assert. A missing, extra or moved row puts some
        // row's enumerator at the wrong index.
        if (kTable[i].id != static_cast<Setting>(i))
            return false;
    }
    return true;
}
// The order is checked only in the build; nothing checks it at run time.
static_assert(rowsInEnumeratorOrder(), "rows in the order of the Setting enumerators");

// Rows per extra file: Local, Remote, Process, Binary and Realtime.
constexpr int kExtraFieldCount = 5;
// Rows per alarm: the threshold, then Set, Sound and SoundFile.
constexpr int kAlarmFieldCount = 4;

Setting extraField(Setting entryZeroField, int n)
{
    // The precondition is 0 <= n < kExtraFileCount, and Q_ASSERT checks it in debug builds only.
    Q_ASSERT(n >= 0 && n < kExtraFileCount);
    // Steps n groups past entry zero: extraRemote(2) is ExtraRemote0 + 10, which is ExtraRemote2.
    return static_cast<Setting>(static_cast<int>(entryZeroField) + n * kExtraFieldCount);
}

Setting alarmField(Setting firstAlarmField, int n)
{
    // The precondition is 0 <= n < kAlarmCount, and Q_ASSERT checks it in debug builds only.
    Q_ASSERT(n >= 0 && n < kAlarmCount);
    // alarmSet(1) is LowTempAlarmSet + 4, which is HighTempAlarmSet. The alarms follow table
    // order: low and high temperature, low and high pressure, rain today, rain rate, gust and
    // wind.
    return static_cast<Setting>(static_cast<int>(firstAlarmField) + n * kAlarmFieldCount);
}

}  // namespace

std::span<const SettingDefinition> settingTable()
{
    // The span views the static table, so it stays valid for the whole run.
    return kTable;
}

const SettingDefinition& definitionOf(Setting setting)
{
    // Count names no row. Every other enumerator indexes its own row, as the static_assert checks.
    Q_ASSERT(setting != Setting::Count);
    return kTable[static_cast<std::size_t>(setting)];
}

Setting extraLocal(int n)
{
    // Each accessor passes the field of entry zero, and extraField adds the group stride.
    return extraField(Setting::ExtraLocal0, n);
}

Setting extraRemote(int n)
{
    return extraField(Setting::ExtraRemote0, n);
}

Setting extraProcess(int n)
{
    return extraField(Setting::ExtraProcess0, n);
}

Setting extraBinary(int n)
{
    return extraField(Setting::ExtraBinary0, n);
}

Setting extraRealtime(int n)
{
    return extraField(Setting::ExtraRealtime0, n);
}

Setting alarmThreshold(int n)
{
    // alarmThreshold(0) is alarmlowtemp, and alarmThreshold(7) is alarmlowtemp + 28, which is
    // alarmhighwind.
    return alarmField(Setting::alarmlowtemp, n);
}

Setting alarmSet(int n)
{
    return alarmField(Setting::LowTempAlarmSet, n);
}

Setting alarmSound(int n)
{
    return alarmField(Setting::LowTempAlarmSound, n);
}

Setting alarmSoundFile(int n)
{
    // The row named here is an alert-sound row, whose empty default is filled at run time.
    return alarmField(Setting::LowTempAlarmSoundFile, n);
}

}  // namespace brezmor
