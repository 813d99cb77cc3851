#pragma once

#include "core/units.h"
#include "core/weather_core.h"
#include "stations/history_catch_up.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brezmor {

class Clock;
class DebugLog;
class EngineHub;
class ErrorLog;
class ProgramLog;
class QuantityHandlers;
class Settings;
class ThreadToVCL;
class WeatherView;
struct StationThreads;

// The station types as [Station] Type stores them.
enum class StationType {
    None = -1,
    VantagePro = 0,
    VantagePro2 = 1,
    Wmr928 = 2,
    Wm918 = 3,
    EasyWeather = 4,
    FineOffsetUsb = 5,
    Ws2300 = 6,
};

// A settings code as a station type; a code no station has is no station.
[[nodiscard]] std::optional<StationType> StationTypeFromCode(int code);

// The reader group of a station type, which decides how the station starts
// and what the main window shows beside the readings.
enum class ReaderGroup { Davis = 0, Oregon = 1, FileOrUsb = 2, Ws2300 = 3 };
[[nodiscard]] ReaderGroup ReaderGroupOf(StationType type);

// What a station's reader can do beyond handing over readings.
struct ReaderAbilities {
    // Replays its logger's records since the last data-log line at start.
    bool loggerCatchUp = false;
    // Sends its console's own pressure-trend text ("presstrend"); readers
    // without one ask the core for the program's own after each pressure.
    bool ownPressureTrendText = false;
    // Can set the console's clock from the computer's.
    bool setsClock = false;
    // Reports pressure finely enough for one more displayed decimal.
    bool extraPressureDecimal = false;
    // Sends a rain counter without a rate: the core derives the rate.
    bool rainRateFromCounter = false;
};
[[nodiscard]] ReaderAbilities AbilitiesOf(StationType type);
// What the core must be told for a station of these abilities.
[[nodiscard]] StationNeeds NeedsOf(const ReaderAbilities& abilities);

// The settings a reader works with, copied when it is made: a reader thread
// then never reads a text the main thread may be writing. A change in the
// station dialog makes a new reader from new settings.
struct ReaderSettings {
    StationType type = StationType::None;
    // The serial device: [Station] ComPortName, else Port n as /dev/ttyS<n-1>;
    // empty for no port.
    QString serialDevice;
    // Every reader converts into these units, and only these.
    Units units;
    bool useDataLogger = true;
    bool ownForecast = false;  // UseBrezmorForecast
    bool calculatedWindChill = false;  // CalculatedWC
    // The temperature calibration, for a logged dew point that no handler
    // calibrates.
    float tempMult = 1.0f;
    float tempOffset = 0.0f;
    QString easyWeatherFile;
    int easyWeatherIntervalMinutes = 0;
    // Davis: set the console clock at start, ask for a fresh barometer
    // reading each minute, elevation in feet, and the wind calibration of
    // the wind chill the catch-up works out.
    bool syncConsoleClock = false;
    bool forceBarometerUpdate = false;
    bool altitudeInFeet = true;
    float windSpeedMult = 1.0f;
    // The Fine Offset station: the humidity calibration of the dew point it
    // works out; FF FF is a good signature too (EWFF); an outdoor
    // temperature this far from the last accepted one, °C, is a spike
    // (EWtempdiff).
    float humMult = 1.0f;
    int humOffset = 0;
    bool acceptFfSignature = false;
    float outdoorTempSpikeC = 999.0f;

    [[nodiscard]] static ReaderSettings from(const Settings& settings, const Units& units);
};

// What a reader may use. Main-thread readers call the handlers; worker-thread
// readers post to the buffer and never touch anything else of the engine.
struct ReaderContext {
    QuantityHandlers& handlers;
    ThreadToVCL& buffer;
    const Clock& clock;
    ProgramLog& programLog;
    DebugLog& debugLog;
    EngineHub& hub;
    // The program's own pressure-trend text, for readers without one.
    std::function<void()> pressureTrendText;
    // Once a reader's start (and catch-up) is complete: the minute clock and
    // the publishing timers begin.
    std::function<void()> startTimedWork;
    // A catch-up whose program-log lines start with `prefix`.
    using CatchUpMaker = std::function<std::unique_ptr<HistoryCatchUp>(QString prefix, HistoryCatchUp::Finished finished)>;
    CatchUpMaker makeCatchUp;
    // The state as it is when the reader starts (the last data-log time).
    const WeatherView& view;
    // The reader worker threads; a worker-thread reader runs on its own.
    StationThreads& threads;
    // For a console without a running rain counter (WeatherCore::takeStationRainCounter).
    std::function<std::optional<float>(std::optional<float> counter, RainDayStart dayStart)> takeStationRainCounter;
    // The error log behind the error lamp, for station failures.
    ErrorLog& errorLog;
};

// One station reader: started once the program's start-up is done, stopped
// at the close or before it is replaced.
class StationReader {
public:
    virtual ~StationReader() = default;

    virtual void start() = 0;
    // Safe to call when not started, and twice.
    virtual void stop() = 0;
    [[nodiscard]] virtual ReaderAbilities abilities() const = 0;
    // Whether the reader's start calls ReaderContext::startTimedWork itself
    // (after a catch-up); otherwise the station start-up does it at once.
    [[nodiscard]] virtual bool startsTimedWork() const { return false; }
    // Whether, once start() has returned, the station counts as started (the
    // minute clock's station work runs); not after an Oregon port that
    // could not be opened.
    [[nodiscard]] virtual bool stationStarted() const { return true; }
};

// What the owner is told when a station's serial port cannot be opened; the
// port's own error follows it.
[[nodiscard]] QString CannotOpenSerialPortText();

// The reader of the configured type, or none: no station type, or a serial
// station without a port (a line in the program log says so).
[[nodiscard]] std::unique_ptr<StationReader> MakeStationReader(const ReaderSettings& settings, ReaderContext& context);

// The built-in simulated station of the demo mode.
[[nodiscard]] std::unique_ptr<StationReader> MakeDemoStationReader(const ReaderSettings& settings,
                                                                   ReaderContext& context);

}  // namespace brezmor
