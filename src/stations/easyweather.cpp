/*
 * Reads the last line of the EasyWeather data file and turns it into readings. ReadEasyWeatherFile
 * opens the file, and ReadEasyWeatherLastLine scans back from its end in doubling windows.
 * SplitEasyWeatherLine and DecodeEasyWeatherLine then produce either EasyWeatherReadings in user
 * units or an EasyWeatherError. EasyWeatherReader's QTimer calls readOnce on the main thread,
 * which starts a detached thread to read and decode the file. That thread leaves its result in a
 * shared Handover and queues readFinished, which logs errors or passes every reading to the
 * QuantityHandlers. m_reading blocks a second read while one runs, and the destructor clears the
 * Handover's reader so that a late worker posts nothing.
 */
#include "stations/easyweather.h"
#include "platform/windows1252.h"

#include "core/diagnostics.h"
#include "core/messages.h"
#include "platform/clock.h"
#include "platform/date_text.h"
#include "platform/file_access.h"
#include "platform/numbers.h"
#include "settings/setting_values.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace brezmor {
namespace {

// The last line is searched for in growing windows from the end of the file.
constexpr qint64 kFirstWindow = 4096;

// QTimer takes whole milliseconds in an int.
constexpr int kMaxIntervalMinutes = std::numeric_limits<int>::max() / 60000;

// The item numbers of the quantities used.
enum Field {
    // These are zero-based indexes into the list from SplitEasyWeatherLine. Each date-time splits
    // into two items, so in the header's sample line item 6 is the 50.
    InsideHumidityField = 6,
    InsideTempField = 7,
    OutsideHumidityField = 8,
    OutsideTempField = 9,
    DewpointField = 10,
    WindChillField = 11,
    PressureField = 13,
    AverageWindField = 14,
    GustField = 16,
    DirectionField = 19,
    RainRateField = 23,
    RainCounterField = 27,
};

// North is 360, so a bearing of 0 is left for text that matches no entry.
struct CompassBearing {
    const char16_t* text;
    int bearing;
};

// The file spells east-north-east "NEE" rather than "ENE", and so on.
constexpr std::array<CompassBearing, 16> kCompassBearings = {{
    {u"N", 360},
    {u"NNE", 22},
    {u"NE", 45},
    {u"NEE", 67},
    {u"E", 90},
    {u"SEE", 112},
    {u"SE", 135},
    {u"SSE", 157},
    {u"S", 180},
    {u"SSW", 202},
    {u"SW", 225},
    {u"SWW", 247},
    {u"W", 270},
    {u"NWW", 292},
    {u"NW", 315},
    {u"NNW", 337},
}};

// Spaces and every control character separate items.
bool IsBlank(QChar c)
{
    // Comparing the code unit with the space covers tab, CR, LF and NUL alike; a non-breaking
    // space is not blank.
    return c.unicode() <= u' ';
}

// `position` is at the opening quote; leaves it after the closing one. A quote
// that is never closed takes the rest of the line.
QString TakeQuoted(QStringView line, qsizetype& position)
{
    QString item;
    // Steps over the opening quote.
    ++position;
    while (position < line.size()) {
        const QChar c = line[position];
        ++position;
        if (c != u'"') {
            item += c;
        } else if (position < line.size() && line[position] == u'"') {
            item += c;
            ++position;
        } else {
            // Text straight after the closing quote is not joined to the item: "ab"cd,1 splits
            // into ab, cd and 1.
            break;
        }
    }
    return item;
}

QString TakeUnquoted(QStringView line, qsizetype& position, QChar separator)
{
    // Stops before a blank or the separator without consuming it; a quote in the middle is taken
    // as plain text.
    const qsizetype start = position;
    while (position < line.size() && !IsBlank(line[position]) && line[position] != separator)
        ++position;
    return line.sliced(start, position - start).toString();
}

EasyWeatherError Failure(EasyWeatherError::Kind kind, QString subject = {}, int field = -1)
{
    return EasyWeatherError{kind, std::move(subject), field};
}

enum class NumberKind { Decimal, Whole };

struct NumberField {
    Field field;
    NumberKind kind;
};

// In item order, so the first bad item is the one reported.
constexpr std::array<NumberField, 11> kNumberFields = {{
    {InsideHumidityField, NumberKind::Whole},
    {InsideTempField, NumberKind::Decimal},
    {OutsideHumidityField, NumberKind::Whole},
    {OutsideTempField, NumberKind::Decimal},
    {DewpointField, NumberKind::Decimal},
    {WindChillField, NumberKind::Decimal},
    {PressureField, NumberKind::Decimal},
    {AverageWindField, NumberKind::Decimal},
    {GustField, NumberKind::Decimal},
    {RainRateField, NumberKind::Decimal},
    {RainCounterField, NumberKind::Decimal},
}};

// The regional decimal separator; a point is read as one too, since it can
// mean nothing else in a number.
std::optional<double> ParseItem(const QString& text, NumberKind kind, QChar decimalSeparator)
{
    // Whole items go through ParseInt, so "50.0" fails as not a whole number.
    if (kind == NumberKind::Whole) {
        const std::optional<int> whole = ParseInt(text);
        return whole ? std::optional<double>(*whole) : std::nullopt;
    }
    const std::optional<float> decimal = ParseFloat(text, decimalSeparator, DecimalMark::SeparatorOrPoint);
    return decimal ? std::optional<double>(*decimal) : std::nullopt;
}

// A line with a ";" in it lists its items with ";", any other with ",".
QChar ItemSeparator(QStringView line)
{
    // One ";" anywhere in the line, even inside a quoted item, makes ";" the separator for the
    // whole line.
    return line.contains(u';') ? QChar(u';') : QChar(u',');
}

// The line end that closes the last record, if any.
qsizetype WithoutFinalLineEnd(const QByteArray& tail)
{
    // Strips one LF and then one CR, so "\r\n", "\n" or a lone "\r" at the end is dropped. "\n\n"
    // loses only one, which leaves an empty last line.
    qsizetype end = tail.size();
    if (end > 0 && tail[end - 1] == '\n')
        --end;
    if (end > 0 && tail[end - 1] == '\r')
        --end;
    return end;
}

qsizetype LastLineEnd(const QByteArray& tail, qsizetype end)
{
    // -1 means there is no line end before `end` in this window.
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (tail[i] == '\n' || tail[i] == '\r')
            return i;
    }
    return -1;
}

}  // namespace

QStringList SplitEasyWeatherLine(QStringView line)
{
    const QChar separator = ItemSeparator(line);
    QStringList items;
    qsizetype position = 0;
    const auto skipBlanks = [&] {
        while (position < line.size() && IsBlank(line[position]))
            ++position;
    };
    // Leading blanks make no item.
    skipBlanks();
    while (position < line.size()) {
        items.append(line[position] == u'"' ? TakeQuoted(line, position)
                                            : TakeUnquoted(line, position, separator));
        skipBlanks();
        // The separator is consumed here. A second one right after it comes back as an empty item
        // from TakeUnquoted, so "1,,2" gives 1, "", 2.
        if (position < line.size() && line[position] == separator) {
            ++position;
            skipBlanks();
            // A separator at the end adds an empty item: "1,2," gives 1, 2, "".
            if (position == line.size())
                items.append(QString());
        }
    }
    return items;
}

int EasyWeatherBearing(QStringView direction)
{
    // The comparison is exact and case-sensitive, so "nne" gives 0.
    const auto* const match = std::find_if(kCompassBearings.begin(), kCompassBearings.end(),
                                           [&](const CompassBearing& entry) { return direction == entry.text; });
    return match == kCompassBearings.end() ? 0 : match->bearing;
}

QString EasyWeatherError::message() const
{
    switch (kind) {
    case Kind::FileMissing:
        return QStringLiteral("file not found: ") + subject;
    case Kind::FileUnreadable:
        return QStringLiteral("cannot read the file: ") + subject;
    case Kind::FileEmpty:
        return QStringLiteral("the file is empty");
    case Kind::LastLineEmpty:
        return QStringLiteral("the last line is empty");
    case Kind::LineTooLong:
        return QStringLiteral("the last line is longer than %1 characters").arg(kEasyWeatherMaxLineLength);
    case Kind::TooFewFields:
        return QStringLiteral("line has %1 fields, %2 needed").arg(subject).arg(kEasyWeatherFieldsNeeded);
    case Kind::NotANumber:
        return QStringLiteral("field %1 is not a number: %2").arg(field).arg(subject);
    case Kind::NotAWholeNumber:
        return QStringLiteral("field %1 is not a whole number: %2").arg(field).arg(subject);
    }
    // Reached only by a kind value outside the enum.
    return subject;
}

EasyWeatherLine ReadEasyWeatherLastLine(QIODevice& device)
{
    const qint64 size = device.size();
    // An empty device fails before any seek.
    if (size == 0)
        return Failure(EasyWeatherError::Kind::FileEmpty);
    // Windows grow 4096, 8192, 16384… until a line end before the last line turns up or the window
    // reaches the start of the file.
    for (qint64 window = kFirstWindow;; window *= 2) {
        const qint64 start = std::max<qint64>(0, size - window);
        if (!device.seek(start))
            return Failure(EasyWeatherError::Kind::FileUnreadable, device.errorString());
        const QByteArray tail = device.read(size - start);
        // A short read, such as a file cut down between size() and read(), counts as unreadable.
        if (tail.size() != size - start)
            return Failure(EasyWeatherError::Kind::FileUnreadable, device.errorString());
        const qsizetype end = WithoutFinalLineEnd(tail);
        const qsizetype lineEnd = LastLineEnd(tail, end);
        if (lineEnd >= 0 || start == 0) {
            // For the tail "a,b\nc,d\n": size 8, end 7, lineEnd 3, so length = 7 − 3 − 1 = 3,
            // which is "c,d". With lineEnd −1 the line starts at byte 0.
            const qsizetype length = end - lineEnd - 1;
            if (length > kEasyWeatherMaxLineLength)
                return Failure(EasyWeatherError::Kind::LineTooLong);
            return fromWindows1252(tail.sliced(lineEnd + 1, length));
        }
        // With no line end in the window, the last line is at least `end` bytes long, so the
        // search stops before windows grow far past the limit.
        if (end > kEasyWeatherMaxLineLength)
            return Failure(EasyWeatherError::Kind::LineTooLong);
    }
}

EasyWeatherDecode DecodeEasyWeatherLine(QStringView line, const Units& units)
{
    // A line that is only blanks gives LastLineEmpty rather than TooFewFields.
    if (line.trimmed().isEmpty())
        return Failure(EasyWeatherError::Kind::LastLineEmpty);
    const RegionalSettings& regional = units.regional();
    const QStringList items = SplitEasyWeatherLine(line);
    if (items.size() < kEasyWeatherFieldsNeeded)
        return Failure(EasyWeatherError::Kind::TooFewFields, QString::number(items.size()));

    // Indexed by item number. Only the eleven numeric items are filled; the rest stay 0 and are
    // never read.
    std::array<double, kEasyWeatherFieldsNeeded> values{};
    // Returns on the first bad item, in item order, before any reading is built.
    for (const NumberField& number : kNumberFields) {
        const QString& text = items.at(number.field);
        const std::optional<double> value = ParseItem(text, number.kind, regional.decimalSeparator);
        if (!value) {
            return Failure(number.kind == NumberKind::Whole ? EasyWeatherError::Kind::NotAWholeNumber
                                                            : EasyWeatherError::Kind::NotANumber,
                           text, number.field);
        }
        values[static_cast<std::size_t>(number.field)] = *value;
    }
    const auto number = [&](Field field) { return static_cast<float>(values[static_cast<std::size_t>(field)]); };
    const auto whole = [&](Field field) { return static_cast<int>(values[static_cast<std::size_t>(field)]); };

    EasyWeatherReadings readings;
    // The direction is text, not a number; an unknown spelling gives bearing 0.
    readings.bearing = EasyWeatherBearing(items.at(DirectionField));
    // The file holds m/s, °C, hPa and mm; each value is converted to the user's units here.
    readings.gust = units.WindMSToUser(number(GustField));
    readings.average = units.WindMSToUser(number(AverageWindField));
    readings.windChill = units.TempCToUser(number(WindChillField));
    readings.insideHumidity = whole(InsideHumidityField);
    readings.outsideHumidity = whole(OutsideHumidityField);
    readings.dewpoint = units.TempCToUser(number(DewpointField));
    readings.pressure = units.PressMBToUser(number(PressureField));
    readings.insideTemp = units.TempCToUser(number(InsideTempField));
    readings.outsideTemp = units.TempCToUser(number(OutsideTempField));
    readings.rainCounter = units.RainMMToUser(number(RainCounterField));
    readings.rainRate = units.RainMMToUser(number(RainRateField));
    return readings;
}

EasyWeatherReader::EasyWeatherReader(QuantityHandlers& handlers, std::function<void()> pressureTrendText,
                                     ReaderSettings settings, const Clock& clock, DebugLog& debugLog, QObject* parent)
    : QObject(parent),
      m_handlers(handlers),
      m_pressureTrendText(std::move(pressureTrendText)),
      m_settings(std::move(settings)),
      m_clock(clock),
      m_debugLog(debugLog),
      m_timer(this)
{
    m_timer.setObjectName(QStringLiteral("EWTimer"));
    connect(&m_timer, &QTimer::timeout, this, &EasyWeatherReader::readOnce);
}

void EasyWeatherReader::start()
{
    const int minutes = m_settings.easyWeatherIntervalMinutes;
    if (minutes <= 0) {
        stop();
        return;
    }
    // Minutes become milliseconds, capped so that the product fits in an int; 5 minutes gives
    // 300000 ms.
    m_timer.start(std::min(minutes, kMaxIntervalMinutes) * 60000);
}

void EasyWeatherReader::stop()
{
    m_timer.stop();
}

EasyWeatherReader::~EasyWeatherReader()
{
    // No read was ever started, so there is no handover to clear.
    if (!m_handover)
        return;
    // Taking the mutex waits for a worker that is posting at this moment. After it, any worker
    // finds a null reader and posts nothing.
    const std::lock_guard lock(m_handover->mutex);
    m_handover->reader = nullptr;
}

void EasyWeatherReader::readOnce()
{
    // Stays true until readFinished, so a slow read makes later ticks log a line and skip.
    if (m_reading) {
        logError(QStringLiteral("EasyWeather file still being read from the last tick; this tick is skipped"));
        return;
    }
    m_reading = true;
    // A fresh Handover for each read, shared by copy with its worker, so the worker can outlive
    // the reader.
    m_handover = std::make_shared<Handover>();
    m_handover->reader = this;
    // The thread captures copies of everything it uses and never touches the reader, except
    // through the handover under its lock.
    std::thread([handover = m_handover, read = m_fileReader, path = m_settings.easyWeatherFile,
                 units = m_settings.units] {
        const EasyWeatherFileRead file = read(path);
        const auto* line = std::get_if<QString>(&file.line);
        FileRead decoded{line != nullptr ? DecodeEasyWeatherLine(*line, units)
                                         : EasyWeatherDecode(std::get<EasyWeatherError>(file.line)),
                         file.closeError};
        // Posted under the lock, so the reader cannot go in between; a call
        // still queued when it goes is dropped with it.
        const std::lock_guard lock(handover->mutex);
        if (handover->reader == nullptr)
            return;
        handover->result = std::move(decoded);
        // The queued call runs readFinished on the reader's thread, not on the worker.
        QMetaObject::invokeMethod(handover->reader, &EasyWeatherReader::readFinished, Qt::QueuedConnection);
    }).detach();
}

void EasyWeatherReader::readFinished()
{
    // The result is moved out under the lock the worker posted under.
    FileRead read;
    {
        const std::lock_guard lock(m_handover->mutex);
        read = std::move(m_handover->result);
    }
    // Cleared before handing over, so the next tick can read again. A close error is logged even
    // when the line itself was read.
    m_reading = false;
    if (!read.closeError.isEmpty())
        logError(QStringLiteral("Error closing EasyWeather file: ") + read.closeError);
    if (const auto* error = std::get_if<EasyWeatherError>(&read.decode)) {
        logError(QStringLiteral("Error processing EasyWeather file: ") + error->message());
        return;
    }
    handOver(std::get<EasyWeatherReadings>(read.decode));
}

EasyWeatherFileRead ReadEasyWeatherFile(const QString& filePath)
{
    // An empty path or a file that does not exist reports FileMissing with the path.
    if (filePath.isEmpty() || !QFileInfo::exists(filePath))
        return {Failure(EasyWeatherError::Kind::FileMissing, filePath), {}};
    // Read-only: the other program keeps appending to the file meanwhile.
    // Only its end is read, so it may be of any size.
    QFile file(filePath);
    if (const std::optional<QString> problem = OpenRegularFile(file, QIODevice::ReadOnly))
        return {Failure(EasyWeatherError::Kind::FileUnreadable, filePath + QStringLiteral(": ") + *problem), {}};
    EasyWeatherLine line = ReadEasyWeatherLastLine(file);
    file.close();
    // A close error travels beside the line and does not replace it.
    return {std::move(line), file.error() != QFileDevice::NoError ? file.errorString() : QString()};
}

void EasyWeatherReader::handOver(const EasyWeatherReadings& readings)
{
    // One clock time for every timed handler of this reading.
    const TDateTime now = m_clock.now();
    m_handlers.DoWind(readings.bearing, readings.gust, readings.average, now);
    m_handlers.DoWindChill(readings.windChill, now);
    m_handlers.DoInsideHumidity(readings.insideHumidity);
    m_handlers.DoOutsideHumidity(readings.outsideHumidity);
    m_handlers.DoOutsideDewpoint(readings.dewpoint);
    m_handlers.DoPressure(readings.pressure, now);
    // Runs after DoPressure has taken this reading's pressure.
    m_pressureTrendText();
    m_handlers.DoInsideTemp(readings.insideTemp);
    m_handlers.DoOutsideTemp(readings.outsideTemp, now);
    m_handlers.DoRain(readings.rainCounter, readings.rainRate, now);
    if (m_settings.ownForecast)
        m_handlers.DoForecast(QString());
    m_handlers.DoStatusPanel();
}

void EasyWeatherReader::logError(const QString& text) const
{
    // Each debug-log line starts with the clock's time as sortable text.
    m_debugLog.writeLine(SortableDateTimeText(m_clock.now()) + QStringLiteral(": ") + text);
}

}  // namespace brezmor
