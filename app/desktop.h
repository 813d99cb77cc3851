#pragma once

#include <QString>

#include <memory>

namespace brezmor {

class Clock;
class GraphsWindow;
class MainWindow;
class Program;
class SelectAGraphWindow;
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
    // Made when first asked for: twenty charts cost memory and start-up
    // time that a station running unwatched need not pay.
    [[nodiscard]] GraphsWindow& graphsWindow();
    [[nodiscard]] SelectAGraphWindow& selectAGraphWindow();

private:
    Program& m_program;
    const Clock& m_clock;
    std::unique_ptr<SoundPlayer> m_sound;
    // Declared before the main window, whose menu shows it, so gone after it.
    std::unique_ptr<GraphsWindow> m_graphs;
    std::unique_ptr<SelectAGraphWindow> m_selectAGraph;
    std::unique_ptr<MainWindow> m_window;
};

// The first help page: the program folder's Help/index.html, else the one
// installed with the program, else the one in the source tree.
[[nodiscard]] QString HelpPage(const QString& programFolder);

// Puts the shipped alarm sound where the alarm settings look for it by
// default, unless a file of the station owner's is already there.
void ProvideDefaultAlarmSound(const QString& programFolder);

}  // namespace brezmor
