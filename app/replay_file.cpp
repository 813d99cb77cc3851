/*
 * Reads replay files: ReplayLineReader takes one line at a time from a stream into a fixed buffer,
 * and ParseReplayLine turns each line into a message, a skip or an error. A line is split into at
 * most six comma fields by NextField. The time is read first through a fast fixed-position path
 * and then, if that fails, through the general number parser. Numbers go through ParseNumber with
 * a point as the decimal mark. The views the reader returns point into its own buffer and last
 * only until its next call.
 */
#include "replay_file.h"

#include "platform/datetime.h"
#include "platform/numbers.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string_view>
#include <type_traits>

namespace brezmor {
namespace {

// Strips spaces and tabs from both ends, and a carriage return from the end only, so the '\r' of a
// CRLF line end left by getline is removed.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// An empty field is 0; numbers have a point whatever the locale.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    text = Trim(text);
    // An empty field after trimming sets 0 and succeeds, so "t,Kind,,5" gives Value1 = 0 rather
    // than an error.
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::optional<Number> parsed;
    // float goes through ParseFloat with '.' as the mark; every other Number type goes through
    // ParseInt.
    if constexpr (std::is_same_v<Number, float>)
        parsed = ParseFloat(text, '.', DecimalMark::SeparatorOnly);
    else
        parsed = ParseInt(text);
    // On failure the value is left as it was and false is returned.
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

bool ParseTwoDigits(std::string_view text, std::size_t at, int& value)
{
    // The size check rejects a pair cut short by the end of the text, but ParseNumber trims, so a
    // space-padded digit such as " 5" still passes as 5.
    return ParseNumber(text.substr(at, 2), value) && text.substr(at, 2).size() == 2;
}

// The usual line: "yyyy-mm-dd hh:mm:ss" in plain digits, read without the
// general number parsing, which costs more than the rest of the line.
std::optional<TDateTime> ParsePlainTime(std::string_view text)
{
    // The positions of the fourteen digits in "yyyy-mm-dd hh:mm:ss", skipping the separators at 4,
    // 7, 10, 13 and 16.
    constexpr std::array<std::size_t, 14> kDigits{0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    for (const std::size_t at : kDigits) {
        // Any non-digit sends the text on to the general path in ParseTime.
        if (text[at] < '0' || text[at] > '9')
            return std::nullopt;
    }
    const auto number = [text](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    // QDate rejects impossible days such as 2026-02-30; hour 24 or minute 60 is refused here.
    // Digits alone can never be negative.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return ToDateTime(date, QTime(hour, minute, second));
}

std::optional<TDateTime> ParseTime(std::string_view text)
{
    text = Trim(text);
    // When the fast path fails, the same shape is required again, but each field goes through
    // ParseNumber, which also accepts padded digits.
    if (const std::optional<TDateTime> plain = ParsePlainTime(text))
        return plain;
    // yyyy-mm-dd hh:mm:ss
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ParseNumber(text.substr(0, 4), year) || !ParseTwoDigits(text, 5, month) || !ParseTwoDigits(text, 8, day)
        || !ParseTwoDigits(text, 11, hour) || !ParseTwoDigits(text, 14, minute) || !ParseTwoDigits(text, 17, second))
        return std::nullopt;
    const QDate date(year, month, day);
    // The lower bounds cover any signed value ParseInt may return for a field.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    return ToDateTime(date, QTime(hour, minute, second));
}

// A field taken off the front of a line: its text is a view into that line.
struct Field {
    std::string_view text;
    bool more = false;  // another field follows
    bool unterminatedQuote = false;
};

// Splits off the next comma-separated field; a field that starts with a
// double quote runs to the closing quote and may hold commas.
Field NextField(std::string_view& rest)
{
    // The trimmed view is used only to detect an opening quote. An unquoted field is cut from the
    // untrimmed rest, so its spaces stay in the text.
    const std::string_view trimmed = Trim(rest);
    std::size_t comma = 0;
    Field field;
    if (!trimmed.empty() && trimmed.front() == '"') {
        // The first quote after the opening one closes the field. Text between that quote and the
        // next comma is not part of the field.
        const std::size_t close = trimmed.find('"', 1);
        if (close == std::string_view::npos) {
            field.unterminatedQuote = true;
            return field;
        }
        field.text = trimmed.substr(1, close - 1);
        comma = trimmed.find(',', close);
        // The comma index was found in trimmed, so rest must be the same view for the substr below
        // to line up.
        rest = trimmed;
    } else {
        comma = rest.find(',');
        field.text = rest.substr(0, comma);
    }
    field.more = comma != std::string_view::npos;
    // After the last field rest is empty.
    rest = field.more ? rest.substr(comma + 1) : std::string_view{};
    return field;
}

// A known kind shares the dispatcher's own text, which costs no allocation
// per line; an unknown one is copied so that its "Invalid message" says what
// the line said.
QString KindText(std::string_view kind)
{
    for (const MessageKind& entry : messageKinds()) {
        std::size_t i = 0;
        // Each byte, read as unsigned char, is compared with one UTF-16 unit of the entry. A match
        // needs equal length, so "Wind" does not match "WindChill", whose entry has no '\0' at
        // index 4.
        while (i < kind.size() && entry.kind[i] != u'\0' && entry.kind[i] == static_cast<unsigned char>(kind[i]))
            ++i;
        if (i == kind.size() && entry.kind[i] == u'\0')
            return QString::fromRawData(reinterpret_cast<const QChar*>(entry.kind), static_cast<qsizetype>(i));
    }
    // Each byte becomes one Latin-1 character.
    return QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size()));
}

QString FieldError(const char* name, std::string_view text)
{
    return QStringLiteral("%1 is not a number: \"%2\"")
        .arg(QLatin1String(name), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

ReplayRead ReplayLineReader::next(std::string_view& line)
{
    const auto room = static_cast<std::streamsize>(m_buffer.size());
    // The buffer holds kReplayLineMaxBytes + 1 chars, and getline stores at most room - 1 of them
    // plus a terminator.
    m_input.getline(m_buffer.data(), room);
    const std::streamsize taken = m_input.gcount();
    // A line that fills all room - 1 characters without reaching a line end sets failbit but not
    // eofbit.
    if (m_input.fail() && !m_input.eof() && taken == room - 1)
        return ReplayRead::TooLong;
    // Nothing was read and the stream failed: no line is left.
    if (taken == 0 && !m_input)
        return ReplayRead::End;
    // gcount() counts the line end that getline() took out, not the end of the file.
    const bool ended = !m_input.eof();
    // E.g. "abc\n" gives gcount 4 and a line of 3; a last line without '\n' stops at the end of
    // the file, so nothing is subtracted.
    line = std::string_view(m_buffer.data(), static_cast<std::size_t>(taken - (ended ? 1 : 0)));
    // Only failbit is cleared; eofbit stays, so the call after the last line returns End.
    m_input.clear(m_input.rdstate() & ~std::ios::failbit);
    return ReplayRead::Line;
}

ReplayParse ParseReplayLine(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    // A '#' after leading blanks marks a comment.
    if (trimmed.empty() || trimmed.front() == '#')
        return ReplaySkip{};

    std::string_view rest = trimmed;
    std::string_view fields[6];
    int count = 0;
    // Each pass takes one field; count ends as the number of fields, e.g. "t,K," gives 3 with an
    // empty third field. A seventh field is refused before it is read.
    for (bool more = true; more; ++count) {
        if (count == 6)
            return ReplayError{QStringLiteral("too many fields")};
        const Field field = NextField(rest);
        if (field.unterminatedQuote)
            return ReplayError{QStringLiteral("a quoted text has no closing quote")};
        fields[count] = field.text;
        more = field.more;
    }
    // The time and the kind are the only required fields.
    if (count < 2 || Trim(fields[1]).empty())
        return ReplayError{QStringLiteral("no message kind")};

    const std::optional<TDateTime> time = ParseTime(fields[0]);
    if (!time)
        return ReplayError{QStringLiteral("the time is not \"yyyy-mm-dd hh:mm:ss\": \"%1\"")
                               .arg(QString::fromUtf8(fields[0].data(), static_cast<qsizetype>(fields[0].size())))};

    ReplayLine result;
    TThreadMessage& message = result.message;
    const std::string_view kind = Trim(fields[1]);
    message.Kind = KindText(kind);
    message.Timestamp = *time;
    // Absent trailing fields leave the message's members as constructed.
    if (count > 2 && !ParseNumber(fields[2], message.Value1))
        return ReplayError{FieldError("Value1", fields[2])};
    if (count > 3 && !ParseNumber(fields[3], message.Value2))
        return ReplayError{FieldError("Value2", fields[3])};
    if (count > 4 && !ParseNumber(fields[4], message.IntValue))
        return ReplayError{FieldError("IntValue", fields[4])};
    if (count > 5)
        message.TextValue = QString::fromUtf8(fields[5].data(), static_cast<qsizetype>(fields[5].size()));
    return result;
}

}  // namespace brezmor
