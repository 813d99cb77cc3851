/*
 * Checks which folder DefaultProgramFolder picks for the program's data, given the executable's
 * folder and a data home. It picks the executable's own folder when that folder can be written or
 * already holds a settings file, and otherwise a brezmor folder under the data home. The test
 * builds writable and owner-read-only folders in a scratch directory and checks six cases, then
 * gives write permission back.
 */
#include "program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brezmor {
namespace {

// An unpacked copy keeps its data beside itself; an installed one, in the
// user's data folder, even when the system folder could be written (root).
TEST(ProgramFolder, BesideTheExecutableUnlessItIsInstalledInTheSystem)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString dataHome = scratch.filePath(QStringLiteral("share"));
    const QString unpacked = scratch.filePath(QStringLiteral("unpacked"));
    const QString readOnly = scratch.filePath(QStringLiteral("read-only"));
    const QString readOnlyWithSettings = scratch.filePath(QStringLiteral("read-only-set-up"));
    for (const QString& folder : {unpacked, readOnly, readOnlyWithSettings})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The settings file is made before the folder loses its write bit. An empty file is enough for
    // that folder to stay the answer even though it cannot be written.
    QFile settings(QDir(readOnlyWithSettings).filePath(SettingsFileName()));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    for (const QString& folder : {readOnly, readOnlyWithSettings})
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    const QString installed = QDir(dataHome).filePath(QStringLiteral("brezmor"));
    // Run as root, the owner-only permissions do not stop writing, so the plain read-only folder
    // is then expected to be kept like the unpacked one.
    const bool asRoot = QFileInfo(readOnly).isWritable();  // root may write anywhere
    struct Case {
        QString executableFolder;
        QString expected;
    };
    for (const Case& c : {Case{unpacked, unpacked}, Case{readOnlyWithSettings, readOnlyWithSettings},
                          Case{readOnly, asRoot ? readOnly : installed}, Case{QStringLiteral("/usr/bin"), installed},
                          Case{QStringLiteral("/usr/local/bin/"), installed}, Case{QStringLiteral("/opt/brezmor"), installed}}) {
        SCOPED_TRACE(c.executableFolder.toStdString());
        EXPECT_EQ(DefaultProgramFolder(c.executableFolder, dataHome), c.expected);
    }
    // The write bit is given back so the temporary directory and the settings file inside it can
    // be removed.
    for (const QString& folder : {readOnly, readOnlyWithSettings})
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace brezmor
