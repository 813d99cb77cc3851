#pragma once

#include "platform/datetime.h"

#include <QString>

namespace brezmor {

class WeatherView;

// "Copy to clipboard": the current conditions as plain text, CR LF lines,
// each figure exactly as the main window shows it (an empty or placeholder
// figure is copied as shown). `now` heads the report in the locale's long
// date and long time.
[[nodiscard]] QString CurrentDataReport(const WeatherView& view, TDateTime now);

}  // namespace brezmor
