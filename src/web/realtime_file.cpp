/*
 * Builds the realtime line from the weather view and writes it to disk. Fields that hold numbers
 * go through DecimalPoint. Texts such as humidity, bearings and times are used as the view gives
 * them. The rest come from the clock, the unit labels, the Beaufort number of the average wind,
 * and the context's version and build.
 */
#include "web/realtime_file.h"

#include "core/text_format.h"
#include "core/weather_view.h"
#include "core/wind.h"
#include "platform/atomic_file.h"
#include "platform/windows1252.h"

namespace brezmor {

QByteArray RealtimeLine(const TagContext& context)
{
    const WeatherView& view = context.view;
    const Units& units = view.units();
    const RegionalSettings& regional = units.regional();
    const CurrentConditions& c = view.conditions();
    // point wraps a display text in DecimalPoint, and shown keeps it as the view formats it. Both
    // read the view's current text for the field, so the line matches what the window shows.
    const auto point = [&view](Display field) { return DecimalPoint(view.displayText(field)); };
    const auto shown = [&view](Display field) { return view.displayText(field); };

    // The order of this list is the field order that readers rely on, so inserting, removing or
    // moving an entry shifts every field after it. Only the single character at index 1 of the
    // temperature label is written. Humidex comes from its own view call rather than from a
    // Display field.
    const QStringList fields{
        FormatDateTime(u"dd/mm/yy", context.now, regional),
        FormatDateTime(u"hh:nn:ss", context.now, regional),
        point(Display::OutdoorTemp),
        shown(Display::OutdoorHumidity),
        point(Display::DewPoint),
        point(Display::WindAverage),
        point(Display::LatestWind),
        shown(Display::Bearing),
        point(Display::RainRate),
        point(Display::RainToday),
        point(Display::Pressure),
        shown(Display::BearingCompass),
        QString::number(BeaufortNumber(c.windAverage, static_cast<WindUnit>(units.choice().wind))),
        units.windLabel(),
        units.tempLabel().mid(1, 1),
        units.pressLabel(),
        units.rainLabel(),
        point(Display::WindRunToday),
        point(Display::PressureTrend),
        point(Display::RainMonth),
        point(Display::RainYear),
        point(Display::RainYesterday),
        point(Display::IndoorTemp),
        shown(Display::IndoorHumidity),
        point(Display::WindChill),
        point(Display::TempTrend),
        point(Display::TodayHighTemp),
        shown(Display::TodayHighTempTime),
        point(Display::TodayLowTemp),
        shown(Display::TodayLowTempTime),
        point(Display::TodayHighWind),
        shown(Display::TodayHighWindTime),
        point(Display::TodayHighGust),
        shown(Display::TodayHighGustTime),
        point(Display::TodayHighPressure),
        shown(Display::TodayHighPressureTime),
        point(Display::TodayLowPressure),
        shown(Display::TodayLowPressureTime),
        context.version,
        context.build,
        point(Display::WindGust),
        point(Display::HeatIndex),
        DecimalPoint(view.humidexText()),
        point(Display::UvIndex),
        point(Display::Evapotranspiration),
        shown(Display::SolarRadiation),
        shown(Display::AverageBearing),
        point(Display::RainLastHour),
    };
    // Fields are joined by single spaces and the line is ended with CR LF. The whole line,
    // terminator included, is then converted to Windows-1252.
    return toWindows1252(fields.join(u' ') + QStringLiteral("\r\n"));
}

std::optional<QString> WriteRealtimeFile(const QString& path, const TagContext& context)
{
    // The line is built anew on each call from the context's current time. WriteFileAtomically's
    // reason is returned unchanged, or nothing when it succeeded.
    return WriteFileAtomically(path, RealtimeLine(context), Durability::RenamedOnly);
}

}  // namespace brezmor
