/*
 * Runs the built program as a child process and checks how it ends on a termination signal. The
 * replay tests write settings and two months of replay input into a temporary root, start a
 * replay, wait for three day-file lines, then send SIGTERM or SIGKILL. They then check that each
 * line file holds only whole lines and that a fresh Program on the same folder logs no damage. The
 * live tests start the demo or the desktop, wait for a file that marks start-up, send SIGTERM and
 * check what the close wrote; the last starts the desktop with no display.
 */
#include "../../tools/replay_year.h"

#include "core/diagnostics.h"
#include "program.h"
#include "platform/clock.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>

#include <signal.h>

namespace brezmor {
namespace {

constexpr int kReplayDays = 60;

int LineCount(const QString& path)
{
    // Counts CR LF pairs, so a last line still missing its line end is not counted.
    return int(ReadBytes(path).count("\r\n"));
}

// Every line of a line file ends with its line end and has as many fields as
// the first; only the very last line may be cut short.
void ExpectWholeLines(const QString& path, bool lastMayBeCut)
{
    SCOPED_TRACE(path.toStdString());
    const QByteArray bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    // After the last LF the split leaves either an empty piece, when the file ends with a line
    // end, or the cut-off start of a line. Removing that piece leaves only lines that were
    // followed by an LF, and each must also end in CR.
    QList<QByteArray> lines = bytes.split('\n');
    const bool endsWhole = lines.back().isEmpty();
    lines.removeLast();
    EXPECT_TRUE(endsWhole || lastMayBeCut) << "unfinished last line: " << lines.back().toStdString();
    // The comma count of the first line is the field count every other line must match.
    const qsizetype fields = lines.front().count(',');
    for (const QByteArray& line : lines) {
        ASSERT_TRUE(line.endsWith('\r')) << line.toStdString();
        EXPECT_EQ(line.count(','), fields) << line.toStdString();
    }
}

// The texts the readers log when a file is damaged.
const QRegularExpression kDamage(QStringLiteral(
    "cannot be read|is not a|missing, read as defaults|bytes instead of|longer than|carries index|could not be read"));

class TerminationTest : public ::testing::Test {
protected:
    // Settings and replay input are written before each test with CR LF line ends. The replay
    // stream is binary, so it adds no line-end translation, and it holds kReplayDays days from
    // 2026-03-20.
    void SetUp() override
    {
        QFile settings(root.filePath(QStringLiteral("Brezmor.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Station]\r\nRolloverHour=9\r\nDataLogInterval=2\r\nSpecialLog=1\r\n");
        settings.close();
        std::ofstream out(root.filePath(QStringLiteral("replay.txt")).toStdString(), std::ios::binary);
        WriteReplayDays(out, QDate(2026, 3, 20), kReplayDays);
    }

    // Starts a replay of two months, and sends `signal` once a few days are
    // done. False when the run ended first, which a machine cannot do fast
    // enough.
    bool replayUntilSignal(int signal)
    {
        // Only the child's error channel is forwarded to the test's own; its standard output stays
        // with the QProcess.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(BREZMOR_EXE),
                      {QStringLiteral("--replay"), root.filePath(QStringLiteral("replay.txt")), QStringLiteral("--root"),
                       root.path()});
        if (!process.waitForStarted())
            return false;
        // Polls every 5 ms until three day-file lines exist or the child has exited. The second
        // condition ends the wait when the replay finishes before three days are counted.
        while (LineCount(path("data/dayfile.txt")) < 3 && process.state() == QProcess::Running)
            QThread::msleep(5);
        if (process.state() != QProcess::Running)
            return false;
        ::kill(static_cast<pid_t>(process.processId()), signal);
        // The result of this wait is not checked here; the tests read exitStatus and exitCode
        // afterwards.
        process.waitForFinished(60'000);
        return true;
    }

    QString path(const char* relative) const { return root.filePath(QString::fromLatin1(relative)); }

    QStringList dataLogs() const
    {
        QStringList paths;
        const QDir data(path("data"));
        // Matches names made of three characters, two digits and then log.txt in the data folder.
        for (const QString& name : data.entryList({QStringLiteral("???[0-9][0-9]log.txt")}, QDir::Files))
            paths << data.filePath(name);
        return paths;
    }

    // A restart on the folder reads every file without a complaint.
    void expectCleanRestart() const
    {
        // The simulated clock stands after the last replayed day: 2026-03-20 plus 60 days is
        // 2026-05-19.
        SimulatedClock clock(EncodeDateTime(2026, 5, 30, 12, 0));
        QStringList log;
        {
            // The program log is read while program is still in scope, so the read sees the log of
            // this start-up.
            Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
            ASSERT_TRUE(program.FormCreate());
            log = QString::fromLatin1(ReadBytes(program.diagnostics().program.filePath())).split(QStringLiteral("\r\n"));
        }
        // Any log line matching kDamage fails the test and is printed.
        EXPECT_TRUE(log.filter(kDamage).isEmpty()) << log.filter(kDamage).join(u'\n').toStdString();
    }

    QTemporaryDir root;
    QProcess process;
};

TEST_F(TerminationTest, SigtermEndsTheReplayThroughTheNormalShutdown)
{
    if (!replayUntilSignal(SIGTERM))
        GTEST_SKIP() << "the replay ended before the signal";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // With kReplayDays at 60, fewer than 59 day-file lines shows that the signal stopped the run
    // well before the replay's end.
    EXPECT_LT(LineCount(path("data/dayfile.txt")), kReplayDays - 1) << "the run stopped early";
    for (const QString& log : dataLogs())
        ExpectWholeLines(log, /*lastMayBeCut=*/false);
    ExpectWholeLines(path("data/speciallog.txt"), false);
    ExpectWholeLines(path("data/dayfile.txt"), false);

    // The close wrote the today file after the last rollover did.
    const QStringList programLog = ProgramLogLines(root.path());
    // Indexes of the last rollover and of the last today-file write in the program log. Both stay
    // -1 until found, so both checks fail when a line is missing.
    qsizetype lastReset = -1;
    qsizetype lastTodayWrite = -1;
    for (qsizetype i = 0; i < programLog.size(); ++i) {
        if (programLog[i].contains(QStringLiteral("=== Day reset complete")))
            lastReset = i;
        if (programLog[i].contains(QStringLiteral("Writing todayfile")))
            lastTodayWrite = i;
    }
    EXPECT_GT(lastReset, 0);
    EXPECT_GT(lastTodayWrite, lastReset);
    expectCleanRestart();
}

TEST_F(TerminationTest, SigkillLeavesEveryFileReadable)
{
    if (!replayUntilSignal(SIGKILL))
        GTEST_SKIP() << "the replay ended before the signal";
    // SIGKILL gives the program no close, so QProcess reports a crash and a last line may be cut;
    // every line before it must still be whole.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    for (const QString& log : dataLogs())
        ExpectWholeLines(log, /*lastMayBeCut=*/true);
    ExpectWholeLines(path("data/speciallog.txt"), true);
    ExpectWholeLines(path("data/dayfile.txt"), true);
    expectCleanRestart();
}

// Live, the signal reaches the event loop through the self-pipe and the
// program closes as from its menu.
TEST(LiveTermination, SigtermClosesTheDemoNormally)
{
    QTemporaryDir root;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(BREZMOR_EXE), {QStringLiteral("--demo"), root.path(), QStringLiteral("--headless")});
    ASSERT_TRUE(process.waitForStarted());
    // The first reading cycle writes the today file.
    const QString today = root.filePath(QStringLiteral("data/today.ini"));
    // Waits at most 2000 × 5 ms, about ten seconds, and stops early when the child exits.
    for (int i = 0; i < 2000 && !QFile::exists(today) && process.state() == QProcess::Running; ++i)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(today));
    // A settings file present before the close would leave the later check on its content proving
    // nothing.
    ASSERT_FALSE(QFile::exists(root.filePath(QStringLiteral("Brezmor.ini")))) << "settings are written at the close";

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The demo station name in Brezmor.ini shows that the close wrote the settings. The program
    // log's last line is the today-file write.
    EXPECT_TRUE(ReadBytes(root.filePath(QStringLiteral("Brezmor.ini"))).contains("Brezmor demo station"));
    const QStringList log = ProgramLogLines(root.path());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.back().contains(QStringLiteral("Writing todayfile"))) << log.back().toStdString();
}

// On the desktop a termination signal closes the window without the exit
// question ConfirmClose would ask (a question nobody is there to answer).
TEST(LiveTermination, SigtermClosesTheDesktopWithoutAsking)
{
    QTemporaryDir root;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the desktop make its window with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BREZMOR_EXE), {QStringLiteral("--root"), root.path()});
    ASSERT_TRUE(process.waitForStarted());
    // The desktop puts the default alarm sound in place once its window is made.
    const QString sound = root.filePath(QStringLiteral("alert.wav"));
    for (int i = 0; i < 2000 && !QFile::exists(sound) && process.state() == QProcess::Running; ++i)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(sound));
    // The 200 ms pause lets start-up go on past the moment the sound file appears, before the
    // signal is sent.
    QThread::msleep(200);

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // A close that stopped on the exit question would never finish, so the wait would time out
    // with this message.
    ASSERT_TRUE(process.waitForFinished(60'000)) << "the close stopped to ask";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // ConfirmClose=1 shows that the exit question stayed switched on, yet the close went ahead
    // without it. The sound begins with the RIFF header of a WAV file.
    EXPECT_TRUE(ReadBytes(root.filePath(QStringLiteral("Brezmor.ini"))).contains("ConfirmClose=1"));
    EXPECT_TRUE(ReadBytes(sound).startsWith("RIFF"));
}

TEST(LiveTermination, WithoutADisplayTheDesktopSaysHowToRunHeadless)
{
    QTemporaryDir root;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing every variable that could name a display or a platform leaves the desktop none to
    // use.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BREZMOR_EXE), {QStringLiteral("--demo"), root.path()});
    ASSERT_TRUE(process.waitForFinished(60'000));
    // The child ends on its own with code 1. On standard error it prints the command that runs
    // headless on this root, and it writes no settings.
    EXPECT_EQ(process.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("no display"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("brezmor --headless --demo ") + root.path())) << said.toStdString();
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("Brezmor.ini"))));
}

}  // namespace
}  // namespace brezmor
