#pragma once

#include "web/web_tags.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brezmor {

// The realtime line: 48 fields separated by single spaces, ending CR LF, in
// Windows-1252. Date and time keep the regional separators; every number
// takes a decimal point whatever the locale, so scripts on the web site read
// it anywhere. The texts are those of the main window.
[[nodiscard]] QByteArray RealtimeLine(const TagContext& context);

// Replaces the realtime file with the line in one step, so that an upload
// never takes a half-written file. Returns why it failed, or nothing.
[[nodiscard]] std::optional<QString> WriteRealtimeFile(const QString& path, const TagContext& context);

}  // namespace brezmor
