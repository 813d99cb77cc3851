/*
 * Lists every display field a handler can update as a scoped enum with no explicit values, so the
 * fields run from 0 upward in the order declared and each field's integer value lies between 0 and
 * kDisplayFieldCount - 1. The hub signals which field changed and the view supplies its text;
 * nothing here holds a value.
 */
#pragma once

namespace brezmor {

// The display fields the handlers update. The hub says which one changed;
// WeatherView::displayText gives its text, the one every window, page and
// report shows.
enum class Display {
    OutdoorTemp, IndoorTemp, DewPoint, HeatIndex, WindChill, CloudBase, AverageTemp,
    OutdoorHumidity, IndoorHumidity,
    Pressure, PressureTrend, PressureTrendText, BarometerCaption, Forecast, TempTrend,
    Bearing, BearingCompass, LatestWind, WindGust, WindAverage, AverageBearing,
    AverageBearingCompass, WindCaption, WindRunToday, WindRunYesterday,
    RainToday, RainRate, RainLastHour, RainMonth, RainYear, RainYesterday,
    Evapotranspiration, UvIndex, SolarRadiation, ConsoleBattery, TransmitterBattery,
    StatusPanel, Heading,
    TodayHighGust, TodayHighGustTime, TodayHighGustBearing, TodayHighGustCompass,
    TodayHighWind, TodayHighWindTime, TodayHighTemp, TodayHighTempTime, TodayLowTemp,
    TodayLowTempTime, TodayHighPressure, TodayHighPressureTime, TodayLowPressure,
    TodayLowPressureTime, TodayHighRainRate, TodayHighRainRateTime,
    YesterdayHighGust, YesterdayHighGustTime, YesterdayHighGustBearing, YesterdayHighGustCompass,
    YesterdayHighWind, YesterdayHighWindTime, YesterdayHighTemp, YesterdayHighTempTime, YesterdayLowTemp,
    YesterdayLowTempTime, YesterdayHighPressure, YesterdayHighPressureTime, YesterdayLowPressure,
    YesterdayLowPressureTime, YesterdayHighRainRate, YesterdayHighRainRateTime,
    DateToday, Sunrise, Sunset, DayLength, Moonrise, Moonset, MoonPhase,
};
// The count is the last enumerator's value plus one. It is right only while MoonPhase stays last
// and no enumerator is given an explicit value; a field added after MoonPhase would fall outside
// the count.
inline constexpr int kDisplayFieldCount = static_cast<int>(Display::MoonPhase) + 1;

}  // namespace brezmor
