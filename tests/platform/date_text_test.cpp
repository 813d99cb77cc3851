/*
 * Checks conversion between TDateTime and text in RegionalSettings formats. DateTimeText writes a
 * moment as the short date, a space and the long time, with midnight left out or shown as asked.
 * ParseDateTimeText reads such text back or yields nothing, and SortableDateTimeText writes one
 * fixed layout whatever the locale.
 */
#include "platform/date_text.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace brezmor {
namespace {

RegionalSettings British()
{
    return RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

TEST(DateText, DateTimesFollowTheRegionalFormatsAndReadBack)
{
    struct Case {
        QLocale locale;
        TDateTime moment;
        MidnightTime midnight;
        const char* text;
        const char* why;
    };
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // Each text must both come from its moment and read back to it within 1e-9; the London case
    // shows that a local time the clocks skip is written and read as given, not shifted.
    const Case cases[] = {
        {british, EncodeDateTime(2025, 6, 15, 14, 30, 5), MidnightTime::LeftOut, "15/06/2025 14:30:05",
         "short date, space, long time"},
        {british, EncodeDateTime(2025, 6, 15), MidnightTime::LeftOut, "15/06/2025",
         "time left out at exactly midnight"},
        {british, EncodeDateTime(2025, 6, 15), MidnightTime::Shown, "15/06/2025 00:00:00",
         "a log stamp shows midnight"},
        {british, EncodeDateTime(2026, 3, 29, 1, 30), MidnightTime::LeftOut, "29/03/2026 01:30:00",
         "in the hour skipped when the clocks go forward in London"},
        {QLocale(QLocale::German, QLocale::Germany), EncodeDateTime(2025, 12, 31, 23, 59, 59), MidnightTime::Shown,
         "31.12.2025 23:59:59", "German formats"},
        {QLocale(QLocale::English, QLocale::UnitedStates), EncodeDateTime(2025, 7, 4, 15, 4, 3),
         MidnightTime::LeftOut, "7/4/2025 3:04:03 PM", "month first, twelve-hour clock with a space in the time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RegionalSettings regional = RegionalSettings::fromLocale(c.locale);
        EXPECT_EQ(DateTimeText(c.moment, regional, c.midnight), QString::fromLatin1(c.text));
        const std::optional<TDateTime> back = ParseDateTimeText(QString::fromLatin1(c.text), regional);
        ASSERT_TRUE(back);
        EXPECT_NEAR(*back, c.moment, 1e-9);
    }
}

TEST(DateText, TextsThatAreNotDateTimesYieldNothing)
{
    const RegionalSettings regional = British();
    // Seconds may be left out and extra blanks are accepted.
    EXPECT_NEAR(ParseDateTimeText(u"15/06/2025 14:30", regional).value(), EncodeDateTime(2025, 6, 15, 14, 30), 1e-9)
        << "a time without seconds is still a time";
    EXPECT_NEAR(ParseDateTimeText(u" 15/06/2025   14:30:05 ", regional).value(),
                EncodeDateTime(2025, 6, 15, 14, 30, 5), 1e-9)
        << "blanks around and between";
    // Each rejected text fails in its own way: empty, no date, 31 February, hour 25, a word for
    // the time, an ISO date the British format does not match, and a word before the time.
    for (const char* text : {"", "yesterday", "31/02/2026", "29/03/2026 25:00:00", "29/03/2026 noon", "2026-03-29",
                             "soon 14:30:05"})
        EXPECT_FALSE(ParseDateTimeText(QString::fromLatin1(text), regional)) << text;
}

TEST(DateText, DateFormatsWithSpacesReadBack)
{
    RegionalSettings regional = British();
    // The short date format itself holds spaces, so the reader cannot take the first blank as the
    // split between date and time.
    regional.shortDateFormat = QStringLiteral("d MMM yyyy");
    const TDateTime moment = EncodeDateTime(2025, 6, 15, 14, 30, 5);
    const QString text = DateTimeText(moment, regional, MidnightTime::LeftOut);
    EXPECT_EQ(text, QStringLiteral("15 Jun 2025 14:30:05"));
    EXPECT_NEAR(ParseDateTimeText(text, regional).value(), moment, 1e-9);
    // A date alone reads as midnight of that day.
    EXPECT_NEAR(ParseDateTimeText(u"15 Jun 2025", regional).value(), EncodeDateTime(2025, 6, 15), 1e-9);
}

TEST(DateText, SortableStampIsTheSameEverywhere)
{
    // The layout is yyyy-MM-dd HH:mm:ss with the year padded to four digits, so 987 gives 0987,
    // and the skipped London hour is written unchanged.
    EXPECT_EQ(SortableDateTimeText(EncodeDateTime(2026, 3, 1, 8, 30, 15)), QStringLiteral("2026-03-01 08:30:15"));
    EXPECT_EQ(SortableDateTimeText(EncodeDateTime(2026, 3, 29, 1, 30)), QStringLiteral("2026-03-29 01:30:00"))
        << "the hour the clocks skip in London";
    EXPECT_EQ(SortableDateTimeText(EncodeDateTime(987, 12, 31, 23, 59, 59)), QStringLiteral("0987-12-31 23:59:59"));
}

}  // namespace
}  // namespace brezmor
