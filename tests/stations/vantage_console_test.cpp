/*
 * Tests VantageConsole, the serial client, against VantageSimulatorThread, which plays a console
 * on a pseudo-terminal inside a temporary folder. Free helpers come first: converting the
 * console's raw imperial values into the units a VantageUnitsRecord chooses, taking the rain gauge
 * size from setup bits, and the trend, forecast and battery texts. The fixture opens the port,
 * initialises the station and sets kMetric before any reading. Simulator settings inject faults: a
 * lossy wake, silence, bad LOOP packets or pages, and different answers to a download stamp. The
 * simulator logs every command and page it handles, so tests can count how often the console
 * asked.
 */
#include "stations/vantage/vantage_console.h"

#include "vantage_mode.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// The simulator answers at once; only a silent console waits these out.
const VantageTimings kQuick{300ms, 3, 2000ms, 50ms, 3};

// °C, mm, hPa, km/h.
const VantageUnitsRecord kMetric{1, 1, 3, 2, 0};

TEST(VantageUnitConversion, SpotValuesInEachUnit)
{
    // Each variant differs from kMetric in one field. A third field of 2 gives millibars, a fourth
    // of 3 or 1 gives m/s or knots, a second of 0 gives inches of rain, and a fourth of 0xFF is an
    // unknown unit. The second argument is the gauge size in mm per tip, or nullopt when it is
    // unknown.
    const VantageUnitConversion metric{kMetric, 0.2};
    const VantageUnitConversion millibars{{1, 1, 2, 2, 0}, 0.2};
    const VantageUnitConversion metresPerSecond{{1, 1, 3, 3, 0}, 0.2};
    const VantageUnitConversion knots{{1, 1, 3, 1, 0}, 0.2};
    const VantageUnitConversion inchesOfRain{{1, 0, 3, 2, 0}, 0.2};
    const VantageUnitConversion unknownGauge{kMetric, std::nullopt};
    const VantageUnitConversion unknownWind{{1, 1, 3, 0xFF, 0}, 0.2};
    const VantageUnitConversion imperial{{0, 0, 0, 0, 0}, 0.254};
    // 29.921 inHg is 1013.25 hPa. Millibars give the same number, and all-zero units leave the raw
    // inHg unchanged.
    EXPECT_NEAR(metric.pressure(29.921), 1013.25, 0.01);
    EXPECT_NEAR(millibars.pressure(29.921), 1013.25, 0.01) << "millibars";
    EXPECT_NEAR(imperial.pressure(29.921), 29.921, 1e-4);
    // 10 mph is 16.09 km/h, 4.47 m/s and 8.69 knots.
    EXPECT_NEAR(metric.windSpeed(10), 16.09, 0.005);
    EXPECT_NEAR(metresPerSecond.windSpeed(10), 4.47, 0.005) << "m/s";
    EXPECT_NEAR(knots.windSpeed(10), 8.69, 0.005) << "knots";
    EXPECT_NEAR(imperial.windSpeed(10), 10.0, 1e-6);
    // Rain is tips times the gauge size: 3 × 0.2 mm = 0.6 mm, which is 0.6 / 25.4 = 0.02362 in.
    // With the 0.254 mm gauge and inch units, 3 tips give 0.03 in.
    EXPECT_NEAR(metric.rain(3), 0.6, 1e-6) << "three tips of a 0.2 mm gauge";
    EXPECT_NEAR(inchesOfRain.rain(3), 0.02362, 1e-5) << "the same in inches";
    EXPECT_NEAR(imperial.rain(3), 0.03, 1e-6) << "an 0.01 in gauge";
    // -4.5 °F converts as (-4.5 - 32) × 5/9 = -20.28 °C.
    EXPECT_NEAR(metric.temperature(-4.5), -20.28, 0.005);
    EXPECT_NEAR(imperial.temperature(-4.5), -4.5, 1e-6);
    // 0.045 in × 25.4 = 1.143 mm.
    EXPECT_NEAR(metric.rainInches(0.045), 1.143, 1e-4);

    // kVantageNoValue is returned for a missing input, for a gauge of unknown size and for an
    // unknown unit code.
    EXPECT_EQ(metric.temperature(std::nullopt), kVantageNoValue) << "a dash stays no value";
    EXPECT_EQ(unknownGauge.rain(3), kVantageNoValue)
        << "rain from a gauge of unknown size is not guessed";
    EXPECT_EQ(unknownWind.windSpeed(10), kVantageNoValue) << "a unit nobody knows";
}

TEST(VantageUnitConversion, TheRainGaugeSizeComesFromTheSetupBits)
{
    // Bits 0x30 of the setup byte pick the gauge: 0x00 is 0.254 mm, 0x10 is 0.2 mm, 0x20 is 0.1
    // mm, and 0x30 matches none. 0xCF has both of those bits clear, so it reads as 0.254 mm.
    EXPECT_NEAR(*VantageRainClickMm(0x00), 0.254, 1e-9);
    EXPECT_NEAR(*VantageRainClickMm(0x10), 0.2, 1e-9);
    EXPECT_NEAR(*VantageRainClickMm(0x20), 0.1, 1e-9);
    EXPECT_NEAR(*VantageRainClickMm(0xCF), 0.254, 1e-9) << "the other bits are other settings";
    EXPECT_EQ(VantageRainClickMm(0x30), std::nullopt);
}

TEST(VantageTexts, TrendForecastAndBatteryTexts)
{
    // A trend of -60 falls rapidly and 20 rises slowly. A missing trend gives an empty text rather
    // than a guess.
    EXPECT_EQ(VantageTrendText(-60), QStringLiteral("Falling Rapidly"));
    EXPECT_EQ(VantageTrendText(20), QStringLiteral("Rising Slowly"));
    EXPECT_EQ(VantageTrendText(std::nullopt), QString());
    EXPECT_EQ(VantageForecastText(0x13), QStringLiteral("Mostly cloudy, rain or snow within 12 hours"));
    EXPECT_EQ(VantageForecastText(0x01), QString()) << "rain alone is no combination the console shows";
    EXPECT_EQ(VantageTransmitterBatteryText(0), QStringLiteral("ok"));
    // The battery byte is a bit mask, and 0x05 has bits 0 and 2 set, which the text reports as
    // transmitters 1 and 3.
    EXPECT_EQ(VantageTransmitterBatteryText(0x05), QStringLiteral("low: 1, 3"));
}

class VantageConsoleTest : public ::testing::Test {
protected:
    // May be called again within one test to restart with other settings, which replaces both the
    // simulator and the console. The port opens at 19200 baud and must return 0.
    void startConsole(VantageSimulatorSettings settings = {})
    {
        m_simulator = std::make_unique<VantageSimulatorThread>(std::move(settings), m_folder.filePath(QStringLiteral("tty")));
        m_console = std::make_unique<VantageConsole>(kQuick);
        ASSERT_EQ(m_console->openPort(m_simulator->devicePath(), 19200), 0) << m_console->lastError().toStdString();
    }

    void initialise()
    {
        ASSERT_EQ(m_console->initialiseStation(), 0) << m_console->lastError().toStdString();
        // Units are set after initialiseStation, and every reading after this point is converted
        // to kMetric.
        m_console->setUnits(kMetric);
    }

    // Counts the logged commands whose text is exactly this name, such as "LOOP 1".
    [[nodiscard]] int commandsNamed(const QString& name) const { return int(m_simulator->simulator().commands().count(name)); }

    QTemporaryDir m_folder;
    std::unique_ptr<VantageSimulatorThread> m_simulator;
    std::unique_ptr<VantageConsole> m_console;
};

TEST_F(VantageConsoleTest, InitialisesAndReadsCurrentDataInTheUnitsSet)
{
    startConsole();
    initialise();
    // The archive interval and the 0.2 mm gauge come from the simulator during initialisation, not
    // from the test.
    EXPECT_EQ(m_console->archiveIntervalMinutes(), 30);
    EXPECT_NEAR(m_console->rainClickMm().value_or(0.0), 0.2, 1e-9);
    ASSERT_EQ(m_console->loadCurrentData(), 0) << m_console->lastError().toStdString();

    // Raw simulator values after conversion: (52.3 - 32) × 5/9 = 11.28 °C, 30.012 inHg ≈ 1016.33
    // hPa, and 12 mph × 1.609 = 19.31 km/h.
    EXPECT_NEAR(m_console->outsideTemperature(), 11.28, 0.005) << "52.3 °F";
    EXPECT_NEAR(m_console->insideTemperature(), 21.22, 0.005) << "70.2 °F";
    EXPECT_EQ(m_console->outsideHumidity(), 76);
    EXPECT_EQ(m_console->insideHumidity(), 41);
    EXPECT_NEAR(m_console->barometer(), 1016.33, 0.01) << "30.012 inHg";
    EXPECT_EQ(m_console->windDirection(), 225);
    EXPECT_NEAR(m_console->value(VantageValue::WindSpeed), 19.31, 0.005) << "12 mph";
    EXPECT_NEAR(m_console->value(VantageValue::WindAverage), 14.48, 0.005) << "9 mph";
    const int seasonClicks = m_simulator->simulator().seasonRainClicks();
    // The expected total follows whatever season count the simulator holds, times the 0.2 mm
    // gauge.
    EXPECT_NEAR(m_console->value(VantageValue::RainTotal), seasonClicks * 0.2, 1e-3) << "the season's tips of 0.2 mm";
    EXPECT_EQ(m_console->value(VantageValue::RainRate), 0.0f);
    EXPECT_NEAR(m_console->value(VantageValue::Evapotranspiration), 1.143, 1e-4) << "0.045 in";
    EXPECT_NEAR(m_console->value(VantageValue::UvIndex), 2.2, 1e-6);
    EXPECT_NEAR(m_console->value(VantageValue::ConsoleBatteryVolts), 4.73, 0.005);
    EXPECT_EQ(m_console->solarRadiation(), 245);
    EXPECT_NEAR(m_console->dewPoint(), 7.1, 0.1) << "from 11.3 °C at 76 %";
    EXPECT_NEAR(m_console->windChill(), 11.28, 0.005) << "above 10 °C the chill is the air's temperature";
    EXPECT_EQ(m_console->text(VantageTextKind::PressureTrend).text, QStringLiteral("Falling Slowly"));
    EXPECT_EQ(m_console->text(VantageTextKind::Forecast).text, QStringLiteral("Partly cloudy"));
    EXPECT_EQ(m_console->text(VantageTextKind::TransmitterBattery).text, QStringLiteral("ok"));
    // One LOOP 1 command for one read: a good first packet is never asked for again.
    EXPECT_EQ(commandsNamed(QStringLiteral("LOOP 1")), 1);
}

TEST_F(VantageConsoleTest, AConsoleThatLosesItsFirstByteWakesOnTheNextCall)
{
    VantageSimulatorSettings settings;
    // With lossyWake the simulator drops the first byte of each wake-up, so every loadCurrentData
    // must recover from it on its own.
    settings.lossyWake = true;
    startConsole(settings);
    initialise();
    // It sleeps again after each packet, and loses the next first byte too.
    for (int cycle = 0; cycle < 2; ++cycle)
        EXPECT_EQ(m_console->loadCurrentData(), 0) << m_console->lastError().toStdString();
}

TEST_F(VantageConsoleTest, ASilentConsoleFailsTheInitialisationNamingTheDevice)
{
    VantageSimulatorSettings settings;
    settings.silent = true;
    startConsole(settings);
    // A console that never answers fails initialisation with kVantageNoAnswer, and the error text
    // carries the device path so the user can see which port was tried.
    EXPECT_EQ(m_console->initialiseStation(), kVantageNoAnswer);
    EXPECT_TRUE(m_console->lastError().contains(m_simulator->devicePath())) << m_console->lastError().toStdString();
    EXPECT_EQ(m_console->loadCurrentData(), kVantageNoCurrentData) << "and later calls fail the same way";
    EXPECT_EQ(m_console->outsideTemperature(), kVantageNoValue);
}

TEST_F(VantageConsoleTest, AGarbledPacketIsAskedForAgainAndPersistentGarbleFails)
{
    VantageSimulatorSettings settings;
    settings.badLoopPackets = 1;
    startConsole(settings);
    initialise();
    EXPECT_EQ(m_console->loadCurrentData(), 0) << m_console->lastError().toStdString();
    // badLoopPackets = 1 spoils only the first packet, so exactly one retry fetches a good one.
    EXPECT_EQ(commandsNamed(QStringLiteral("LOOP 1")), 2) << "one bad, one good";

    VantageSimulatorSettings always;
    // 1000 bad packets outlast every retry, so the console sends LOOP 1 exactly blockAttempts
    // times, gives up and reports a CRC error.
    always.badLoopPackets = 1000;
    startConsole(always);
    initialise();
    EXPECT_EQ(m_console->loadCurrentData(), kVantageNoCurrentData);
    EXPECT_TRUE(m_console->lastError().contains(QStringLiteral("CRC"))) << m_console->lastError().toStdString();
    EXPECT_EQ(commandsNamed(QStringLiteral("LOOP 1")), kQuick.blockAttempts);
    EXPECT_EQ(m_console->value(VantageValue::WindSpeed), kVantageNoValue) << "nothing from a packet that failed";
}

TEST_F(VantageConsoleTest, ADownloadBringsOnlyTheRecordsAfterTheTimeAskedFor)
{
    // 18 records, half an hour apart, on four pages.
    const VantageSimulatorSettings base;
    // A simulator made only for its archive gives the stored records to compare with. Record 6 has
    // 18 - 7 = 11 records after it.
    const std::vector<VantageArchiveEntry> archive = VantageSimulator(base).archive();
    ASSERT_EQ(archive.size(), 18u);
    // Ten minutes after record 6, and so between it and record 7, which is half an hour later.
    const TDateTime between = archive[6].time + 10 * kOneMinute;
    // With wholeArchiveUnlessExact, the simulator answers a stamp that matches no record with the
    // whole archive. The console must still keep only the records after the time asked for, so
    // both kinds of answer give 11, and a time past the newest record gives 0.
    const struct {
        const char* why;
        TDateTime after;
        bool wholeArchiveUnlessExact;
        std::size_t expected;
    } cases[] = {
        {"the stamp of a stored record", archive[6].time, true, 11},
        {"a stamp between records answered with everything", between, true, 11},
        {"a stamp between records answered from the next one", between, false, 11},
        {"no last update: everything", 0.0, true, 18},
        {"the newest record: nothing new", archive.back().time, true, 0},
        {"after the newest record, answered with everything", archive.back().time + kOneHour, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        VantageSimulatorSettings settings = base;
        settings.wholeArchiveUnlessExact = c.wholeArchiveUnlessExact;
        startConsole(settings);
        initialise();
        std::vector<int> progress;
        m_console->setDownloadProgress([&](int percent) { progress.push_back(percent); });
        const QDate date = DateOf(c.after);
        // archiveRecordsSince takes the time as separate fields, so the minute of day is split up:
        // 14:30 is 870, giving minute 870 % 60 = 30 and hour 870 / 60 = 14.
        const int minutes = MinuteOfDay(c.after);
        const std::int32_t count = m_console->archiveRecordsSince(minutes % 60, minutes / 60, date.day(), date.month(), date.year());
        EXPECT_TRUE(m_console->lastError().isEmpty()) << m_console->lastError().toStdString();
        ASSERT_EQ(count, std::int32_t(c.expected));
        for (std::int32_t index = 0; index < count; ++index) {
            const VantageArchiveRecord record = m_console->archiveRecord(std::int16_t(index));
            // The records returned are the last c.expected of the archive, oldest first, so index
            // i matches archive[18 - expected + i].
            const VantageArchiveEntry& stored = archive[archive.size() - c.expected + std::size_t(index)];
            EXPECT_EQ(EncodeDateTime(record.year, record.month, record.day, record.minutesOfDay / 60,
                                     record.minutesOfDay % 60),
                      stored.time)
                << "record " << index << ", oldest first";
        }
        if (count > 0) {
            // The progress callback must end at 100 whenever anything was downloaded.
            EXPECT_EQ(progress.back(), 100);
            const VantageArchiveRecord first = m_console->archiveRecord(0);
            const VantageArchiveEntry& stored = archive[archive.size() - c.expected];
            // The first record's fields are checked against the stored raw values: tenths of °F
            // converted to °C, tips × 0.2 mm, and the high-wind direction code passed through
            // unchanged.
            EXPECT_NEAR(first.outsideTemperature, (*stored.outsideTempTenthsF / 10.0 - 32) * 5 / 9, 1e-3);
            EXPECT_NEAR(first.rainfall, *stored.rainClicks * 0.2, 1e-6);
            EXPECT_EQ(first.highWindDirection, *stored.windHighDirectionCode);
            EXPECT_EQ(first.intervalMinutes, 30);
        }
    }
}

TEST_F(VantageConsoleTest, AGarbledPageIsSentAgainAndAPageThatNeverArrivesWholeEndsTheDownload)
{
    VantageSimulatorSettings once;
    once.badPages = 1;
    startConsole(once);
    initialise();
    // All 18 records arrive even though one page was bad, because that page is sent once more.
    EXPECT_EQ(m_console->archiveRecordsSince(0, 0, 0, 0, 0), 18);
    EXPECT_EQ(m_simulator->simulator().pagesSent(), 5) << "four pages and one sent again";

    VantageSimulatorSettings always;
    always.badPages = 1000;
    startConsole(always);
    initialise();
    // When every page is bad, the download returns 0 after blockAttempts pages and names a CRC
    // error. The LOOP read that follows must still succeed.
    EXPECT_EQ(m_console->archiveRecordsSince(0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(m_console->lastError().contains(QStringLiteral("CRC"))) << m_console->lastError().toStdString();
    EXPECT_EQ(m_simulator->simulator().pagesSent(), kQuick.blockAttempts);
    EXPECT_EQ(m_console->loadCurrentData(), 0) << "the console was told to stop sending: "
                                               << m_console->lastError().toStdString();
}

TEST_F(VantageConsoleTest, TheClockAndTheBarometerCommand)
{
    startConsole();
    initialise();
    // Fields as the asserts below read them: minute 7, hour 10, day 31, month 3 and year 2024.
    // Seconds are sent as 0.
    m_console->setConsoleClock(VantageClockRecord{7, 10, 31, 3, 2024});
    EXPECT_TRUE(m_console->lastError().isEmpty()) << m_console->lastError().toStdString();
    const std::optional<VantageClockTime> set = m_simulator->simulator().timeSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->year, 2024);
    EXPECT_EQ(set->month, 3);
    EXPECT_EQ(set->day, 31);
    EXPECT_EQ(set->hour, 10) << "hour 10 goes as the byte 0x0A, which no layer may take for a line end";
    EXPECT_EQ(set->minute, 7);
    EXPECT_EQ(set->second, 0);

    // The console must consume this command's answer, so that the next LOOP read does not parse it
    // as a packet.
    m_console->sendCommand(QByteArrayLiteral("BARREAD\n"));
    EXPECT_TRUE(m_console->lastError().isEmpty()) << m_console->lastError().toStdString();
    EXPECT_EQ(m_console->loadCurrentData(), 0) << "the command's answer was let pass: " << m_console->lastError().toStdString();
    // mid(1) drops the first logged command. The rest must be EEBRD 2B 03, sent before
    // setConsoleClock, then SETTIME, BARREAD and LOOP 1 in that order, so each call sends exactly
    // one command.
    EXPECT_EQ(m_simulator->simulator().commands().mid(1),
              (QStringList{QStringLiteral("EEBRD 2B 03"), QStringLiteral("SETTIME"), QStringLiteral("BARREAD"),
                           QStringLiteral("LOOP 1")}));
}

TEST(VantageConsole, APortThatCannotBeOpenedIsError1)
{
    QTemporaryDir folder;
    VantageConsole console(kQuick);
    // A name inside a fresh temporary folder, so no such device exists.
    const QString missing = folder.filePath(QStringLiteral("no-such-tty"));
    EXPECT_EQ(console.openPort(missing, 19200), kVantagePortNotOpened);
    EXPECT_TRUE(console.lastError().contains(missing)) << console.lastError().toStdString();
    // Every later call fails the same way: initialisation returns kVantagePortNotOpened and the
    // download returns 0 records.
    EXPECT_EQ(console.initialiseStation(), kVantagePortNotOpened);
    EXPECT_EQ(console.archiveRecordsSince(0, 0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace brezmor
