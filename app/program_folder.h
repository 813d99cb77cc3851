#pragma once

#include <QString>

namespace brezmor {

// The settings file's name in the program folder.
[[nodiscard]] QString SettingsFileName();

// Where the program keeps its settings, data and logs when no folder is
// named on the command line: beside the executable for a copy unpacked into
// a folder of its own (it holds a settings file, or may be written), else the
// user's data folder, as for a program installed into the system's folders,
// which even root must not fill with weather data.
[[nodiscard]] QString DefaultProgramFolder(const QString& executableFolder, const QString& dataHome);

// $XDG_DATA_HOME, or its default below the home folder.
[[nodiscard]] QString UserDataHome();

}  // namespace brezmor
