/*
 * Tests the replay file format. ParseReplayLine turns one text line into a ReplayLine, a
 * ReplaySkip or a ReplayError, and ReplayLineReader cuts a stream into lines of at most
 * kReplayLineMaxBytes bytes. A line holds a date-time, a message kind, then Value1, Value2,
 * IntValue and a text, separated by commas. Each test runs a table of cases, and the why or line
 * text of a case labels any failure.
 */
#include "replay_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace brezmor {
namespace {

TEST(ReplayFile, ReadsTheFieldsOfALine)
{
    // One case per form of line: the fields expected after parsing, with why naming the case in a
    // failure message.
    struct Case {
        const char* why;
        const char* line;
        const char* kind;
        float value1;
        float value2;
        int intValue;
        const char* text;
    };
    // Every line carries the same time, 2026-01-15 08:59:00, so each is checked against one
    // EncodeDateTime value with zero seconds. Trailing fields left out, as in the rain and
    // pressure lines, read as zero just like empty ones, and a quoted text keeps its comma.
    const Case cases[] = {
        {"one value", "2026-01-15 08:59:00,outtemp,4.2", "outtemp", 4.2f, 0, 0, ""},
        {"empty fields are zero", "2026-01-15 08:59:00,outhum,,,87", "outhum", 0, 0, 87, ""},
        {"wind with all numbers", "2026-01-15 08:59:00,wind,3.4,2.1,270", "wind", 3.4f, 2.1f, 270, ""},
        {"negative rate", "2026-01-15 08:59:00,rain,123.4,-1", "rain", 123.4f, -1, 0, ""},
        {"quoted text", "2026-01-15 08:59:00,forecast,,,,\"Fine weather\"", "forecast", 0, 0, 0, "Fine weather"},
        {"quoted text with a comma", "2026-01-15 08:59:00,forecast,,,,\"Fine, dry\"", "forecast", 0, 0, 0,
         "Fine, dry"},
        {"plain text", "2026-01-15 08:59:00,txbat,,,,ok", "txbat", 0, 0, 0, "ok"},
        {"CR LF line end", "2026-01-15 08:59:00,pressure,1013.2\r", "pressure", 1013.2f, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const ReplayParse parsed = ParseReplayLine(c.line);
        // get_if gives null when the parse produced anything but a ReplayLine, and the ASSERT
        // stops the case before that pointer is used.
        const auto* line = std::get_if<ReplayLine>(&parsed);
        ASSERT_NE(line, nullptr) << c.why;
        EXPECT_EQ(line->message.Kind, QLatin1String(c.kind)) << c.why;
        EXPECT_FLOAT_EQ(line->message.Value1, c.value1) << c.why;
        EXPECT_FLOAT_EQ(line->message.Value2, c.value2) << c.why;
        EXPECT_EQ(line->message.IntValue, c.intValue) << c.why;
        EXPECT_EQ(line->message.TextValue, QString::fromUtf8(c.text)) << c.why;
        EXPECT_DOUBLE_EQ(line->message.Timestamp, EncodeDateTime(2026, 1, 15, 8, 59)) << c.why;
    }
}

TEST(ReplayFile, SkipsCommentsAndEmptyLines)
{
    // Blank lines, lines of spaces, lines led by '#' and a lone carriage return all give
    // ReplaySkip rather than an error.
    for (const char* line : {"", "   ", "# a comment", "\r"})
        EXPECT_TRUE(std::holds_alternative<ReplaySkip>(ParseReplayLine(line))) << line;
}

TEST(ReplayFile, SaysWhatIsWrongWithABadLine)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // Each message is matched as a substring of the error text. A time without seconds and an
    // impossible date both fail on the time, "87.5" fails because IntValue takes no fraction, and
    // a seventh field is one too many.
    const Case cases[] = {
        {"2026-01-15 08:59,outtemp,4.2", "the time is not"},
        {"2026-02-30 08:59:00,outtemp,4.2", "the time is not"},
        {"2026-01-15 08:59:00", "no message kind"},
        {"2026-01-15 08:59:00,outtemp,warm", "Value1 is not a number"},
        {"2026-01-15 08:59:00,outhum,,,87.5", "IntValue is not a number"},
        {"2026-01-15 08:59:00,forecast,,,,\"Fine", "no closing quote"},
        {"2026-01-15 08:59:00,wind,1,2,3,x,extra", "too many fields"},
    };
    for (const Case& c : cases) {
        const ReplayParse parsed = ParseReplayLine(c.line);
        const auto* error = std::get_if<ReplayError>(&parsed);
        ASSERT_NE(error, nullptr) << c.line;
        EXPECT_TRUE(error->what.contains(QLatin1String(c.message))) << c.line << ": " << error->what.toStdString();
    }
}

TEST(ReplayFile, ReadsLinesOfBoundedLength)
{
    struct Case {
        const char* why;
        std::string text;
        std::vector<std::string> lines;
        ReplayRead last;
    };
    // Exactly kReplayLineMaxBytes bytes, the longest line the reader still returns.
    const std::string longest(kReplayLineMaxBytes, 'x');
    // Once a line is too long the reader returns TooLong and nothing after it, so the fourth case
    // yields only "a" and never "b". Zeros with no line end count as too long without any line
    // before them.
    const Case cases[] = {
        {"LF, an empty line and a last line without its end", "a\n\nb", {"a", "", "b"}, ReplayRead::End},
        {"a line end after the last line", "a\nb\n", {"a", "b"}, ReplayRead::End},
        {"the longest line allowed", longest + "\nb\n", {longest, "b"}, ReplayRead::End},
        {"one character more", "a\n" + longest + "y\nb\n", {"a"}, ReplayRead::TooLong},
        {"an endless line of zeros", std::string(3 * kReplayLineMaxBytes, '\0'), {}, ReplayRead::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::istringstream input(c.text);
        ReplayLineReader reader(input);
        std::vector<std::string> lines;
        std::string_view line;
        // The loop collects lines while next returns Line, and leaves read holding the value that
        // ended it, End or TooLong, for the last check. Each view is copied into a std::string
        // before next runs again.
        ReplayRead read = reader.next(line);
        for (; read == ReplayRead::Line; read = reader.next(line))
            lines.emplace_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(read, c.last);
    }
}

}  // namespace
}  // namespace brezmor
