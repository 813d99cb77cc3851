#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace brezmor {
namespace {

// A device that reads zeros without end, like /dev/zero, but of the test's
// own: should the program ever replace it, no device of the system is lost.
// Making one takes root; elsewhere the device rows are passed over.
bool MakeEndlessDevice(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

// A named pipe or an endless device in the place of a file the program reads
// held the start-up for ever (a pipe waits for a writer) or ran it out of
// memory (/dev/zero as today.ini). Each is refused with the reason, and the
// run goes on and ends normally.
TEST(NotAFile, APipeOrADeviceInAFilesPlaceIsRefusedAndTheRunGoesOn)
{
    const char* const files[] = {"data/today.ini",    "data/yesterday.ini", "data/alltime.rec",
                                 "data/dayfile.txt",  "data/Jan26log.txt",  "Brezmor.ini"};
    enum class Kind { Pipe, EndlessDevice };
    for (const char* file : files) {
        for (const Kind kind : {Kind::Pipe, Kind::EndlessDevice}) {
            const bool pipe = kind == Kind::Pipe;
            SCOPED_TRACE(std::string(file) + (pipe ? " as a named pipe" : " as /dev/zero"));
            QTemporaryDir root;
            QDir(root.path()).mkpath(QStringLiteral("data"));
            const QString path = root.filePath(QLatin1String(file));
            if (pipe)
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else if (!MakeEndlessDevice(path))
                continue;
            QFile replay(root.filePath(QStringLiteral("replay.txt")));
            ASSERT_TRUE(replay.open(QIODevice::WriteOnly));
            replay.write("2026-01-15 12:00:00,pressure,1013.0\n2026-01-15 12:10:00,outtemp,4.0\n");
            replay.close();

            QProcess process;
            process.start(QStringLiteral(BREZMOR_EXE),
                          {QStringLiteral("--replay"), replay.fileName(), QStringLiteral("--root"), root.path()});
            ASSERT_TRUE(process.waitForStarted());
            if (!process.waitForFinished(30'000)) {
                process.kill();
                process.waitForFinished();
                FAIL() << "the run hung";
            }
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            const QString reason = pipe ? QStringLiteral("is a named pipe, not a file")
                                        : QStringLiteral("is a device, not a file");
            const QStringList said = ProgramLogLines(root.path()).filter(reason);
            EXPECT_FALSE(said.filter(QLatin1String(QByteArray(file).mid(QByteArray(file).lastIndexOf('/') + 1))).isEmpty())
                << ProgramLogLines(root.path()).join(u'\n').toStdString();
        }
    }
}

}  // namespace
}  // namespace brezmor
