/*
 * Checks the static table of setting definitions against the Setting enum and against the helpers
 * that turn an index into a Setting. The table must be indexed by enumerator value, with
 * definitionOf returning that very row, and section/key pairs must be unique regardless of case.
 * Limits may sit only on numeric types and must allow their own defaults, and read-only keys form
 * a fixed set. The extra-file and alarm helpers must resolve to keys built from a stem plus an
 * index or a suffix.
 */
#include "settings/setting_table.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <set>
#include <string>
#include <utility>

namespace brezmor {
namespace {

std::string lowerCase(const char* name)
{
    // Folds a name to lower case so that two pairs differing only in case land on the same set
    // entry.
    return QByteArray(name).toLower().toStdString();
}

TEST(SettingsTable, EachEnumeratorHasItsOwnRowAndEachKeyItsOwnEnumerator)
{
    const auto table = settingTable();
    // The table length equals the enum count, so casting each index below gives a valid
    // enumerator.
    ASSERT_EQ(table.size(), kSettingCount);
    std::set<std::pair<std::string, std::string>> seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto setting = static_cast<Setting>(i);
        // Addresses are compared, so definitionOf must return the table row itself, not a copy or
        // a different row.
        EXPECT_EQ(&definitionOf(setting), &table[i]) << table[i].key;
        EXPECT_EQ(table[i].id, setting) << table[i].key;
        // Names match without regard to case, so "port" and "Port" in one
        // section would be one key written twice.
        const bool unique = seen.emplace(lowerCase(table[i].section), lowerCase(table[i].key)).second;
        // emplace reports false in .second when the folded pair is already present.
        EXPECT_TRUE(unique) << table[i].section << "/" << table[i].key;
    }
}

TEST(SettingsTable, LimitsSitOnNumbersAndAllowTheirDefaults)
{
    for (const SettingDefinition& definition : settingTable()) {
        // Kind::Any means the setting has no limits, so there is nothing to check.
        if (definition.limits.kind == SettingLimits::Kind::Any)
            continue;
        const bool number = definition.type == SettingType::Int || definition.type == SettingType::Single
                            || definition.type == SettingType::Double;
        EXPECT_TRUE(number) << definition.key;
        // Int rows keep their default in intDefault and real types keep theirs in realDefault;
        // either one is widened to double for allows().
        const double defaultValue = definition.type == SettingType::Int ? definition.intDefault : definition.realDefault;
        EXPECT_TRUE(definition.limits.allows(defaultValue)) << definition.key;
    }
}

TEST(SettingsTable, OnlyTheHandTypedKeysAreReadOnly)
{
    // Comparing whole sets fails on a read-only key that is missing as well as on an extra one.
    const std::set<std::pair<std::string, std::string>> expected{
        {"Station", "EWFF"}, {"Station", "EWtempdiff"}, {"Station", "Logging"}, {"Station", "SpecialLog"},
        {"Wunderground", "Logging"}};
    std::set<std::pair<std::string, std::string>> readOnly;
    for (const SettingDefinition& definition : settingTable()) {
        if (definition.readOnly)
            readOnly.emplace(definition.section, definition.key);
    }
    EXPECT_EQ(readOnly, expected);
}

TEST(SettingsTable, ExtraFileHelpersNameTheKeysOfTheirEntry)
{
    struct Field {
        Setting (*helper)(int);
        const char* stem;
        SettingType type;
    };
    const Field fields[] = {{extraLocal, "ExtraLocal", SettingType::String},
                            {extraRemote, "ExtraRemote", SettingType::String},
                            {extraProcess, "ExtraProcess", SettingType::Bool},
                            {extraBinary, "ExtraBinary", SettingType::Bool},
                            {extraRealtime, "ExtraRealtime", SettingType::Bool}};
    // Every one of the kExtraFileCount entries has five keys; for n = 3 they are ExtraLocal3,
    // ExtraRemote3, ExtraProcess3, ExtraBinary3 and ExtraRealtime3, all in section "FTP site".
    for (int n = 0; n < kExtraFileCount; ++n) {
        for (const Field& field : fields) {
            const SettingDefinition& definition = definitionOf(field.helper(n));
            EXPECT_EQ(QByteArray(definition.key), QByteArray(field.stem) + QByteArray::number(n));
            EXPECT_EQ(definition.type, field.type) << definition.key;
            EXPECT_STREQ(definition.section, "FTP site");
        }
    }
}

TEST(SettingsTable, AlarmHelpersFollowTheAlarmOrder)
{
    const char* const thresholds[] = {"alarmlowtemp",       "alarmhightemp",     "alarmlowpress", "alarmhighpress",
                                      "alarmhighraintoday", "alarmhighrainrate", "alarmhighgust", "alarmhighwind"};
    const char* const stems[] = {"LowTempAlarm",       "HighTempAlarm",     "LowPressAlarm", "HighPressAlarm",
                                 "HighRainTodayAlarm", "HighRainRateAlarm", "HighGustAlarm", "HighWindAlarm"};
    // The two arrays run parallel in alarm order; for n = 0 the threshold key is alarmlowtemp and
    // the others are LowTempAlarmSet, LowTempAlarmSound and LowTempAlarmSoundFile.
    for (int n = 0; n < kAlarmCount; ++n) {
        const QByteArray stem(stems[n]);
        EXPECT_STREQ(definitionOf(alarmThreshold(n)).key, thresholds[n]);
        EXPECT_EQ(QByteArray(definitionOf(alarmSet(n)).key), stem + "Set");
        EXPECT_EQ(QByteArray(definitionOf(alarmSound(n)).key), stem + "Sound");
        EXPECT_EQ(QByteArray(definitionOf(alarmSoundFile(n)).key), stem + "SoundFile");
        // The sound file default is filled in at run time rather than taken from the table.
        EXPECT_EQ(definitionOf(alarmSoundFile(n)).runtimeDefault, RuntimeDefault::AlertSound);
    }
}

}  // namespace
}  // namespace brezmor
