/*
 * Tracks a run-time state per alarm and turns each new reading into at most one change of state.
 * Alarms::CheckAlarm reads the switch, threshold and sound from the settings at every call and
 * passes them to the free CheckAlarm step; acknowledge resets every alarm a caption names to Idle;
 * both go through setState, which stores the state in m_states and builds the AlarmEvent the
 * caller passes on.
 */
#include "alarms/alarms.h"

#include "settings/settings.h"

#include <vector>

namespace brezmor {
namespace {

int Number(AlarmId alarm)
{
    return static_cast<int>(alarm);
}

}  // namespace

// Returns an empty list for a caption value outside the six cases.
std::vector<AlarmId> AcknowledgedBy(AlarmCaption caption)
{
    switch (caption) {
    case AlarmCaption::Temp:
        return {AlarmId::LowTemp, AlarmId::HighTemp};
    case AlarmCaption::Pressure:
        return {AlarmId::LowPress, AlarmId::HighPress};
    case AlarmCaption::RainToday:
        return {AlarmId::HighRainToday};
    case AlarmCaption::RainRate:
        return {AlarmId::HighRainRate};
    case AlarmCaption::Gust:
        return {AlarmId::HighGust};
    case AlarmCaption::Wind:
        return {AlarmId::HighWind};
    }
    return {};
}

AlarmState CheckAlarm(bool enabled, AlarmDirection direction, AlarmState state, float threshold, float reading)
{
    if (!enabled)
        return state;
    // Example with High and threshold 30: from Idle, 31 raises; while Raised, 30 keeps it raised
    // and 29 clears it; from Cleared, 31 raises it again.
    const bool beyond = direction == AlarmDirection::High ? reading > threshold : reading < threshold;
    const bool back = direction == AlarmDirection::High ? reading < threshold : reading > threshold;
    if (state == AlarmState::Raised)
        return back ? AlarmState::Cleared : state;
    return beyond ? AlarmState::Raised : state;
}

Alarms::Alarms(const Settings& settings) : m_settings(settings) {}

AlarmDirection Alarms::direction(AlarmId alarm)
{
    const bool low = alarm == AlarmId::LowTemp || alarm == AlarmId::LowPress;
    return low ? AlarmDirection::Low : AlarmDirection::High;
}

// The same number n indexes both m_states and the alarm's settings, so AlarmId order must match
// the settings' numbering.
std::optional<AlarmEvent> Alarms::CheckAlarm(AlarmId alarm, float reading)
{
    const int n = Number(alarm);
    const AlarmState before = m_states[n];
    // Read at every check: the dialog may have changed them since the last reading.
    const AlarmState after = brezmor::CheckAlarm(m_settings.boolean(alarmSet(n)), direction(alarm), before,
                                                 m_settings.single(alarmThreshold(n)), reading);
    if (after == before)
        return std::nullopt;
    // The sound is asked for only on a rise to Raised, never when an alarm clears.
    return setState(alarm, after, after == AlarmState::Raised && m_settings.boolean(alarmSound(n)));
}

std::vector<AlarmEvent> Alarms::acknowledge(AlarmCaption caption)
{
    std::vector<AlarmEvent> events;
    // An event is made for each listed alarm even when it is already Idle, so the caption is
    // always repainted.
    for (const AlarmId alarm : AcknowledgedBy(caption))
        events.push_back(setState(alarm, AlarmState::Idle, false));
    return events;
}

AlarmEvent Alarms::setState(AlarmId alarm, AlarmState state, bool playSound)
{
    m_states[Number(alarm)] = state;
    AlarmEvent event{alarm, state, playSound, QString()};
    if (playSound)
        event.soundFile = m_settings.text(alarmSoundFile(Number(alarm)));
    return event;
}

}  // namespace brezmor
