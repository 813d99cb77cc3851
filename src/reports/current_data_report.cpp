/*
 * Builds the plain-text current-conditions report. A heading gives the location, date and time,
 * then one block per quantity follows. Each block is a captioned list of figures taken from the
 * view's display texts, under the units' labels and regional settings.
 */
#include "reports/current_data_report.h"

#include "core/text_format.h"
#include "core/weather_view.h"

#include <QLocale>

#include <initializer_list>
#include <utility>

namespace brezmor {
namespace {

// Captions are padded to this width; the figure follows at once.
constexpr int kCaptionWidth = 17;

using Line = std::pair<const char*, QString>;

// Writes the heading, then one line per caption padded to 17 characters with the figure straight
// after, then a blank line. "Current" gets ten spaces of padding and the 16-character "Trend (per
// hour)" gets one.
void AppendBlock(QString& text, const QString& heading, std::initializer_list<Line> lines)
{
    text += heading + QStringLiteral("\r\n");
    for (const auto& [caption, figure] : lines)
        text += QString::fromLatin1(caption).leftJustified(kCaptionWidth) + figure + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
}

}  // namespace

QString CurrentDataReport(const WeatherView& view, TDateTime now)
{
    const Units& units = view.units();
    const QLocale& locale = units.regional().locale;
    // Every figure comes from displayText, so it matches the main window's text for that display.
    const auto field = [&view](Display display) { return view.displayText(display); };

    QString text = QStringLiteral("Current data for ") + view.locationName() + QStringLiteral("\r\n");
    // The date is the locale's long date, and the time follows in the "tt" pattern of
    // FormatDateTime under the same regional settings.
    text += locale.toString(ToQDateTime(now).date(), QLocale::LongFormat) + u' '
            + FormatDateTime(u"tt", now, units.regional()) + QStringLiteral("\r\n\r\n");
    AppendBlock(text, QStringLiteral("Temperature (") + units.tempLabel() + QStringLiteral("):"),
                {{"Current", field(Display::OutdoorTemp)},
                 {"Trend (per hour)", field(Display::TempTrend)},
                 {"Average today", field(Display::AverageTemp)},
                 {"Wind chill", field(Display::WindChill)},
                 {"Heat index", field(Display::HeatIndex)},
                 {"Dew Point", field(Display::DewPoint)},
                 {"Rel Humidity", field(Display::OutdoorHumidity) + u'%'}});
    AppendBlock(text, QStringLiteral("Wind (") + units.windLabel() + QStringLiteral("):"),
                {{"Current Gust", field(Display::WindGust) + u' ' + field(Display::BearingCompass)},
                 {"Average Speed", field(Display::WindAverage) + u' ' + field(Display::AverageBearingCompass)}});
    AppendBlock(text, QStringLiteral("Rainfall (") + units.rainLabel() + QStringLiteral("):"),
                {{"Current rate", field(Display::RainRate)},
                 {"Last hour", field(Display::RainLastHour)},
                 {"Total today", field(Display::RainToday)},
                 {"Total yesterday", field(Display::RainYesterday)},
                 {"Total this month", field(Display::RainMonth)},
                 {"Total this year", field(Display::RainYear)}});
    AppendBlock(text, QStringLiteral("Pressure (") + units.pressLabel() + QStringLiteral("):"),
                {{"Current", field(Display::Pressure)}, {"Trend (per hour)", field(Display::PressureTrend)}});
    // Each block ends with a blank line, so the text ends in two CR LF pairs.
    return text;
}

}  // namespace brezmor
