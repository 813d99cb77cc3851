/*
 * Three logs and a guard against repeated save failures. ProgramLog writes each run to a new dated
 * file in a Diags folder and prunes old generations; DebugLog buffers lines while enabled and
 * appends them on flush; ErrorLog keeps a capped list of recent messages, lights a lamp and posts
 * each line to the hub. LossReports sends each file-and-problem pair to the program and error logs
 * once, until that file is written again. Each log guards its state with its own mutex, so calls
 * may come from several threads.
 */
#include "core/diagnostics.h"

#include "core/hub.h"
#include "core/text_format.h"
#include "platform/clock.h"
#include "platform/date_text.h"
#include "platform/file_access.h"
#include "platform/windows1252.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>


namespace brezmor {
namespace {

// The logs' stamps are the same on every computer: the date and time
// separators are "/" and ":" whatever the regional settings say.
const RegionalSettings kFixedFormats;

QString OperatingSystemText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
           + QSysInfo::kernelVersion() + u')';
}

// Appends whole lines; the log files are Windows-1252 text with CR LF like
// every other text file of the program.
bool AppendLines(const QString& path, const QStringList& lines)
{
    // Every call opens, appends and closes the file, so nothing stays open between lines.
    QFile file(path);
    if (OpenRegularFile(file, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toWindows1252(line);
        bytes += "\r\n";
    }
    return file.write(bytes) == bytes.size();
}

}  // namespace

ProgramLog::ProgramLog(QString diagsFolder, const Clock& clock, int generations)
    : m_folder(std::move(diagsFolder)), m_clock(clock), m_generations(generations)
{
    openGeneration();
}

void ProgramLog::openGeneration()
{
    QDir dir(m_folder);
    // If the folder cannot be made, m_filePath stays empty and write drops every line.
    if (!dir.mkpath(QStringLiteral(".")))
        return;
    const QString stamp = FormatDateTime(u"yyyymmdd-hhnnss", m_clock.now(), kFixedFormats);
    QString name = QStringLiteral("Brezmor-%1.log").arg(stamp);
    // A second run in the same second gets "-1", then "-2" and so on.
    for (int n = 1; dir.exists(name); ++n)
        name = QStringLiteral("Brezmor-%1-%2.log").arg(stamp).arg(n);
    // The names sort by time, so the oldest generations come first.
    QStringList existing = dir.entryList({QStringLiteral("Brezmor-*.log")}, QDir::Files, QDir::Name);
    // Pruning stops one short of m_generations, leaving room for the new file: with 3 generations
    // and 5 files, the oldest 3 go. The new file is not created until the first write.
    while (existing.size() >= m_generations && !existing.isEmpty())
        dir.remove(existing.takeFirst());
    m_filePath = dir.filePath(name);
}

QString ProgramLog::nowText() const
{
    return SortableDateTimeText(m_clock.now());
}

void ProgramLog::write(const QString& line)
{
    // Placeholders are filled before taking the lock, so only the append is serialised.
    QString text = line;
    if (text.contains(QStringLiteral("{now}")))
        text.replace(QStringLiteral("{now}"), nowText());
    if (text.contains(QStringLiteral("{OSVI}")))
        text.replace(QStringLiteral("{OSVI}"), OperatingSystemText());
    const std::lock_guard lock(m_mutex);
    if (!m_filePath.isEmpty())
        AppendLines(m_filePath, {text});
}

DebugLog::DebugLog(QString filePath) : m_filePath(std::move(filePath)) {}

void DebugLog::setEnabled(bool enabled)
{
    const std::lock_guard lock(m_mutex);
    m_enabled = enabled;
}

bool DebugLog::enabled() const
{
    const std::lock_guard lock(m_mutex);
    return m_enabled;
}

void DebugLog::writeLine(const QString& line)
{
    const std::lock_guard lock(m_mutex);
    // Lines offered while disabled are dropped, not kept for later.
    if (m_enabled)
        m_pending.append(line);
}

void DebugLog::flush()
{
    const std::lock_guard lock(m_mutex);
    flushLocked();
}

void DebugLog::writeLineForced(const QString& line)
{
    const std::lock_guard lock(m_mutex);
    // Goes to the file even while the log is disabled.
    m_pending.append(line);
    flushLocked();
}

void DebugLog::flushLocked()
{
    if (m_pending.isEmpty())
        return;
    QStringList lines;
    // The header goes out once, with the first batch that is written successfully.
    if (!m_headerWritten)
        lines.append(QStringLiteral("Brezmor debug log"));
    lines.append(m_pending);
    // Lines that could not be written stay pending for the next flush.
    if (AppendLines(m_filePath, lines)) {
        m_headerWritten = true;
        m_pending.clear();
    }
}

ErrorLog::ErrorLog(const Clock& clock, EngineHub* hub) : m_clock(clock), m_hub(hub) {}

void ErrorLog::LogMessage(const QString& text)
{
    const QString line =
        FormatDateTime(u"dd/mm/yyyy hh:nn:ss", m_clock.now(), kFixedFormats) + QStringLiteral(" : ") + text;
    {
        const std::lock_guard lock(m_mutex);
        // Oldest lines are dropped first, so the list holds the most recent messages.
        while (static_cast<int>(m_lines.size()) >= kMaxLines)
            m_lines.pop_front();
        m_lines.push_back(line);
        m_lampOn = true;
    }
    // The hub is told outside the lock; a null hub means only the list and lamp change.
    if (m_hub)
        m_hub->postErrorLine(line);
}

QStringList ErrorLog::lines() const
{
    const std::lock_guard lock(m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

bool ErrorLog::lampOn() const
{
    const std::lock_guard lock(m_mutex);
    return m_lampOn;
}

void ErrorLog::acknowledge()
{
    {
        const std::lock_guard lock(m_mutex);
        m_lampOn = false;
    }
    if (m_hub)
        Q_EMIT m_hub->errorLampChanged(false);
}

LossReports::LossReports(ProgramLog& program, ErrorLog& errors) : m_program(program), m_errors(errors) {}

void LossReports::report(const QString& file, const QString& problem, const QString& text)
{
    {
        const std::lock_guard lock(m_mutex);
        // emplace fails on a pair already in the set, so a repeated problem with the same file is
        // reported only once.
        if (!m_said.emplace(file, problem).second)
            return;
    }
    m_program.LogMessage(text);
    m_errors.LogMessage(text);
}

void LossReports::fileWritten(const QString& file)
{
    const std::lock_guard lock(m_mutex);
    // Lower-bounding with an empty problem finds the first pair for this file; the loop then
    // extends to the end of that file's entries, so every problem recorded for it is forgotten and
    // may be reported again.
    const auto first = m_said.lower_bound({file, QString()});
    auto last = first;
    while (last != m_said.end() && last->first == file)
        ++last;
    m_said.erase(first, last);
}

// losses keeps references to program and errors, so it is built from members that live as long as
// it does.
Diagnostics::Diagnostics(QString programFolder, const Clock& clock, EngineHub* hub)
    : program(QDir(programFolder).filePath(QStringLiteral("Diags")), clock),
      debug(QDir(programFolder).filePath(QStringLiteral("debug.log"))),
      errors(clock, hub),
      losses(program, errors)
{
}

void Diagnostics::toggleDebugLog()
{
    debug.setEnabled(!debug.enabled());
    // The switch is noted in the program log whichever way it goes.
    program.LogMessage(QStringLiteral("Logging switched"));
}

}  // namespace brezmor
