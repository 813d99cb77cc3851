/*
 * Saves and restores the day's running state in two settings-style text files in the data folder.
 * today.ini holds the current day's extremes, wind run, temperature total and rain counters;
 * yesterday.ini holds the texts shown for yesterday. StateFileLayout is the one table of keys for
 * both files: each entry points a key at a snapshot member and says how it converts and what a
 * missing or unreadable value becomes. The same table drives writing (StateFileBytes) and reading
 * (ReadStateValues through IniReader). A read copies values into the conditions only when the
 * file's Date equals the current log date, which LogDate works out from the rollover hour and
 * daylight time; writes replace a file whole and report failures through the loss reports.
 */
#include "core/today_files.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/date_text.h"
#include "platform/file_access.h"
#include "platform/log_excerpt.h"
#include "platform/numbers.h"
#include "platform/regional.h"
#include "platform/windows1252.h"
#include "settings/ini_text.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace brezmor {
namespace {

const QString kTodayFileName = QStringLiteral("today.ini");
const QString kYesterdayFileName = QStringLiteral("yesterday.ini");
// Fallbacks for a missing date and for the time of an extreme never set.
const QString kNoDate = QStringLiteral("00/00/00");
const QString kNoTime = QStringLiteral("00:00");

// One settings-style file being written: sections in the order first used,
// keys in the order given.
class IniWriter {
public:
    // The today file is written after every reading cycle that changed it:
    // one allocation holds the whole text.
    IniWriter() { m_text.reserve(1024); }

    // Keys of one section must be added in a row: a new header is written whenever the section
    // differs from the previous key's, so a section added again later gets a second header.
    // Comparing with strcmp rather than pointers lets equal names from different literals share
    // one header.
    void add(const char* section, const char* key, QString value)
    {
        if (m_section == nullptr || std::strcmp(m_section, section) != 0) {
            m_section = section;
            m_text += u'[';
            m_text += QLatin1StringView(section);
            m_text += QLatin1StringView("]\r\n");
        }
        // A line break would end the value early and start a line of its own.
        if (value.contains(u'\r') || value.contains(u'\n'))
            value.replace(u'\r', u' ').replace(u'\n', u' ');
        m_text += QLatin1StringView(key);
        m_text += u'=';
        m_text += value;
        // Lines end in CR LF.
        m_text += QLatin1StringView("\r\n");
    }

    // The text is encoded as Windows-1252 only when the bytes are taken.
    [[nodiscard]] QByteArray bytes() const { return toWindows1252(m_text); }

private:
    // Points at the caller's section name, which must outlive the writer; the layout's names are
    // string literals.
    const char* m_section = nullptr;
    QString m_text;
};

// One settings-style file being read: every value that is missing or does
// not parse gets its read default and a program-log line saying why.
class IniReader {
public:
    enum class Status { Read, Missing, Unreadable };

    IniReader(QString fileName, const RegionalSettings& regional, ProgramLog& log)
        : m_fileName(std::move(fileName)), m_regional(regional), m_log(log)
    {
    }

    // Each outcome sets m_status, which value() checks. A missing or unreadable file is logged
    // once here, and every later lookup returns nothing without adding to the missing list.
    Status load(const QString& path)
    {
        QFile file(path);
        if (!file.exists()) {
            m_status = Status::Missing;
            m_log.LogMessage(m_fileName + QStringLiteral(": not found, nothing to restore"));
            return m_status;
        }
        // The file is opened through OpenRegularFile with kStateFileMaxBytes; any problem text it
        // returns goes into the log.
        if (const std::optional<QString> problem = OpenRegularFile(file, QIODevice::ReadOnly, kStateFileMaxBytes)) {
            m_status = Status::Unreadable;
            m_log.LogMessage(m_fileName + QStringLiteral(": cannot be read: ") + *problem);
            return m_status;
        }
        if (!m_ini.parse(file.readAll())) {
            m_status = Status::Unreadable;
            m_log.LogMessage(m_fileName + QStringLiteral(": cannot be read as a settings file"));
            return m_status;
        }
        m_status = Status::Read;
        return m_status;
    }

    [[nodiscard]] std::optional<QString> value(const char* section, const char* key)
    {
        if (m_status != Status::Read)
            return std::nullopt;
        // Keys absent from a parsed file are collected for one reportMissing line, and present
        // values are decoded from Windows-1252.
        const std::optional<QByteArray> raw = m_ini.value(section, key);
        if (!raw) {
            m_missing.append(QString::fromLatin1(section) + u'/' + QString::fromLatin1(key));
            return std::nullopt;
        }
        return fromWindows1252(*raw);
    }

    [[nodiscard]] QString text(const char* section, const char* key, const QString& fallback)
    {
        return value(section, key).value_or(fallback);
    }

    [[nodiscard]] float number(const char* section, const char* key, float fallback)
    {
        const std::optional<QString> stored = value(section, key);
        if (!stored)
            return fallback;
        // The stored text is parsed with the regional decimal separator, the same one
        // StateFileBytes writes with.
        if (const std::optional<float> parsed =
                ParseFloat(*stored, m_regional.decimalSeparator, DecimalMark::SeparatorOnly))
            return *parsed;
        reportUnreadable(section, key, QStringLiteral("is not a number"), *stored);
        return fallback;
    }

    [[nodiscard]] int integer(const char* section, const char* key, int fallback)
    {
        const std::optional<QString> stored = value(section, key);
        if (!stored)
            return fallback;
        if (const std::optional<int> parsed = ParseInt(*stored))
            return *parsed;
        reportUnreadable(section, key, QStringLiteral("is not a whole number"), *stored);
        return fallback;
    }

    // "hh:mm" with any one mark between, as the extremes' times are shown. A
    // time goes into the daily summary as it stands, so anything else there
    // (a hand-edited "02:35,9,9") would add fields to the day's line.
    [[nodiscard]] QString time(const char* section, const char* key, const QString& fallback)
    {
        const std::optional<QString> stored = value(section, key);
        if (!stored)
            return fallback;
        const QString trimmed = stored->trimmed();
        // Accepted: exactly five characters, two two-digit fields, and a mark at index 2 that is
        // not a letter, digit, space or the regional list separator. With a comma list separator,
        // "02:35" is kept, while "02,35" and "02 35" take the fallback.
        const bool plainTime = trimmed.size() == 5 && TimeFromLogText(trimmed).isValid()
                               && !trimmed[2].isLetterOrNumber() && !trimmed[2].isSpace()
                               && trimmed[2] != m_regional.listSeparator;
        if (plainTime)
            return trimmed;
        reportUnreadable(section, key, QStringLiteral("is not a time \"hh:mm\""), *stored);
        return fallback;
    }

    [[nodiscard]] std::optional<TDateTime> dateTime(const char* section, const char* key)
    {
        const std::optional<QString> stored = value(section, key);
        if (!stored)
            return std::nullopt;
        const std::optional<TDateTime> parsed = ParseDateTimeText(*stored, m_regional);
        // A missing key was already listed by value(); only a value that is present but
        // unparseable is logged here.
        if (!parsed)
            reportUnreadable(section, key, QStringLiteral("is not a date and time"), *stored);
        return parsed;
    }

    // One line for all missing keys, so an empty file does not flood the log.
    void reportMissing()
    {
        if (!m_missing.isEmpty())
            m_log.LogMessage(m_fileName + QStringLiteral(": missing, read as defaults: ")
                             + m_missing.join(QStringLiteral(", ")));
        // Clearing lets a later call report only the keys missed since.
        m_missing.clear();
    }

private:
    void reportUnreadable(const char* section, const char* key, const QString& problem, const QString& stored)
    {
        // The stored text goes through LogExcerpt before it reaches the log.
        m_log.LogMessage(m_fileName + QStringLiteral(": ") + QString::fromLatin1(section) + u'/'
                         + QString::fromLatin1(key) + u' ' + problem + QStringLiteral(": ") + LogExcerpt(stored));
    }

    QString m_fileName;
    const RegionalSettings& m_regional;
    ProgramLog& m_log;
    IniValues m_ini;
    // Starts as Missing, so lookups before load() return nothing.
    Status m_status = Status::Missing;
    QStringList m_missing;
};

// Where a state-file value lives and what a missing or unreadable key reads
// as.
struct TextValue {
    // Points into the snapshot the layout was built over, so a layout is usable only while that
    // snapshot lives.
    QString* member;
    QString fallback;
};
// The "hh:mm" of an extreme.
struct TimeValue {
    QString* member;
    QString fallback;
};
struct NumberValue {
    float* member;
    float fallback;
};
struct WholeValue {
    int* member;
    int fallback;
};
struct DateTimeValue {
    TDateTime* member;
    TDateTime fallback;
};
// Written for whoever opens the file, never read back.
struct WrittenOnly {
    // The text is computed when the layout is built, from the bearing the snapshot holds at that
    // moment.
    QString text;
};
// std::monostate: the file has no such key.
using StateValue =
    std::variant<std::monostate, TextValue, TimeValue, NumberValue, WholeValue, DateTimeValue, WrittenOnly>;

// One key of the today and yesterday files and what each of them holds there.
struct StateKey {
    const char* section;
    const char* key;
    StateValue today;
    StateValue yesterday;
};

// What yesterday.ini holds: the column of yesterday's texts.
struct YesterdayFile {
    // These defaults stand for a yesterday file that was never written.
    QString date = kNoDate;
    YesterdayTexts texts;
    // The only yesterday value read as a number; the others are kept as the texts that were
    // written.
    float windRun = 0.0f;
};

constexpr const char* kGeneral = "General";

// The one layout of both files, sections and keys in the order written.
// Reading fills the members in place; a today file without its lows and
// highs reads them as 0, not as the values a new day starts from.
auto StateFileLayout(TodayFileSnapshot& today, YesterdayFile& yesterday)
{
    TodayExtremes& t = today.extremes;
    YesterdayTexts& y = yesterday.texts;
    const QString zero = QStringLiteral("0");
    const QString zeroPointZero = QStringLiteral("0.0");
    // Each entry names its key once for both files: the today column holds mostly numbers, while
    // the yesterday column holds the display texts it was given. An empty {} leaves a key out of
    // that file, so Timestamp, the temperature total and samples, and the rain counters appear
    // only in today.ini. Samples falls back to 1 and Rain Start to -1; the -1 keeps
    // rainNotInitialised set in restoreSnapshot, because only a start above 0 clears it.
    return std::to_array<StateKey>({
        {kGeneral, "Date", TextValue{&today.date, kNoDate}, TextValue{&yesterday.date, kNoDate}},
        // 0 is "never written", which reads as now.
        {kGeneral, "Timestamp", DateTimeValue{&today.timestamp, 0.0}, {}},
        {"Wind", "Speed", NumberValue{&t.highWind, 0.0f}, TextValue{&y.highWind, zero}},
        {"Wind", "SpTime", TimeValue{&t.highWindTime, kNoTime}, TimeValue{&y.highWindTime, kNoTime}},
        {"Wind", "Gust", NumberValue{&t.highGust, 0.0f}, TextValue{&y.highGust, zero}},
        {"Wind", "Time", TimeValue{&t.highGustTime, kNoTime}, TimeValue{&y.highGustTime, kNoTime}},
        {"Wind", "Bearing", WholeValue{&t.highGustBearing, 0},
         TextValue{&y.highGustBearing, QStringLiteral("000")}},
        {"Wind", "Direction", WrittenOnly{CompassPoint(t.highGustBearing)},
         TextValue{&y.highGustDirection, QStringLiteral("---")}},
        {"Wind", "Windrun", NumberValue{&today.windRun, 0.0f}, NumberValue{&yesterday.windRun, 0.0f}},
        {"Temp", "Low", NumberValue{&t.lowTemp, 0.0f}, TextValue{&y.lowTemp, zeroPointZero}},
        {"Temp", "LTime", TimeValue{&t.lowTempTime, kNoTime}, TimeValue{&y.lowTempTime, kNoTime}},
        {"Temp", "High", NumberValue{&t.highTemp, 0.0f}, TextValue{&y.highTemp, zeroPointZero}},
        {"Temp", "HTime", TimeValue{&t.highTempTime, kNoTime}, TimeValue{&y.highTempTime, kNoTime}},
        {"Temp", "Total", NumberValue{&today.tempTotal, 0.0f}, {}},
        {"Temp", "Samples", WholeValue{&today.tempSamples, 1}, {}},
        {"Pressure", "Low", NumberValue{&t.lowPressure, 0.0f}, TextValue{&y.lowPressure, zero}},
        {"Pressure", "LTime", TimeValue{&t.lowPressureTime, kNoTime}, TimeValue{&y.lowPressureTime, kNoTime}},
        {"Pressure", "High", NumberValue{&t.highPressure, 0.0f}, TextValue{&y.highPressure, zero}},
        {"Pressure", "HTime", TimeValue{&t.highPressureTime, kNoTime}, TimeValue{&y.highPressureTime, kNoTime}},
        {"Rain", "High", NumberValue{&t.highRainRate, 0.0f}, TextValue{&y.highRainRate, zero}},
        {"Rain", "HTime", TimeValue{&t.highRainRateTime, kNoTime}, TimeValue{&y.highRainRateTime, kNoTime}},
        {"Rain", "Start", NumberValue{&today.rainStart, -1.0f}, {}},
        {"Rain", "Yesterday", NumberValue{&today.rainYesterday, 0.0f}, {}},
    });
}

using StateLayout = decltype(StateFileLayout(std::declval<TodayFileSnapshot&>(), std::declval<YesterdayFile&>()));

// Inherits every given lambda's call operator, so one object can visit every StateValue
// alternative.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// The file's keys that have a value, as they are written.
QByteArray StateFileBytes(const StateLayout& layout, StateValue StateKey::*file, const RegionalSettings& regional)
{
    IniWriter ini;
    for (const StateKey& key : layout) {
        // The member pointer file picks the today or the yesterday column of each key; a monostate
        // gives no text, so that key is left out of the file.
        const std::optional<QString> text = std::visit(
            Overloaded{
                [](std::monostate) { return std::optional<QString>(); },
                [](const TextValue& value) { return std::optional(*value.member); },
                [](const TimeValue& value) { return std::optional(*value.member); },
                [&](const NumberValue& value) {
                    // Numbers are written with the regional decimal separator, which
                    // IniReader::number expects when reading them back.
                    return std::optional(ShortestNumberText(*value.member, regional.decimalSeparator));
                },
                [](const WholeValue& value) { return std::optional(QString::number(*value.member)); },
                [&](const DateTimeValue& value) {
                    return std::optional(DateTimeText(*value.member, regional, MidnightTime::LeftOut));
                },
                [](const WrittenOnly& value) { return std::optional(value.text); },
            },
            key.*file);
        if (text)
            ini.add(key.section, key.key, *text);
    }
    return ini.bytes();
}

// The General section is read on its own first, so that what it says is
// logged before any complaint about the readings.
enum class Sections { General, Readings };

void ReadStateValues(IniReader& ini, const StateLayout& layout, StateValue StateKey::*file, Sections sections)
{
    for (const StateKey& key : layout) {
        // A key is taken when its being in General matches the pass asked for, so two calls,
        // General then Readings, cover every key once.
        if ((std::string_view(key.section) == kGeneral) != (sections == Sections::General))
            continue;
        // WrittenOnly keys are skipped, so the Direction found in today.ini is never read; it is
        // recomputed from the bearing at the next write.
        std::visit(Overloaded{
                       [](std::monostate) {},
                       [](const WrittenOnly&) {},
                       [&](const TextValue& value) { *value.member = ini.text(key.section, key.key, value.fallback); },
                       [&](const TimeValue& value) { *value.member = ini.time(key.section, key.key, value.fallback); },
                       [&](const NumberValue& value) {
                           *value.member = ini.number(key.section, key.key, value.fallback);
                       },
                       [&](const WholeValue& value) {
                           *value.member = ini.integer(key.section, key.key, value.fallback);
                       },
                       [&](const DateTimeValue& value) {
                           *value.member = ini.dateTime(key.section, key.key).value_or(value.fallback);
                       },
                   },
                   key.*file);
    }
}

// A failed write keeps the previous file whole and says so, once per cause.
bool SaveAtomically(const QString& path, const QByteArray& bytes, LossReports& losses)
{
    // WriteFileAtomically returns a problem text only on failure.
    const std::optional<QString> problem = WriteFileAtomically(path, bytes);
    if (!problem) {
        // A success is passed to the loss reports, as a failure is.
        losses.fileWritten(path);
        return true;
    }
    losses.report(path, *problem,
                  QStringLiteral("Could not write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") + *problem
                      + QStringLiteral("; the previous file is kept"));
    return false;
}

}  // namespace

int RolloverHourAt(TDateTime moment, int rolloverHour, const Clock& clock)
{
    // Hour 0 is returned as 0 in daylight time too, and LogDate then takes the calendar date
    // unchanged.
    if (rolloverHour == 0)
        return 0;
    // In daylight time the rollover falls an hour later by the clock: 9 becomes 10.
    return clock.isDaylightTime(moment) ? rolloverHour + 1 : rolloverHour;
}

QDate LogDate(TDateTime moment, int rolloverHour, const Clock& clock)
{
    if (rolloverHour == 0)
        return DateOf(moment);
    // The moment is moved back by the rollover hours. With a 9:00 rollover and no daylight time,
    // 08:30 on 5 March belongs to the log date of 4 March.
    return DateOf(moment - RolloverHourAt(moment, rolloverHour, clock) * kOneHour);
}

QString LogDateText(TDateTime moment, int rolloverHour, const Clock& clock, const RegionalSettings& regional)
{
    return ShortDateText(LogDate(moment, rolloverHour, clock), regional);
}

TodayFiles::TodayFiles(QString dataFolder, const Clock& clock, const RegionalSettings& regional,
                       Diagnostics& diagnostics)
    : m_dataFolder(std::move(dataFolder)), m_clock(clock), m_regional(regional), m_diagnostics(diagnostics)
{
}

QString TodayFiles::LogDateText(TDateTime moment) const
{
    return brezmor::LogDateText(moment, m_rolloverHour, m_clock, m_regional);
}

QString TodayFiles::todayPath() const
{
    return QDir(m_dataFolder).filePath(kTodayFileName);
}

QString TodayFiles::yesterdayPath() const
{
    return QDir(m_dataFolder).filePath(kYesterdayFileName);
}

// The file's Date is the log date of the clock's now, not of lastUpdateTime, while Timestamp is
// lastUpdateTime.
void TodayFiles::WriteTodayfile(const CurrentConditions& conditions)
{
    TodayFileSnapshot written;
    written.date = LogDateText(m_clock.now());
    written.timestamp = conditions.lastUpdateTime;
    written.extremes = conditions.today;
    written.windRun = conditions.windRunToday;
    written.tempTotal = conditions.tempTotal;
    written.tempSamples = conditions.tempSamples;
    written.rainStart = conditions.rainCounterDayStart;
    written.rainYesterday = conditions.rainYesterday;
    // The layout needs a yesterday object too; only the today column is written.
    YesterdayFile unused;
    const QByteArray bytes = StateFileBytes(StateFileLayout(written, unused), &StateKey::today, m_regional);
    // A failed save skips the log line; the loss reports carry the failure.
    if (!SaveAtomically(todayPath(), bytes, m_diagnostics.losses))
        return;
    m_diagnostics.program.LogMessage(QStringLiteral("Writing todayfile, LastUpdateTime = ")
                                     + DateTimeText(written.timestamp, m_regional, MidnightTime::LeftOut)
                                     + QStringLiteral(" raindaystart = ")
                                     + ShortestNumberText(written.rainStart, m_regional.decimalSeparator));
}

bool TodayFiles::ReadTodayfile(CurrentConditions& conditions)
{
    ProgramLog& log = m_diagnostics.program;
    IniReader ini(kTodayFileName, m_regional, log);
    const TDateTime now = m_clock.now();
    // A missing or unreadable file does not stop the read: every lookup then returns nothing, and
    // all values take their fallbacks.
    ini.load(todayPath());

    TodayFileSnapshot snapshot;
    YesterdayFile unused;
    const StateLayout layout = StateFileLayout(snapshot, unused);
    ReadStateValues(ini, layout, &StateKey::today, Sections::General);
    // 0 is the fallback for an absent or unreadable timestamp, so the last update time then reads
    // as now.
    if (snapshot.timestamp == 0.0)
        snapshot.timestamp = now;
    // The last update time is set even when the file turns out to be for another day.
    conditions.lastUpdateTime = snapshot.timestamp;
    log.LogMessage(QStringLiteral("Read today file: Date = ") + snapshot.date + QStringLiteral(", LastUpdateTime = ")
                   + DateTimeText(snapshot.timestamp, m_regional, MidnightTime::LeftOut));
    ReadStateValues(ini, layout, &StateKey::today, Sections::Readings);
    ini.reportMissing();
    // The snapshot is kept whatever its date, so restoreSnapshot can apply it later even when this
    // call returns false.
    m_snapshot = snapshot;
    log.LogMessage(QStringLiteral("Todayfileraindaystart = ")
                   + ShortestNumberText(snapshot.rainStart, m_regional.decimalSeparator));

    // Only a file whose Date equals the current log date is restored here.
    if (snapshot.date != LogDateText(now))
        return false;
    log.LogMessage(QStringLiteral("Todayfile is for today"));
    restoreSnapshot(conditions);
    // The message records that restoreSnapshot cleared rainNotInitialised.
    if (conditions.rainCounterDayStart > 0.0f)
        log.LogMessage(QStringLiteral("ReadTodayfile: set notraininit false"));
    return true;
}

void TodayFiles::restoreSnapshot(CurrentConditions& conditions) const
{
    // Copies the snapshot kept by the last ReadTodayfile, whatever its date.
    conditions.today = m_snapshot.extremes;
    conditions.windRunToday = m_snapshot.windRun;
    conditions.tempTotal = m_snapshot.tempTotal;
    conditions.tempSamples = m_snapshot.tempSamples;
    conditions.rainCounterDayStart = m_snapshot.rainStart;
    // A start of 0 or below, including the -1 fallback, leaves rain marked as not initialised.
    if (conditions.rainCounterDayStart > 0.0f)
        conditions.rainNotInitialised = false;
    // Yesterday's rain too, also for a catch-up: a program that was off
    // across a rollover would otherwise show as "yesterday" the rain of a
    // day whose end it never saw.
    conditions.rainYesterday = m_snapshot.rainYesterday;
}

bool TodayFiles::ReadYesterdayfile(CurrentConditions& conditions)
{
    ProgramLog& log = m_diagnostics.program;
    IniReader ini(kYesterdayFileName, m_regional, log);
    // The same fallbacks apply as for the today file: a missing file leaves every text at its
    // default.
    ini.load(yesterdayPath());
    TodayFileSnapshot unused;
    YesterdayFile read;
    const StateLayout layout = StateFileLayout(unused, read);
    ReadStateValues(ini, layout, &StateKey::yesterday, Sections::General);
    log.LogMessage(QStringLiteral("Read yesterday file: Date = ") + read.date);
    ReadStateValues(ini, layout, &StateKey::yesterday, Sections::Readings);
    ini.reportMissing();

    // WriteYesterdayfile stamps the log date that is current when it writes, so the file is
    // applied only while that log date still holds.
    if (read.date != LogDateText(m_clock.now()))
        return false;
    log.LogMessage(QStringLiteral("Yesterday file is valid"));
    // Texts are copied as they were read, with no reformatting.
    conditions.yesterday = read.texts;
    conditions.windRunYesterday = read.windRun;
    return true;
}

void TodayFiles::WriteYesterdayfile(const CurrentConditions& conditions)
{
    TodayFileSnapshot unused;
    // The date is the current log date, the one ReadYesterdayfile compares against.
    YesterdayFile written{LogDateText(m_clock.now()), conditions.yesterday, conditions.windRunYesterday};
    const QByteArray bytes = StateFileBytes(StateFileLayout(unused, written), &StateKey::yesterday, m_regional);
    // The result is not used; a failure reaches the loss reports inside SaveAtomically.
    SaveAtomically(yesterdayPath(), bytes, m_diagnostics.losses);
}

}  // namespace brezmor
