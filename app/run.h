#pragma once

#include <QStringList>

namespace brezmor {

enum class ExitCode { Success = 0, Failure = 1, Usage = 2 };

// The whole program: reads the command line, makes the application object
// the mode needs (widgets only for the desktop) and runs.
[[nodiscard]] ExitCode runMain(int& argc, char** argv);

// The same with an application object already made: tests call it like
// main() does.
[[nodiscard]] ExitCode run(const QStringList& arguments);

}  // namespace brezmor
