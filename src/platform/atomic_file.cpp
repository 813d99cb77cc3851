#include "platform/atomic_file.h"

#include "platform/file_access.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace brezmor {

std::optional<QString> WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (std::optional<QString> problem = NotReplaceable(path))
        return problem;
    QDir().mkpath(QFileInfo(path).absolutePath());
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

}  // namespace brezmor
