/*
 * Opens and writes files through POSIX calls, refusing with a readable reason a path that holds a
 * folder, pipe, device or socket. OpenRegularFile opens and checks the descriptor before handing
 * it to the QFile, which then owns it. NotReplaceable tests a path about to be overwritten, and
 * WriteAll names the cause of a short write.
 */
#include "platform/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brezmor {
namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString WhatItIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a file");
    return QStringLiteral("is not a regular file");
}

QString SizeText(qint64 bytes)
{
    // Only whole multiples take a unit: 1048576 gives "1 MiB", 65536 gives "64 KiB", and 1500
    // stays "1500 bytes".
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= (1 << 10) && bytes % (1 << 10) == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

int OpenFlags(QIODevice::OpenMode mode)
{
    // Non-blocking for the open only: a named pipe must not hold it up.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // ReadWrite maps to O_RDWR and WriteOnly to O_WRONLY, and both create a missing file; any
    // other mode opens for reading only.
    if (mode & QIODevice::WriteOnly)
        flags |= ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    return flags;
}

}  // namespace

std::optional<QString> OpenRegularFile(QFile& file, QIODevice::OpenMode mode, qint64 maxBytes)
{
    Q_ASSERT(!(mode & QIODevice::Truncate));
    Q_ASSERT(!(mode & QIODevice::WriteOnly) || (mode & QIODevice::Append));
    const QByteArray path = QFile::encodeName(file.fileName());
    // Said before the open, whose own error for a named pipe that nobody
    // reads would be "No such device or address".
    if (struct stat before {}; ::stat(path.constData(), &before) == 0 && !S_ISREG(before.st_mode))
        return WhatItIs(before.st_mode);
    const int flags = OpenFlags(mode);
    const int fd = ::open(path.constData(), flags, 0666);
    if (fd < 0)
        return ErrnoText(errno);
    struct stat status {};
    std::optional<QString> problem;
    // The descriptor itself is checked here, since the earlier stat only looked at the path.
    if (::fstat(fd, &status) != 0)
        problem = ErrnoText(errno);
    else if (!S_ISREG(status.st_mode))
        problem = WhatItIs(status.st_mode);
    else if (status.st_size > maxBytes)
        problem = QStringLiteral("is larger than %1 (%2 bytes)").arg(SizeText(maxBytes)).arg(status.st_size);
    else if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        problem = ErrnoText(errno);
    if (problem) {
        ::close(fd);
        return problem;
    }
    // On success the QFile closes the descriptor; on failure it is still ours to close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return std::nullopt;
}

std::optional<QString> NotReplaceable(const QString& path)
{
    struct stat status {};
    // stat follows symbolic links, and a path that cannot be stat'ed, such as a missing one,
    // counts as free.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return std::nullopt;
    return WhatItIs(status.st_mode);
}

std::optional<QString> WriteAll(QFileDevice& file, QByteArrayView bytes)
{
    qint64 written = file.write(bytes.data(), bytes.size());
    // A partial write without an error gets one more try, so a full disk then sets the error whose
    // text is returned.
    if (written >= 0 && written < bytes.size() && file.error() == QFileDevice::NoError) {
        const qint64 more = file.write(bytes.data() + written, bytes.size() - written);
        if (more > 0)
            written += more;
    }
    if (written == bytes.size())
        return std::nullopt;
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return QStringLiteral("only %1 of %2 bytes could be written").arg(std::max<qint64>(written, 0)).arg(bytes.size());
}

}  // namespace brezmor
