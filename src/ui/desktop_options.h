#pragma once

#include <QString>

namespace brezmor {

class Settings;

// The settings the main window reads, copied when the window is made and
// again after a settings dialog; the window never holds the settings store.
// Colours stay in the settings file's form here (see ColourFromSetting).
struct DesktopOptions {
    int stationType = -1;
    bool useOwnForecast = false;
    bool forecastCentred = false;
    bool displaySolarData = false;
    bool minimizeToTray = false;
    bool confirmClose = true;
    bool debugLogging = false;
    int fontColour = 0x4080FF;
    int backColour = 0xC0C0C0;
    int headingColour = 0xA00000;
    int clockColour = static_cast<int>(0xFF00000Fu);

    [[nodiscard]] static DesktopOptions from(const Settings& settings);
};

// What the station type shows (the console battery, the forecast line, the
// four sensor battery bars).
struct StationTypeDisplay {
    bool consoleBattery = false;
    bool forecast = false;
    bool batteryBars = false;
};
[[nodiscard]] StationTypeDisplay DisplayForStation(const DesktopOptions& options);

}  // namespace brezmor
