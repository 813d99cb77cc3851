/*
 * Tests how failed writes and unreadable lines in data files are reported: each cause goes once to
 * the program log and error log, and each bad line is recorded in full in the debug log. The
 * fixture fixes the clock at 10:00 on 15 January 2026, which makes the month's log file
 * Jan26log.txt. writeForMinutes then drives the minute's writes. The read-only and full-disk tests
 * mount a small scratch file system over the data folder and are skipped where mounting fails;
 * TearDown unmounts it.
 */
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "logging/rain_totals.h"

#include "logging_fixture.h"
#include "support/scratch_mount.h"

#include <QFile>

namespace brezmor {
namespace {

// Lost data is said in the program log and the error log (which lights the
// lamp), once per cause, not at every minute the cause costs a line.
class LostDataTest : public LoggingTest {
protected:
    void SetUp() override
    {
        // The clock is set before start() so that everything built in start() already sees January
        // 2026.
        m_clock.setNow(EncodeDateTime(2026, 1, 15, 10, 0));
        start();
        m_dataLog = std::make_unique<DataLog>(core(), dataFolder());
        conditions().outdoorTemp = 5.0f;
        conditions().pressure = 1012.0f;
    }

    void TearDown() override
    {
        // Unmounts only what this test mounted.
        if (m_mounted)
            UnmountScratchFileSystem(dataFolder());
    }

    [[nodiscard]] bool mountDataFolder(const char* options, unsigned long flags = 0)
    {
        m_mounted = MountScratchFileSystem(dataFolder(), options, flags);
        return m_mounted;
    }

    // A data-log line and a day summary every minute.
    void writeForMinutes(int minutes)
    {
        // One DayRollover serves all the minutes. The clock moves on before each write, so every
        // minute gets a new line time, and each summary written at 10:0x on the 15th is for
        // 14/01/26.
        DayRollover rollover(core(), dataFolder());
        for (int minute = 0; minute < minutes; ++minute) {
            m_clock.setNow(m_clock.now() + kOneMinute);
            m_dataLog->WriteDataLogLine(m_clock.now());
            core().flushTodayfile();
            rollover.WriteDailySummary(m_clock.now());
        }
    }

    // The program log lines, without time stamps, that mention problem.
    [[nodiscard]] QStringList said(const QString& problem) const { return programLogLines().filter(problem); }

    std::unique_ptr<DataLog> m_dataLog;
    bool m_mounted = false;
};

TEST_F(LostDataTest, AReadOnlyDataFolderIsSaidOncePerFile)
{
    if (!mountDataFolder("size=64k", MS_RDONLY))
        GTEST_SKIP() << "mounting is not allowed here";
    // Five minutes try three files five times each, yet only three lines are expected: one for the
    // month's log, one for today.ini and one for the summary.
    writeForMinutes(5);
    const QStringList lines = said(QStringLiteral("Read-only file system"));
    ASSERT_EQ(lines.size(), 3) << programLogLines().join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Could not write to ") + dataPath(QStringLiteral("Jan26log.txt"))));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Could not write ") + dataPath(QStringLiteral("today.ini"))));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Could not write the summary of 14/01/26 to ")));
    EXPECT_EQ(m_diagnostics->errors.lines().size(), 3);
    EXPECT_TRUE(m_diagnostics->errors.lampOn());
}

TEST_F(LostDataTest, AFullDiskNamesItsCauseLeavesNoPartLineAndIsSaidAgainAfterItWasMended)
{
    if (!mountDataFolder("size=16k"))
        GTEST_SKIP() << "mounting is not allowed here";
    // The month's log ends 40 bytes short of a whole page, so the disk fills
    // in the middle of the next line.
    const QByteArray before = QByteArray(4096 - 40 - 2, 'x') + "\r\n";
    writeDataFile(QStringLiteral("Jan26log.txt"), before);
    QFile filler(dataPath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Writes whole pages until a write comes up short. Unbuffered makes each write reach the file
    // system at once, so no whole page is left free.
    while (filler.write(QByteArray(4096, 'f')) == 4096) {
    }
    filler.close();

    writeForMinutes(5);
    const QStringList lines = said(QStringLiteral("Jan26log.txt: No space left on device"));
    EXPECT_EQ(lines.size(), 1) << programLogLines().join(u'\n').toStdString();
    // The failed appends leave the file exactly as it was, with no partial line.
    EXPECT_EQ(ReadBytes(dataPath(QStringLiteral("Jan26log.txt"))), before) << "no part of a line is left";
    EXPECT_EQ(said(QStringLiteral("dayfile.txt: No space left on device")).size(), 1);

    filler.remove();
    writeForMinutes(5);
    // After the filler is removed: the old line plus five new ones.
    EXPECT_EQ(dataFileLines(QStringLiteral("Jan26log.txt")).size(), 6);
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'f')) == 4096) {
    }
    filler.close();
    // Enough lines to fill what is left of the file's last page.
    writeForMinutes(100);
    EXPECT_EQ(said(QStringLiteral("Jan26log.txt: No space left on device")).size(), 2)
        << "a disk full again after it was written is news again";
}

TEST_F(LostDataTest, ADirectoryInTheFilesPlaceIsSaidOnce)
{
    // A folder named like a data file makes writing it fail on any file system, so this test needs
    // no mount.
    QDir(dataFolder()).mkdir(QStringLiteral("Jan26log.txt"));
    QDir(dataFolder()).mkdir(QStringLiteral("dayfile.txt"));
    writeForMinutes(5);
    EXPECT_EQ(said(QStringLiteral("Could not write to ") + dataPath(QStringLiteral("Jan26log.txt"))).size(), 1);
    EXPECT_EQ(said(QStringLiteral("Could not write the summary of ")).size(), 1);
    EXPECT_EQ(m_diagnostics->errors.lines().size(), 2);
}

TEST_F(LostDataTest, TheFirstUnreadableLineOfAFileIsSaidWithAShortQuote)
{
    // Both copies of this day line give 1.5 rain in January 2026.
    const QByteArray day = "10/01/26,1,2,3,4,5,6,7,8,9,10,11,12,13,1.5,15,16\r\n";
    writeDataFile(QStringLiteral("dayfile.txt"),
                  day + QByteArray(5000, 'z') + "\r\nrubbish\r\n" + QByteArray(100'000, 'y') + "\r\n" + day);
    LoadRainTotals(core(), dataFolder());
    // Loading twice still gives 3.0 (1.5 + 1.5) and a single program log line, so a second load
    // neither adds to the totals nor reports the bad lines again.
    LoadRainTotals(core(), dataFolder());
    EXPECT_FLOAT_EQ(conditions().rainMonth, 3.0f) << "the lines around the bad ones still count";
    const QStringList lines = said(QStringLiteral("Skipped unreadable line"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Skipped unreadable line 2 of ") + dataPath(QStringLiteral("dayfile.txt"))));
    EXPECT_LT(lines[0].size(), 400) << "a long line is quoted in part";
    EXPECT_TRUE(m_diagnostics->errors.lampOn());
    const QString debug = debugLogText();
    EXPECT_TRUE(debug.contains(QStringLiteral("Skipped unreadable line 3 of "))) << "every line in the debug log";
    EXPECT_TRUE(debug.contains(QStringLiteral("Skipped unreadable line 4 of ") + dataPath(QStringLiteral("dayfile.txt"))
                               + QStringLiteral(": longer than 64 KiB")));
}

}  // namespace
}  // namespace brezmor
