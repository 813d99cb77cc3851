#include "platform/file_access.h"

#include <algorithm>

namespace brezmor {

std::optional<QString> WriteAll(QFileDevice& file, QByteArrayView bytes)
{
    qint64 written = file.write(bytes.data(), bytes.size());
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
