/*
 * Chooses the folder for settings, data and logs. The executable's folder is used if it already
 * holds the settings file, or if it is writable and does not lie under a system top folder.
 * Otherwise the folder is dataHome/brezmor.
 */
#include "program_folder.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace brezmor {
namespace {

bool IsSystemFolder(const QString& folder)
{
    static constexpr std::array kSystemTops{"/usr", "/bin", "/sbin", "/lib", "/lib64", "/opt", "/etc", "/snap"};
    const QString clean = QDir::cleanPath(folder);
    for (const char* top : kSystemTops) {
        const QString prefix = QString::fromLatin1(top);
        // The match is on the cleaned path plus a slash, so /usr/local/x counts as a system folder
        // but /usrdata does not.
        if (clean == prefix || clean.startsWith(prefix + u'/'))
            return true;
    }
    return false;
}

}  // namespace

QString SettingsFileName()
{
    return QStringLiteral("Brezmor.ini");
}

QString DefaultProgramFolder(const QString& executableFolder, const QString& dataHome)
{
    if (QFileInfo::exists(QDir(executableFolder).filePath(SettingsFileName())))
        return executableFolder;
    if (!IsSystemFolder(executableFolder) && QFileInfo(executableFolder).isWritable())
        return executableFolder;
    return QDir(dataHome).filePath(QStringLiteral("brezmor"));
}

QString UserDataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : set;
}

}  // namespace brezmor
