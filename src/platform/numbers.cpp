#include "platform/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

namespace brezmor {
namespace {

bool IsAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimmedAscii(std::string_view text)
{
    while (!text.empty() && IsAsciiBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// `text` is trimmed and has its decimal mark as a point. from_chars takes a
// minus but no plus, and no blank anywhere, so "+ 5" and "+-5" are refused.
template <typename Number>
std::optional<Number> FromChars(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return value;
}

// ASCII with the decimal separator as the point from_chars reads. Nothing
// when a point is no decimal mark here, or for a character beyond ASCII,
// which no number holds.
std::optional<std::string> Marked(QStringView text, QChar decimalSeparator, DecimalMark marks)
{
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c == decimalSeparator)
            ascii += '.';
        else if (c == u'.' && marks == DecimalMark::SeparatorOnly)
            return std::nullopt;
        else if (c.unicode() < 0x80)
            ascii += static_cast<char>(c.unicode());
        else
            return std::nullopt;
    }
    return ascii;
}

template <typename Number>
std::optional<Number> ParseReal(QStringView text, QChar decimalSeparator, DecimalMark marks)
{
    const std::optional<std::string> ascii = Marked(text.trimmed(), decimalSeparator, marks);
    return ascii ? FromChars<Number>(*ascii) : std::nullopt;
}

template <typename Number>
QString NumberText(Number value, QChar decimalSeparator, Exponent exponent)
{
    const Number magnitude = std::abs(value);
    const bool plain = exponent == Exponent::Never || magnitude == Number(0)
                       || (magnitude >= Number(1e-5) && magnitude < Number(1e15));
    // Room for the plain digits of the largest double and of the smallest.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            plain ? std::chars_format::fixed : std::chars_format::scientific);
    Q_ASSERT(error == std::errc());
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    text.replace(u'.', decimalSeparator);
    return text;
}

}  // namespace

std::optional<float> ParseFloat(QStringView text, QChar decimalSeparator, DecimalMark marks)
{
    return ParseReal<float>(text, decimalSeparator, marks);
}

std::optional<double> ParseDouble(QStringView text, QChar decimalSeparator, DecimalMark marks)
{
    return ParseReal<double>(text, decimalSeparator, marks);
}

std::optional<int> ParseInt(QStringView text)
{
    // A point reaches from_chars as one and makes the text no whole number.
    const std::optional<std::string> ascii = Marked(text.trimmed(), u'.', DecimalMark::SeparatorOnly);
    return ascii ? FromChars<int>(*ascii) : std::nullopt;
}

std::optional<float> ParseFloat(std::string_view text, char decimalSeparator, DecimalMark marks)
{
    text = TrimmedAscii(text);
    if (decimalSeparator == '.')
        return FromChars<float>(text);
    std::string marked(text);
    for (char& c : marked) {
        if (c == '.' && marks == DecimalMark::SeparatorOnly)
            return std::nullopt;
        if (c == decimalSeparator)
            c = '.';
    }
    return FromChars<float>(marked);
}

std::optional<int> ParseInt(std::string_view text)
{
    return FromChars<int>(TrimmedAscii(text));
}

QString ShortestNumberText(float value, QChar decimalSeparator, Exponent exponent)
{
    return NumberText(value, decimalSeparator, exponent);
}

QString ShortestNumberText(double value, QChar decimalSeparator, Exponent exponent)
{
    return NumberText(value, decimalSeparator, exponent);
}

}  // namespace brezmor
