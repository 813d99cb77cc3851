#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace brezmor {

class Clock;
class EngineHub;

// The program log: start-up, catch-up, rollover and xAP events, always on.
// Each run writes a new file in the "Diags" folder; at most nine generations
// are kept, the oldest removed when a tenth would appear.
class ProgramLog {
public:
    ProgramLog(QString diagsFolder, const Clock& clock, int generations = 9);

    // Expands "{now}" and "{OSVI}" and appends the line; safe from any thread.
    void write(const QString& line);
    // `LogMessage`: "{now}: " followed by the text.
    void LogMessage(const QString& text) { write(QStringLiteral("{now}: ") + text); }

    [[nodiscard]] QString filePath() const { return m_filePath; }

private:
    void openGeneration();
    [[nodiscard]] QString nowText() const;

    QString m_folder;
    const Clock& m_clock;
    int m_generations;
    QString m_filePath;
    std::mutex m_mutex;
};

// The debug log "debug.log": detailed traces while [Station] Logging is on.
// Lines are collected in memory and written to the file when flushed, so a
// trace per reading costs no disk write.
class DebugLog {
public:
    explicit DebugLog(QString filePath);

    void setEnabled(bool enabled);
    [[nodiscard]] bool enabled() const;
    // Ignored while disabled; safe from any thread, each line kept whole.
    void writeLine(const QString& line);
    void flush();
    // Writes and flushes one line whatever the switch says, leaving the switch
    // as it was: for errors that must reach the file even with logging off.
    void writeLineForced(const QString& line);

private:
    void flushLocked();

    QString m_filePath;
    bool m_enabled = false;
    bool m_headerWritten = false;
    QStringList m_pending;
    mutable std::mutex m_mutex;
};

// The error log behind the main window's error lamp: the latest 256 upload
// and USB-station errors. Each new line and each change of the lamp reaches
// the hub, on the hub's thread whichever thread wrote.
class ErrorLog {
public:
    static constexpr int kMaxLines = 256;

    // Without a hub (tests of other parts) nobody hears of the lines.
    ErrorLog(const Clock& clock, EngineHub* hub);

    // `LogMessage`: the current date and time, " : " and the text; lights the lamp.
    void LogMessage(const QString& text);
    [[nodiscard]] QStringList lines() const;
    [[nodiscard]] bool lampOn() const;
    // A click on the lamp switches it off (the window then shows the list).
    // Main thread.
    void acknowledge();

private:
    const Clock& m_clock;
    EngineHub* m_hub;
    std::deque<QString> m_lines;
    bool m_lampOn = false;
    mutable std::mutex m_mutex;
};

// Data lost to a file that could not be written or read is said where the
// owner looks: the program log, and the error log, which lights the lamp. A
// cause that lasts (a full disk, a read-only folder) would cost a line every
// minute; it is said once, and again only after its file has been written
// since.
class LossReports {
public:
    LossReports(ProgramLog& program, ErrorLog& errors);

    // The cause is the file and what went wrong with it; `text` is what is said.
    void report(const QString& file, const QString& problem, const QString& text);
    // The file was written: its next failure is news again.
    void fileWritten(const QString& file);

private:
    ProgramLog& m_program;
    ErrorLog& m_errors;
    std::set<std::pair<QString, QString>> m_said;
    std::mutex m_mutex;
};

// The three channels, created once at start-up and passed to whoever writes.
struct Diagnostics {
    Diagnostics(QString programFolder, const Clock& clock, EngineHub* hub = nullptr);

    ProgramLog program;
    DebugLog debug;
    ErrorLog errors;
    LossReports losses;

    // The "Debug Log" menu switch: inverts the debug log (the new state is
    // not saved) and notes it in the program log.
    void toggleDebugLog();
};

}  // namespace brezmor
