#include "platform/atomic_file.h"

#include "platform/file_access.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brezmor {
namespace {

std::optional<QString> WriteFlushed(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Unbuffered, because a buffered QSaveFile only meets a full disk when it
    // flushes inside commit(), which then renames the short file into place
    // and reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (const std::optional<QString> problem = WriteAll(file, bytes)) {
        file.cancelWriting();
        return problem;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// A page is there to be read by others (a web server, an upload): a new
// one is readable by all, a replaced one keeps what its owner gave it.
QFile::Permissions PermissionsFor(const QString& path)
{
    if (QFileInfo::exists(path))
        return QFile::permissions(path);
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
           | QFile::ReadOther;
}

std::optional<QString> WriteRenamedOnly(const QString& path, const QByteArray& bytes)
{
    // The link's target is what is replaced, as a flushed write does.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return file.errorString();
    if (const std::optional<QString> problem = WriteAll(file, bytes))
        return problem;
    if (!file.flush())
        return file.errorString();
    if (!file.setPermissions(PermissionsFor(target)))
        return file.errorString();
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    file.setAutoRemove(false);
    return std::nullopt;
}

}  // namespace

std::optional<QString> WriteFileAtomically(const QString& path, const QByteArray& bytes, Durability durability)
{
    if (std::optional<QString> problem = NotReplaceable(path))
        return problem;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return durability == Durability::Flushed ? WriteFlushed(path, bytes) : WriteRenamedOnly(path, bytes);
}

}  // namespace brezmor
