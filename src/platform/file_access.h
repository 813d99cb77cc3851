#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace brezmor {

// Writes all of `bytes` to an open file. A disk that fills in the middle
// takes part of the bytes and reports nothing; the rest is then tried once
// more so that the failure names its cause ("No space left on device")
// rather than none. Returns the error text, or nothing on success.
[[nodiscard]] std::optional<QString> WriteAll(QFileDevice& file, QByteArrayView bytes);

}  // namespace brezmor
