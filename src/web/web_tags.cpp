/*
 * Maps each tag name that a user's web template may contain to a function that builds that tag's
 * text, plus a kind that says whether `rc=y` may turn its decimal commas into points. Every value
 * is worked out on demand from a TagContext: mostly the text the view already shows, sometimes
 * re-read as a number, a record's time put through a date-time pattern, or a station or program
 * setting. The rows live in one static table, kTags. WebTags exposes that table in order, and
 * FindWebTag looks a name up through a hash keyed by the ASCII-lowercased name. That hash is built
 * once, on first use.
 */
#include "web/web_tags.h"

#include "core/records.h"
#include "core/text_format.h"
#include "core/weather_view.h"
#include "core/wind.h"
#include "platform/date_text.h"
#include "platform/numbers.h"

#include <QHash>

#include <array>
#include <optional>

namespace brezmor {
namespace {

using D = Display;

// Date-time and number formatting in this file follows the view's regional settings rather than
// the machine locale.
const RegionalSettings& Regional(const TagContext& c)
{
    return c.view.units().regional();
}

// Casts the stored wind-unit choice straight to WindUnit, so the choice's numbering must follow
// the enum's order.
WindUnit WindUnitOf(const TagContext& c)
{
    return static_cast<WindUnit>(c.view.units().choice().wind);
}

// The generation time in a format of date-time letters.
template <const char16_t* Format>
QString Now(const TagContext& c)
{
    return FormatDateTime(Format, c.now, Regional(c));
}

// Each instantiation is a separate plain function, so it converts to the TagValue function pointer
// that kTags needs.
template <Display Field>
QString Shown(const TagContext& c)
{
    return c.view.displayText(Field);
}

// The decimal-point twin of a tag, for scripts.
template <TagValue Value>
QString Rc(const TagContext& c)
{
    // Value is itself a tag function given as a template argument, so one wrapper can serve every
    // RC row in kTags.
    return DecimalPoint(Value(c));
}

// A shown text read back as a number; a text that does not read gives
// nothing and tells the context why.
std::optional<float> ShownNumber(const TagContext& c, const char* tag, Display field)
{
    // The text is parsed exactly as displayed, with the regional decimal separator; a
    // comma-decimal station showing "12,5" reads as 12.5.
    const QString text = c.view.displayText(field);
    const std::optional<float> number = ParseFloat(text, Regional(c).decimalSeparator, DecimalMark::SeparatorOnly);
    // The callback is optional; without it a failure still gives an empty optional, just
    // unreported.
    if (!number && c.conversionFailed)
        c.conversionFailed(QStringLiteral("Tag <#%1>: \"%2\" is not a number").arg(QLatin1String(tag), text));
    return number;
}

template <Display Field>
QString BeaufortOfShown(const TagContext& c)
{
    // Only the two high-wind fields instantiate this, so the field decides which tag name the
    // failure message quotes.
    const char* tag = Field == D::TodayHighWind ? "Tbeaufort" : "Ybeaufort";
    const std::optional<float> speed = ShownNumber(c, tag, Field);
    // An unreadable speed gives empty text rather than a bare "F".
    return speed ? QStringLiteral("F") + BeaufortForce(*speed, WindUnitOf(c)) : QString();
}

QString TempTrendText(const TagContext& c)
{
    // The trend is judged by the number as shown, so a trend rounded to "0,0" on display reads as
    // Steady even if the raw value is not zero.
    const std::optional<float> trend = ShownNumber(c, "temptrendtext", D::TempTrend);
    if (!trend)
        return {};
    if (*trend > 0.0f)
        return QStringLiteral("Rising");
    // Any value neither above nor below zero lands here, so exactly zero gives "Steady".
    return *trend < 0.0f ? QStringLiteral("Falling") : QStringLiteral("Steady");
}

// The separator is supplied by the caller: cloud base passes a plain space and altitude passes
// "&nbsp;".
QString HeightUnitText(const TagContext& c, const QString& space)
{
    return space + (c.view.heightUnit() == HeightUnit::Feet ? QStringLiteral("ft") : QStringLiteral("m"));
}

QString CloudBaseText(const TagContext& c)
{
    return c.view.displayText(D::CloudBase) + HeightUnitText(c, QStringLiteral(" "));
}

QString ForecastText(const TagContext& c)
{
    return c.view.conditions().forecast;
}

QString BeaufortText(const TagContext& c)
{
    // Uses the raw average wind from the conditions, not the shown text, so no parsing step can
    // fail here.
    return QStringLiteral("F") + BeaufortForce(c.view.conditions().windAverage, WindUnitOf(c));
}

QString BeaufortDescriptionText(const TagContext& c)
{
    return BeaufortDescription(c.view.conditions().windAverage, WindUnitOf(c));
}

// The wind-rose entries in storage order, entry 0 to the fill count.
template <typename Format>
QString RoseList(const TagContext& c, Format format)
{
    // Entries 0 through roseFill inclusive are listed, so roseFill 2 gives three comma-joined
    // entries; a roseFill of -1 gives an empty list.
    const WindHistory& wind = c.view.windHistory();
    QString list;
    // Assumes about five characters per entry; this only sizes the buffer and never limits it.
    list.reserve((wind.roseFill + 1) * 5);
    for (int i = 0; i <= wind.roseFill; ++i) {
        // The comma goes before every entry but the first, so the list has no trailing separator.
        if (i > 0)
            list += u',';
        list += format(wind, static_cast<std::size_t>(i));
    }
    return list;
}

QString RoseBearings(const TagContext& c)
{
    // Bearings are whole numbers, so they contain no decimal mark to clash with the commas.
    return RoseList(c, [](const WindHistory& w, std::size_t i) { return QString::number(w.roseBearings[i]); });
}

QString RoseSpeeds(const TagContext& c)
{
    // Always a point, so the list stays comma-separated on every computer.
    return RoseList(c, [](const WindHistory& w, std::size_t i) { return FormatSignificant(w.roseSpeeds[i], 3, 1, u'.'); });
}

template <int Index>
QString RecordValue(const TagContext& c)
{
    // The record's value arrives already formatted by the view; only the record's time is
    // formatted in this file.
    return c.view.recordValueText(Index);
}

// Patterns passed to FormatDateTime; the double-quoted runs are literal words placed between the
// date-time letters.
inline constexpr char16_t kAtTimeOnDate[] = u"\"at\" t \"on\" dd mmmm yyyy";
inline constexpr char16_t kOnDate[] = u"\"on\" dd mmmm yyyy";
inline constexpr char16_t kMonthAndYear[] = u"mmmm yyyy";

template <int Index, const char16_t* Format>
QString RecordTime(const TagContext& c)
{
    // The Index template argument picks the record, and Format picks how much of its time shows:
    // time and date, date only, or month and year.
    return FormatDateTime(Format, c.view.record(Index).time, Regional(c));
}

QString RecordsBeganDate(const TagContext& c)
{
    const QDate began = c.view.recordsBeganDate();
    // An invalid start date gives empty text rather than a formatted placeholder, and the reason
    // goes to the callback if one is set.
    if (!began.isValid()) {
        if (c.conversionFailed)
            c.conversionFailed(QStringLiteral("Tag <#recordsbegandate>: the start date is not a date"));
        return {};
    }
    return FormatDateTime(u"dd mmmm yyyy", ToDateTime(began), Regional(c));
}

QString AltitudeText(const TagContext& c)
{
    // The altitude is printed as a plain number, and the unit follows the view's height unit after
    // a non-breaking space.
    return QString::number(c.view.altitude()) + HeightUnitText(c, QStringLiteral("&nbsp;"));
}

QString StationTypeText(const TagContext& c)
{
    const QString model = c.view.stationModel();
    // A non-empty model text always wins over the numeric type code.
    if (!model.isEmpty())
        return model;
    static constexpr std::array<const char*, 7> kTypeNames = {
        "Davis Vantage Pro", "Davis Vantage Pro2", "Oregon Scientific WMR-928", "Oregon Scientific WM-918",
        "EasyWeather",       "Fine Offset",        "LaCrosse WS2300"};
    // Codes index the seven-name table; a negative code or one of seven or more gives empty text.
    const int type = c.view.stationTypeCode();
    return type >= 0 && type < static_cast<int>(kTypeNames.size())
               ? QString::fromLatin1(kTypeNames[static_cast<std::size_t>(type)])
               : QString();
}

QString LinkBetweenColons(const QString& url, const char* caption)
{
    // No URL gives empty text, so the page shows no empty colons. Otherwise url "U" with caption
    // "forum" gives :<a href="U">forum</a>:.
    if (url.isEmpty())
        return {};
    return QStringLiteral(":<a href=\"") + url + QStringLiteral("\">") + QLatin1String(caption) + QStringLiteral("</a>:");
}

QString RolloverTimeText(const TagContext& c)
{
    // Only rollover hour 0 reads as midnight. Any other hour shows as 9 am in standard time and 10
    // am while summer time is in force.
    if (c.view.rolloverHour() == 0)
        return QStringLiteral("midnight");
    return c.daylightTime ? QStringLiteral("10 am") : QStringLiteral("9 am");
}

QString SunMoon(const TagContext& c, QString SunMoonTexts::*member)
{
    // The member pointer chooses which of the view's sun and moon texts to return, so the six
    // table rows share this one function.
    return c.view.sunMoon().*member;
}

// Patterns for the page-generation time; each is given to Now as a template argument, which
// requires a constant with static storage.
inline constexpr char16_t kTime[] = u"hh:mm\" on \"dd mmmm yyyy";
inline constexpr char16_t kDay[] = u"dd";
inline constexpr char16_t kDayName[] = u"dddd";
inline constexpr char16_t kShortDayName[] = u"ddd";
inline constexpr char16_t kMonth[] = u"mm";
inline constexpr char16_t kMonthName[] = u"mmmm";
inline constexpr char16_t kShortMonthName[] = u"mmm";
inline constexpr char16_t kYear[] = u"yyyy";
inline constexpr char16_t kShortYear[] = u"yy";
inline constexpr char16_t kHour[] = u"hh";
inline constexpr char16_t kMinute[] = u"nn";

// Short aliases for the kind column. N rows have their decimal commas turned into points under
// rc=y; T rows keep their text unchanged.
constexpr TagKind N = TagKind::Number;
constexpr TagKind T = TagKind::Text;

// Names are the public contract and must stay distinct after ASCII lowercasing, because the lookup
// hash keeps only one row per lowercased name. Lambdas here must not capture anything, so that
// they convert to TagValue. The RC rows are marked T because their text already uses points. The
// rose lists are T so their separating commas survive rc=y. The realtime interval is
// integer-divided, so 2500 ms shows as "2".
const WebTag kTags[] = {
    // When the page was made.
    {"time", Now<kTime>, T},
    {"date", [](const TagContext& c) { return ShortDateText(DateOf(c.now), Regional(c)); }, T},
    {"day", Now<kDay>, T},
    {"dayname", Now<kDayName>, T},
    {"shortdayname", Now<kShortDayName>, T},
    {"month", Now<kMonth>, T},
    {"monthname", Now<kMonthName>, T},
    {"shortmonthname", Now<kShortMonthName>, T},
    {"year", Now<kYear>, T},
    {"shortyear", Now<kShortYear>, T},
    {"hour", Now<kHour>, T},
    {"minute", Now<kMinute>, T},
    {"update", [](const TagContext& c) { return DateTimeText(c.now, Regional(c), MidnightTime::Shown); }, T},

    // Current conditions.
    {"temp", Shown<D::OutdoorTemp>, N},
    {"temptrend", Shown<D::TempTrend>, N},
    {"temptrendtext", TempTrendText, T},
    {"heatindex", Shown<D::HeatIndex>, N},
    {"hum", Shown<D::OutdoorHumidity>, N},
    {"humidex", [](const TagContext& c) { return c.view.humidexText(); }, N},
    {"dew", Shown<D::DewPoint>, N},
    {"wchill", Shown<D::WindChill>, N},
    {"cloudbase", CloudBaseText, T},
    {"press", Shown<D::Pressure>, N},
    {"presstrend", Shown<D::PressureTrendText>, T},
    {"presstrendval", Shown<D::PressureTrend>, N},
    {"forecast", ForecastText, T},
    {"rrate", Shown<D::RainRate>, N},
    {"rfall", Shown<D::RainToday>, N},
    {"rhour", Shown<D::RainLastHour>, N},
    {"rmonth", Shown<D::RainMonth>, N},
    {"ryear", Shown<D::RainYear>, N},
    {"rfallY", Shown<D::RainYesterday>, N},
    {"wspeed", Shown<D::WindAverage>, N},
    {"wlatest", Shown<D::LatestWind>, N},
    {"wgust", Shown<D::WindGust>, N},
    {"bearing", Shown<D::Bearing>, N},
    {"avgbearing", Shown<D::AverageBearing>, N},
    {"wdir", Shown<D::AverageBearingCompass>, T},
    {"beaufort", BeaufortText, T},
    {"beaudesc", BeaufortDescriptionText, T},
    {"windrun", Shown<D::WindRunToday>, N},
    {"windrunY", Shown<D::WindRunYesterday>, N},
    {"wdirdata", RoseBearings, T},
    {"wspddata", RoseSpeeds, T},
    {"intemp", Shown<D::IndoorTemp>, N},
    {"inhum", Shown<D::IndoorHumidity>, N},
    {"battery", Shown<D::ConsoleBattery>, T},
    {"ET", Shown<D::Evapotranspiration>, N},
    {"UV", Shown<D::UvIndex>, N},
    {"SolarRad", Shown<D::SolarRadiation>, N},

    // Today's extremes; "T" in front gives the time.
    {"tempTH", Shown<D::TodayHighTemp>, N},
    {"TtempTH", Shown<D::TodayHighTempTime>, T},
    {"tempTL", Shown<D::TodayLowTemp>, N},
    {"TtempTL", Shown<D::TodayLowTempTime>, T},
    {"pressTH", Shown<D::TodayHighPressure>, N},
    {"TpressTH", Shown<D::TodayHighPressureTime>, T},
    {"pressTL", Shown<D::TodayLowPressure>, N},
    {"TpressTL", Shown<D::TodayLowPressureTime>, T},
    {"windTM", Shown<D::TodayHighWind>, N},
    {"TwindTM", Shown<D::TodayHighWindTime>, T},
    {"Tbeaufort", BeaufortOfShown<D::TodayHighWind>, T},
    {"wgustTM", Shown<D::TodayHighGust>, N},
    {"TwgustTM", Shown<D::TodayHighGustTime>, T},
    {"bearingTM", Shown<D::TodayHighGustBearing>, N},
    {"rrateTM", Shown<D::TodayHighRainRate>, N},
    {"TrrateTM", Shown<D::TodayHighRainRateTime>, T},

    // Yesterday's, as shown.
    {"tempYH", Shown<D::YesterdayHighTemp>, N},
    {"TtempYH", Shown<D::YesterdayHighTempTime>, T},
    {"tempYL", Shown<D::YesterdayLowTemp>, N},
    {"TtempYL", Shown<D::YesterdayLowTempTime>, T},
    {"pressYH", Shown<D::YesterdayHighPressure>, N},
    {"TpressYH", Shown<D::YesterdayHighPressureTime>, T},
    {"pressYL", Shown<D::YesterdayLowPressure>, N},
    {"TpressYL", Shown<D::YesterdayLowPressureTime>, T},
    {"windYM", Shown<D::YesterdayHighWind>, N},
    {"TwindYM", Shown<D::YesterdayHighWindTime>, T},
    {"Ybeaufort", BeaufortOfShown<D::YesterdayHighWind>, T},
    {"wgustYM", Shown<D::YesterdayHighGust>, N},
    {"TwgustYM", Shown<D::YesterdayHighGustTime>, T},
    {"bearingYM", Shown<D::YesterdayHighGustBearing>, N},
    {"rrateYM", Shown<D::YesterdayHighRainRate>, N},
    {"TrrateYM", Shown<D::YesterdayHighRainRateTime>, T},

    // All-time records; "T" in front gives when.
    {"tempH", RecordValue<HighTempRecord>, N},
    {"TtempH", RecordTime<HighTempRecord, kAtTimeOnDate>, T},
    {"tempL", RecordValue<LowTempRecord>, N},
    {"TtempL", RecordTime<LowTempRecord, kAtTimeOnDate>, T},
    {"gustM", RecordValue<HighGustRecord>, N},
    {"TgustM", RecordTime<HighGustRecord, kAtTimeOnDate>, T},
    {"wspeedH", RecordValue<HighWindRecord>, N},
    {"TwspeedH", RecordTime<HighWindRecord, kAtTimeOnDate>, T},
    {"wchillH", RecordValue<LowWindChillRecord>, N},
    {"TwchillH", RecordTime<LowWindChillRecord, kAtTimeOnDate>, T},
    {"rrateM", RecordValue<HighRainRateRecord>, N},
    {"TrrateM", RecordTime<HighRainRateRecord, kAtTimeOnDate>, T},
    {"rfallH", RecordValue<HighDailyRainRecord>, N},
    {"TrfallH", RecordTime<HighDailyRainRecord, kOnDate>, T},
    {"rfallhH", RecordValue<HighHourlyRainRecord>, N},
    {"TrfallhH", RecordTime<HighHourlyRainRecord, kAtTimeOnDate>, T},
    {"rfallmH", RecordValue<HighMonthlyRainRecord>, N},
    {"TrfallmH", RecordTime<HighMonthlyRainRecord, kMonthAndYear>, T},
    {"pressH", RecordValue<HighPressureRecord>, N},
    {"TpressH", RecordTime<HighPressureRecord, kAtTimeOnDate>, T},
    {"pressL", RecordValue<LowPressureRecord>, N},
    {"TpressL", RecordTime<LowPressureRecord, kAtTimeOnDate>, T},
    {"mintempH", RecordValue<HighMinTempRecord>, N},
    {"TmintempH", RecordTime<HighMinTempRecord, kOnDate>, T},
    {"maxtempL", RecordValue<LowMaxTempRecord>, N},
    {"TmaxtempL", RecordTime<LowMaxTempRecord, kOnDate>, T},
    {"recordsbegandate", RecordsBeganDate, T},

    // The station, its settings and the program.
    {"location", [](const TagContext& c) { return c.view.locationName(); }, T},
    {"longlocation", [](const TagContext& c) { return c.view.locationDescription(); }, T},
    {"latitude", [](const TagContext& c) { return c.view.latitudeText(); }, T},
    {"longitude", [](const TagContext& c) { return c.view.longitudeText(); }, T},
    {"altitude", AltitudeText, T},
    {"stationtype", StationTypeText, T},
    {"forum", [](const TagContext& c) { return LinkBetweenColons(c.view.forumUrl(), "forum"); }, T},
    {"webcam", [](const TagContext& c) { return LinkBetweenColons(c.view.webcamUrl(), "webcam"); }, T},
    {"tempunit", [](const TagContext& c) { return HtmlEncode(c.view.units().tempLabel()); }, T},
    {"windunit", [](const TagContext& c) { return c.view.units().windLabel(); }, T},
    {"windrununit", [](const TagContext& c) { return c.view.units().windRunLabel(); }, T},
    {"pressunit", [](const TagContext& c) { return c.view.units().pressLabel(); }, T},
    {"rainunit", [](const TagContext& c) { return c.view.units().rainLabel(); }, T},
    {"interval", [](const TagContext& c) { return QString::number(c.view.webUpdateIntervalMinutes()); }, N},
    {"realtimeinterval", [](const TagContext& c) { return QString::number(c.view.realtimeIntervalMs() / 1000); }, N},
    {"graphperiod", [](const TagContext& c) { return QString::number(c.view.graphHours()); }, N},
    {"rollovertime", RolloverTimeText, T},
    {"version", [](const TagContext& c) { return c.version; }, T},
    {"build", [](const TagContext& c) { return c.build; }, T},

    // Sun and moon, as the heading shows them.
    {"sunrise", [](const TagContext& c) { return SunMoon(c, &SunMoonTexts::sunrise); }, T},
    {"sunset", [](const TagContext& c) { return SunMoon(c, &SunMoonTexts::sunset); }, T},
    {"daylength", [](const TagContext& c) { return SunMoon(c, &SunMoonTexts::dayLength); }, T},
    {"moonrise", [](const TagContext& c) { return SunMoon(c, &SunMoonTexts::moonrise); }, T},
    {"moonset", [](const TagContext& c) { return SunMoon(c, &SunMoonTexts::moonset); }, T},
    {"moonphase", [](const TagContext& c) { return SunMoon(c, &SunMoonTexts::moonPhase); }, T},

    // Decimal-point twins, for scripts: this set and no other.
    {"RCtemp", Rc<Shown<D::OutdoorTemp>>, T},
    {"RCtempTH", Rc<Shown<D::TodayHighTemp>>, T},
    {"RCtempTL", Rc<Shown<D::TodayLowTemp>>, T},
    {"RCintemp", Rc<Shown<D::IndoorTemp>>, T},
    {"RCdew", Rc<Shown<D::DewPoint>>, T},
    {"RCheatindex", Rc<Shown<D::HeatIndex>>, T},
    {"RCwchill", Rc<Shown<D::WindChill>>, T},
    {"RChum", Rc<Shown<D::OutdoorHumidity>>, T},
    {"RCinhum", Rc<Shown<D::IndoorHumidity>>, T},
    {"RCrfall", Rc<Shown<D::RainToday>>, T},
    {"RCrrate", Rc<Shown<D::RainRate>>, T},
    {"RCrrateTM", Rc<Shown<D::TodayHighRainRate>>, T},
    {"RCwgust", Rc<Shown<D::WindGust>>, T},
    {"RCwspeed", Rc<Shown<D::WindAverage>>, T},
    {"RCwgustTM", Rc<Shown<D::TodayHighGust>>, T},
    {"RCpress", Rc<Shown<D::Pressure>>, T},
    {"RCpressTH", Rc<Shown<D::TodayHighPressure>>, T},
    {"RCpressTL", Rc<Shown<D::TodayLowPressure>>, T},
};

// Only the bytes A to Z are folded, and all other bytes pass through unchanged, so "TEMPTH" and
// "tempth" both become "tempth" and match the row "tempTH".
QByteArray LowerAscii(QByteArrayView name)
{
    QByteArray lower(name.data(), name.size());
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return lower;
}

const QHash<QByteArray, const WebTag*>& TagsByLowerName()
{
    // A function-local static, so the hash is built once, on the first call, with thread-safe
    // initialisation. It holds pointers into kTags, whose static storage keeps them valid for the
    // life of the program.
    static const QHash<QByteArray, const WebTag*> byName = [] {
        QHash<QByteArray, const WebTag*> tags;
        for (const WebTag& tag : kTags)
            tags.insert(LowerAscii(tag.name), &tag);
        return tags;
    }();
    return byName;
}

}  // namespace

std::span<const WebTag> WebTags()
{
    // The span covers the whole table, in table order.
    return kTags;
}

const WebTag* FindWebTag(QByteArrayView name)
{
    // The query is folded in the same way as the keys; a name not in the table gives nullptr.
    return TagsByLowerName().value(LowerAscii(name), nullptr);
}

}  // namespace brezmor
