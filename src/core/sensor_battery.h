#pragma once

namespace brezmor {

// The sensors whose battery a station reports to the main window's bars,
// in the bars' order.
enum class SensorBattery { Rain, Wind, Temperature, Indoor };

}  // namespace brezmor
