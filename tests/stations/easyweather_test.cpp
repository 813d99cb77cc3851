/*
 * Tests the EasyWeather station code in two layers. The first is free functions: splitting a line
 * into items, mapping compass text to a bearing, decoding a 28-item record into readings in the
 * user's units, and finding the last line of a file, fed from strings or a QBuffer. The second is
 * the fixture, which builds an EasyWeatherReader over a simulated clock, a debug log in a
 * temporary folder and RecordingHandlers; the handlers turn every hand-over into one string, so
 * call order and values are checked by a single equality. A settings change is modelled by
 * remake(), so each test sets config before calling it. HangingRead blocks a file read until the
 * test releases it, to show that ticks are skipped meanwhile and that closing the reader does not
 * wait.
 */
#include "stations/easyweather.h"

#include "core/diagnostics.h"
#include "core/messages.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "support/run_events.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brezmor {
namespace {

// BREZMOR_TEST_DATA must expand to a string literal for this concatenation to compile; the folder
// holds the sample .dat files.
const QString kDataFolder = QStringLiteral(BREZMOR_TEST_DATA "/easyweather");

// The last record of Easyweather.dat.
constexpr const char16_t* kRecord =
    u"3,2024-03-08 15:37:52,2024-03-08 15:37:00,30,50,22.0,59,20.0,11.8,19.4,1004.8,1015.2,"
    u"2.1,2,4.5,3,6,SSE,12,0.3,0.3,0.6,1.2,3.0,10.8,123.6";

// Converting to std::string lets gtest compare whole vectors and print readable items when they
// differ.
std::vector<std::string> Strings(const QStringList& list)
{
    std::vector<std::string> strings;
    for (const QString& item : list)
        strings.push_back(item.toStdString());
    return strings;
}

// The record with some items replaced.
QString RecordWith(std::initializer_list<std::pair<int, QString>> changes)
{
    // Indices are item positions after splitting, and each date-time counts as two items. So the
    // direction is item 19 and the rain counter item 27. Each change overwrites one item, and
    // rejoining with commas keeps the comma-separated form.
    QStringList items = SplitEasyWeatherLine(QString::fromUtf16(kRecord));
    for (const auto& [field, text] : changes)
        items[field] = text;
    return items.join(u',');
}

// German regional settings write a decimal comma, which the locale tests need.
const RegionalSettings kGerman = RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));

// The default UnitChoice leaves values as the file has them: the metric tests expect every number
// unchanged, for example 20.0 stays 20.0.
Units MetricUnits(const RegionalSettings& regional = RegionalSettings{})
{
    return Units(UnitChoice{}, regional);
}

Units ImperialUnits()
{
    // Only these four quantities change unit. Humidity and bearing have none, and the decode test
    // expects them unchanged.
    UnitChoice choice;
    choice.wind = static_cast<int>(WindUnit::MilesPerHour);
    choice.temperature = static_cast<int>(TempUnit::Fahrenheit);
    choice.pressure = static_cast<int>(PressureUnit::InchesOfMercury);
    choice.rain = static_cast<int>(RainUnit::Inches);
    return Units(choice, RegionalSettings{});
}

// One splitting case: a reason printed on failure, the input line and the expected items.
struct SplitCase {
    const char* why;
    const char16_t* line;
    std::vector<std::string> items;
};

TEST(EasyWeatherSplit, SeparatesItemsByTheFilesRules)
{
    // Once a line holds any semicolon, only semicolons and blanks separate items. So "22,5;59 x"
    // keeps "22,5" whole while the space still splits "59 x", and "a,b;" gives "a,b" and an empty
    // item.
    const SplitCase cases[] = {
        {"commas separate items", u"a,b,c", {"a", "b", "c"}},
        {"a date and a time are two items", u"1,2024-03-08 15:37:52,30", {"1", "2024-03-08", "15:37:52", "30"}},
        {"a run of spaces and tabs is one separator", u"a  \t b", {"a", "b"}},
        {"control characters separate like spaces", u"a\x01" u"b", {"a", "b"}},
        {"blanks around a comma add no item", u"a , b", {"a", "b"}},
        {"two commas enclose an empty item", u"a,,b", {"a", "", "b"}},
        {"a comma at the end adds an empty item", u"a,b,", {"a", "b", ""}},
        {"blanks at both ends are ignored", u"  a,b \r", {"a", "b"}},
        {"quotes are dropped and keep commas and spaces", u"\"x, y z\",b", {"x, y z", "b"}},
        {"a doubled quote inside quotes is one quote", u"\"say \"\"hi\"\"\",b", {"say \"hi\"", "b"}},
        {"a quote never closed takes the rest", u"a,\"b c", {"a", "b c"}},
        {"an empty line has no items", u"", {}},
        {"a line with a semicolon separates at semicolons: commas stay inside items", u"22,5;59 x",
         {"22,5", "59", "x"}},
        {"two semicolons enclose an empty item", u"a;;b", {"a", "", "b"}},
        {"a semicolon at the end adds an empty item", u"a,b;", {"a,b", ""}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(Strings(SplitEasyWeatherLine(QString::fromUtf16(c.line))), c.items) << c.why;
    }
}

TEST(EasyWeatherBearing, FollowsTheFilesCompassTableExactly)
{
    // The table steps by 22.5 degrees cut to whole degrees: SSE is 7 × 22.5 = 157.5, written 157.
    // North is 360, so 0 can mean no bearing. Matching is exact, so lower case, a leading space or
    // a name outside the table such as ENE gives 0.
    const struct {
        const char16_t* text;
        int bearing;
    } cases[] = {
        {u"N", 360},   {u"NNE", 22},  {u"NE", 45},   {u"NEE", 67},  {u"E", 90},    {u"SEE", 112},
        {u"SE", 135},  {u"SSE", 157}, {u"S", 180},   {u"SSW", 202}, {u"SW", 225},  {u"SWW", 247},
        {u"W", 270},   {u"NWW", 292}, {u"NW", 315},  {u"NNW", 337},
        // Anything else is no bearing at all.
        {u"n", 0},     {u"sse", 0},   {u"ENE", 0},   {u"WNW", 0},   {u"", 0},      {u" N", 0},
        {u"NNEE", 0},  {u"6", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EasyWeatherBearing(QString::fromUtf16(c.text)), c.bearing) << QString::fromUtf16(c.text).toStdString();
}

EasyWeatherReadings Decoded(const QString& line, const Units& units)
{
    // On an error this records a non-fatal failure with the decoder's message and returns default
    // readings. The caller's expectations still run and report each mismatch.
    const EasyWeatherDecode result = DecodeEasyWeatherLine(line, units);
    if (const auto* error = std::get_if<EasyWeatherError>(&result)) {
        ADD_FAILURE() << error->message().toStdString();
        return {};
    }
    return std::get<EasyWeatherReadings>(result);
}

TEST(EasyWeatherDecode, TakesEachQuantityFromItsItemInMetricUnits)
{
    // Items of the sample record used here: 6 inside humidity, 7 inside temp, 8 outside humidity,
    // 9 outside temp, 10 dewpoint, 11 wind chill, 13 pressure, 14 average, 16 gust, 19 direction,
    // 23 rain rate and 27 rain counter.
    const EasyWeatherReadings r = Decoded(QString::fromUtf16(kRecord), MetricUnits());
    EXPECT_EQ(r.insideHumidity, 50);
    EXPECT_FLOAT_EQ(r.insideTemp, 22.0f);
    EXPECT_EQ(r.outsideHumidity, 59);
    EXPECT_FLOAT_EQ(r.outsideTemp, 20.0f);
    EXPECT_FLOAT_EQ(r.dewpoint, 11.8f);
    EXPECT_FLOAT_EQ(r.windChill, 19.4f);
    // Item 12 holds 1004.8 and item 13 holds 1015.2; the reading must come from item 13.
    EXPECT_FLOAT_EQ(r.pressure, 1015.2f) << "sea-level pressure, not the absolute one before it";
    EXPECT_FLOAT_EQ(r.average, 2.1f);
    EXPECT_FLOAT_EQ(r.gust, 4.5f);
    EXPECT_EQ(r.bearing, 157);
    EXPECT_FLOAT_EQ(r.rainRate, 0.6f);
    EXPECT_FLOAT_EQ(r.rainCounter, 123.6f);
}

TEST(EasyWeatherDecode, ConvertsIntoTheUsersUnits)
{
    const EasyWeatherReadings r = Decoded(QString::fromUtf16(kRecord), ImperialUnits());
    // Celsius to Fahrenheit: 20.0 × 9/5 + 32 = 68.0, 22.0 gives 71.6 and 11.8 gives 53.24.
    EXPECT_NEAR(r.outsideTemp, 68.0f, 1e-4) << "the file is always Celsius";
    EXPECT_NEAR(r.insideTemp, 71.6f, 1e-4);
    EXPECT_NEAR(r.dewpoint, 53.24f, 1e-4);
    EXPECT_NEAR(r.windChill, 66.92f, 1e-4);
    // Wind is multiplied by 2.23694, the miles per hour in a metre per second: 4.5 gives 10.0662
    // and 2.1 gives 4.69757. Rain is divided by 25.4: 123.6 gives 4.86614.
    EXPECT_NEAR(r.gust, 10.0662f, 1e-3);
    EXPECT_NEAR(r.average, 4.69757f, 1e-3);
    EXPECT_NEAR(r.pressure, 29.9823f, 1e-3);
    EXPECT_NEAR(r.rainCounter, 4.86614f, 1e-4);
    // 0.6 / 25.4 = 0.023622; the tight tolerance catches a wrong factor on this small value.
    EXPECT_NEAR(r.rainRate, 0.023622f, 1e-5);
    EXPECT_EQ(r.insideHumidity, 50) << "humidity has no unit to convert";
    EXPECT_EQ(r.bearing, 157);
}

TEST(EasyWeatherDecode, AnUnknownDirectionGivesBearingZero)
{
    // An unknown name in item 19 still decodes; only the bearing falls to 0.
    EXPECT_EQ(Decoded(RecordWith({{19, QStringLiteral("ENE")}}), MetricUnits()).bearing, 0);
    EXPECT_EQ(Decoded(RecordWith({{19, QStringLiteral("sse")}}), MetricUnits()).bearing, 0);
}

TEST(EasyWeatherDecode, ReadsTheRegionalDecimalSeparatorWithSemicolonSeparatedItems)
{
    QString line = QString::fromUtf16(kRecord);
    // The order matters. Commas become semicolons first, then points become commas, so "20.0"
    // turns into "20,0" in a semicolon-separated line.
    line.replace(u',', u';').replace(u'.', u',');
    const EasyWeatherReadings r = Decoded(line, MetricUnits(kGerman));
    EXPECT_FLOAT_EQ(r.outsideTemp, 20.0f);
    EXPECT_FLOAT_EQ(r.dewpoint, 11.8f);
    EXPECT_FLOAT_EQ(r.pressure, 1015.2f);
    EXPECT_FLOAT_EQ(r.rainCounter, 123.6f);
    EXPECT_EQ(r.bearing, 157);

    // Semicolon separators with decimal points still read under the German locale, because a point
    // cannot be a thousands mark here.
    line = QString::fromUtf16(kRecord).replace(u',', u';');
    EXPECT_FLOAT_EQ(Decoded(line, MetricUnits(kGerman)).outsideTemp, 20.0f) << "a point can only be a decimal point";
}

TEST(EasyWeatherDecode, ReadsCommaSeparatedItemsWithDecimalPointsUnderEitherLocale)
{
    // A comma-separated line can only carry decimal points, so both locales must read it alike.
    for (const RegionalSettings& regional : {RegionalSettings{}, kGerman}) {
        const EasyWeatherReadings r = Decoded(QString::fromUtf16(kRecord), MetricUnits(regional));
        EXPECT_FLOAT_EQ(r.outsideTemp, 20.0f);
        EXPECT_FLOAT_EQ(r.pressure, 1015.2f);
        EXPECT_FLOAT_EQ(r.rainCounter, 123.6f);
        EXPECT_EQ(r.outsideHumidity, 59);
        EXPECT_EQ(r.bearing, 157);
    }
}

// One decode failure: a reason, the line, the units, and the error kind and message the decoder
// must return.
struct DecodeFailureCase {
    const char* why;
    QString line;
    Units units;
    EasyWeatherError::Kind kind;
    const char* message;
};

TEST(EasyWeatherDecode, SaysWhatIsWrongWithABadLine)
{
    using Kind = EasyWeatherError::Kind;
    // The short line splits into 10 items (1 + 2 + 2 + 5), because each date-time counts twice,
    // against the 28 the record needs.
    const DecodeFailureCase cases[] = {
        {"a blank line", QStringLiteral("  \t"), MetricUnits(), Kind::LastLineEmpty, "the last line is empty"},
        {"too few items", QStringLiteral("4,2024-03-08 16:07:52,2024-03-08 16:07:00,30,50,22.0,59,20.0"),
         MetricUnits(), Kind::TooFewFields, "line has 10 fields, 28 needed"},
        {"an item that is not a number", RecordWith({{9, QStringLiteral("abc")}}), MetricUnits(), Kind::NotANumber,
         "field 9 is not a number: abc"},
        {"an empty item", RecordWith({{27, QString()}}), MetricUnits(), Kind::NotANumber,
         "field 27 is not a number: "},
        {"the first bad item is reported", RecordWith({{9, QStringLiteral("x9")}, {7, QStringLiteral("x7")}}), MetricUnits(), Kind::NotANumber,
         "field 7 is not a number: x7"},
        {"humidity must be whole", RecordWith({{8, QStringLiteral("59.5")}}), MetricUnits(), Kind::NotAWholeNumber,
         "field 8 is not a whole number: 59.5"},
        {"not-a-number text is no number", RecordWith({{13, QStringLiteral("nan")}}), MetricUnits(), Kind::NotANumber,
         "field 13 is not a number: nan"},
        {"a value beyond float range is no number", RecordWith({{16, QStringLiteral("1e39")}}), MetricUnits(),
         Kind::NotANumber, "field 16 is not a number: 1e39"},
        {"a decimal comma where the locale writes decimal points",
         QString::fromUtf16(kRecord).replace(u',', u';').replace(QStringLiteral("22.0"), QStringLiteral("22,0")),
         MetricUnits(), Kind::NotANumber, "field 7 is not a number: 22,0"},
    };
    // Together the cases show this. The first bad item by position is reported (7 before 9,
    // whatever the order of changes). An empty item gives a message ending in ": ". A whole-number
    // item such as humidity refuses 59.5. "nan" and 1e39, beyond float range, are no numbers.
    for (const DecodeFailureCase& c : cases) {
        const EasyWeatherDecode result = DecodeEasyWeatherLine(c.line, c.units);
        const auto* error = std::get_if<EasyWeatherError>(&result);
        ASSERT_NE(error, nullptr) << c.why;
        EXPECT_EQ(error->kind, c.kind) << c.why;
        EXPECT_EQ(error->message().toStdString(), c.message) << c.why;
    }
}

QByteArray ManyRecords(int count, const QByteArray& last)
{
    // Builds count short numbered records, each ending in CR LF, and appends last unchanged, so
    // the last line lies far from the start of the buffer.
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray::number(i) + ",earlier record\r\n";
    return bytes + last;
}

struct LastLineCase {
    const char* why;
    QByteArray bytes;
    QString line;
};

TEST(EasyWeatherLastLine, TakesTheTextAfterTheLastLineEnd)
{
    // The x run is quoted so it stays one item. The line is 10,007 bytes, long enough for the
    // long-line cases.
    const QByteArray longLine = "\"" + QByteArray(10000, 'x') + "\",last";
    // The expected line is the text after the final line end, or before it when the file ends with
    // one. Blank text after it comes back as it is, and a second line end gives an empty line.
    // Byte 0xB0 reads as ° under Windows-1252.
    const LastLineCase cases[] = {
        {"CR LF lines", "first\r\nsecond\r\nlast\r\n", QStringLiteral("last")},
        {"LF lines from another computer", "first\nsecond\nlast\n", QStringLiteral("last")},
        {"no line end after the last record", "first\r\nlast", QStringLiteral("last")},
        {"a single record", "only\r\n", QStringLiteral("only")},
        {"blank text after the final line end is the last line", "first\r\n   ", QStringLiteral("   ")},
        {"a second line end leaves an empty last line", "first\r\nsecond\r\n\r\n", QString()},
        {"a file of one line end", "\r\n", QString()},
        {"far more lines than one window", ManyRecords(5000, "last\r\n"), QStringLiteral("last")},
        {"a last line longer than the first window", ManyRecords(500, longLine + "\r\n"),
         QString::fromLatin1(longLine)},
        {"a long line that is the whole file", longLine, QString::fromLatin1(longLine)},
        {"Windows-1252 text", "first\r\n\xb0" "C\r\n", QStringLiteral("°C")},
    };
    for (const LastLineCase& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const EasyWeatherLine result = ReadEasyWeatherLastLine(buffer);
        const auto* line = std::get_if<QString>(&result);
        ASSERT_NE(line, nullptr) << c.why << ": " << std::get<EasyWeatherError>(result).message().toStdString();
        EXPECT_EQ(line->toStdString(), c.line.toStdString()) << c.why;
    }
}

TEST(EasyWeatherLastLine, RefusesAnEmptyFileAndAnOverlongLine)
{
    // An empty buffer is FileEmpty rather than an empty line. A run longer than
    // kEasyWeatherMaxLineLength with no line end is LineTooLong, whether it stands alone or
    // follows other records.
    const struct {
        const char* why;
        QByteArray bytes;
        EasyWeatherError::Kind kind;
    } cases[] = {
        {"nothing in the file", QByteArray(), EasyWeatherError::Kind::FileEmpty},
        {"no line end in reach", QByteArray(kEasyWeatherMaxLineLength + 1, 'x'), EasyWeatherError::Kind::LineTooLong},
        {"an overlong last line after others", ManyRecords(3, QByteArray(kEasyWeatherMaxLineLength + 1, 'x') + "\r\n"),
         EasyWeatherError::Kind::LineTooLong},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const EasyWeatherLine result = ReadEasyWeatherLastLine(buffer);
        const auto* error = std::get_if<EasyWeatherError>(&result);
        ASSERT_NE(error, nullptr) << c.why;
        EXPECT_EQ(error->kind, c.kind) << c.why;
    }
}

// Writes each call with its arguments, so order and values are checked at once.
class RecordingHandlers final : public QuantityHandlers {
public:
    // Each entry is the name with its arguments in parentheses, for example "DoPressure(1015.20,
    // 15:40:05)".
    std::vector<std::string> calls;

    void DoWind(int bearing, float speed, float average, TDateTime time) override
    {
        add("DoWind", {QString::number(bearing), number(speed), number(average), stamp(time)});
    }
    void DoWindChill(float chill, TDateTime time) override { add("DoWindChill", {number(chill), stamp(time)}); }
    void DoInsideHumidity(int humidity) override { add("DoInsideHumidity", {QString::number(humidity)}); }
    void DoOutsideHumidity(int humidity) override { add("DoOutsideHumidity", {QString::number(humidity)}); }
    void DoOutsideDewpoint(float dewpoint) override { add("DoOutsideDewpoint", {number(dewpoint)}); }
    void DoPressure(float pressure, TDateTime time) override { add("DoPressure", {number(pressure), stamp(time)}); }
    void DoPressureTrendText(const QString& text) override { add("DoPressureTrendText", {text}); }
    void DoInsideTemp(float temperature) override { add("DoInsideTemp", {number(temperature)}); }
    void DoOutsideTemp(float temperature, TDateTime time) override
    {
        add("DoOutsideTemp", {number(temperature), stamp(time)});
    }
    void DoRain(float counter, float rate, TDateTime time) override
    {
        add("DoRain", {number(counter), number(rate), stamp(time)});
    }
    void DoConsoleBattery(float volts) override { add("DoConsoleBattery", {number(volts)}); }
    void DoTransmitterBattery(const QString& text) override { add("DoTransmitterBattery", {text}); }
    void DoForecast(const QString& text) override { add("DoForecast", {QStringLiteral("\"") + text + u'"'}); }
    void DoStatusPanel() override { add("DoStatusPanel", {}); }
    void DoET(float value) override { add("DoET", {number(value)}); }
    void DoUV(float value) override { add("DoUV", {number(value)}); }
    void DoSolarRad(int value) override { add("DoSolarRad", {QString::number(value)}); }

    // Public so the fixture's trend callback records into the same list, which puts its place in
    // the order under test.
    void add(const char* name, const QStringList& arguments)
    {
        calls.push_back(name + ("(" + arguments.join(QStringLiteral(", ")) + ")").toStdString());
    }

private:
    // Two fixed decimals hide float noise: 4.5f prints as 4.50.
    static QString number(float value) { return QString::number(value, 'f', 2); }
    // Only the time of day is kept. The tests expect the simulated clock's 15:40:05, not the
    // record's own 15:37 stamps.
    static QString stamp(TDateTime time) { return ToQDateTime(time).toString(QStringLiteral("HH:mm:ss")); }
};

class EasyWeatherReaderTest : public ::testing::Test {
protected:
    EasyWeatherReaderTest()
    {
        // Logging must be on for errors and skip notices to reach the file that debugLines reads.
        debugLog.setEnabled(true);
        config.type = StationType::EasyWeather;
        config.units = MetricUnits();
        config.easyWeatherFile = kDataFolder + QStringLiteral("/Easyweather.dat");
        // The reader is built from the defaults; tests that change config call remake again.
        remake();
    }

    // A change of settings makes a new reader, as the station dialog does.
    void remake()
    {
        reader.reset();
        // The trend callback appends "PressureTrendText()" to the same call list, so the expected
        // list can place it right after DoPressure.
        reader.emplace(handlers, [this] { handlers.add("PressureTrendText", {}); }, config, clock, debugLog);
    }

    // One tick, and the event loop until its readings are handed over.
    void readAndWait()
    {
        // readOnce only starts the read; the readings arrive through the event loop, which runs
        // until reading() turns false.
        reader->readOnce();
        RunEventsUntil([&] { return !reader->reading(); });
    }

    // The debug log's lines below its header.
    QStringList debugLines()
    {
        // Flushing first makes buffered entries reach the file. A missing file means nothing was
        // logged.
        debugLog.flush();
        QFile file(folder.filePath(QStringLiteral("debug.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Log lines end in CR LF. Dropping the header line makes an error-free run come back
        // empty.
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("Brezmor debug log"));
        return lines;
    }

    QTemporaryDir folder;
    // The fixed clock supplies the 15:40:05 that both the handler stamps and the log prefixes
    // expect.
    SimulatedClock clock{EncodeDateTime(2024, 3, 8, 15, 40, 5)};
    // Members initialise in declaration order, so folder must come before debugLog, which takes
    // its path.
    DebugLog debugLog{folder.filePath(QStringLiteral("debug.log"))};
    ReaderSettings config;
    RecordingHandlers handlers;
    // Optional so that remake can rebuild the reader and a test can destroy it while a read hangs.
    std::optional<EasyWeatherReader> reader;
};

TEST_F(EasyWeatherReaderTest, HandsTheLastRecordOverInTheFixedOrder)
{
    // With the program's own forecast, one DoForecast("") joins just before DoStatusPanel;
    // otherwise no forecast call is made.
    const struct {
        const char* why;
        bool useOwnForecast;
        std::vector<std::string> forecast;
    } cases[] = {
        {"the station's forecast box stays as it is", false, {}},
        {"the program's own forecast is asked for with an empty text", true, {"DoForecast(\"\")"}},
    };
    for (const auto& c : cases) {
        handlers.calls.clear();
        config.ownForecast = c.useOwnForecast;
        remake();
        readAndWait();
        // Values from the sample record: SSE gives 157, and gust 4.5 comes before average 2.1 in
        // DoWind's arguments.
        std::vector<std::string> expected = {
            "DoWind(157, 4.50, 2.10, 15:40:05)",
            "DoWindChill(19.40, 15:40:05)",
            "DoInsideHumidity(50)",
            "DoOutsideHumidity(59)",
            "DoOutsideDewpoint(11.80)",
            "DoPressure(1015.20, 15:40:05)",
            "PressureTrendText()",
            "DoInsideTemp(22.00)",
            "DoOutsideTemp(20.00, 15:40:05)",
            "DoRain(123.60, 0.60, 15:40:05)",
        };
        expected.insert(expected.end(), c.forecast.begin(), c.forecast.end());
        expected.push_back("DoStatusPanel()");
        EXPECT_EQ(handlers.calls, expected) << c.why;
    }
    // A good read writes nothing to the debug log.
    EXPECT_TRUE(debugLines().isEmpty());
}

TEST_F(EasyWeatherReaderTest, ReadsACommaDecimalFileUnderTheMatchingLocale)
{
    config.units = MetricUnits(kGerman);
    config.easyWeatherFile = kDataFolder + QStringLiteral("/comma_decimal.dat");
    remake();
    readAndWait();
    // Ten readings plus DoStatusPanel make 11 calls. On failure the first log line is printed to
    // show why.
    ASSERT_EQ(handlers.calls.size(), 11u) << (debugLines().isEmpty() ? "" : debugLines().front().toStdString());
    EXPECT_EQ(handlers.calls[0], "DoWind(157, 4.50, 2.10, 15:40:05)");
    EXPECT_EQ(handlers.calls[9], "DoRain(123.60, 0.60, 15:40:05)");
}

TEST_F(EasyWeatherReaderTest, ReadsACommaSeparatedFileWithDecimalPointsUnderACommaDecimalLocale)
{
    config.units = MetricUnits(kGerman);
    config.easyWeatherFile = kDataFolder + QStringLiteral("/comma_locale_points.dat");
    remake();
    readAndWait();
    EXPECT_TRUE(debugLines().isEmpty()) << debugLines().join(u'\n').toStdString();
    // This file holds other values, so the whole call list is checked here, not just a few
    // entries.
    const std::vector<std::string> expected = {
        "DoWind(315, 4.80, 2.20, 15:40:05)",
        "DoWindChill(1.60, 15:40:05)",
        "DoInsideHumidity(44)",
        "DoOutsideHumidity(92)",
        "DoOutsideDewpoint(2.30)",
        "DoPressure(1009.40, 15:40:05)",
        "PressureTrendText()",
        "DoInsideTemp(19.60)",
        "DoOutsideTemp(3.40, 15:40:05)",
        "DoRain(418.80, 1.80, 15:40:05)",
        "DoStatusPanel()",
    };
    EXPECT_EQ(handlers.calls, expected);
}

TEST_F(EasyWeatherReaderTest, HandsNothingOverAndLogsOneLineWhenTheFileIsBad)
{
    // A fresh empty folder: its own path names a folder, and a name inside it does not exist.
    QTemporaryDir other;
    const QString missing = other.filePath(QStringLiteral("Easyweather.dat"));
    const struct {
        const char* why;
        QString file;
        QString reason;
    } cases[] = {
        {"the file does not exist", missing, QStringLiteral("file not found: ") + missing},
        {"no file is set", QString(), QStringLiteral("file not found: ")},
        {"the file names a folder", other.path(), QStringLiteral("cannot read the file: ") + other.path()},
        {"the file is empty", kDataFolder + QStringLiteral("/empty.dat"), QStringLiteral("the file is empty")},
        {"the last line is blank", kDataFolder + QStringLiteral("/blank_last_line.dat"),
         QStringLiteral("the last line is empty")},
        {"the last line is short", kDataFolder + QStringLiteral("/short_line.dat"),
         QStringLiteral("line has 8 fields, 28 needed")},
        {"a field of the last line is no number", kDataFolder + QStringLiteral("/bad_field.dat"),
         QStringLiteral("field 9 is not a number: abc")},
    };
    for (const auto& c : cases) {
        handlers.calls.clear();
        debugLog.flush();
        // The log is flushed and deleted for each case, so exactly one line belongs to that case.
        QFile::remove(folder.filePath(QStringLiteral("debug.log")));
        config.easyWeatherFile = c.file;
        remake();
        readAndWait();
        EXPECT_TRUE(handlers.calls.empty()) << c.why;
        const QStringList lines = debugLines();
        ASSERT_EQ(lines.size(), 1) << c.why;
        // The prefix carries the simulated clock's time and then the reason. startsWith allows
        // more text after the reason.
        EXPECT_TRUE(lines.front().startsWith(QStringLiteral("2024-03-08 15:40:05: Error processing EasyWeather file: ")
                                             + c.reason))
            << c.why << ": " << lines.front().toStdString();
    }
}

TEST_F(EasyWeatherReaderTest, PollsOnlyWithAPositiveInterval)
{
    // The longest interval is 35791 minutes × 60000 = 2,147,460,000 ms, the most whole minutes
    // below the int limit 2,147,483,647; 35792 minutes would pass it.
    const struct {
        const char* why;
        int minutes;
        bool polling;
        int intervalMs;
    } cases[] = {
        {"five minutes", 5, true, 300000},
        {"zero switches polling off", 0, false, -1},
        {"one minute", 1, true, 60000},
        {"a negative interval switches polling off", -3, false, -1},
        {"an interval beyond the timer's range is held at its longest", 100000, true, 35791 * 60000},
    };
    for (const auto& c : cases) {
        config.easyWeatherIntervalMinutes = c.minutes;
        remake();
        reader->start();
        EXPECT_EQ(reader->isPolling(), c.polling) << c.why;
        if (c.polling) {
            EXPECT_EQ(reader->intervalMs(), c.intervalMs) << c.why;
        }
    }
    // stop must end polling even after a started case.
    reader->stop();
    EXPECT_FALSE(reader->isPolling());
}

TEST_F(EasyWeatherReaderTest, ATimerTickReadsTheFile)
{
    auto* const timer = reader->findChild<QTimer*>(QStringLiteral("EWTimer"));
    ASSERT_NE(timer, nullptr);
    config.easyWeatherIntervalMinutes = 1;
    remake();
    reader->start();
    timer->setInterval(0);
    // Runs the event loop until a tick delivers readings. A full hand-over ends with
    // DoStatusPanel.
    RunEventsUntil([&] { return !handlers.calls.empty(); });
    reader->stop();
    ASSERT_FALSE(handlers.calls.empty());
    EXPECT_EQ(handlers.calls.back(), "DoStatusPanel()");
}

TEST_F(EasyWeatherReaderTest, ReadsTheRecordAppendedSinceTheLastTick)
{
    const QString path = folder.filePath(QStringLiteral("Easyweather.dat"));
    ASSERT_TRUE(QFile::copy(kDataFolder + QStringLiteral("/Easyweather.dat"), path));
    // Owner read and write so that the append below can open the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    config.easyWeatherFile = path;
    remake();
    readAndWait();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // NW gives 315, unlike SSE's 157 in the earlier record, so the first call shows which
        // record was read.
        file.write(RecordWith({{19, QStringLiteral("NW")}}).toLatin1() + "\r\n");
    }
    handlers.calls.clear();
    readAndWait();
    ASSERT_FALSE(handlers.calls.empty());
    EXPECT_EQ(handlers.calls.front(), "DoWind(315, 4.50, 2.10, 15:40:05)");
}

// A file on a network share that hangs must not stop the program: the read
// waits on its own thread, and ticks meanwhile are skipped, not piled up.
// A read that waits until the test lets it go, as a read from a hung network
// share waits.
class HangingRead {
public:
    // Blocks the calling thread until release. The predicate also covers a release made before the
    // wait and spurious wakeups.
    EasyWeatherFileRead operator()(const QString&)
    {
        std::unique_lock lock(m_state->mutex);
        m_state->wake.wait(lock, [this] { return m_state->released; });
        // Once released, the read returns this value, and the tests expect no handler calls from
        // it.
        return {QString(), {}};
    }

    void release()
    {
        {
            // The flag is set under the mutex so a waiter checking the predicate cannot miss it;
            // the notify follows the unlock.
            const std::lock_guard lock(m_state->mutex);
            m_state->released = true;
        }
        m_state->wake.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
    };
    // Shared so that the copy handed to the reader uses the same mutex and flag, and the state
    // lives on if the reader is destroyed mid-read.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

TEST_F(EasyWeatherReaderTest, AHangingFileBlocksNeitherTheMainThreadNorTheNextTicks)
{
    HangingRead hanging;
    reader->setFileReader(hanging);
    // The first tick starts the blocked read. The second finds it still running and logs one skip
    // line instead of starting another read.
    reader->readOnce();
    EXPECT_TRUE(reader->reading());
    reader->readOnce();
    EXPECT_EQ(debugLines(),
              QStringList{QStringLiteral(
                  "2024-03-08 15:40:05: EasyWeather file still being read from the last tick; this tick is skipped")});

    hanging.release();
    // Releasing lets the read finish; the event loop then clears reading() without any handler
    // call.
    RunEventsUntil([&] { return !reader->reading(); });
    EXPECT_FALSE(reader->reading());
    EXPECT_TRUE(handlers.calls.empty());
}

// The close must not wait for a read that may never end.
TEST_F(EasyWeatherReaderTest, AReaderClosedWhileItsReadHangsGoesAtOnce)
{
    HangingRead hanging;
    reader->setFileReader(hanging);
    reader->readOnce();
    // Destroying the reader must return while its read is still blocked. The later release and 50
    // ms of events give a late result the chance to arrive.
    reader.reset();
    hanging.release();
    RunEventsFor(50);
    EXPECT_TRUE(handlers.calls.empty()) << "the late read reaches nobody";
}

// A named pipe or a device in the file's place would hold the open, or read
// without end; it is refused at once with the reason.
TEST_F(EasyWeatherReaderTest, AFileThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString pipe = folder.filePath(QStringLiteral("pipe.dat"));
    // mkfifo makes a named pipe. Opening one for reading blocks until a writer appears, so it has
    // to be refused before any open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* why;
        QString path;
        const char* reason;
    } cases[] = {
        {"a named pipe", pipe, "is a named pipe, not a file"},
        {"an endless device", QStringLiteral("/dev/zero"), "is a device, not a file"},
        {"a folder", folder.path(), "is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        config.easyWeatherFile = c.path;
        remake();
        readAndWait();
        // A refused path never starts a read, so reading() is already false.
        ASSERT_FALSE(reader->reading());
        const QStringList lines = debugLines();
        ASSERT_FALSE(lines.isEmpty());
        // The reason ends the last log line, right after the path and a colon.
        EXPECT_TRUE(lines.back().endsWith(c.path + QStringLiteral(": ") + QLatin1String(c.reason)))
            << lines.back().toStdString();
    }
    EXPECT_TRUE(handlers.calls.empty());
}

}  // namespace
}  // namespace brezmor
