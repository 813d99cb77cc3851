/*
 * Checks how a stored station-type code maps to a StationType, a reader group and reader
 * abilities, and that ReaderSettings::from takes a snapshot of Settings instead of following later
 * edits. Both tests walk a table of rows, and each row is tagged with SCOPED_TRACE or with its
 * reason, so a failing row names itself in the output.
 */
#include "stations/station_reader.h"

#include "core/diagnostics.h"
#include "settings/settings.h"
#include "stations/easyweather.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brezmor {
namespace {

TEST(StationReader, EachSettingsCodeHasItsGroupAndAbilities)
{
    // One row per settings code. Codes that name no station expect nullopt, and their group and
    // abilities are then checked as those of StationType::None.
    const struct {
        int code;
        std::optional<StationType> type;
        ReaderGroup group;
        bool catchUp;
        bool extraPressureDecimal;
        bool rainRateFromCounter;
    } cases[] = {
        {-1, StationType::None, ReaderGroup::FileOrUsb, false, false, false},
        {0, StationType::VantagePro, ReaderGroup::Davis, true, true, false},
        {1, StationType::VantagePro2, ReaderGroup::Davis, true, true, false},
        {2, StationType::Wmr928, ReaderGroup::Oregon, false, false, false},
        {3, StationType::Wm918, ReaderGroup::Oregon, false, false, false},
        {4, StationType::EasyWeather, ReaderGroup::FileOrUsb, false, false, false},
        {5, StationType::FineOffsetUsb, ReaderGroup::FileOrUsb, true, false, true},
        {6, StationType::Ws2300, ReaderGroup::Ws2300, true, false, false},
        {7, std::nullopt, ReaderGroup::FileOrUsb, false, false, false},
        {-2, std::nullopt, ReaderGroup::FileOrUsb, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<StationType> type = StationTypeFromCode(c.code);
        EXPECT_EQ(type, c.type);
        // An unknown code falls back to StationType::None, so codes 7 and -2 must give the same
        // group and abilities as code -1.
        const StationType known = type.value_or(StationType::None);
        EXPECT_EQ(ReaderGroupOf(known), c.group);
        const ReaderAbilities abilities = AbilitiesOf(known);
        EXPECT_EQ(abilities.loggerCatchUp, c.catchUp);
        // NeedsOf works only from the abilities, not from the type. In this table only codes 0 and
        // 1 need the extra pressure decimal, and only code 5 takes its rain rate from the counter.
        const StationNeeds needs = NeedsOf(abilities);
        EXPECT_EQ(needs.extraPressureDecimal, c.extraPressureDecimal);
        EXPECT_EQ(needs.rainRateFromCounter, c.rainRateFromCounter);
    }
}

// A reader works from a copy: a dialog changing the settings later never
// reaches a reader thread; a new reader is made instead.
TEST(StationReader, SettingsAreCopiedWhenTheReaderIsMade)
{
    QTemporaryDir folder;
    Settings settings(folder.filePath(QStringLiteral("Brezmor.ini")), RegionalSettings{}, folder.path());
    // Rows cover a name with spaces around it that must come back trimmed, and a port number n
    // that maps to the (n-1)-th serial device, so port 3 gives /dev/ttyS2.
    const struct {
        const char* why;
        QString name;
        int port;
        QString device;
    } cases[] = {
        {"a device name wins over the port", QStringLiteral(" /dev/ttyUSB0 "), 3, QStringLiteral("/dev/ttyUSB0")},
        {"port n is the n-th serial port", QString(), 3, QStringLiteral("/dev/ttyS2")},
        {"port 0 without a name is no port", QString(), 0, QString()},
    };
    for (const auto& c : cases) {
        // Type 6 and the port are set before the copy, then changed to type 2 and another name
        // afterwards. The copy must still hold Ws2300 and the device chosen before the change.
        settings.setText(Setting::ComPortName, c.name);
        settings.setInteger(Setting::StationPort, c.port);
        settings.setInteger(Setting::Type, 6);
        const ReaderSettings copy = ReaderSettings::from(settings, Units());
        settings.setInteger(Setting::Type, 2);
        settings.setText(Setting::ComPortName, QStringLiteral("/dev/changed"));
        EXPECT_EQ(copy.serialDevice, c.device) << c.why;
        EXPECT_EQ(copy.type, StationType::Ws2300) << c.why;
    }
}

}  // namespace
}  // namespace brezmor
