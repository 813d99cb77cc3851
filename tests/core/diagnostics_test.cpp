/*
 * Tests the logs behind Diagnostics. ProgramLog writes timestamped lines into one new file per
 * instance, in a folder that keeps a bounded number of files. The debug log buffers lines only
 * while switched on, and writes them on flush. ErrorLog keeps recent error lines in memory and
 * reports them, with a lamp state, through EngineHub signals. Every time comes from a
 * SimulatedClock at 2026-03-01 08:30:15, so expected lines can be written out in full.
 */
#include "core/diagnostics.h"

#include "core/hub.h"
#include "platform/clock.h"
#include "support/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brezmor {
namespace {

class DiagnosticsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    SimulatedClock clock{EncodeDateTime(2026, 3, 1, 8, 30, 15)};
};

TEST_F(DiagnosticsTest, ProgramLogExpandsNowAndKeepsNineGenerations)
{
    // Each of twelve runs makes its own log, one second apart. The folder keeps nine, so runs 0 to
    // 2 are gone: the first file by name holds run 3 and the last holds run 11.
    for (int run = 0; run < 12; ++run) {
        clock.setNow(EncodeDateTime(2026, 3, 1, 8, 30, run));
        ProgramLog log(folder.filePath(QStringLiteral("Diags")), clock);
        log.LogMessage(QStringLiteral("run %1").arg(run));
    }
    const QDir diags(folder.filePath(QStringLiteral("Diags")));
    const QStringList files = diags.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 9);
    const QStringList newest = FileLines(diags.filePath(files.back()));
    EXPECT_EQ(newest, QStringList{QStringLiteral("2026-03-01 08:30:11: run 11")});
    EXPECT_EQ(FileLines(diags.filePath(files.front())), QStringList{QStringLiteral("2026-03-01 08:30:03: run 3")});
}

TEST_F(DiagnosticsTest, ProgramLogExpandsTheSystemVersionTag)
{
    ProgramLog log(folder.filePath(QStringLiteral("Diags")), clock);
    // write expands {OSVI} into a system version text, so the tag is gone and the line is longer
    // than five characters.
    log.write(QStringLiteral("OS: {OSVI}"));
    const QStringList lines = FileLines(log.filePath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines.front().contains(QStringLiteral("{OSVI}")));
    EXPECT_GT(lines.front().size(), 5);
}

TEST_F(DiagnosticsTest, DebugLogDiscardsLinesWhileOffAndWritesOnFlush)
{
    Diagnostics diagnostics(folder.path(), clock);
    const QString path = folder.filePath(QStringLiteral("debug.log"));
    // Written while the debug log is off, this line is dropped and never reaches the file, even
    // after the flush.
    diagnostics.debug.writeLine(QStringLiteral("discarded"));
    diagnostics.debug.setEnabled(true);
    diagnostics.debug.writeLine(QStringLiteral("kept"));
    EXPECT_TRUE(FileLines(path).isEmpty()) << "lines wait for a flush";
    diagnostics.debug.flush();
    // The file starts with a header line, then holds only the line written while the log was on.
    EXPECT_EQ(FileLines(path), (QStringList{QStringLiteral("Brezmor debug log"), QStringLiteral("kept")}));
}

TEST_F(DiagnosticsTest, ForcedLineReachesTheFileWithTheLogOffAndLeavesItOff)
{
    Diagnostics diagnostics(folder.path(), clock);
    diagnostics.debug.writeLineForced(QStringLiteral("***Error in average bearing calc: X = 0 Y = 0"));
    EXPECT_FALSE(diagnostics.debug.enabled());
    // The header and the forced line make two lines in the file, with no flush called.
    EXPECT_EQ(FileLines(folder.filePath(QStringLiteral("debug.log"))).size(), 2);
}

TEST_F(DiagnosticsTest, ToggleTwiceRestoresTheStateAndLogsBoth)
{
    Diagnostics diagnostics(folder.path(), clock);
    diagnostics.toggleDebugLog();
    EXPECT_TRUE(diagnostics.debug.enabled());
    diagnostics.toggleDebugLog();
    EXPECT_FALSE(diagnostics.debug.enabled());
    const QStringList lines = FileLines(diagnostics.program.filePath());
    // Each toggle logs the same line at the clock's time, whichever way it switched.
    EXPECT_EQ(lines, QStringList(2, QStringLiteral("2026-03-01 08:30:15: Logging switched")));
}

TEST_F(DiagnosticsTest, DebugLinesFromManyThreadsStayWhole)
{
    Diagnostics diagnostics(folder.path(), clock);
    diagnostics.debug.setEnabled(true);
    std::vector<std::thread> writers;
    // Four threads write 500 lines each at once. After the flush the file must hold the header
    // plus 2000 lines, each starting and ending as written, so no two lines were mixed.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                diagnostics.debug.writeLine(QStringLiteral("thread %1 line %2 end").arg(t).arg(i));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    diagnostics.debug.flush();
    const QStringList lines = FileLines(folder.filePath(QStringLiteral("debug.log")));
    ASSERT_EQ(lines.size(), 2001);
    for (int i = 1; i < lines.size(); ++i)
        ASSERT_TRUE(lines[i].startsWith(QStringLiteral("thread ")) && lines[i].endsWith(QStringLiteral(" end")));
}

TEST_F(DiagnosticsTest, ErrorLogKeepsTheNewest256AndLightsTheLamp)
{
    EngineHub hub;
    ErrorLog errors(clock, &hub);
    int lineSignals = 0;
    std::vector<bool> lamp;
    QObject::connect(&hub, &EngineHub::errorLine, [&] { ++lineSignals; });
    QObject::connect(&hub, &EngineHub::errorLampChanged, [&](bool lit) { lamp.push_back(lit); });
    // 257 messages is one more than the 256 kept, so the first is dropped and the oldest kept line
    // is message 2, in dd/MM/yyyy hh:mm:ss form.
    for (int i = 1; i <= 257; ++i)
        errors.LogMessage(QStringLiteral("upload failed %1").arg(i));
    const QStringList lines = errors.lines();
    ASSERT_EQ(lines.size(), 256);
    EXPECT_EQ(lines.front(), QStringLiteral("01/03/2026 08:30:15 : upload failed 2"));
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("upload failed 257")));
    EXPECT_TRUE(errors.lampOn());
    errors.acknowledge();
    EXPECT_FALSE(errors.lampOn());
    // errorLine fires once per message. errorLampChanged fires on every message and again on
    // acknowledge, so 257 plus 1 gives 258 values, the last one false.
    EXPECT_EQ(lineSignals, 257);
    ASSERT_EQ(lamp.size(), 258u);
    EXPECT_FALSE(lamp.back());
}

// A reader thread that logs an error must never run a window's code: the
// line reaches the hub's followers on the main thread, once the main
// thread's event loop takes it.
TEST_F(DiagnosticsTest, ErrorLinesFromAWorkerThreadReachFollowersOnTheMainThread)
{
    EngineHub hub;
    ErrorLog errors(clock, &hub);
    QStringList received;
    std::vector<bool> onMainThread;
    QObject::connect(&hub, &EngineHub::errorLine, [&](const QString& line) {
        received.append(line);
        onMainThread.push_back(QThread::currentThread() == hub.thread());
    });
    // The worker is joined before any event is processed, so a delivery made directly on the
    // worker would already have filled received.
    std::thread worker([&errors] { errors.LogMessage(QStringLiteral("USB station lost")); });
    worker.join();
    EXPECT_TRUE(received.isEmpty()) << "nothing runs on the worker thread";
    // processEvents runs the queued delivery here, on the main thread.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received.front().endsWith(QStringLiteral(" : USB station lost")));
    EXPECT_EQ(onMainThread, std::vector<bool>{true});
}

}  // namespace
}  // namespace brezmor
