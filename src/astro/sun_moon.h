#pragma once

#include "platform/datetime.h"
#include "platform/regional.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace brezmor {

class Clock;

// Where the station stands, in decimal degrees, north and east positive.
struct StationPlace {
    double latitude = 0.0;
    double longitude = 0.0;
};

// The sun and moon of the main window's heading, as shown. A time with no
// event on today's date reads "-----".
struct SunMoonTexts {
    QString date;  // "dd mmmm yyyy"
    QString sunrise = QStringLiteral("-----");
    QString sunset = QStringLiteral("-----");
    QString dayLength = QStringLiteral("-----");
    QString moonrise = QStringLiteral("-----");
    QString moonset = QStringLiteral("-----");
    // Waiting for the first calculation, the pages show a blank.
    QString moonPhase = QStringLiteral(" ");
    // The moon picture: the illuminated fraction, positive while waxing,
    // negative while waning; turned round south of the equator.
    double moonFraction = 0.0;
    bool southernHemisphere = false;
};

enum class RiseSetEvent { Sunrise, Sunset, Moonrise, Moonset };

// The moment (UTC) of an event on the UTC date `utcDate`, or nothing when the
// body does not rise or set that day.
[[nodiscard]] std::optional<TDateTime> RiseSetOnUtcDate(RiseSetEvent event, const QDate& utcDate, StationPlace place);

// The event shown for the local date `today`: of the events on the UTC dates
// yesterday, today and tomorrow, each moved into local time by the offset in
// force now and taken to the nearest minute, the first that falls on today.
[[nodiscard]] std::optional<TDateTime> RiseSetOnLocalDate(RiseSetEvent event, const QDate& today,
                                                          int utcOffsetSeconds, StationPlace place);

// Seconds of daylight on a UTC date: 86400 when the sun does not set, 0 when
// it does not rise.
[[nodiscard]] int DayLengthSeconds(const QDate& utcDate, StationPlace place);

// The illuminated fraction of the moon at a UTC moment, signed: positive while
// waxing, negative while waning, 0 at new moon, +-1 at full moon.
[[nodiscard]] double MoonPhaseFraction(TDateTime utc);

// "New Moon", "Waxing Crescent", ... for a signed fraction.
[[nodiscard]] QString MoonPhaseName(double fraction);

// The rises and sets of one body on the UTC dates yesterday, today and
// tomorrow of a local date (each nothing when there is none).
struct ThreeDayRiseSet {
    std::array<std::optional<TDateTime>, 3> rises;
    std::array<std::optional<TDateTime>, 3> sets;
};

// Everything the heading shows, for the clock's now. A moonrise costs a
// lunar series of several milliseconds, so the rises and sets of the three
// dates are kept: the hourly recalculation then costs only the phase, and a
// new day one date's rises and sets.
class SunMoonCalculator {
public:
    [[nodiscard]] SunMoonTexts now(const Clock& clock, StationPlace place, const RegionalSettings& regional);

private:
    QDate m_date;
    StationPlace m_place;
    ThreeDayRiseSet m_sun;
    ThreeDayRiseSet m_moon;
};

// The same without keeping anything.
[[nodiscard]] SunMoonTexts SunAndMoonNow(const Clock& clock, StationPlace place, const RegionalSettings& regional);

}  // namespace brezmor
