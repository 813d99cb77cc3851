#include "replay.h"

#include "core/diagnostics.h"
#include "core/weather_core.h"
#include "logging/minute_clock.h"
#include "platform/clock.h"
#include "program.h"
#include "replay_file.h"

#include <cmath>
#include <functional>
#include <istream>
#include <string_view>

namespace brezmor {
namespace {

// A month of minutes takes a moment; a line from another century would keep
// the clock stepping for hours.
constexpr double kLongestJumpDays = 31.0;

// Steps the clock over every whole minute up to `target`, ticking the minute
// clock at each, then to `target` itself. False when a stop was requested at
// an hour on the way: the clock then stays at the last minute reached.
bool AdvanceTo(TDateTime target, SimulatedClock& clock, MinuteHourClock& minuteClock,
               const std::function<bool()>& stopRequested)
{
    const double current = std::floor(clock.now() * kMinutesPerDay + 1e-7);
    const double last = std::floor(target * kMinutesPerDay + 1e-7);
    for (double minute = current + 1; minute <= last; ++minute) {
        // Asked at each hour stepped over: often enough to end within moments.
        if (std::fmod(minute, 60.0) == 0.0 && stopRequested && stopRequested())
            return false;
        clock.setNow(minute / kMinutesPerDay);
        minuteClock.tick();
    }
    clock.setNow(target);
    minuteClock.tick();
    return true;
}

QString TimeText(TDateTime moment)
{
    return ToQDateTime(moment).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

QString RunReplay(std::istream& input, Program& program, SimulatedClock& clock,
                  const std::function<bool()>& stopRequested)
{
    WeatherCore& core = program.core();
    // Made once: the dispatcher takes a std::function, and a lambda would be
    // wrapped anew for every line.
    const std::function<void(const QString&)> logInvalid = [&](const QString& line) {
        core.diagnostics().program.LogMessage(line);
    };
    ReplayLineReader lines(input);
    std::string_view line;
    int number = 0;
    TDateTime previous = clock.now();
    for (ReplayRead read = lines.next(line); read != ReplayRead::End; read = lines.next(line)) {
        if (stopRequested && stopRequested())
            break;
        ++number;
        if (read == ReplayRead::TooLong)
            return QStringLiteral("line %1: longer than %2 KiB").arg(number).arg(kReplayLineMaxBytes / 1024);
        const ReplayParse parsed = ParseReplayLine(line);
        if (std::holds_alternative<ReplaySkip>(parsed))
            continue;
        if (const auto* error = std::get_if<ReplayError>(&parsed))
            return QStringLiteral("line %1: %2").arg(number).arg(error->what);
        const TThreadMessage& message = std::get<ReplayLine>(parsed).message;
        if (message.Timestamp < previous)
            return QStringLiteral("line %1: the time is earlier than the line before").arg(number);
        if (message.Timestamp - previous > kLongestJumpDays)
            return QStringLiteral("line %1: the time jumps from %2 to %3, more than %4 days")
                .arg(number)
                .arg(TimeText(previous), TimeText(message.Timestamp))
                .arg(kLongestJumpDays);
        previous = message.Timestamp;
        if (!AdvanceTo(message.Timestamp, clock, program.minuteClock(), stopRequested))
            break;
        DispatchMessage(core, message, logInvalid);
    }
    return {};
}

}  // namespace brezmor
