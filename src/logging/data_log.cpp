/*
 * Writes and reads the program's line-based data files. DataLineWriter formats fields with the
 * regional separators and unit decimals, and AppendDataLine appends the joined line with CR LF in
 * Windows-1252. DataLog builds a monthly data-log line from the current conditions in
 * DataLogColumn order, picks the month's file by log date, and keeps each file's last line time so
 * a resumed catch-up does not write a line twice. DataFileReader streams a file a bounded line at
 * a time into DataLine objects for a callback, reporting skipped lines and failed files through
 * the diagnostics.
 */
#include "logging/data_log.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "core/today_files.h"
#include "core/units.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "platform/date_text.h"
#include "platform/file_access.h"
#include "platform/log_excerpt.h"
#include "platform/numbers.h"
#include "platform/windows1252.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace brezmor {
namespace {

// Used both to end a new line and to finish a last line left without its end.
const QString kLineEnd = QStringLiteral("\r\n");

// A whole line of the longest a reader takes, and its line end.
constexpr qint64 kLastLineWindow = kLineMaxBytes + 2;

// Whether the file holds something whose last line has no line end.
bool EndsMidLine(QFile& file)
{
    // Only the last byte is read; an empty file or a failed seek or read counts as ending cleanly.
    const qint64 size = file.size();
    if (size == 0 || !file.seek(size - 1))
        return false;
    char last = '\n';
    return file.getChar(&last) && last != '\n';
}

// No default: a new column without its field here is a compiler warning.
void AppendDataLogField(DataLineWriter& writer, DataLogColumn column, TDateTime lineTime,
                        const CurrentConditions& c)
{
    // Each case appends exactly one field, so a line's field positions follow the enum order.
    switch (column) {
    case DataLogColumn::Date:
        writer.date(lineTime);
        return;
    case DataLogColumn::Time:
        writer.time(lineTime);
        return;
    case DataLogColumn::OutdoorTemp:
        writer.temperature(c.outdoorTemp);
        return;
    case DataLogColumn::OutdoorHumidity:
        writer.integer(c.outdoorHumidity);
        return;
    case DataLogColumn::DewPoint:
        writer.temperature(static_cast<float>(c.dewPoint));
        return;
    case DataLogColumn::WindAverage:
        writer.wind(c.windAverage);
        return;
    case DataLogColumn::WindGust:
        writer.wind(c.windGust);
        return;
    case DataLogColumn::AverageBearing:
        writer.integer(c.averageBearing);
        return;
    case DataLogColumn::RainRate:
        writer.rain(c.rainRate);
        return;
    case DataLogColumn::RainToday:
        // A counter reset can leave rain today below zero for a while.
        writer.rain(std::max(c.rainToday, 0.0f));
        return;
    case DataLogColumn::Pressure:
        writer.pressure(c.pressure);
        return;
    case DataLogColumn::RainCounter:
        writer.rain(c.rainCounter);
        return;
    case DataLogColumn::IndoorTemp:
        writer.temperature(c.indoorTemp);
        return;
    case DataLogColumn::IndoorHumidity:
        writer.integer(c.indoorHumidity);
        return;
    case DataLogColumn::LatestWindSpeed:
        writer.wind(c.latestWindSpeed);
        return;
    // Count is no field; the writing loop stops before it.
    case DataLogColumn::Count:
        return;
    }
}

}  // namespace

QString DataLogMonthName(int month, const QLocale& locale)
{
    // For example, "Sept." becomes "Sept"; a name made only of signs comes out empty and falls
    // back to a zero-padded number such as "03".
    QString name = locale.monthName(month, QLocale::ShortFormat);
    name.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    if (name.isEmpty())
        return QStringLiteral("%1").arg(month, 2, 10, QChar(u'0'));
    return name;
}

QString DataLogFileName(const QString& dataFolder, TDateTime lineTime, int rolloverHour, const Clock& clock,
                        const QLocale& locale)
{
    // The log day, not the calendar day of lineTime, picks the month and year.
    const QDate logDate = LogDate(lineTime, rolloverHour, clock);
    // December 2008 in an English locale gives "Dec" + "08" + "log.txt"; 2005 gives "05".
    const QString name = DataLogMonthName(logDate.month(), locale)
                         + QStringLiteral("%1").arg(logDate.year() % 100, 2, 10, QChar(u'0'))
                         + QStringLiteral("log.txt");
    return QDir(dataFolder).filePath(name);
}

QString DateTimeLogText(TDateTime moment, const RegionalSettings& regional)
{
    return DateTimeText(moment, regional, MidnightTime::Shown);
}

DataLineWriter::DataLineWriter(const Units& units) : m_units(units) {}

DataLineWriter& DataLineWriter::date(TDateTime moment)
{
    // The same fixed pattern is written on every computer; only the separators are regional.
    m_fields.append(FormatDateTime(u"dd/mm/yy", moment, m_units.regional()));
    return *this;
}

DataLineWriter& DataLineWriter::time(TDateTime moment)
{
    // In this pattern "nn" stands for the minutes.
    m_fields.append(FormatDateTime(u"hh:nn", moment, m_units.regional()));
    return *this;
}

DataLineWriter& DataLineWriter::text(const QString& text)
{
    // Text is taken as it stands, so one holding the list separator would read back as more than
    // one field.
    m_fields.append(text);
    return *this;
}

DataLineWriter& DataLineWriter::integer(int value)
{
    m_fields.append(QString::number(value));
    return *this;
}

DataLineWriter& DataLineWriter::temperature(float value)
{
    m_fields.append(m_units.FormatTemp(value));
    return *this;
}

DataLineWriter& DataLineWriter::wind(float value)
{
    m_fields.append(m_units.FormatWind(value));
    return *this;
}

DataLineWriter& DataLineWriter::rain(float value)
{
    m_fields.append(m_units.FormatRain(value));
    return *this;
}

DataLineWriter& DataLineWriter::pressure(float value)
{
    m_fields.append(m_units.FormatPress(value));
    return *this;
}

DataLineWriter& DataLineWriter::windRun(float value)
{
    m_fields.append(m_units.FormatWindRun(value));
    return *this;
}

QString DataLineWriter::line() const
{
    // Fields are joined with no separator at the ends and no line end, which AppendDataLine adds.
    return m_fields.join(m_units.regional().listSeparator);
}

QString AppendDataLine(const QString& path, const QString& line)
{
    QFile file(path);
    // Unbuffered, so that looking at the last byte leaves no read buffer
    // between the position and the appended line.
    if (const std::optional<QString> problem =
            OpenRegularFile(file, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return *problem;
    // Kept so that a failed write can be cut back to the file as it was.
    const qint64 sizeBefore = file.size();
    // With a file ending "...,12.3" and no line end, this writes CR LF, the line and CR LF.
    const QString text = EndsMidLine(file) ? kLineEnd + line + kLineEnd : line + kLineEnd;
    if (const std::optional<QString> error = WriteAll(file, toWindows1252(text))) {
        // A line cut short by a full disk would stay as a fragment for good.
        file.resize(sizeBefore);
        return *error;
    }
    // The error is read after closing, so a failure while closing is returned too.
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    // An empty string means the line was written.
    return {};
}

QString LastDataLine(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty result rather than an error.
    if (OpenRegularFile(file, QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    // Only files longer than the window are read from part way in; shorter ones are read whole.
    if (size > kLastLineWindow && !file.seek(size - kLastLineWindow))
        return {};
    const QByteArray tail = file.read(kLastLineWindow);
    // A file ending in CR LF leaves an empty last piece, which the loop below passes over;
    // "a\r\nb\r\n" splits into "a\r", "b\r" and "", and the result is "b".
    QList<QByteArray> lines = tail.split('\n');
    // The first piece of a window that starts mid-file may be a part line.
    if (size > kLastLineWindow && !lines.isEmpty())
        lines.removeFirst();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty())
            return fromWindows1252(line->endsWith('\r') ? line->chopped(1) : *line);
    }
    return {};
}

// m_fields are views into m_text, so m_text must be declared first and a DataLine cannot be
// copied.
DataLine::DataLine(QString text, int lineNumber, const RegionalSettings& regional)
    : m_text(std::move(text)),
      m_lineNumber(lineNumber),
      m_decimalSeparator(regional.decimalSeparator),
      m_fields(QStringView(m_text).split(regional.listSeparator))
{
}

QStringView DataLine::field(int index) const
{
    // An index outside the line gives an empty view.
    if (index < 0 || index >= fieldCount())
        return {};
    return m_fields[index];
}

QDate DataLine::date() const
{
    // Uses field 0 whatever file the line came from.
    return DateFromLogText(field(0));
}

std::optional<TDateTime> DataLine::dateTime() const
{
    // A line missing either its date or its time gives no moment at all.
    const QDate day = DateFromLogText(field(static_cast<int>(DataLogColumn::Date)));
    const QTime time = TimeFromLogText(field(static_cast<int>(DataLogColumn::Time)));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return ToDateTime(day, time);
}

std::optional<float> DataLine::number(int index) const
{
    if (index < 0 || index >= fieldCount())
        return std::nullopt;
    // Missing fields and fields that do not parse both come back empty.
    return ParseFloat(field(index), m_decimalSeparator, DecimalMark::SeparatorOnly);
}

std::optional<int> DataLine::integer(int index) const
{
    if (index < 0 || index >= fieldCount())
        return std::nullopt;
    return ParseInt(field(index));
}

// The regional settings are copied, while the clock and diagnostics are referenced and must
// outlive the reader.
DataFileReader::DataFileReader(const RegionalSettings& regional, const Clock& clock, Diagnostics& diagnostics)
    : m_regional(regional), m_clock(clock), m_diagnostics(diagnostics)
{
}

DataFileReader::DataFileReader(WeatherCore& core)
    : DataFileReader(core.units().regional(), core.clock(), core.diagnostics())
{
}

DataFileRead DataFileReader::read(const QString& path, const LineHandler& handle) const
{
    QFile file(path);
    // A missing file is reported by status only, with nothing noted.
    if (!file.exists())
        return {DataFileRead::Status::Missing, {}};
    const auto failed = [&](const QString& error) { return noteFailure(path, error); };
    if (const std::optional<QString> problem = OpenRegularFile(file, QIODevice::ReadOnly))
        return failed(*problem);

    const auto skip = [&](int lineNumber, const QString& what) { noteUnreadable(path, lineNumber, what); };
    // A line at a time, each at most kLineMaxBytes and its line end, so that
    // a damaged file of any size costs no more memory than one line.
    // readLine() keeps a byte of what it is allowed for a terminating zero.
    constexpr qint64 kMostRead = kLineMaxBytes + 3;
    // Counts every physical line, blank and over-long ones included, so the numbers in notes match
    // the file.
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QByteArray bytes = file.readLine(kMostRead);
        // A read error ends the read as Failed; lines already handed over stay handled.
        if (file.error() != QFileDevice::NoError)
            return failed(file.errorString());
        // Cut off before its line end, and not by the end of the file.
        if (!bytes.endsWith('\n') && !file.atEnd()) {
            // Drains the rest of the over-long line chunk by chunk so that the next read starts on
            // a fresh line.
            while (!file.atEnd() && !file.readLine(kMostRead).endsWith('\n')) {
            }
            // The size is given in whole KiB, rounded down.
            skip(lineNumber, QStringLiteral("longer than %1 KiB").arg(kLineMaxBytes >> 10));
            continue;
        }
        // LF and then CR are removed, so both LF and CR LF endings are read, and a last line
        // without an end stays whole.
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // Lines of nothing but whitespace are passed over yet still counted.
        if (bytes.trimmed().isEmpty())
            continue;
        const DataLine line(fromWindows1252(bytes), lineNumber, m_regional);
        const LineUse use = handle(line);
        // Stopping early still reports the file as read.
        if (use == LineUse::Stop)
            break;
        // Only the lines the handler rejects get an excerpt; over-long ones get their length
        // instead.
        if (use == LineUse::Unreadable)
            skip(lineNumber, LogExcerpt(line.text()));
    }
    return {DataFileRead::Status::Read, {}};
}

void DataFileReader::noteUnreadable(const QString& path, int lineNumber, const QString& what) const
{
    // The line number and path go into both the debug line and the report.
    const QString skipped = QStringLiteral("Skipped unreadable line %1 of ").arg(lineNumber) + path
                            + QStringLiteral(": ") + what;
    m_diagnostics.debug.writeLine(DateTimeLogText(m_clock.now(), m_regional) + u' ' + skipped);
    // Said once per file; the debug log has every line.
    m_diagnostics.losses.report(path, QStringLiteral("unreadable lines"),
                                skipped + QStringLiteral(" (further ones go to the debug log)"));
}

DataFileRead DataFileReader::noteFailure(const QString& path, const QString& error) const
{
    // The report is keyed on the path and the error text, and the Failed result carries that same
    // text to the caller.
    m_diagnostics.losses.report(path, error, QStringLiteral("Could not read ") + path + QStringLiteral(": ") + error);
    return DataFileRead{DataFileRead::Status::Failed, error};
}

DataLog::DataLog(WeatherCore& core, QString dataFolder) : m_core(core), m_dataFolder(std::move(dataFolder)) {}

QString DataLog::DataLogFileName(TDateTime lineTime) const
{
    // The rollover hour is read from the settings on every call, so a change applies from the next
    // line on.
    return brezmor::DataLogFileName(m_dataFolder, lineTime, m_core.settings().integer(Setting::RolloverHour),
                                    m_core.clock(), m_core.units().regional().locale);
}

QString DataLog::specialLogPath() const
{
    // A single file in the data folder, not one per month.
    return QDir(m_dataFolder).filePath(QStringLiteral("speciallog.txt"));
}

void DataLog::WriteDataLogLine(TDateTime lineTime)
{
    DataLineWriter writer(m_core.units());
    // Every column in enum order, giving kDataLogColumnCount fields per line.
    for (int column = 0; column < kDataLogColumnCount; ++column)
        AppendDataLogField(writer, static_cast<DataLogColumn>(column), lineTime, m_core.conditions());
    const QString path = DataLogFileName(lineTime);
    writeLine(path, writer.line());
    // A path not yet cached is left for lastLineTime to read from the file when it is first asked.
    if (const auto known = m_lastLineTimes.find(path); known != m_lastLineTimes.end())
        known->second = lineTime;

    // The setting is read for each line, so switching it takes effect at once.
    if (m_core.settings().boolean(Setting::SpecialLog))
        writeSpecialLogLine(lineTime);
    // Runs whether or not the writes succeeded.
    markLogged(lineTime);
}

void DataLog::markLogged(TDateTime lineTime)
{
    // Set before the today file is written, so the saved file holds this line's time.
    m_core.conditions().lastUpdateTime = lineTime;
    m_core.WriteTodayfile();
}

void DataLog::WriteDataLogLineOnce(TDateTime lineTime, TDateTime newestRecord)
{
    const std::optional<TDateTime> last = lastLineTime(DataLogFileName(lineTime));
    // Line times are whole minutes; half a minute keeps a rounding from
    // counting as a different line.
    const TDateTime slack = kOneMinute / 2;
    // With slack half a minute, a last line at 10:05, lineTime 10:05 and newest record 10:30 skips
    // the write; lineTime 10:06 writes; a last line at 11:00 with newest record 10:30 writes; no
    // last line always writes.
    if (!last || lineTime > *last + slack || *last > newestRecord + slack) {
        WriteDataLogLine(lineTime);
        return;
    }
    m_core.diagnostics().program.LogMessage(QStringLiteral("Data log already has the line for ")
                                            + DateTimeLogText(lineTime, m_core.units().regional()));
    // A skipped line still advances the last data-log time and the today file.
    markLogged(lineTime);
}

std::optional<TDateTime> DataLog::lastLineTime(const QString& path)
{
    // An empty entry is cached too, so an empty or unreadable file is read only once.
    const auto known = m_lastLineTimes.find(path);
    if (known != m_lastLineTimes.end())
        return known->second;
    const QString text = LastDataLine(path);
    std::optional<TDateTime> time;
    if (!text.isEmpty())
        time = DataLine(text, 0, m_core.units().regional()).dateTime();
    m_lastLineTimes.emplace(path, time);
    return time;
}

void DataLog::writeSpecialLogLine(TDateTime lineTime)
{
    const CurrentConditions& c = m_core.conditions();
    // Fields in order: date, time, indoor temperature and humidity, a temperature of zero, outdoor
    // temperature and humidity, dew point.
    const QString line = DataLineWriter(m_core.units())
                             .date(lineTime)
                             .time(lineTime)
                             .temperature(c.indoorTemp)
                             .integer(c.indoorHumidity)
                             .temperature(0.0f)
                             .temperature(c.outdoorTemp)
                             .integer(c.outdoorHumidity)
                             .temperature(static_cast<float>(c.dewPoint))
                             .line();
    writeLine(specialLogPath(), line);
}

void DataLog::writeLine(const QString& path, const QString& line)
{
    Diagnostics& diagnostics = m_core.diagnostics();
    // Every write opens, appends and closes the file afresh.
    const QString error = AppendDataLine(path, line);
    if (error.isEmpty()) {
        diagnostics.losses.fileWritten(path);
        return;
    }
    // The debug log is stamped with the time of the failure, not the line time.
    diagnostics.debug.writeLine(DateTimeLogText(m_core.clock().now(), m_core.units().regional())
                                + QStringLiteral(" Error writing to data file: ") + path + QStringLiteral(". ") + error);
    diagnostics.losses.report(path, error,
                              QStringLiteral("Could not write to ") + path + QStringLiteral(": ") + error
                                  + QStringLiteral("; its lines are lost until this is mended"));
}

}  // namespace brezmor
