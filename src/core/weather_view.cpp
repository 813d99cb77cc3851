/*
 * Implements the read-only view that consumers use in place of the weather core. Most accessors
 * forward to the core, its settings or its diagnostics; a few add totals or averages on top.
 * displayText maps each Display field to the string a window shows. It hands groups of fields to
 * helpers for temperature, pressure, wind, rain, today's extremes, yesterday's texts and sun and
 * moon. Each helper formats from the current conditions with the configured Units. Nothing here
 * changes the engine's state, though reading the sun and moon texts can trigger the core's
 * deferred recompute.
 */
#include "core/weather_view.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "core/weather_core.h"
#include "core/wind.h"
#include "platform/date_text.h"
#include "settings/settings.h"

namespace brezmor {

// All the rain, average and text helpers read the core's live conditions through this, so they
// always reflect the latest handler call.
const CurrentConditions& WeatherView::conditions() const
{
    return m_core.conditions();
}

const Units& WeatherView::units() const
{
    return m_core.units();
}

// The index is passed to the records store unchecked; recordValueText uses the same index to
// choose the record's unit.
const TAllTimeRecord& WeatherView::record(int index) const
{
    return m_core.records().record(index);
}

// Returns the alarm's state by value, so a caller holds a snapshot rather than a reference into
// the alarms.
AlarmState WeatherView::alarm(AlarmId alarm) const
{
    return m_core.alarms().state(alarm);
}

// The month total as shown adds today's rain to the stored month total: a rainMonth of 42.0 and a
// rainToday of 3.5 give 45.5.
float WeatherView::rainThisMonth() const
{
    return conditions().rainMonth + conditions().rainToday;
}

// The year total works like the month total, with today's rain added to the stored year.
float WeatherView::rainThisYear() const
{
    return conditions().rainYear + conditions().rainToday;
}

// Only yesterday's total is multiplied by the rain calibration here: a rainYesterday of 10.0 with
// a multiplier of 1.1 gives 11.0.
float WeatherView::rainYesterday() const
{
    return conditions().rainYesterday * m_core.rainMultiplier();
}

bool WeatherView::readingArrived() const
{
    const CurrentConditions& c = conditions();
    // A reading counts only if one of these five flags is set; humidity, battery or solar values
    // alone do not make the conditions publishable.
    return c.windReceived || c.rainReceived || c.outdoorTempReceived || c.indoorTempReceived || c.pressureReceived;
}

float WeatherView::averageTemp() const
{
    const CurrentConditions& c = conditions();
    // A tempTotal of 150.0 over 10 samples gives 15.0; with no samples it returns 0 rather than
    // dividing by zero.
    return c.tempSamples > 0 ? c.tempTotal / static_cast<float>(c.tempSamples) : 0.0f;
}

std::array<float, 16> WeatherView::windRoseTotals() const
{
    return m_core.windRoseTotals();
}

const SunMoonTexts& WeatherView::sunMoon() const
{
    return m_core.sunMoon();
}

QString WeatherView::locationName() const
{
    return m_core.settings().text(Setting::LocName);
}

const WindHistory& WeatherView::windHistory() const
{
    return m_core.windHistory();
}

QString WeatherView::humidexText() const
{
    const CurrentConditions& c = conditions();
    // The outdoor temperature is converted from the user's unit to °C before Humidex is computed,
    // so the result is on the °C scale whatever unit is configured.
    const double humidex = Humidex(c.outdoorHumidity, units().UserTempToC(c.outdoorTemp));
    // The double result is narrowed to float and formatted with the regional decimal separator.
    return FormatSignificant(static_cast<float>(humidex), 5, 1, units().regional().decimalSeparator);
}

QString WeatherView::recordValueText(int index) const
{
    const Units& u = units();
    const float value = record(index).value;
    // Wind records use wind units, rain records use rain units and pressure records use pressure
    // units; every other index, including any unknown one, is formatted as a temperature.
    switch (index) {
    case HighGustRecord:
    case HighWindRecord:
        return u.FormatWind(value);
    case HighRainRateRecord:
    case HighDailyRainRecord:
    case HighHourlyRainRecord:
    case HighMonthlyRainRecord:
        return u.FormatRain(value);
    case LowPressureRecord:
    case HighPressureRecord:
        return u.FormatPress(value);
    default:
        return u.FormatTemp(value);
    }
}

QString WeatherView::locationDescription() const
{
    return m_core.settings().text(Setting::LocDesc);
}

QString WeatherView::latitudeText() const
{
    return m_core.settings().text(Setting::LatTxt);
}

QString WeatherView::longitudeText() const
{
    return m_core.settings().text(Setting::LonTxt);
}

int WeatherView::altitude() const
{
    return m_core.settings().integer(Setting::Altitude);
}

HeightUnit WeatherView::heightUnit() const
{
    // The AltitudeInFeet flag chooses the unit; when it is false, metres are reported.
    return m_core.settings().boolean(Setting::AltitudeInFeet) ? HeightUnit::Feet : HeightUnit::Metres;
}

QString WeatherView::stationModel() const
{
    return m_core.settings().text(Setting::Model);
}

int WeatherView::stationTypeCode() const
{
    return m_core.settings().integer(Setting::Type);
}

QString WeatherView::forumUrl() const
{
    return m_core.settings().text(Setting::ForumURL);
}

QString WeatherView::webcamUrl() const
{
    return m_core.settings().text(Setting::WebcamURL);
}

int WeatherView::webUpdateIntervalMinutes() const
{
    return m_core.settings().integer(Setting::UpdateInterval);
}

int WeatherView::realtimeIntervalMs() const
{
    return m_core.settings().integer(Setting::RealtimeInterval);
}

int WeatherView::graphHours() const
{
    return m_core.settings().integer(Setting::GraphHours);
}

int WeatherView::rolloverHour() const
{
    return m_core.settings().integer(Setting::RolloverHour);
}

QDate WeatherView::recordsBeganDate() const
{
    // StartDate is parsed with the regional settings; text that cannot be read gives a null,
    // invalid QDate.
    const std::optional<TDateTime> began
        = ParseDateTimeText(m_core.settings().text(Setting::StartDate), units().regional());
    return began ? DateOf(*began) : QDate();
}

QStringList WeatherView::errorLines() const
{
    // The error lines and the lamp both come from the same diagnostics error log.
    return m_core.diagnostics().errors.lines();
}

bool WeatherView::errorLampOn() const
{
    return m_core.diagnostics().errors.lampOn();
}

QString WeatherView::displayText(Display field) const
{
    const CurrentConditions& c = conditions();
    const Units& u = units();
    // Related fields go to one helper per group; each helper's default case handles the one field
    // of its group that is not named in its switch.
    switch (field) {
    case Display::OutdoorTemp:
    case Display::IndoorTemp:
    case Display::DewPoint:
    case Display::HeatIndex:
    case Display::WindChill:
    case Display::AverageTemp:
    case Display::TempTrend:
        return temperatureText(field);
    case Display::CloudBase:
        // Cloud base and both humidities are plain numbers, with no unit or formatting applied.
        return QString::number(c.cloudBase);
    case Display::OutdoorHumidity:
        return QString::number(c.outdoorHumidity);
    case Display::IndoorHumidity:
        return QString::number(c.indoorHumidity);
    case Display::Pressure:
    case Display::PressureTrend:
    case Display::PressureTrendText:
    case Display::BarometerCaption:
        return pressureText(field);
    case Display::Forecast:
        return QStringLiteral("Forecast: ") + c.forecast;
    case Display::Bearing:
    case Display::BearingCompass:
    case Display::LatestWind:
    case Display::WindGust:
    case Display::WindAverage:
    case Display::AverageBearing:
    case Display::AverageBearingCompass:
    case Display::WindCaption:
    case Display::WindRunToday:
    case Display::WindRunYesterday:
        return windText(field);
    case Display::RainToday:
    case Display::RainRate:
    case Display::RainLastHour:
    case Display::RainMonth:
    case Display::RainYear:
    case Display::RainYesterday:
        return rainText(field);
    case Display::Evapotranspiration:
        return u.FormatET(c.evapotranspiration);
    case Display::UvIndex:
        return u.FormatUV(c.uvIndex);
    case Display::SolarRadiation:
        return QString::number(c.solarRadiation);
    case Display::ConsoleBattery:
        // The formatted voltage gets a trailing 'v', so a value of 4.5 would show as the formatted
        // number followed by v.
        return u.FormatVolts(c.consoleBatteryVolts) + u'v';
    case Display::TransmitterBattery:
        return c.transmitterBattery;
    case Display::StatusPanel:
        // The read time is formatted with the regional settings and padded with trailing spaces.
        return QStringLiteral("Last data read at ") + FormatDateTime(u"hh:nn:ss", c.lastDataRead, u.regional())
               + QStringLiteral("        ");
    case Display::Heading:
        // A failed average-bearing calculation replaces the configured heading text with "Error!".
        return c.averageBearingFailed ? QStringLiteral("Error!") : m_core.settings().text(Setting::Heading);
    case Display::DateToday:
    case Display::Sunrise:
    case Display::Sunset:
    case Display::DayLength:
    case Display::Moonrise:
    case Display::Moonset:
    case Display::MoonPhase:
        return sunMoonText(field);
    default:
        // Fields not named above are split by enum order: those at or beyond YesterdayHighGust go
        // to the yesterday texts, and the rest go to today's extremes, which gives an empty string
        // for any field todayText does not name.
        return field >= Display::YesterdayHighGust ? yesterdayText(field) : todayText(field);
    }
}

QString WeatherView::temperatureText(Display field) const
{
    const CurrentConditions& c = conditions();
    const Units& u = units();
    switch (field) {
    case Display::OutdoorTemp:
        return u.FormatTemp(c.outdoorTemp);
    case Display::IndoorTemp:
        return u.FormatTemp(c.indoorTemp);
    case Display::DewPoint:
        // The dew point is narrowed to float because FormatTemp takes a float.
        return u.FormatTemp(static_cast<float>(c.dewPoint));
    case Display::HeatIndex:
        return u.FormatTemp(c.heatIndex);
    case Display::WindChill:
        return u.FormatTemp(c.windChill);
    case Display::AverageTemp:
        return u.FormatTemp(averageTemp());
    default:
        // The default case serves TempTrend, returning the stored trend text unformatted.
        return c.temperatureTrendText;
    }
}

QString WeatherView::pressureText(Display field) const
{
    const CurrentConditions& c = conditions();
    const Units& u = units();
    switch (field) {
    case Display::Pressure:
        return u.FormatPress(c.pressure);
    case Display::PressureTrend:
        // A rise gets an explicit "+"; a fall keeps whatever sign FormatPress gives, and zero
        // shows no sign.
        return (c.pressureTrend > 0.0f ? QStringLiteral("+") : QString()) + u.FormatPress(c.pressureTrend);
    case Display::PressureTrendText:
        return c.pressureTrendText;
    default:
        // The default case serves BarometerCaption, which prefixes the same trend text.
        return QStringLiteral("Barometer - ") + c.pressureTrendText;
    }
}

QString WeatherView::windText(Display field) const
{
    const CurrentConditions& c = conditions();
    const Units& u = units();
    switch (field) {
    case Display::Bearing:
        return QString::number(c.bearing);
    case Display::BearingCompass:
        return CompassPoint(c.bearing);
    case Display::LatestWind:
        return u.FormatWind(c.latestWindSpeed);
    case Display::WindGust:
        return u.FormatWind(c.windGust);
    case Display::WindAverage:
        return u.FormatWind(c.windAverage);
    case Display::AverageBearing:
        return QString::number(c.averageBearing);
    case Display::AverageBearingCompass:
        return CompassPoint(c.averageBearing);
    case Display::WindCaption: {
        // The configured wind unit is passed along so that the Beaufort force and description are
        // worked out from the average speed in that unit.
        const auto unit = static_cast<WindUnit>(u.choice().wind);
        return QStringLiteral("Wind - F") + BeaufortForce(c.windAverage, unit) + u' '
               + BeaufortDescription(c.windAverage, unit);
    }
    case Display::WindRunToday:
        return u.FormatWindRun(c.windRunToday);
    default:
        // The default case serves WindRunYesterday.
        return u.FormatWindRun(c.windRunYesterday);
    }
}

QString WeatherView::rainText(Display field) const
{
    const CurrentConditions& c = conditions();
    const Units& u = units();
    switch (field) {
    case Display::RainToday:
        return u.FormatRain(c.rainToday);
    case Display::RainRate:
        return u.FormatRain(c.rainRate);
    case Display::RainLastHour:
        return u.FormatRain(c.rainLastHour);
    case Display::RainMonth:
        return u.FormatRain(rainThisMonth());
    case Display::RainYear:
        return u.FormatRain(rainThisYear());
    default:
        // The default case serves RainYesterday through rainYesterday(), so the window shows the
        // calibrated value.
        return u.FormatRain(rainYesterday());
    }
}

QString WeatherView::todayText(Display field) const
{
    // Today's values are formatted in the current units, while their times are returned as the
    // text stored when each extreme was set.
    const TodayExtremes& t = today();
    const Units& u = units();
    switch (field) {
    case Display::TodayHighGust:
        return u.FormatWind(t.highGust);
    case Display::TodayHighGustTime:
        return t.highGustTime;
    case Display::TodayHighGustBearing:
        return QString::number(t.highGustBearing);
    case Display::TodayHighGustCompass:
        return CompassPoint(t.highGustBearing);
    case Display::TodayHighWind:
        return u.FormatWind(t.highWind);
    case Display::TodayHighWindTime:
        return t.highWindTime;
    case Display::TodayHighTemp:
        return u.FormatTemp(t.highTemp);
    case Display::TodayHighTempTime:
        return t.highTempTime;
    case Display::TodayLowTemp:
        return u.FormatTemp(t.lowTemp);
    case Display::TodayLowTempTime:
        return t.lowTempTime;
    case Display::TodayHighPressure:
        return u.FormatPress(t.highPressure);
    case Display::TodayHighPressureTime:
        return t.highPressureTime;
    case Display::TodayLowPressure:
        return u.FormatPress(t.lowPressure);
    case Display::TodayLowPressureTime:
        return t.lowPressureTime;
    case Display::TodayHighRainRate:
        return u.FormatRain(t.highRainRate);
    case Display::TodayHighRainRateTime:
        return t.highRainRateTime;
    default:
        return {};
    }
}

QString WeatherView::yesterdayText(Display field) const
{
    // Yesterday's values are stored as finished texts, so they are returned without unit
    // formatting, and a change of units does not reformat them.
    const YesterdayTexts& y = yesterday();
    switch (field) {
    case Display::YesterdayHighGust:
        return y.highGust;
    case Display::YesterdayHighGustTime:
        return y.highGustTime;
    case Display::YesterdayHighGustBearing:
        return y.highGustBearing;
    case Display::YesterdayHighGustCompass:
        return y.highGustDirection;
    case Display::YesterdayHighWind:
        return y.highWind;
    case Display::YesterdayHighWindTime:
        return y.highWindTime;
    case Display::YesterdayHighTemp:
        return y.highTemp;
    case Display::YesterdayHighTempTime:
        return y.highTempTime;
    case Display::YesterdayLowTemp:
        return y.lowTemp;
    case Display::YesterdayLowTempTime:
        return y.lowTempTime;
    case Display::YesterdayHighPressure:
        return y.highPressure;
    case Display::YesterdayHighPressureTime:
        return y.highPressureTime;
    case Display::YesterdayLowPressure:
        return y.lowPressure;
    case Display::YesterdayLowPressureTime:
        return y.lowPressureTime;
    case Display::YesterdayHighRainRate:
        return y.highRainRate;
    case Display::YesterdayHighRainRateTime:
        return y.highRainRateTime;
    default:
        return {};
    }
}

QString WeatherView::sunMoonText(Display field) const
{
    // Reading the texts may first trigger the core's recompute if they were marked stale.
    const SunMoonTexts& s = sunMoon();
    switch (field) {
    case Display::DateToday:
        return s.date;
    case Display::Sunrise:
        return s.sunrise;
    case Display::Sunset:
        return s.sunset;
    case Display::DayLength:
        return s.dayLength;
    case Display::Moonrise:
        return s.moonrise;
    case Display::Moonset:
        return s.moonset;
    default:
        // The default case serves MoonPhase.
        return s.moonPhase;
    }
}

}  // namespace brezmor
