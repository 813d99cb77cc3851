#pragma once

#include "sim_mode.h"
#include "sim_runner.h"
#include "weather_model.h"
#include "ws2300_memory.h"

#include <atomic>
#include <optional>
#include <random>

namespace brezmor {

// A La Crosse WS2300 on its serial line: it answers the reset (06 with 02)
// and the read command byte by byte from its memory image, which the
// weather model keeps current, and its logger adds a record to the history
// ring every interval.
class Ws2300Mode final : public SimMode {
public:
    struct Options {
        unsigned seed = 1;
        // Records already in the logger at the start, at most 175.
        int historyRecords = 0;
        int intervalMinutes = 5;
        // Off for tests that write the memory image themselves.
        bool liveWeather = true;
        double badEchoRate = 0.0;
    };

    // The oldest record sits in slot 170, so that even a short history
    // wraps round from 174 to 0.
    static constexpr int kOldestSlot = 170;

    Ws2300Mode(const Options& options, TDateTime now);

    [[nodiscard]] std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes, TDateTime now) override;
    [[nodiscard]] std::vector<std::uint8_t> advance(TDateTime now) override;

    // For a test that sets the image before the run starts.
    [[nodiscard]] Ws2300Memory& memory() { return m_memory; }

    // What the station has done, safe to read while it runs.
    struct Counts {
        std::atomic<int> resets = 0;
        std::atomic<int> reads = 0;
        std::atomic<int> badEchoes = 0;
    };
    [[nodiscard]] const Counts& counts() const { return m_counts; }

private:
    void answer(std::uint8_t byte, std::vector<std::uint8_t>& out);
    [[nodiscard]] std::uint8_t echo(std::uint8_t right);
    void showWeather(const SimWeather& weather);
    void logRecord(const SimWeather& weather);
    void putDetails(TDateTime now);

    Options m_options;
    Ws2300Memory m_memory;
    WeatherModel m_weather;
    std::mt19937 m_random;
    // The command being received: the address nibbles so far, then the count.
    int m_commandByte = 0;
    std::uint16_t m_address = 0;
    // The acknowledgement (0..4) to give wrongly in this command, if any.
    std::optional<int> m_wrongEcho;
    TDateTime m_latestTime = 0.0;
    int m_latestSlot = kOldestSlot - 1;
    int m_count = 0;
    Counts m_counts;
};

}  // namespace brezmor
