#pragma once

#include "core/messages.h"

#include <QString>

#include <iosfwd>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace brezmor {

// One line of a replay file: `time,Kind,Value1,Value2,IntValue,TextValue`,
// the time local "yyyy-mm-dd hh:mm:ss", numbers with "." whatever the locale,
// trailing fields optional, empty fields 0 or empty, TextValue optionally in
// double quotes.
struct ReplayLine {
    TThreadMessage message;  // Timestamp holds the line's time
};

struct ReplaySkip {};  // a comment or an empty line

struct ReplayError {
    QString what;
};

using ReplayParse = std::variant<ReplayLine, ReplaySkip, ReplayError>;

[[nodiscard]] ReplayParse ParseReplayLine(std::string_view line);

// The longest line a replay file may hold; a longer one is no message, and
// reading it whole could take any amount of memory.
inline constexpr std::size_t kReplayLineMaxBytes = 64 * 1024;

enum class ReplayRead { Line, End, TooLong };

// Reads a replay file a line at a time, each at most kReplayLineMaxBytes.
class ReplayLineReader {
public:
    explicit ReplayLineReader(std::istream& input) : m_input(input), m_buffer(kReplayLineMaxBytes + 1) {}

    // The next line without its line end, valid until the next call; a line
    // that is too long ends the reading.
    [[nodiscard]] ReplayRead next(std::string_view& line);

private:
    std::istream& m_input;
    std::vector<char> m_buffer;
};

}  // namespace brezmor
