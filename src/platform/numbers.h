#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace brezmor {

// Numbers in the program's text files: every reader and writer of a number
// text goes through here, so a file reads back the same wherever it is read.
// Files hold numbers with the regional decimal separator (the replay files
// always with a point) and never with group separators.

// Which decimal marks a reader takes.
enum class DecimalMark {
    // The given separator only. The program's own data files (data log,
    // daily summary) and the today and yesterday files: a file edited in a
    // spreadsheet may come back with "1.013" for 1013 under a comma locale,
    // and reading that as 1.013 would be worse than reading nothing.
    SeparatorOnly,
    // The given separator or a point. The settings file, so that a file
    // written under another locale still reads, and the EasyWeather file,
    // which another program writes with either.
    SeparatorOrPoint,
};

// A whole text as a number: blanks around it, one optional sign, digits with
// at most one decimal mark, an optional exponent ("1e3", "2,5E-06"). No group
// separators, no "nan" or "inf", nothing beyond the range of the type:
// anything else gives nothing.
[[nodiscard]] std::optional<float> ParseFloat(QStringView text, QChar decimalSeparator, DecimalMark marks);
[[nodiscard]] std::optional<double> ParseDouble(QStringView text, QChar decimalSeparator, DecimalMark marks);
// Blanks around, one optional sign and decimal digits within the int range.
[[nodiscard]] std::optional<int> ParseInt(QStringView text);

// The same for 8-bit text, as a replay line is read.
[[nodiscard]] std::optional<float> ParseFloat(std::string_view text, char decimalSeparator, DecimalMark marks);
[[nodiscard]] std::optional<int> ParseInt(std::string_view text);

// When a number text takes an exponent.
enum class Exponent {
    // Always plain decimals: the state files and the program log.
    Never,
    // Below 0.00001 and from 10^15 up ("2,5e-06", "1e+15"), as the settings
    // file has always had them; plain decimals in between ("-0.0005").
    ForTinyAndHuge,
};

// The shortest text that reads back as the same value, with the given
// decimal separator: a float 1.1 is "1.1" rather than the
// "1.10000002384186" of its widened double, and 950 is "950".
[[nodiscard]] QString ShortestNumberText(float value, QChar decimalSeparator, Exponent exponent = Exponent::Never);
[[nodiscard]] QString ShortestNumberText(double value, QChar decimalSeparator, Exponent exponent = Exponent::Never);

}  // namespace brezmor
