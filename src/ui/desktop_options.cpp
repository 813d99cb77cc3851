/*
 * Copies the main window's options out of the settings store, and decides from the station type
 * code which station-specific parts of the window to show.
 */
#include "ui/desktop_options.h"

#include "settings/settings.h"
#include "stations/station_reader.h"

namespace brezmor {

DesktopOptions DesktopOptions::from(const Settings& settings)
{
    DesktopOptions options;
    // Kept as the raw code; an unknown code is resolved only in DisplayForStation.
    options.stationType = settings.integer(Setting::Type);
    options.useOwnForecast = settings.boolean(Setting::UseBrezmorForecast);
    options.forecastCentred = settings.boolean(Setting::ForecastCentred);
    options.displaySolarData = settings.boolean(Setting::DisplaySolarData);
    options.minimizeToTray = settings.boolean(Setting::MinimizeToTray);
    options.confirmClose = settings.boolean(Setting::ConfirmClose);
    options.debugLogging = settings.boolean(Setting::StationLogging);
    options.fontColour = settings.integer(Setting::FontColour);
    options.backColour = settings.integer(Setting::BackColour);
    options.headingColour = settings.integer(Setting::HeadingColour);
    options.clockColour = settings.integer(Setting::ClockColour);
    return options;
}

StationTypeDisplay DisplayForStation(const DesktopOptions& options)
{
    StationTypeDisplay display;
    // An unknown code is treated as None, which leaves all three parts off.
    switch (StationTypeFromCode(options.stationType).value_or(StationType::None)) {
    case StationType::VantagePro:
    case StationType::VantagePro2:
        display = {true, true, false};
        break;
    case StationType::Wmr928:
        display = {false, true, true};
        break;
    case StationType::Wm918:
    case StationType::Ws2300:
        display = {false, true, false};
        break;
    case StationType::EasyWeather:
    case StationType::FineOffsetUsb:
    case StationType::None:
        break;
    }
    // The program's own forecast turns the forecast line on for any station type.
    display.forecast = display.forecast || options.useOwnForecast;
    return display;
}

}  // namespace brezmor
