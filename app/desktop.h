#pragma once

#include <QString>

#include <memory>

namespace brezmor {

class Clock;
class MainWindow;
class Program;
class SoundPlayer;

// The desktop on top of a started program: the main window, what its clicks
// do to the program, and the alarm sound. Made after start-up, before the
// station starts, so that a catch-up's progress is shown.
class Desktop {
public:
    Desktop(Program& program, const Clock& clock);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    [[nodiscard]] MainWindow& window() { return *m_window; }

private:
    std::unique_ptr<SoundPlayer> m_sound;
    std::unique_ptr<MainWindow> m_window;
};

// The first help page: the program folder's Help/index.html, else the one
// installed with the program, else the one in the source tree.
[[nodiscard]] QString HelpPage(const QString& programFolder);

// Puts the shipped alarm sound where the alarm settings look for it by
// default, unless a file of the station owner's is already there.
void ProvideDefaultAlarmSound(const QString& programFolder);

}  // namespace brezmor
