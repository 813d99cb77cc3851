/*
 * Tests sun and moon times for fixed places. RiseSetOnUtcDate and RiseSetOnLocalDate give one rise
 * or set as a TDateTime, and DayLengthSeconds gives the length of daylight. SunAndMoonNow, or a
 * kept SunMoonCalculator, gives the texts a heading shows for the clock's local day. Those texts
 * follow the process time zone, which ZoneScope sets through TZ for one test and then restores.
 * The moon tests check the signed MoonPhaseFraction and the name MoonPhaseName gives it.
 */
#include "astro/sun_moon.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace brezmor {
namespace {

// Latitude first, then longitude in degrees; west and south are negative.
constexpr StationPlace kLondon{51.5074, -0.1278};
constexpr StationPlace kSydney{-33.87, 151.21};
constexpr StationPlace kLongyearbyen{78.22, 15.65};

QString HourMinute(TDateTime moment)
{
    // Formats to the minute, so seconds never enter the comparisons.
    return ToQDateTime(moment).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A clock whose zone is the process's; each case sets TZ for its place.
class ZoneScope {
public:
    // tzset makes the C library read TZ again, so local times after this follow the new zone.
    explicit ZoneScope(const char* zone) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts back the previous TZ so a zone set here does not carry into later tests.
    ~ZoneScope()
    {
        qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

TEST(SunMoon, LondonAtMidsummerRisesAt0341Utc)
{
    const std::optional<TDateTime> rise = RiseSetOnUtcDate(RiseSetEvent::Sunrise, QDate(2026, 6, 21), kLondon);
    ASSERT_TRUE(rise);
    EXPECT_EQ(HourMinute(*rise), QStringLiteral("2026-06-21 03:41"));
    const std::optional<TDateTime> set = RiseSetOnUtcDate(RiseSetEvent::Sunset, QDate(2026, 6, 21), kLondon);
    ASSERT_TRUE(set);
    EXPECT_EQ(HourMinute(*set), QStringLiteral("2026-06-21 20:19"));

    // On summer time the heading shows an hour later.
    const std::optional<TDateTime> local = RiseSetOnLocalDate(RiseSetEvent::Sunrise, QDate(2026, 6, 21), 3600, kLondon);
    ASSERT_TRUE(local);
    EXPECT_EQ(HourMinute(*local), QStringLiteral("2026-06-21 04:42"));
}

TEST(SunMoon, ASouthernSunriseComesFromThePreviousUtcDate)
{
    // Sydney's winter sunrise is about 20:58 UTC on the day before.
    const std::optional<TDateTime> utc = RiseSetOnUtcDate(RiseSetEvent::Sunrise, QDate(2026, 6, 20), kSydney);
    ASSERT_TRUE(utc);
    EXPECT_EQ(HourMinute(*utc), QStringLiteral("2026-06-20 20:58"));
    // At an offset of ten hours, local 21 June begins at 14:00 UTC on 20 June. The local sunrise
    // is therefore the UTC one of 20 June at 20:58, shown as 06:58.
    const std::optional<TDateTime> local =
        RiseSetOnLocalDate(RiseSetEvent::Sunrise, QDate(2026, 6, 21), 10 * 3600, kSydney);
    ASSERT_TRUE(local);
    EXPECT_EQ(HourMinute(*local), QStringLiteral("2026-06-21 06:58"));
}

TEST(SunMoon, PolarDayAndNightShowNoTimesAndAWholeOrEmptyDay)
{
    struct Case {
        const char* why;
        QDate date;
        int dayLengthSeconds;
    };
    // At 78 degrees north the sun stays up all day at midsummer and down all day at midwinter.
    // With no event the optional is empty, and the day length is a whole day or zero.
    for (const Case& c : {Case{"midnight sun", QDate(2026, 6, 21), 86400}, Case{"polar night", QDate(2026, 12, 21), 0}}) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(RiseSetOnLocalDate(RiseSetEvent::Sunrise, c.date, 3600, kLongyearbyen));
        EXPECT_FALSE(RiseSetOnLocalDate(RiseSetEvent::Sunset, c.date, 3600, kLongyearbyen));
        EXPECT_EQ(DayLengthSeconds(c.date, kLongyearbyen), c.dayLengthSeconds);
    }

    const ZoneScope zone("Europe/Oslo");
    SimulatedClock clock(EncodeDateTime(2026, 6, 21, 12, 0));
    const SunMoonTexts summer = SunAndMoonNow(clock, kLongyearbyen, RegionalSettings{});
    // Missing rise and set times show as five dashes, while the day length still reads 24:00 or
    // 00:00.
    EXPECT_EQ(summer.sunrise, QStringLiteral("-----"));
    EXPECT_EQ(summer.sunset, QStringLiteral("-----"));
    EXPECT_EQ(summer.dayLength, QStringLiteral("24:00"));
    clock.setNow(EncodeDateTime(2026, 12, 21, 12, 0));
    EXPECT_EQ(SunAndMoonNow(clock, kLongyearbyen, RegionalSettings{}).dayLength, QStringLiteral("00:00"));
}

TEST(SunMoon, ASetAfterMidnightStillGivesAPositiveDayLength)
{
    // Near Tromso in early summer the sun sets after local midnight, so the
    // set shown for today is the early-morning one and comes before the rise.
    const ZoneScope zone("Europe/Oslo");
    SimulatedClock clock(EncodeDateTime(2026, 5, 15, 12, 0));
    const SunMoonTexts texts = SunAndMoonNow(clock, StationPlace{69.65, 18.96}, RegionalSettings{});
    ASSERT_NE(texts.sunrise, QStringLiteral("-----"));
    ASSERT_NE(texts.sunset, QStringLiteral("-----"));
    const auto minutes = [](const QString& hhmm) { return hhmm.left(2).toInt() * 60 + hhmm.mid(3).toInt(); };
    // When the set shown comes earlier in the day than the rise, the difference is negative and
    // 1440 minutes are added. A rise at 02:00 and a set at 00:30 give 1350 minutes, 22:30.
    int expected = minutes(texts.sunset) - minutes(texts.sunrise);
    if (expected < 0)
        expected += 1440;
    EXPECT_EQ(minutes(texts.dayLength), expected) << texts.sunrise.toStdString() << " " << texts.sunset.toStdString();
    EXPECT_GT(minutes(texts.dayLength), 20 * 60);
}

TEST(SunMoon, LondonHeadingTextsOnMidsummerDay)
{
    const ZoneScope zone("Europe/London");
    SimulatedClock clock(EncodeDateTime(2026, 6, 21, 9, 30));
    RegionalSettings regional;
    // The UK English locale gives the long date form "21 June 2026".
    regional.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    const SunMoonTexts texts = SunAndMoonNow(clock, kLondon, regional);
    EXPECT_EQ(texts.date, QStringLiteral("21 June 2026"));
    EXPECT_EQ(texts.sunrise, QStringLiteral("04:42"));
    EXPECT_EQ(texts.sunset, QStringLiteral("21:20"));
    EXPECT_EQ(texts.dayLength, QStringLiteral("16:38"));
    EXPECT_EQ(texts.moonrise, QStringLiteral("12:37"));
    // A positive latitude is northern.
    EXPECT_FALSE(texts.southernHemisphere);
}

TEST(SunMoon, AKeptCalculatorGivesWhatAFreshOneGivesDayAfterDay)
{
    const ZoneScope zone("Australia/Sydney");
    SimulatedClock clock(EncodeDateTime(2026, 6, 19, 23, 30));
    SunMoonCalculator kept;
    // Steps of 11 hours from 23:30 on 19 June reach 10:30, 21:30, 08:30, 19:30 and 06:30. The kept
    // calculator is thus asked about four local days at different hours, and must agree with a new
    // calculation each time.
    for (int hours = 0; hours < 60; hours += 11) {
        clock.setNow(EncodeDateTime(2026, 6, 19, 23, 30) + hours * kOneHour);
        const SunMoonTexts fromKept = kept.now(clock, kSydney, RegionalSettings{});
        const SunMoonTexts fresh = SunAndMoonNow(clock, kSydney, RegionalSettings{});
        SCOPED_TRACE(hours);
        EXPECT_EQ(fromKept.sunrise, fresh.sunrise);
        EXPECT_EQ(fromKept.sunset, fresh.sunset);
        EXPECT_EQ(fromKept.moonrise, fresh.moonrise);
        EXPECT_EQ(fromKept.moonset, fresh.moonset);
        EXPECT_EQ(fromKept.dayLength, fresh.dayLength);
    }
}

TEST(SunMoon, PhaseNamesFollowTheSignedFraction)
{
    struct Case {
        double fraction;
        const char* name;
    };
    // Positive fractions wax and negative ones wane; magnitudes near 0 are new, near 0.5 a quarter
    // and near 1 full. Cases sit on both sides of band edges, such as 0.005 against 0.0101 and
    // -0.49 against -0.485.
    for (const Case& c : {Case{0.005, "New Moon"}, Case{-0.01, "New Moon"}, Case{0.0101, "Waxing Crescent"},
                          Case{0.49, "First Quarter"}, Case{0.51, "First Quarter"}, Case{0.52, "Waxing Gibbous"},
                          Case{0.99, "Full Moon"}, Case{-1.0, "Full Moon"}, Case{-0.98, "Waning Gibbous"},
                          Case{-0.49, "Third Quarter"}, Case{-0.485, "Waning Crescent"}}) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(MoonPhaseName(c.fraction), QString::fromLatin1(c.name));
    }
}

TEST(SunMoon, TheFractionWaxesAfterNewMoonAndWanesAfterFull)
{
    // New moon 2026-01-18 19:52 UTC, full moon 2026-02-01 22:09 UTC.
    const double afterNew = MoonPhaseFraction(EncodeDateTime(2026, 1, 22, 0, 0));
    const double afterFull = MoonPhaseFraction(EncodeDateTime(2026, 2, 5, 0, 0));
    EXPECT_GT(afterNew, 0.05);
    EXPECT_LT(afterNew, 0.5);
    EXPECT_LT(afterFull, -0.5);
    // Exactly at the new moon the magnitude is under 0.01, and at the full moon it is above 0.99.
    EXPECT_LT(std::abs(MoonPhaseFraction(EncodeDateTime(2026, 1, 18, 19, 52))), 0.01);
    EXPECT_GT(std::abs(MoonPhaseFraction(EncodeDateTime(2026, 2, 1, 22, 9))), 0.99);
}

}  // namespace
}  // namespace brezmor
