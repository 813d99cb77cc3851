/*
 * Formats and reads date and time text through the locale and formats held in RegionalSettings.
 * DateTimeText joins the short date and the long time, leaving the time out at midnight when
 * asked. ParseDateTimeText reverses it: it first tries the whole text as a date alone, then tries
 * splitting it at each space. SortableDateTimeText builds a fixed layout without the locale.
 */
#include "platform/date_text.h"

#include <cstdio>

namespace brezmor {

QString ShortDateText(QDate date, const RegionalSettings& regional)
{
    return regional.locale.toString(date, regional.shortDateFormat);
}

QString ShortTimeText(QTime time, const RegionalSettings& regional)
{
    return regional.locale.toString(time, regional.shortTimeFormat);
}

QString LongTimeText(QTime time, const RegionalSettings& regional)
{
    return regional.locale.toString(time, regional.longTimeFormat);
}

QString DateTimeText(TDateTime moment, const RegionalSettings& regional, MidnightTime midnight)
{
    const QString date = ShortDateText(DateOf(moment), regional);
    const QTime time = TimeOf(moment);
    if (midnight == MidnightTime::LeftOut && time == QTime(0, 0))
        return date;
    return date + u' ' + LongTimeText(time, regional);
}

std::optional<TDateTime> ParseDateTimeText(QStringView text, const RegionalSettings& regional)
{
    const QString trimmed = text.trimmed().toString();
    const QDate dateAlone = regional.locale.toDate(trimmed, regional.shortDateFormat);
    if (dateAlone.isValid())
        return ToDateTime(dateAlone);
    // Date and time formats may hold spaces themselves ("d MMM yyyy",
    // "h:mm:ss AP"), so every space from the right is tried as the split.
    for (qsizetype split = trimmed.lastIndexOf(u' '); split > 0; split = trimmed.lastIndexOf(u' ', split - 1)) {
        // With date format "d MMM yyyy" and the text "15 Jun 2025 2:30:05 PM", the split before
        // "PM" leaves no valid date. The next split, before "2:30:05", gives a valid date and
        // time.
        const QDate date = regional.locale.toDate(trimmed.left(split).trimmed(), regional.shortDateFormat);
        if (!date.isValid())
            continue;
        const QString timeText = trimmed.mid(split + 1).trimmed();
        QTime time = regional.locale.toTime(timeText, regional.longTimeFormat);
        if (!time.isValid())
            time = regional.locale.toTime(timeText, regional.shortTimeFormat);
        if (time.isValid())
            return ToDateTime(date, time);
    }
    return std::nullopt;
}

QString SortableDateTimeText(TDateTime moment)
{
    // By hand: QDateTime's formatting and time-zone look-up cost more than
    // the rest of a log line.
    const QDate date = DateOf(moment);
    const QTime time = TimeOf(moment);
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                                   date.day(), time.hour(), time.minute(), time.second());
    // size is the character count from snprintf. A four-digit year gives 19 characters, inside the
    // 32-byte buffer.
    return QString::fromLatin1(text, size);
}

}  // namespace brezmor
