/*
 * Checks that OpenRegularFile opens a path only when it is a regular file no larger than the given
 * limit, and otherwise returns a problem text and leaves the file closed. It also checks that
 * NotReplaceable objects to a named pipe but not to a regular or missing file. The fixtures are
 * built once in a temporary folder: an oversize file, a small one, a FIFO and a subfolder. Every
 * open case then runs through one table.
 */
#include "platform/file_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brezmor {
namespace {

TEST(OpenRegularFile, OpensOnlyARegularFileOfTheSizeAllowed)
{
    QTemporaryDir folder;
    const auto place = [&](const char* name) { return folder.filePath(QLatin1String(name)); };
    {
        QFile big(place("big.ini"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte past the limit: the expected text "1048577 bytes" puts kStateFileMaxBytes at
        // 1048576.
        big.write(QByteArray(kStateFileMaxBytes + 1, 'x'));
    }
    {
        QFile small(place("small.ini"));
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write("[General]\r\n");
    }
    // The FIFO is made with the POSIX call because Qt has none; owner read and write are enough
    // for the test to open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(place("pipe.ini")).constData(), 0600), 0);
    QDir(folder.path()).mkdir(QStringLiteral("folder.ini"));

    struct Case {
        const char* why;
        const char* name;
        QIODevice::OpenMode mode;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {"a small regular file", "small.ini", QIODevice::ReadOnly, std::nullopt},
        {"one byte too many", "big.ini", QIODevice::ReadOnly,
         QStringLiteral("is larger than 1 MiB (1048577 bytes)")},
        {"a named pipe, which would wait for a writer", "pipe.ini", QIODevice::ReadOnly,
         QStringLiteral("is a named pipe, not a file")},
        {"a named pipe to append to", "pipe.ini", QIODevice::WriteOnly | QIODevice::Append,
         QStringLiteral("is a named pipe, not a file")},
        {"a folder", "folder.ini", QIODevice::ReadOnly, QStringLiteral("is a folder, not a file")},
        {"a missing file to read", "missing.ini", QIODevice::ReadOnly, QStringLiteral("No such file or directory")},
        {"a missing file to append to is made", "new.txt", QIODevice::ReadWrite | QIODevice::Append, std::nullopt},
    };
    // A missing file opened for reading fails with the system's text. A missing file opened with
    // ReadWrite | Append is created, since write access allows it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QFile file(place(c.name));
        EXPECT_EQ(OpenRegularFile(file, c.mode, kStateFileMaxBytes), c.problem);
        // The file is open exactly when no problem came back, so a refused path never leaves an
        // open handle behind.
        EXPECT_EQ(file.isOpen(), !c.problem);
    }
    EXPECT_EQ(NotReplaceable(place("pipe.ini")), QStringLiteral("is a named pipe, not a file"));
    EXPECT_EQ(NotReplaceable(place("small.ini")), std::nullopt);
    // A path that does not exist yet gives no objection to being replaced.
    EXPECT_EQ(NotReplaceable(place("missing.ini")), std::nullopt);
}

}  // namespace
}  // namespace brezmor
