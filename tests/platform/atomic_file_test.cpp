/*
 * Checks WriteFileAtomically, which replaces a file's contents and returns std::nullopt on success
 * or an error otherwise. The same sequence runs for both Durability values in a fresh temporary
 * directory: a first write into a web folder not yet made, then a rewrite of a file whose
 * permissions were narrowed. It goes on with a write through a symbolic link and a refused write
 * to a FIFO, and ends by counting what the folder holds.
 */
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brezmor {
namespace {

// Returns the marker "(unreadable)" when the file cannot be opened, so a failed read never equals
// the bytes a test expects.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Both kinds of replacement give the same file: the new bytes whole, the old
// permissions kept, a symbolic link still a link, nothing left beside it, and
// something that is no file left alone.
TEST(WriteFileAtomically, ReplacesWholeKeepingPermissionsAndLinksInEitherDurability)
{
    for (const Durability durability : {Durability::Flushed, Durability::RenamedOnly}) {
        SCOPED_TRACE(durability == Durability::Flushed ? "flushed" : "renamed only");
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        // The web folder does not exist yet, so the first write must create it.
        const QString page = scratch.filePath(QStringLiteral("web/index.htm"));

        ASSERT_EQ(WriteFileAtomically(page, "first", durability), std::nullopt);
        EXPECT_TRUE(QFileInfo(page).permissions().testFlag(QFile::ReadOther)) << "a new file is for others to read";
        // Narrowed to the owner, so the check after the rewrite shows the old permissions were
        // kept rather than a new file's defaults given.
        ASSERT_TRUE(QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(WriteFileAtomically(page, "second", durability), std::nullopt);
        EXPECT_EQ(Contents(page), QByteArray("second"));
        EXPECT_EQ(QFileInfo(page).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        const QString link = scratch.filePath(QStringLiteral("web/latest.htm"));
        ASSERT_TRUE(QFile::link(page, link));
        // Writing to the link path must change the target's bytes and leave the link in place.
        EXPECT_EQ(WriteFileAtomically(link, "through the link", durability), std::nullopt);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(Contents(page), QByteArray("through the link"));

        const QString pipe = scratch.filePath(QStringLiteral("web/pipe.htm"));
        // A FIFO is not a regular file, so the write must fail and leave it as it was.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        EXPECT_NE(WriteFileAtomically(pipe, "never", durability), std::nullopt);
        EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());

        // QDir::System makes the FIFO listed too, so three entries means index.htm, latest.htm and
        // pipe.htm, with no temporary file left behind by either durability.
        EXPECT_EQ(QDir(scratch.filePath(QStringLiteral("web"))).entryList(QDir::Files | QDir::System).size(), 3)
            << QDir(scratch.filePath(QStringLiteral("web"))).entryList(QDir::Files | QDir::System).join(u' ').toStdString();
    }
}

}  // namespace
}  // namespace brezmor
