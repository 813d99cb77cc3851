/*
 * Tests the Oregon serial readers, WMR-928 and WM-918, at three levels: single frames fed to an
 * OregonReceiver and checked against the handler calls they produce, simulator frames checked and
 * decoded directly, and the whole Program reading a SimulatedOregon console over a
 * pseudo-terminal. Receiver tests build each receiver from the fixture's recording handlers,
 * units, fixed clock, hub and debug log, so every call, debug-window line and battery signal can
 * be compared in order. Frames are hex strings or byte vectors passed through WithChecksum, which
 * appends one checksum byte. Program tests write Brezmor.ini first, then run FormCreate,
 * startStation, event polling and FormClose in that order.
 */
#include "stations/oregon_reader.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/weather_core.h"
#include "core/weather_view.h"
#include "logging/timed_work.h"
#include "oregon_bytes.h"
#include "platform/clock.h"
#include "program.h"
#include "simulated_oregon.h"
#include "support/files.h"
#include "support/recording_handlers.h"
#include "support/run_events.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// Uses QString::arg's default formatting, so the expected texts follow whatever digits the value
// carries. A float literal such as 5.4f is widened to double before formatting, so its digits come
// from the float value rather than from the decimal 5.4.
QString Number(double value)
{
    return QStringLiteral("%1").arg(value);
}

// A receiver of one station type over recording handlers, a fixed clock and
// a hub the test may follow as the debug window and the battery bars do.
class OregonReceiverTest : public ::testing::Test {
protected:
    // Builds a fresh receiver on each call. The last Context entry is the pressure-trend callback,
    // which records "PressureTrendText" into the same call list, so its place right after
    // DoPressure is checked along with the handler calls.
    OregonReceiver receiver(StationType type)
    {
        return OregonReceiver(type, OregonReceiver::Context{m_handlers, m_units, m_clock, m_hub, m_debugLog, [this] {
                                                                m_handlers.calls.append(QStringLiteral("PressureTrendText"));
                                                            }});
    }

    // Lines reach m_debugWindow only after this connection is made, so the test decides when the
    // window counts as open.
    void openDebugWindow()
    {
        QObject::connect(&m_hub, &EngineHub::debugWindowLine, [this](const QString& line) { m_debugWindow << line; });
    }

    // The clock is simulated and never advanced here, so every timestamp in one test formats to
    // the same text.
    [[nodiscard]] QString now() const { return Number(m_clock.now()); }

    // The declaration order matters: m_debugLog is built from m_folder's path, so m_folder must be
    // declared, and therefore constructed, first.
    QTemporaryDir m_folder;
    RecordingHandlers m_handlers;
    Units m_units;
    SimulatedClock m_clock{EncodeDateTime(2026, 1, 15, 12, 0)};
    EngineHub m_hub;
    DebugLog m_debugLog{m_folder.filePath(QStringLiteral("debug.log"))};
    QStringList m_debugWindow;
};

TEST_F(OregonReceiverTest, EachFrameHandsOverItsReadingsInOrderAndEndsTheCycle)
{
    // w is "/" plus the clock time. It ends only the calls that carry a timestamp, such as DoWind,
    // DoRain, DoOutsideTemp and DoPressure; indoor readings and humidity carry none.
    const QString t = now();
    const QString w = QStringLiteral("/") + t;
    struct Case {
        const char* why;
        StationType type;
        std::vector<std::uint8_t> frame;
        QStringList calls;
    };
    // Each WM-918 frame is sized one byte short of its full length, for example 35 - 1, so the
    // checksum byte that WithChecksum appends brings it to that length. Only the listed bytes are
    // set; every other byte stays zero.
    std::vector<std::uint8_t> wm918Humidity(35 - 1, 0x00);
    wm918Humidity[0] = 0x8F;
    wm918Humidity[8] = 0x45;
    wm918Humidity[20] = 0x87;
    std::vector<std::uint8_t> wm918Temperatures(34 - 1, 0x00);
    wm918Temperatures[0] = 0x9F;
    wm918Temperatures[1] = 0x15;
    wm918Temperatures[2] = 0x02;
    wm918Temperatures[16] = 0x34;
    wm918Temperatures[17] = 0x01;
    // This copy differs from the temperatures frame only in bytes 16 and 17, and its case expects
    // the outdoor reading to be left out.
    std::vector<std::uint8_t> wm918NoOutdoor = wm918Temperatures;
    wm918NoOutdoor[16] = 0x00;
    wm918NoOutdoor[17] = 0x0D;
    std::vector<std::uint8_t> wm918Pressure(31 - 1, 0x00);
    wm918Pressure[0] = 0xAF;
    wm918Pressure[3] = 0x37;
    wm918Pressure[4] = 0x01;
    wm918Pressure[5] = 0x01;
    wm918Pressure[6] = 0x08;
    wm918Pressure[18] = 0x08;
    std::vector<std::uint8_t> wm918Wind(27 - 1, 0x00);
    wm918Wind[0] = 0xCF;
    wm918Wind[1] = 0x54;
    wm918Wind[2] = 0x50;
    wm918Wind[3] = 0x22;
    wm918Wind[4] = 0x37;
    wm918Wind[16] = 0x12;
    wm918Wind[21] = 0x20;
    // This copy differs from the wind frame only in byte 16, and its case expects DoWindChill to
    // be left out.
    std::vector<std::uint8_t> wm918DeepChill = wm918Wind;
    wm918DeepChill[16] = 0x70;
    // Each case lists the exact calls in order. Every decoded reading ends with DoStatusPanel. The
    // extra-sensor, minute and clock frames hand over nothing, not even the status panel, although
    // the extra-sensor frame must still pass its checksum.
    const Case cases[] = {
        {"WMR-928 wind", StationType::Wmr928, WithChecksum("FF FF 00 00 25 42 05 37 80 03"),
         {QStringLiteral("DoWind:225/") + Number(5.4f) + u'/' + Number(3.7f) + w, QStringLiteral("DoWindChill:-3") + w,
          QStringLiteral("DoStatusPanel:")}},
        {"WMR-928 rain", StationType::Wmr928, WithChecksum("FF FF 01 10 05 00 25 12 00 00 00 00 00 00 00"),
         {QStringLiteral("DoRain:1225/5") + w, QStringLiteral("DoStatusPanel:")}},
        {"WMR-928 outdoor", StationType::Wmr928, WithChecksum("FF FF 03 20 23 01 78 09"),
         {QStringLiteral("DoOutsideHumidity:78"), QStringLiteral("DoOutsideTemp:") + Number(12.3f) + w,
          QStringLiteral("DoOutsideDewpoint:9"), QStringLiteral("DoStatusPanel:")}},
        {"WMR-928 indoor, partly cloudy", StationType::Wmr928, WithChecksum("FF FF 05 40 15 02 45 00 D1 60 40 80"),
         {QStringLiteral("DoInsideTemp:21.5"), QStringLiteral("DoInsideHumidity:45"), QStringLiteral("DoPressure:1013") + w,
          QStringLiteral("PressureTrendText"), QStringLiteral("DoForecast:Partly Cloudy"),
          QStringLiteral("DoStatusPanel:")}},
        {"WMR-928 indoor, an unknown forecast is an empty one", StationType::Wmr928,
         WithChecksum("FF FF 05 40 15 02 45 00 D1 90 40 80"),
         {QStringLiteral("DoInsideTemp:21.5"), QStringLiteral("DoInsideHumidity:45"), QStringLiteral("DoPressure:1013") + w,
          QStringLiteral("PressureTrendText"), QStringLiteral("DoForecast:"), QStringLiteral("DoStatusPanel:")}},
        {"WMR-928 extended indoor, clear", StationType::Wmr928, WithChecksum("FF FF 06 00 15 02 45 00 9D C0 00 00 06"),
         {QStringLiteral("DoInsideTemp:21.5"), QStringLiteral("DoInsideHumidity:45"), QStringLiteral("DoPressure:1013") + w,
          QStringLiteral("PressureTrendText"), QStringLiteral("DoForecast:Clear"), QStringLiteral("DoStatusPanel:")}},
        {"WMR-928 extended indoor, an unknown forecast keeps the one there is", StationType::Wmr928,
         WithChecksum("FF FF 06 00 15 02 45 00 9D 90 00 00 06"),
         {QStringLiteral("DoInsideTemp:21.5"), QStringLiteral("DoInsideHumidity:45"), QStringLiteral("DoPressure:1013") + w,
          QStringLiteral("PressureTrendText"), QStringLiteral("DoStatusPanel:")}},
        {"WMR-928 extra sensor: checked, nothing handed over", StationType::Wmr928,
         WithChecksum("FF FF 02 00 23 01 78 09"), {}},
        {"WMR-928 minute", StationType::Wmr928, WithChecksum("FF FF 0E 59"), {}},
        {"WMR-928 clock", StationType::Wmr928, WithChecksum("FF FF 0F 59 12 15 01 26"), {}},
        {"WM-918 humidity", StationType::Wm918, WithChecksum(wm918Humidity),
         {QStringLiteral("DoInsideHumidity:45"), QStringLiteral("DoOutsideHumidity:87"), QStringLiteral("DoStatusPanel:")}},
        {"WM-918 temperatures", StationType::Wm918, WithChecksum(wm918Temperatures),
         {QStringLiteral("DoOutsideTemp:") + Number(13.4f) + w, QStringLiteral("DoInsideTemp:21.5"),
          QStringLiteral("DoStatusPanel:")}},
        {"WM-918 temperatures at -50.0 outdoors: the indoor one only", StationType::Wm918, WithChecksum(wm918NoOutdoor),
         {QStringLiteral("DoInsideTemp:21.5"), QStringLiteral("DoStatusPanel:")}},
        {"WM-918 pressure", StationType::Wm918, WithChecksum(wm918Pressure),
         {QStringLiteral("DoOutsideDewpoint:8"), QStringLiteral("DoPressure:1013") + w, QStringLiteral("PressureTrendText"),
          QStringLiteral("DoForecast:Rain"), QStringLiteral("DoStatusPanel:")}},
        {"WM-918 rain", StationType::Wm918, WithChecksum("BF 12 00 00 00 25 12 00 00 00 00 00 00"),
         {QStringLiteral("DoRain:1225/12") + w, QStringLiteral("DoStatusPanel:")}},
        {"WM-918 wind", StationType::Wm918, WithChecksum(wm918Wind),
         {QStringLiteral("DoWind:225/") + Number(5.4f) + u'/' + Number(3.7f) + w, QStringLiteral("DoWindChill:-12") + w,
          QStringLiteral("DoStatusPanel:")}},
        {"WM-918 wind with a chill of -70: no chill", StationType::Wm918, WithChecksum(wm918DeepChill),
         {QStringLiteral("DoWind:225/") + Number(5.4f) + u'/' + Number(3.7f) + w, QStringLiteral("DoStatusPanel:")}},
    };
    for (const Case& c : cases) {
        m_handlers.calls.clear();
        // Each case gets a new receiver, so no half-read bytes or earlier forecast carry over. The
        // "keeps the one there is" case expects no DoForecast call at all.
        OregonReceiver oregon = receiver(c.type);
        oregon.receive(c.frame);
        // QStringList equality compares order as well as content, so a reading handed over out of
        // turn fails the case.
        EXPECT_EQ(m_handlers.calls, c.calls) << c.why;
    }
}

TEST_F(OregonReceiverTest, ReadingsReachTheHandlersInTheConfiguredUnits)
{
    // The same frames as in the first test, now with non-default unit choices. Each expected text
    // is built through the same Units conversion the receiver is expected to apply.
    m_units = Units(UnitChoice{1, 1, 2, 1});
    OregonReceiver wmr928 = receiver(StationType::Wmr928);
    for (const char* frame : {"FF FF 00 00 25 42 05 37 80 03", "FF FF 01 10 05 00 25 12 00 00 00 00 00 00 00",
                              "FF FF 03 20 23 01 78 09", "FF FF 05 40 15 02 45 00 D1 60 40 80"})
        wmr928.receive(WithChecksum(frame));
    const QString w = QStringLiteral("/") + now();
    // Only membership is checked here; order is covered by the per-frame test.
    const QStringList calls = m_handlers.calls;
    for (const QString& expected :
         {QStringLiteral("DoWind:225/") + Number(m_units.WindMSToUser(5.4f)) + u'/' + Number(m_units.WindMSToUser(3.7f)) + w,
          QStringLiteral("DoWindChill:") + Number(m_units.TempCToUser(-3.0f)) + w,
          QStringLiteral("DoRain:") + Number(m_units.RainMMToUser(1225.0f)) + u'/' + Number(m_units.RainMMToUser(5.0f)) + w,
          QStringLiteral("DoOutsideTemp:") + Number(m_units.TempCToUser(12.3f)) + w,
          QStringLiteral("DoOutsideDewpoint:") + Number(m_units.TempCToUser(9.0f)),
          QStringLiteral("DoInsideTemp:") + Number(m_units.TempCToUser(21.5f)),
          QStringLiteral("DoPressure:") + Number(m_units.PressMBToUser(1013.0f)) + w})
        EXPECT_TRUE(calls.contains(expected)) << expected.toStdString() << " in " << calls.join(u' ').toStdString();
    // The unconverted Celsius text must be absent, which shows the conversion actually took place.
    EXPECT_FALSE(calls.contains(QStringLiteral("DoOutsideTemp:") + Number(12.3f) + w)) << "converted";
}

TEST_F(OregonReceiverTest, AFrameWithAWrongChecksumHandsOverNothing)
{
    std::vector<std::uint8_t> wmr928 = WithChecksum("FF FF 03 20 23 01 78 09");
    // Bumping the last byte leaves the WMR-928 payload intact but its checksum wrong.
    ++wmr928.back();
    std::vector<std::uint8_t> wm918 = WithChecksum("BF 12 00 00 00 25 12 00 00 00 00 00 00");
    // Here a payload byte changes while the old checksum stays, which tests the other side of the
    // same check.
    wm918[5] = 0x26;
    receiver(StationType::Wmr928).receive(wmr928);
    receiver(StationType::Wm918).receive(wm918);
    EXPECT_TRUE(m_handlers.calls.isEmpty()) << m_handlers.calls.join(u' ').toStdString();
}

// The debug window hears of every batch of bytes (WMR-928), every frame and
// its checksum; a frame split over two events is whole all the same.
TEST_F(OregonReceiverTest, TheDebugWindowFollowsEveryFrameWhileItIsOpen)
{
    openDebugWindow();
    OregonReceiver wmr928 = receiver(StationType::Wmr928);
    const std::vector<std::uint8_t> frame = WithChecksum("FF FF 03 20 23 01 78 09");
    std::vector<std::uint8_t> bad = frame;
    bad.back() = 0x10;
    // Only the first four of the nine bytes arrive, so the frame is not complete yet and nothing
    // can be handed over.
    wmr928.receive(std::span(frame).first(4));
    EXPECT_TRUE(m_handlers.calls.isEmpty());
    // The remaining five bytes complete the frame. It yields the four outdoor calls: humidity,
    // temperature, dewpoint and status panel.
    wmr928.receive(std::span(frame).subspan(4));
    // The bad copy adds no calls, which is why the count stays at 4 afterwards.
    wmr928.receive(bad);
    EXPECT_EQ(m_handlers.calls.size(), 4);
    // Each batch logs its byte count: 4, then 9 - 4 = 5, then 9 for the bad frame. The bad frame's
    // last byte is 0x10 = 16, while the sound frame ends in C6 = 198, which gives "got 16 expected
    // 198".
    EXPECT_EQ(m_debugWindow, (QStringList{QStringLiteral("Handle data, count=4"), QStringLiteral("Handle data, count=5"),
                                          QStringLiteral("FFFF032023017809C6"),
                                          QStringLiteral("crc OK"), QStringLiteral("Handle data, count=9"),
                                          QStringLiteral("FFFF03202301780910"),
                                          QStringLiteral("crc bad, got 16 expected 198")}));

    m_debugWindow.clear();
    // A WM-918 receiver logs the frame and its checksum verdict but no "Handle data" batch line.
    receiver(StationType::Wm918).receive(WithChecksum("BF 12 00 00 00 25 12 00 00 00 00 00 00"));
    EXPECT_EQ(m_debugWindow, (QStringList{QStringLiteral("BF12000000251200000000000008"), QStringLiteral("crc OK")}));

    m_debugWindow.clear();
    // Only "GetChar error" reaches the window; the port's own message text does not.
    wmr928.readFailed(QStringLiteral("Cannot read from /dev/ttyS0: gone"));
    EXPECT_EQ(m_debugWindow, QStringList{QStringLiteral("GetChar error")});
}

TEST_F(OregonReceiverTest, EachWmr928SensorSetsItsBatteryBar)
{
    std::vector<std::pair<SensorBattery, int>> bars;
    QObject::connect(&m_hub, &EngineHub::sensorBatteryChanged,
                     [&](SensorBattery sensor, int percent) { bars.emplace_back(sensor, percent); });
    // Six frames give five battery signals. The extra sensor's frame (type 02) passes its checksum
    // but sets no bar, and both indoor frame types (05 and 06) set the Indoor bar.
    OregonReceiver wmr928 = receiver(StationType::Wmr928);
    for (const char* frame : {"FF FF 00 00 25 42 05 37 80 03", "FF FF 01 F0 05 00 25 12 00 00 00 00 00 00 00",
                              "FF FF 03 20 23 01 78 09", "FF FF 05 40 15 02 45 00 D1 60 40 80",
                              "FF FF 06 10 15 02 45 00 9D C0 00 00 06", "FF FF 02 F0 23 01 78 09"})
        wmr928.receive(WithChecksum(frame));
    const std::vector<std::pair<SensorBattery, int>> expected{{SensorBattery::Wind, 100},
                                                              {SensorBattery::Rain, 0},
                                                              {SensorBattery::Temperature, 86},
                                                              {SensorBattery::Indoor, 73},
                                                              {SensorBattery::Indoor, 93}};
    EXPECT_EQ(bars, expected) << "the extra sensor's frame is not decoded";
}

TEST_F(OregonReceiverTest, TheDataAvailableEventByStationType)
{
    using Action = OregonDataAvailable::Action;
    struct Case {
        StationType type;
        Action action;
        const char* trace;
    };
    const Case cases[] = {
        {StationType::VantagePro, Action::TraceOnly, "Direct Com port trigger for VP type"},
        {StationType::VantagePro2, Action::TraceOnly, "Direct Com port trigger for VP2 type"},
        {StationType::Wmr928, Action::Wmr928Frames, ""},
        {StationType::Wm918, Action::Wm918Frames, ""},
        {StationType::EasyWeather, Action::TraceOnly, "Direct Com port trigger for EW type"},
        {StationType::FineOffsetUsb, Action::Nothing, ""},
        {StationType::Ws2300, Action::Nothing, ""},
    };
    for (const Case& c : cases) {
        // OregonDataAvailableFor is checked as a plain mapping from station type to an action and
        // a trace text. Non-Oregon types get TraceOnly or Nothing.
        const OregonDataAvailable onData = OregonDataAvailableFor(c.type);
        EXPECT_EQ(onData.action, c.action) << static_cast<int>(c.type);
        EXPECT_EQ(onData.trace, QString::fromLatin1(c.trace)) << static_cast<int>(c.type);
    }

    // The debug log is enabled and flushed so its trace line is on disk before the file is read.
    m_debugLog.setEnabled(true);
    // A sound WMR-928 frame sent to a Vantage Pro 2 receiver must produce only the trace, with no
    // handler calls.
    receiver(StationType::VantagePro2).receive(WithChecksum("FF FF 03 20 23 01 78 09"));
    m_debugLog.flush();
    EXPECT_TRUE(m_handlers.calls.isEmpty());
    EXPECT_TRUE(FileLines(m_folder.filePath(QStringLiteral("debug.log")))
                    .contains(QStringLiteral("Direct Com port trigger for VP2 type")));
}

// Random bytes in random batches: nothing crashes, the frame buffers stay
// within one frame, and every frame that passes its checksum by chance is
// a whole reading cycle.
TEST_F(OregonReceiverTest, AnyByteStreamIsSurvivedWithBoundedBuffers)
{
    // Each station type gets its own generator seeded with 7, so both see the same reproducible
    // stream and a failure can be replayed.
    for (const StationType type : {StationType::Wmr928, StationType::Wm918}) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> batch(1, 300);
        std::uniform_int_distribution<int> anyByte(0, 255);
        // About one byte in five is forced to 0xFF, the byte WMR-928 frames begin with, so frame
        // starts keep appearing amid random bytes.
        std::bernoulli_distribution sync(0.2);
        OregonReceiver oregon = receiver(type);
        std::vector<std::uint8_t> bytes;
        for (int n = 0; n < 2000; ++n) {
            bytes.resize(static_cast<std::size_t>(batch(random)));
            for (std::uint8_t& byte : bytes)
                byte = static_cast<std::uint8_t>(sync(random) ? 0xFF : anyByte(random));
            oregon.receive(bytes);
            // The buffer bound is checked after every batch. ASSERT stops at the first batch that
            // leaves a full frame's worth of bytes or more held.
            ASSERT_LT(oregon.bytesHeld(), kLongestOregonFrame);
        }
        // If random bytes happened to form a sound frame, its cycle must have run to the end, so
        // the last call is the status panel.
        if (!m_handlers.calls.isEmpty()) {
            EXPECT_EQ(m_handlers.calls.back(), QStringLiteral("DoStatusPanel:"));
        }
        // Cleared so the second station type is judged only on its own calls.
        m_handlers.calls.clear();
    }
}

// The simulator's frames decode to the weather it plays, as far as the
// frames can tell it.
TEST(OregonRound, TheSimulatorsFramesAreSoundAndCarryItsWeather)
{
    SimWeather weather;
    // The fractional values check rounding: -4.26 decodes as -4.3, 247.5 as 248, -9.2 as -9 and
    // 3.4 as 3, while the rain values 1234.7 and 2.2 come out as 1234 and 2.
    weather.outdoorTempC = -4.26;
    weather.indoorTempC = 20.5;
    weather.outdoorHumidityPct = 88;
    weather.indoorHumidityPct = 45;
    weather.dewPointC = 3.4;
    weather.windChillC = -9.2;
    weather.relativePressureHpa = 1013.4;
    weather.windMs = 6.0;
    weather.bearingDeg = 247.5;
    weather.rainTotalMm = 1234.7;
    weather.rainLastHourMm = 2.2;
    weather.pressureChange3hHpa = 1.5;
    const TDateTime now = EncodeDateTime(2026, 1, 15, 12, 34);

    int decoded = 0;
    for (const auto& frame : OregonRound(OregonConsole::Wmr928, weather, now)) {
        // Every simulator frame must pass its checksum, including frames that decode to no
        // reading.
        ASSERT_EQ(CheckWmr928Frame(frame).verdict, OregonFrameCheck::Verdict::Sound);
        const Wmr928Decoded result = DecodeWmr928Frame(frame);
        const auto* reading = std::get_if<Wmr928Reading>(&result);
        // Results that are not readings, from the minute, clock and extra-sensor frames, are
        // skipped and not counted.
        if (!reading)
            continue;
        ++decoded;
        if (const auto* wind = std::get_if<Wmr928Wind>(&reading->values)) {
            EXPECT_EQ(wind->directionDeg, 248);
            EXPECT_FLOAT_EQ(wind->gustMs, 6.0f);
            EXPECT_FLOAT_EQ(wind->averageMs, 4.5f);
            EXPECT_EQ(wind->windChillC, -9);
        } else if (const auto* rain = std::get_if<Wmr928Rain>(&reading->values)) {
            EXPECT_EQ(rain->totalMm, 1234);
            EXPECT_EQ(rain->rateMmPerHour, 2);
        } else if (const auto* outdoor = std::get_if<Wmr928Outdoor>(&reading->values)) {
            EXPECT_FLOAT_EQ(outdoor->tempC, -4.3f);
            EXPECT_EQ(outdoor->humidityPct, 88);
            EXPECT_EQ(outdoor->dewPointC, 3);
        } else {
            // std::get throws if the value holds none of the four reading types, and gtest reports
            // that as a failure, so any unexpected reading type fails here.
            const auto& indoor = std::get<Wmr928Indoor>(reading->values);
            EXPECT_FLOAT_EQ(indoor.tempC, 20.5f);
            EXPECT_EQ(indoor.pressureHpa, 1013);
            EXPECT_EQ(indoor.forecast, QStringLiteral("Clear"));
        }
    }
    EXPECT_EQ(decoded, 11) << "seven winds, outdoor, rain and both indoor frames; not the extra sensor, minute or clock";

    for (const auto& frame : OregonRound(OregonConsole::Wm918, weather, now)) {
        ASSERT_EQ(CheckWm918Frame(frame).verdict, OregonFrameCheck::Verdict::Sound);
        const Wm918Decoded result = DecodeWm918Frame(frame);
        // Every WM-918 frame from the simulator must decode as a reading; std::get throws
        // otherwise.
        const auto& reading = std::get<Wm918Reading>(result);
        if (const auto* wind = std::get_if<Wm918Wind>(&reading)) {
            EXPECT_EQ(wind->directionDeg, 248);
            EXPECT_FLOAT_EQ(wind->gustMs, 6.0f);
            EXPECT_EQ(wind->windChillC, -9);
        } else if (const auto* temperatures = std::get_if<Wm918Temperatures>(&reading)) {
            EXPECT_EQ(temperatures->outdoorC, -4.3f);
            EXPECT_FLOAT_EQ(temperatures->indoorC, 20.5f);
        } else if (const auto* pressure = std::get_if<Wm918Pressure>(&reading)) {
            EXPECT_EQ(pressure->pressureHpa, 1013);
            EXPECT_EQ(pressure->forecast, QStringLiteral("Clear"));
        } else if (const auto* rain = std::get_if<Wm918Rain>(&reading)) {
            EXPECT_EQ(rain->totalMm, 1234);
        } else {
            EXPECT_EQ(std::get<Wm918Humidity>(reading).outdoorPct, 88);
        }
    }
}

// The whole program on a simulated console over a pseudo-terminal.
class OregonProgramTest : public ::testing::Test {
protected:
    // The INI text uses CRLF line ends. RolloverHour is pinned to 0, and the serial device path is
    // given as ComPortName.
    void writeSettings(int type, const QString& device)
    {
        QFile settings(m_root.filePath(QStringLiteral("Brezmor.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Station]\r\nType=%1\r\nRolloverHour=0\r\nComPortName=%2\r\n")
                           .arg(type)
                           .arg(device)
                           .toUtf8());
    }

    void startProgram()
    {
        ASSERT_TRUE(m_program.FormCreate());
        // The connections are made before startStation, so the earliest station messages and
        // battery changes are caught.
        QObject::connect(&m_program.hub(), &EngineHub::stationMessage,
                         [this](const QString& text) { m_messages << text; });
        QObject::connect(&m_program.hub(), &EngineHub::sensorBatteryChanged,
                         [this](SensorBattery sensor, int percent) { m_batteries[sensor] = percent; });
        m_program.startStation();
    }

    [[nodiscard]] bool everythingArrived() const
    {
        const CurrentConditions& c = m_program.view().conditions();
        // Each test counts as complete only when every reading kind has replaced its starting
        // value: outdoor temperature flag, pressure, rain, wind, both humidities and a forecast
        // other than "Not available".
        return c.outdoorTempReceived && c.pressure > 900.0f && c.rainCounter > 0.0f && c.windAverage > 0.0f &&
               c.indoorHumidity > 0 && c.outdoorHumidity > 0 && c.forecast != QStringLiteral("Not available");
    }

    [[nodiscard]] QStringList programLog(const char* containing) const
    {
        return ProgramLogLines(m_root.path()).filter(QString::fromLatin1(containing));
    }

    static OregonMode::Options Console(OregonConsole console, double noiseRate = 0.0, double badChecksumRate = 0.0)
    {
        OregonMode::Options options;
        options.console = console;
        // Frames come every 20 ms, so the waits in these tests stay short.
        options.framePeriod = 20ms;
        options.noiseRate = noiseRate;
        options.badChecksumRate = badChecksumRate;
        return options;
    }

    QTemporaryDir m_root;
    SimulatedClock m_clock{EncodeDateTime(2026, 1, 15, 14, 0)};
    // Built after m_root and m_clock, which come first in declaration order and are passed in
    // here.
    Program m_program{m_root.path(), m_clock,
                      RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)), ClockDrive::Live};
    QStringList m_messages;
    std::map<SensorBattery, int> m_batteries;
};

TEST_F(OregonProgramTest, AWmr928IsReadLiveWithItsBatteryBars)
{
    SimulatedOregon station(Console(OregonConsole::Wmr928), m_clock.now());
    // Type 2 selects the WMR-928 reader, as the "WMR928:" log line checked below confirms. The
    // settings must exist before startProgram calls FormCreate.
    writeSettings(2, station.devicePath());
    station.run();
    startProgram();
    // Timed work must already have started when startStation returns, before any event loop has
    // run.
    EXPECT_TRUE(m_program.timedWorkStarted()) << "at once, with the port open";
    EXPECT_TRUE(m_program.timedWork().stationStarted());
    // The wait also needs all four battery bars, because the readings can be complete before the
    // last bar has arrived.
    RunEventsUntil([&] { return everythingArrived() && m_batteries.size() == 4; });
    EXPECT_TRUE(everythingArrived());
    const CurrentConditions& c = m_program.view().conditions();
    EXPECT_GT(c.outdoorTemp, -20.0f);
    EXPECT_LT(c.outdoorTemp, 40.0f);
    EXPECT_GT(c.rainCounter, 100.0f);
    const std::map<SensorBattery, int> expected{
        {SensorBattery::Wind, 93}, {SensorBattery::Rain, 86}, {SensorBattery::Temperature, 80}, {SensorBattery::Indoor, 100}};
    // These percentages come from the simulated console, not from the frames in the receiver
    // tests.
    EXPECT_EQ(m_batteries, expected);
    EXPECT_EQ(programLog("WMR928: ComPort opened").size(), 1);
    EXPECT_TRUE(m_messages.isEmpty());
    m_program.FormClose();
}

TEST_F(OregonProgramTest, AWm918IsReadLiveWithoutBatteryBars)
{
    SimulatedOregon station(Console(OregonConsole::Wm918), m_clock.now());
    writeSettings(3, station.devicePath());
    station.run();
    startProgram();
    RunEventsUntil([&] { return everythingArrived(); });
    EXPECT_TRUE(everythingArrived());
    // The WM-918 reader raises no battery signals at all.
    EXPECT_TRUE(m_batteries.empty());
    EXPECT_EQ(programLog("WM918: ComPort opened").size(), 1);
    m_program.FormClose();
}

// Noise before half the frames and a wrong checksum on a quarter: the
// readings still come, from the frames that are whole.
TEST_F(OregonProgramTest, ANoisyLineStillDeliversTheSoundFrames)
{
    // Each station type gets its own local Program in the same folder. writeSettings overwrites
    // Brezmor.ini for it, and FormClose ends it before the next pass.
    for (const auto& [type, console] : {std::pair{2, OregonConsole::Wmr928}, {3, OregonConsole::Wm918}}) {
        // The two rates are the share of frames preceded by noise (0.5) and the share sent with a
        // wrong checksum (0.25).
        SimulatedOregon station(Console(console, 0.5, 0.25), m_clock.now());
        writeSettings(type, station.devicePath());
        station.run();
        Program program(m_root.path(), m_clock,
                        RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)), ClockDrive::Live);
        ASSERT_TRUE(program.FormCreate());
        program.startStation();
        const auto arrived = [&] {
            const CurrentConditions& c = program.view().conditions();
            return c.outdoorTempReceived && c.pressure > 900.0f && c.rainCounter > 0.0f && c.windAverage > 0.0f;
        };
        const OregonMode::Counts& sent = station.mode().counts();
        // The wait also needs at least five bad checksums and five noise bursts to have been sent,
        // so the readings are shown to arrive despite both.
        RunEventsUntil([&] { return arrived() && sent.badChecksums >= 5 && sent.noiseBursts >= 5; });
        EXPECT_TRUE(arrived()) << type;
        EXPECT_GE(sent.badChecksums, 5) << type;
        EXPECT_GE(sent.noiseBursts, 5) << type;
        program.FormClose();
    }
}

TEST_F(OregonProgramTest, APortThatCannotBeOpenedIsToldAndNothingMoreStarts)
{
    // The path lies under a folder that does not exist, so opening the port fails.
    writeSettings(2, m_root.filePath(QStringLiteral("no-such-folder/tty")));
    startProgram();
    RunEventsUntil([&] { return !m_messages.isEmpty(); });
    EXPECT_EQ(m_messages, QStringList{CannotOpenSerialPortText()});
    // The shared message text goes to the user, while the program log line also carries the
    // failing path.
    ASSERT_EQ(programLog("WMR928: Cannot open the serial port.").size(), 1);
    EXPECT_TRUE(programLog("WMR928: Cannot open the serial port.").front().contains(QStringLiteral("no-such-folder/tty")))
        << "the port's own reason goes to the program log";
    // The extra 100 of event time lets anything started late show up before the not-started checks
    // below.
    RunEventsFor(100);
    EXPECT_FALSE(m_program.timedWorkStarted());
    EXPECT_FALSE(m_program.timedWork().stationStarted());
    // A reader still exists after the failed open; it is the later station start that is withheld.
    ASSERT_NE(m_program.reader(), nullptr);
    m_program.FormClose();
}

TEST(MakeStationReader, AnOregonStationWithoutAPortHasNoReader)
{
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 14, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                    ClockDrive::Live);
    QFile settings(root.filePath(QStringLiteral("Brezmor.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The settings give Port=0 and no ComPortName, which leaves the reader unset.
    settings.write("[Station]\r\nType=3\r\nPort=0\r\n");
    settings.close();
    ASSERT_TRUE(program.FormCreate());
    program.startStation();
    // Unlike the failed open above, a missing port gives no reader, yet the station's timed work
    // still starts.
    EXPECT_EQ(program.reader(), nullptr);
    EXPECT_TRUE(program.timedWork().stationStarted());
    EXPECT_EQ(ProgramLogLines(root.path()).filter(QStringLiteral("Oregon: No serial port set")).size(), 1);
    program.FormClose();
}

}  // namespace
}  // namespace brezmor
