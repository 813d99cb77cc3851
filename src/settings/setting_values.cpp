#include "settings/setting_values.h"

#include "platform/numbers.h"

#include <QStringList>

#include <charconv>
#include <cstdint>

namespace brezmor {
namespace {

constexpr std::uint64_t kMaxHexMagnitude = 0xFFFFFFFFu;

// Whole-text parse into an unsigned magnitude; from_chars itself accepts no
// sign, prefix or blank, so "$-5" and "0x0x1" are refused.
std::optional<std::uint64_t> parseHexMagnitude(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    const QByteArray latin = digits.toLatin1();
    std::uint64_t magnitude = 0;
    const char* const end = latin.constData() + latin.size();
    const auto [stop, error] = std::from_chars(latin.constData(), end, magnitude, 16);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return magnitude;
}

}  // namespace

std::optional<int> parseIniInteger(QStringView text)
{
    QStringView rest = text.trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    if (!rest.startsWith(u'$') && !rest.startsWith(u"0x", Qt::CaseInsensitive))
        return ParseInt(text);
    const auto magnitude = parseHexMagnitude(rest.mid(rest.front() == u'$' ? 1 : 2));
    if (!magnitude || *magnitude > kMaxHexMagnitude)
        return std::nullopt;
    std::uint32_t bits = static_cast<std::uint32_t>(*magnitude);
    if (negative)
        bits = 0u - bits;
    return static_cast<int>(bits);
}

QString formatIniDateTime(TDateTime moment, const RegionalSettings& regional)
{
    const QString date = shortDateText(moment, regional);
    const QTime time = TimeOf(moment);
    if (time.msecsSinceStartOfDay() == 0)
        return date;
    return date + u' ' + regional.locale.toString(time, regional.longTimeFormat);
}

std::optional<TDateTime> parseIniDateTime(QStringView text, const RegionalSettings& regional)
{
    // Date and time are read apart, not as one local date-time, so that a
    // moment in the hour skipped when the clocks go forward is not shifted.
    const QStringList words = text.toString().split(u' ', Qt::SkipEmptyParts);
    const qsizetype dateWords = regional.shortDateFormat.split(u' ', Qt::SkipEmptyParts).size();
    if (words.isEmpty() || words.size() < dateWords)
        return std::nullopt;
    const QDate date = regional.locale.toDate(words.mid(0, dateWords).join(u' '), regional.shortDateFormat);
    if (!date.isValid())
        return std::nullopt;
    if (words.size() == dateWords)
        return ToDateTime(date);
    const QString timeText = words.mid(dateWords).join(u' ');
    QTime time = regional.locale.toTime(timeText, regional.longTimeFormat);
    if (!time.isValid())
        time = regional.locale.toTime(timeText, regional.shortTimeFormat);
    if (!time.isValid())
        return std::nullopt;
    return ToDateTime(date, time);
}

QString shortDateText(TDateTime moment, const RegionalSettings& regional)
{
    return regional.locale.toString(DateOf(moment), regional.shortDateFormat);
}

}  // namespace brezmor
