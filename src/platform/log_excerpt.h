#pragma once

#include <QString>
#include <QStringView>

namespace brezmor {

// A text from a file as a log line quotes it: a damaged file can hold a line
// of megabytes, of which the first couple of hundred characters say enough.
[[nodiscard]] QString LogExcerpt(QStringView text);

}  // namespace brezmor
