#pragma once

#include "sim_mode.h"
#include "weather_model.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace brezmor {

enum class OregonConsole { Wmr928, Wm918 };

// The frames of one round of a console's sensors for `weather`, checksums
// included, in the order the console sends them: the wind between every two
// others, as the anemometer reports most often. A WMR-928 round also holds
// the frames the program only checks (the extra sensor, the minute and the
// clock at `now`) and both kinds of indoor frame.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> OregonRound(OregonConsole console, const SimWeather& weather,
                                                                 TDateTime now);

// A WMR-928 or WM-918 console: it takes no commands and sends one frame of
// its round every period, unasked, as its sensors report. On demand a burst
// of noise goes before a frame, or a frame goes out with a wrong checksum.
class OregonMode final : public SimMode {
public:
    struct Options {
        OregonConsole console = OregonConsole::Wmr928;
        unsigned seed = 1;
        std::chrono::milliseconds framePeriod{1000};
        // The chance that 1 to 8 random bytes go before a frame.
        double noiseRate = 0.0;
        // The chance that a frame's checksum is wrong.
        double badChecksumRate = 0.0;
    };

    OregonMode(const Options& options, TDateTime now);

    [[nodiscard]] std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes, TDateTime now) override;
    [[nodiscard]] std::vector<std::uint8_t> advance(TDateTime now) override;

    // What the console has sent, safe to read while it runs.
    struct Counts {
        std::atomic<int> frames = 0;
        std::atomic<int> badChecksums = 0;
        std::atomic<int> noiseBursts = 0;
    };
    [[nodiscard]] const Counts& counts() const { return m_counts; }

private:
    Options m_options;
    WeatherModel m_weather;
    std::mt19937 m_random;
    TDateTime m_nextFrame;
    std::size_t m_nextInRound = 0;
    Counts m_counts;
};

}  // namespace brezmor
