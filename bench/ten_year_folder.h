/*
 * Builds a program folder in a temporary directory that looks like ten years of use, for start-up
 * benchmarks. FieldText writes numbers, dates and times with the regional separators.
 * TenYearFolder uses it to generate a data-log line every ten minutes, from ten years before the
 * clock's day up to the clock's time, grouped into files by the name DataLogFileName gives each
 * day, plus one summary line per past day. It writes these through WriteBenchFile, then starts and
 * closes a Program once on the folder; ready() tells whether each step worked.
 */
#pragma once

#include "logging/data_log.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace brezmor {

inline constexpr int kYears = 10;

// Numbers and dates as the data files of `regional` carry them.
class FieldText {
public:
    explicit FieldText(const RegionalSettings& regional) : m_regional(regional) {}

    QByteArray number(double value) const
    {
        char text[32];
        // One decimal with a '.', which is then swapped for the regional decimal separator: 3.5
        // with a comma separator becomes "3,5".
        const int size = std::snprintf(text, sizeof text, "%.1f", value);
        QByteArray bytes(text, size);
        bytes.replace('.', m_regional.decimalSeparator.toLatin1());
        return bytes;
    }
    QByteArray date(const QDate& day) const
    {
        char text[16];
        const char separator = m_regional.dateSeparator.toLatin1();
        // Always day, month, two-digit year, zero-padded: 5 March 2026 with '/' gives "05/03/26".
        const int size = std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", day.day(), separator, day.month(),
                                       separator, day.year() % 100);
        return QByteArray(text, size);
    }
    QByteArray time(int minuteOfDay) const
    {
        char text[8];
        // Minute of day into hours and minutes: 843 gives 843 / 60 = 14 and 843 % 60 = 3, so
        // "14:03" with ':'.
        const int size = std::snprintf(text, sizeof text, "%02d%c%02d", minuteOfDay / 60,
                                       m_regional.timeSeparator.toLatin1(), minuteOfDay % 60);
        return QByteArray(text, size);
    }
    char list() const { return m_regional.listSeparator.toLatin1(); }

private:
    // Held by reference, so the RegionalSettings must outlive this object.
    const RegionalSettings& m_regional;
};

// Writes a generated data file whole; no path (nothing gathered yet) is no
// file to write.
inline bool WriteBenchFile(const QString& path, const QByteArray& bytes)
{
    // The first change of file name in the loop passes the empty starting path, which writes
    // nothing and counts as success.
    if (path.isEmpty())
        return true;
    QFile file(path);
    // Succeeds only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A program folder after ten years of running: a data-log file for every
// month with a line every ten minutes up to `now`, and the daily summary of
// every day before today. The first start and close write the state files,
// as the program itself left them.
class TenYearFolder {
public:
    TenYearFolder(const RegionalSettings& regional, SimulatedClock& clock)
    {
        const QString data = m_root.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        QFile settings(m_root.filePath(QStringLiteral("Brezmor.ini")));
        // m_ready starts from the settings write, and each later step is and-ed into it, so one
        // failure sticks.
        m_ready = settings.open(QIODevice::WriteOnly) && settings.write("[Station]\r\nDataLogInterval=2\r\n") > 0;
        settings.close();

        const FieldText field(regional);
        const char sep = field.list();
        const TDateTime now = clock.now();
        const QDate today = DateOf(now);
        QByteArray summary;
        QByteArray log;
        QString logPath;
        // A running total that rises 0.2 at each minute that is a multiple of 170: 0, 170, … 1360,
        // nine steps, 1.8 a day.
        double rainCounter = 100.0;
        // Inclusive of today; today's lines stop at the clock's time.
        for (QDate day = today.addYears(-kYears); day <= today; day = day.addDays(1)) {
            // Zero at day 110 and highest near day 201, where (d − 110) / 365 reaches a quarter
            // turn.
            const double season = std::sin(2.0 * std::numbers::pi * (day.dayOfYear() - 110) / 365.0);
            const QString path = DataLogFileName(data, ToDateTime(day), 0, clock, regional.locale);
            // Lines are gathered per file, and the gathered lines are written out when the day's
            // file name changes.
            if (path != logPath) {
                m_ready = m_ready && WriteBenchFile(logPath, log);
                log.clear();
                logPath = path;
            }
            for (int minute = 0; minute < 24 * 60; minute += 10) {
                // With the clock at 12:05, today's last line is the one for 12:00.
                if (ToDateTime(day) + minute * kOneMinute > now)
                    break;
                // Zero at 09:00 (minute 540) and highest at 15:00 (minute 900), so the temperature
                // swings ±5 around 10 + 8·season.
                const double daily = std::sin(2.0 * std::numbers::pi * (minute - 540) / 1440.0);
                const double temp = 10.0 + 8.0 * season + 5.0 * daily;
                if (minute % 170 == 0)
                    rainCounter += 0.2;
                // Fifteen fields joined by the list separator and ended by CRLF. Only the third,
                // fifth, eleventh and twelfth fields vary.
                log += field.date(day) + sep + field.time(minute) + sep + field.number(temp) + sep + "80" + sep
                       + field.number(temp - 3.0) + sep + field.number(3.0) + sep + field.number(6.5) + sep + "225"
                       + sep + field.number(0.0) + sep + field.number(1.2) + sep
                       + field.number(1013.0 + 10.0 * daily) + sep + field.number(rainCounter) + sep
                       + field.number(20.0) + sep + "45" + sep + field.number(3.5) + "\r\n";
            }
            // A summary line only for complete days, never for today.
            if (day < today)
                summary += field.date(day) + sep + field.number(12.3) + sep + "270" + sep + field.time(843) + sep
                           + field.number(5.0 + 8.0 * season) + sep + field.time(371) + sep
                           + field.number(15.0 + 8.0 * season) + sep + field.time(902) + sep + field.number(1003.1)
                           + sep + field.time(12) + sep + field.number(1023.4) + sep + field.time(1320) + sep
                           + field.number(4.2) + sep + field.time(600) + sep + field.number(1.6) + sep
                           + field.number(10.0 + 8.0 * season) + sep + field.number(250.0) + "\r\n";
        }
        // The loop writes a file only when the name changes, so the last month's lines are written
        // here, then the summary file.
        m_ready = m_ready && WriteBenchFile(logPath, log) && WriteBenchFile(QDir(data).filePath(QStringLiteral("dayfile.txt")), summary);

        // Runs even when earlier steps failed; m_ready still records whether FormCreate worked.
        Program first(m_root.path(), clock, regional, ClockDrive::Replay);
        m_ready = m_ready && first.FormCreate();
        first.startStation(ReaderChoice::None);
        first.FormClose();
    }

    // The temporary directory must also exist.
    [[nodiscard]] bool ready() const { return m_ready && m_root.isValid(); }
    [[nodiscard]] QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    bool m_ready = false;
};

}  // namespace brezmor
