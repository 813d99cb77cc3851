/*
 * Computes sun and moon rises, sets, day length and moon phase with libnova and formats them for
 * the heading. Times travel as TDateTime days, converted to Julian days for libnova and back.
 * OnUtcDate keeps only events on the asked UTC date, ThreeDays gathers them for yesterday, today
 * and tomorrow, and PickOnLocalDate moves each into local time and picks the first on the local
 * date. SunMoonCalculator keeps those three days between calls and, on a new day, shifts them
 * instead of computing all three again.
 */
#include "astro/sun_moon.h"

#include "platform/clock.h"

#include <libnova/julian_day.h>
#include <libnova/lunar.h>
#include <libnova/solar.h>

#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace brezmor {
namespace {

// Day 0 of TDateTime, 1899-12-30 00:00, as a Julian day.
constexpr double kJulianDayOfZero = 2415018.5;
// Integer twin of kMinutesPerDay, used to wrap a negative day length in whole minutes.
constexpr int kMinutesPerDayInt = 1440;

// TDateTime 0.0 becomes Julian day 2415018.5, and 1.0 becomes 2415019.5: both count whole days, so
// the shift is the only change.
double JulianDay(TDateTime utc)
{
    return utc + kJulianDayOfZero;
}

TDateTime FromJulianDay(double julianDay)
{
    return julianDay - kJulianDayOfZero;
}

ln_lnlat_posn Observer(StationPlace place)
{
    // libnova counts longitude positive to the east, as the settings do.
    return ln_lnlat_posn{place.longitude, place.latitude};
}

// The rise and set of the sun or the moon around the start of a UTC date.
std::optional<ln_rst_time> RiseAndSet(bool moon, const QDate& utcDate, StationPlace place)
{
    ln_lnlat_posn observer = Observer(place);
    ln_rst_time times{};
    const double julianDay = JulianDay(ToDateTime(utcDate));
    // libnova returns nonzero when the body stays above or below the horizon, and then no time is
    // reported.
    const int result = moon ? ln_get_lunar_rst(julianDay, &observer, &times) : ln_get_solar_rst(julianDay, &observer, &times);
    if (result != 0)
        return std::nullopt;
    return times;
}

bool IsMoon(RiseSetEvent event)
{
    return event == RiseSetEvent::Moonrise || event == RiseSetEvent::Moonset;
}

bool IsRise(RiseSetEvent event)
{
    return event == RiseSetEvent::Sunrise || event == RiseSetEvent::Moonrise;
}

// The rise and set that fall on the UTC date itself.
std::pair<std::optional<TDateTime>, std::optional<TDateTime>> OnUtcDate(bool moon, const QDate& utcDate,
                                                                       StationPlace place)
{
    const std::optional<ln_rst_time> times = RiseAndSet(moon, utcDate, place);
    if (!times)
        return {};
    // The moon's rise or set may be given for a neighbouring day when there is
    // none on this one.
    const auto onDate = [&utcDate](double julianDay) -> std::optional<TDateTime> {
        const TDateTime moment = FromJulianDay(julianDay);
        return DateOf(moment) == utcDate ? std::optional(moment) : std::nullopt;
    };
    return {onDate(times->rise), onDate(times->set)};
}

ThreeDayRiseSet ThreeDays(bool moon, const QDate& today, StationPlace place)
{
    ThreeDayRiseSet days;
    for (int day = 0; day < 3; ++day) {
        const auto index = static_cast<std::size_t>(day);
        // Index 0 is yesterday, 1 today, 2 tomorrow (day - 1 gives -1, 0, +1).
        std::tie(days.rises[index], days.sets[index]) = OnUtcDate(moon, today.addDays(day - 1), place);
    }
    return days;
}

void AdvanceOneDay(ThreeDayRiseSet& days, bool moon, const QDate& today, StationPlace place)
{
    // Yesterday drops out, the old today and tomorrow move down one place, and only the new
    // tomorrow is computed.
    days.rises = {days.rises[1], days.rises[2], std::nullopt};
    days.sets = {days.sets[1], days.sets[2], std::nullopt};
    std::tie(days.rises[2], days.sets[2]) = OnUtcDate(moon, today.addDays(1), place);
}

std::optional<TDateTime> PickOnLocalDate(const std::array<std::optional<TDateTime>, 3>& utcEvents, const QDate& today,
                                         int utcOffsetSeconds)
{
    for (const std::optional<TDateTime>& utc : utcEvents) {
        if (!utc)
            continue;
        // The offset is added as a fraction of a day before rounding to the minute; with +3600 s,
        // a UTC 23:30:20 yesterday becomes 00:30 today and is picked.
        const double localMinutes = std::round((*utc + utcOffsetSeconds / kSecondsPerDay) * kMinutesPerDay);
        const TDateTime local = localMinutes / kMinutesPerDay;
        // Slots are tried in the order yesterday, today, tomorrow, so the earliest event on the
        // local date wins.
        if (DateOf(local) == today)
            return local;
    }
    return std::nullopt;
}

QString MinutesText(int minutes, const RegionalSettings& regional)
{
    // Hours are not wrapped at 24: 1439 minutes gives "23:59" and 1440 gives "24:00", with the
    // regional separator.
    return QStringLiteral("%1%2%3")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(regional.timeSeparator)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString EventText(const std::optional<TDateTime>& local, const RegionalSettings& regional)
{
    return local ? MinutesText(MinuteOfDay(*local), regional) : QStringLiteral("-----");
}

}  // namespace

std::optional<TDateTime> RiseSetOnUtcDate(RiseSetEvent event, const QDate& utcDate, StationPlace place)
{
    const auto [rise, set] = OnUtcDate(IsMoon(event), utcDate, place);
    return IsRise(event) ? rise : set;
}

std::optional<TDateTime> RiseSetOnLocalDate(RiseSetEvent event, const QDate& today, int utcOffsetSeconds,
                                            StationPlace place)
{
    const ThreeDayRiseSet days = ThreeDays(IsMoon(event), today, place);
    return PickOnLocalDate(IsRise(event) ? days.rises : days.sets, today, utcOffsetSeconds);
}

int DayLengthSeconds(const QDate& utcDate, StationPlace place)
{
    ln_lnlat_posn observer = Observer(place);
    ln_rst_time times{};
    const int result = ln_get_solar_rst(JulianDay(ToDateTime(utcDate)), &observer, &times);
    // libnova reports 1 when the sun stays above the horizon all day, and -1 when it stays below.
    if (result == 1)
        return static_cast<int>(kSecondsPerDay);
    if (result == -1)
        return 0;
    double seconds = (times.set - times.rise) * kSecondsPerDay;
    // Near a polar day the set can come before the rise within one date.
    if (seconds < 0.0)
        seconds += kSecondsPerDay;
    return static_cast<int>(std::lround(seconds));
}

double MoonPhaseFraction(TDateTime utc)
{
    const double julianDay = JulianDay(utc);
    const double lit = ln_get_lunar_disk(julianDay);
    ln_lnlat_posn moon{};
    ln_lnlat_posn sun{};
    ln_get_lunar_ecl_coords(julianDay, &moon, 0.0);
    ln_get_solar_ecl_coords(julianDay, &sun);
    // The moon waxes while it is less than half a circle east of the sun.
    const double elongation = std::fmod(moon.lng - sun.lng + 720.0, 360.0);
    return elongation < 180.0 ? lit : -lit;
}

QString MoonPhaseName(double fraction)
{
    // Example: 0.5 gives 50, First Quarter; -0.7 gives -70, Waning Gibbous; anything from -1 to 1
    // inclusive falls through to New Moon.
    const double e = fraction * 100.0;
    if (e > 1.0 && e < 49.0)
        return QStringLiteral("Waxing Crescent");
    if (e >= 49.0 && e <= 51.0)
        return QStringLiteral("First Quarter");
    if (e > 51.0 && e < 99.0)
        return QStringLiteral("Waxing Gibbous");
    if (e >= 99.0 || e <= -99.0)
        return QStringLiteral("Full Moon");
    if (e > -99.0 && e < -51.0)
        return QStringLiteral("Waning Gibbous");
    if (e >= -51.0 && e <= -49.0)
        return QStringLiteral("Third Quarter");
    if (e > -49.0 && e < -1.0)
        return QStringLiteral("Waning Crescent");
    return QStringLiteral("New Moon");
}

SunMoonTexts SunMoonCalculator::now(const Clock& clock, StationPlace place, const RegionalSettings& regional)
{
    const TDateTime now = clock.now();
    const TDateTime utcNow = clock.utcNow();
    const QDate today = DateOf(now);
    const bool samePlace = place.latitude == m_place.latitude && place.longitude == m_place.longitude;
    // Cached days are reused when place and date are unchanged, shifted when today follows the
    // cached date, and recomputed otherwise; an invalid m_date on the first call always
    // recomputes.
    if (samePlace && m_date.isValid() && m_date.addDays(1) == today) {
        // A new day keeps two of its three dates: only tomorrow is new.
        AdvanceOneDay(m_sun, false, today, place);
        AdvanceOneDay(m_moon, true, today, place);
    } else if (!samePlace || today != m_date) {
        m_sun = ThreeDays(false, today, place);
        m_moon = ThreeDays(true, today, place);
    }
    m_date = today;
    m_place = place;
    // The offset in force now is used for all three days, so an event across a daylight-saving
    // change is shifted by today's offset.
    const int offset = clock.utcOffsetSeconds(now);

    SunMoonTexts texts;
    texts.date = regional.locale.toString(today, QStringLiteral("dd MMMM yyyy"));
    const std::optional<TDateTime> sunrise = PickOnLocalDate(m_sun.rises, today, offset);
    const std::optional<TDateTime> sunset = PickOnLocalDate(m_sun.sets, today, offset);
    texts.sunrise = EventText(sunrise, regional);
    texts.sunset = EventText(sunset, regional);
    if (sunrise && sunset) {
        int minutes = MinuteOfDay(*sunset) - MinuteOfDay(*sunrise);
        // A set after midnight of a long summer day comes before the rise.
        if (minutes < 0)
            minutes += kMinutesPerDayInt;
        texts.dayLength = MinutesText(minutes, regional);
    } else {
        // A whole day of light reads 24:00, not 00:00.
        texts.dayLength = MinutesText(DayLengthSeconds(DateOf(utcNow), place) / 60, regional);
    }
    texts.moonrise = EventText(PickOnLocalDate(m_moon.rises, today, offset), regional);
    texts.moonset = EventText(PickOnLocalDate(m_moon.sets, today, offset), regional);

    texts.moonFraction = MoonPhaseFraction(utcNow);
    texts.moonPhase = MoonPhaseName(texts.moonFraction);
    // The picture is turned for south latitudes; the fraction itself is not.
    texts.southernHemisphere = place.latitude < 0.0;
    return texts;
}

SunMoonTexts SunAndMoonNow(const Clock& clock, StationPlace place, const RegionalSettings& regional)
{
    SunMoonCalculator calculator;
    return calculator.now(clock, place, regional);
}

}  // namespace brezmor
