/*
 * Text conversions for readings, dates, bearings, positions and web output. FormatSignificant
 * turns a float into its shortest round-trip decimal digits (ShortestDecimal), rounds those digits
 * once (RoundToDigits) and renders them through FixedText or ExponentText, so all rounding happens
 * in decimal rather than binary. FormatDateTime walks a format string one run of letters at a time
 * and tracks whether an hour was the last field, so that m can mean minutes. The log-text parsers
 * read two-digit fields at fixed offsets. The position texts cut degrees into a whole number of
 * hundredths of a minute.
 */
#include "core/text_format.h"

#include "core/wind.h"
#include "platform/date_text.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace brezmor {
namespace {

// A decimal number as 0.digits × 10^pointPosition, so pointPosition is the
// count of integer digits when positive. Zero has no digits.
struct DecimalText {
    bool negative = false;
    std::string digits;
    int pointPosition = 0;
};

void StripTrailingZeros(std::string& digits)
{
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

DecimalText ShortestDecimal(float value)
{
    // Scientific form, "-5.55e+00": the shortest text that reads back as the
    // same float.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific);
    DecimalText decimal;
    const char* p = buffer.data();
    if (*p == '-') {
        decimal.negative = true;
        ++p;
    }
    // Collects the mantissa's digits, dropping the point, up to the 'e'.
    for (; p != result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            decimal.digits += *p;
    }
    int exponent = 0;
    if (p != result.ptr) {
        ++p;
        // std::from_chars does not accept a leading plus, so the plus is skipped here.
        if (*p == '+')
            ++p;
        std::from_chars(p, result.ptr, exponent);
    }
    StripTrailingZeros(decimal.digits);
    // A mantissa d.ddd times 10^e has e + 1 integer digits.
    decimal.pointPosition = exponent + 1;
    return decimal;
}

// Keeps the first keep digits, rounding half away from zero.
DecimalText RoundToDigits(DecimalText decimal, int keep)
{
    if (keep >= static_cast<int>(decimal.digits.size()))
        return decimal;
    // A negative keep means the first digit lies at least two places below the last kept place, so
    // the value rounds to zero and keeps no digits.
    if (keep < 0) {
        decimal.digits.clear();
        return decimal;
    }
    // keep 0 is allowed: 0.6 at no decimals has pointPosition 0 and digits "6", so it rounds up to
    // "1" with pointPosition 1.
    const bool roundUp = decimal.digits[static_cast<std::size_t>(keep)] >= '5';
    decimal.digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
        int i = keep - 1;
        // Carries through trailing nines: 9.996 kept to 3 digits becomes "000", then gets a
        // leading "1" with pointPosition 2, which after stripping is 10.
        while (i >= 0 && decimal.digits[static_cast<std::size_t>(i)] == '9') {
            decimal.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            decimal.digits.insert(decimal.digits.begin(), '1');
            ++decimal.pointPosition;
        } else {
            ++decimal.digits[static_cast<std::size_t>(i)];
        }
    }
    StripTrailingZeros(decimal.digits);
    return decimal;
}

QChar DigitAt(const DecimalText& decimal, int index)
{
    // Places outside the held digits read as zero, which pads the integer places of large values
    // and the decimals beyond the precision.
    if (index < 0 || index >= static_cast<int>(decimal.digits.size()))
        return u'0';
    return QChar::fromLatin1(decimal.digits[static_cast<std::size_t>(index)]);
}

QString SignOf(const DecimalText& decimal)
{
    // A reading that rounds to zero shows no sign: "-0.0" would suggest frost.
    return decimal.negative && !decimal.digits.empty() ? QStringLiteral("-") : QString();
}

QString FixedText(const DecimalText& decimal, int decimals, QChar decimalSeparator)
{
    QString text = SignOf(decimal);
    // With no integer digits the text gets a single leading 0, and the decimals then read through
    // DigitAt: 0.01 (digits "1", pointPosition -1) at two decimals is "0.01".
    if (decimal.pointPosition <= 0 || decimal.digits.empty())
        text += u'0';
    else {
        for (int i = 0; i < decimal.pointPosition; ++i)
            text += DigitAt(decimal, i);
    }
    if (decimals > 0) {
        text += decimalSeparator;
        for (int i = 0; i < decimals; ++i)
            text += DigitAt(decimal, decimal.pointPosition + i);
    }
    return text;
}

QString ExponentText(const DecimalText& decimal, int significantDigits, QChar decimalSeparator)
{
    QString text = SignOf(decimal) + DigitAt(decimal, 0);
    if (significantDigits > 1) {
        text += decimalSeparator;
        for (int i = 1; i < significantDigits; ++i)
            text += DigitAt(decimal, i);
    }
    // Digits "123" with pointPosition 5 at three significant digits read "1.23E+04".
    const int exponent = decimal.pointPosition - 1;
    return text + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+"))
        + QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QChar(u'0'));
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

// The length of the run of one format letter starting at index, either case.
qsizetype RunLength(QStringView format, qsizetype index)
{
    // Comparing lowercased letters lets "Dd" count as one run of two.
    const QChar letter = format[index].toLower();
    qsizetype end = index + 1;
    while (end < format.size() && format[end].toLower() == letter)
        ++end;
    return end - index;
}

// Two digits at a fixed position, -1 unless both are digits.
int TwoDigitsAt(QStringView text, qsizetype index)
{
    if (text.size() < index + 2)
        return -1;
    const QChar tens = text[index];
    const QChar units = text[index + 1];
    // The check compares code values, so signs and digits from other scripts count as non-digits.
    if (tens < u'0' || tens > u'9' || units < u'0' || units > u'9')
        return -1;
    return (tens.unicode() - u'0') * 10 + (units.unicode() - u'0');
}

QString PositionText(double degrees, double limit, int degreeWidth, QChar positive, QChar negative)
{
    // NaN shows as zero degrees with the positive letter, and the letter follows the original sign
    // even when the magnitude was clamped.
    const double magnitude = std::isnan(degrees) ? 0.0 : std::min(std::fabs(degrees), limit);
    // Counted in hundredths of a minute so each field is cut from one whole
    // number; the nudge keeps 1.15 (stored as 1.14999...) at 9.00 minutes.
    constexpr double kHundredthsPerDegree = 6000.0;
    constexpr double kBinaryNoise = 1e-6;
    // 51.5 degrees is 309000 hundredths: 51 degrees, 30 minutes and 00, giving "5130.00N".
    const auto hundredths = static_cast<std::int64_t>(std::floor(magnitude * kHundredthsPerDegree + kBinaryNoise));
    const auto wholeDegrees = hundredths / 6000;
    const auto minutes = hundredths % 6000 / 100;
    const auto hundredthsOfMinute = hundredths % 100;
    return QStringLiteral("%1%2.%3")
               .arg(wholeDegrees, degreeWidth, 10, QChar(u'0'))
               .arg(minutes, 2, 10, QChar(u'0'))
               .arg(hundredthsOfMinute, 2, 10, QChar(u'0'))
        + (degrees < 0 ? negative : positive);
}

}  // namespace

QString FormatSignificant(float value, int significantDigits, int decimals, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Fewer than one significant digit is raised to 1, and negative decimals are raised to 0.
    significantDigits = std::max(significantDigits, 1);
    decimals = std::max(decimals, 0);

    const DecimalText exact = ShortestDecimal(value);
    const DecimalText significant = RoundToDigits(exact, significantDigits);
    // The exponent check uses the significant-digit rounding, so 12345 at three digits (digits
    // "123", pointPosition 5) goes to exponent form.
    if (significant.pointPosition > significantDigits && !significant.digits.empty())
        return ExponentText(significant, significantDigits, decimalSeparator);
    // One rounding, on purpose, at the coarser of the two places. Rounding at
    // the finer place first and then again carries a half up twice: 3.445 at
    // three digits and one decimal would become 3.45 and then 3.5, and
    // 1.2345 at four digits and two decimals 1.235 and then 1.24.
    const int keep = std::min(significantDigits, exact.pointPosition + decimals);
    return FixedText(RoundToDigits(exact, keep), decimals, decimalSeparator);
}

QString CompassPoint(int bearing)
{
    // Any other bearing goes to the sixteen points through CompassSector.
    if (bearing == 0)
        return QStringLiteral("---");
    static constexpr std::array<const char16_t*, 16> kPoints = {
        u"N", u"NNE", u"NE", u"ENE", u"E", u"ESE", u"SE", u"SSE",
        u"S", u"SSW", u"SW", u"WSW", u"W", u"WNW", u"NW", u"NNW"};
    return QString::fromUtf16(kPoints[static_cast<std::size_t>(CompassSector(bearing))]);
}

QDate DateFromLogText(QStringView ddmmyy)
{
    // Fields sit at offsets 0, 3 and 6; the characters between them are not checked.
    const int day = TwoDigitsAt(ddmmyy, 0);
    const int month = TwoDigitsAt(ddmmyy, 3);
    const int shortYear = TwoDigitsAt(ddmmyy, 6);
    if (day < 0 || month < 0 || shortYear < 0)
        return {};
    const int year = shortYear <= 50 ? 2000 + shortYear : 1900 + shortYear;
    // Digits that form no calendar date, such as 31/02, give an invalid QDate rather than a
    // shifted one.
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

QTime TimeFromLogText(QStringView hhmm)
{
    const int hour = TwoDigitsAt(hhmm, 0);
    const int minute = TwoDigitsAt(hhmm, 3);
    if (hour < 0 || minute < 0)
        return {};
    // Out-of-range fields such as 25:00 give an invalid QTime.
    return QTime(hour, minute);
}

QString HtmlEncode(QStringView text)
{
    QString encoded;
    // Reserving the input's length lets text with nothing to escape be built in one allocation.
    encoded.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            encoded += QStringLiteral("&quot;");
            break;
        case u'&':
            encoded += QStringLiteral("&amp;");
            break;
        case u'<':
            encoded += QStringLiteral("&lt;");
            break;
        case u'>':
            encoded += QStringLiteral("&gt;");
            break;
        case u'\u00B0':
            encoded += QStringLiteral("&deg;");
            break;
        default:
            encoded += c;
        }
    }
    return encoded;
}

QString DecimalPoint(QString text)
{
    // Every comma in the text becomes a point, whichever separator the locale uses.
    return text.replace(u',', u'.');
}

QString FormatDateTime(QStringView format, TDateTime moment, const RegionalSettings& regional)
{
    const QDate date = DateOf(moment);
    const QTime time = TimeOf(moment);
    const QLocale& locale = regional.locale;
    QString out;
    // "m" straight after an hour field is minutes, as in "hh:mm".
    bool afterHour = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        // A quote with no partner copies the rest of the format as literal text.
        if (c == u'"' || c == u'\'') {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = close < 0 ? format.size() : close + 1;
            continue;
        }
        if (c == u'/') {
            out += regional.dateSeparator;
            ++i;
            continue;
        }
        // Separators leave afterHour as it is, so the mm of "hh:mm" is still read as minutes.
        if (c == u':') {
            out += regional.timeSeparator;
            ++i;
            continue;
        }
        // Each field takes at most its longest form from the run, and the rest starts a new field,
        // so "ddddd" is the full day name followed by a plain day.
        const qsizetype run = RunLength(format, i);
        qsizetype used = 1;
        switch (c.toLower().unicode()) {
        case u'd':
            used = std::min<qsizetype>(run, 4);
            if (used == 1)
                out += QString::number(date.day());
            else if (used == 2)
                out += TwoDigits(date.day());
            else
                out += locale.dayName(date.dayOfWeek(), used == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            afterHour = false;
            break;
        case u'm':
            used = std::min<qsizetype>(run, 4);
            if (afterHour && used <= 2)
                out += used == 1 ? QString::number(time.minute()) : TwoDigits(time.minute());
            else if (used == 1)
                out += QString::number(date.month());
            else if (used == 2)
                out += TwoDigits(date.month());
            else
                out += locale.monthName(date.month(), used == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            afterHour = false;
            break;
        case u'y':
            used = std::min<qsizetype>(run, 4);
            // yyy counts as the four-digit form, and a single y as the two-digit one.
            out += used <= 2 ? TwoDigits(date.year() % 100)
                             : QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
            afterHour = false;
            break;
        case u'h':
            used = std::min<qsizetype>(run, 2);
            out += used == 1 ? QString::number(time.hour()) : TwoDigits(time.hour());
            afterHour = true;
            break;
        case u'n':
            used = std::min<qsizetype>(run, 2);
            out += used == 1 ? QString::number(time.minute()) : TwoDigits(time.minute());
            afterHour = false;
            break;
        case u's':
            used = std::min<qsizetype>(run, 2);
            out += used == 1 ? QString::number(time.second()) : TwoDigits(time.second());
            afterHour = false;
            break;
        case u't':
            used = std::min<qsizetype>(run, 2);
            out += used == 1 ? ShortTimeText(time, regional) : LongTimeText(time, regional);
            afterHour = false;
            break;
        // Any other character is copied one at a time and leaves afterHour set, which is what lets
        // literals sit between hh and mm.
        default:
            out += c;
        }
        i += used;
    }
    return out;
}

QString FormatTimeHM(TDateTime moment, const RegionalSettings& regional)
{
    // nn is always minutes, whether or not an hour came before it.
    return FormatDateTime(u"hh:nn", moment, regional);
}

QString FormatTimeHM(const Clock& clock, const RegionalSettings& regional)
{
    return FormatTimeHM(clock.now(), regional);
}

QString LatitudeText(double latitude)
{
    return PositionText(latitude, 90.0, 2, u'N', u'S');
}

QString LongitudeText(double longitude)
{
    return PositionText(longitude, 180.0, 3, u'E', u'W');
}

TDateTime UtcNow(const Clock& clock)
{
    return clock.utcNow();
}

}  // namespace brezmor
