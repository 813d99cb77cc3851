/*
 * Keeps a single-shot timer whose timeout runs lookAndWait, which calls tick and then arms the
 * next wait from the clock's current time. tick compares the day-qualified hour and minute counts
 * with the last ones seen and passes the clock hour or minute to the matching handler. activate
 * must run first: it records the current counts and sets the active flag, and until then tick does
 * nothing. When activate is not live, the timer never starts, so looks come only from outside
 * calls to tick. deactivate stops the timer and makes tick a no-op again.
 */
#include "logging/minute_clock.h"

#include "platform/clock.h"

#include <algorithm>

namespace brezmor {

MinuteHourClock::MinuteHourClock(const Clock& clock, Handler hoursChanged, Handler minutesChanged)
    : m_clock(clock), m_hoursChanged(std::move(hoursChanged)), m_minutesChanged(std::move(minutesChanged))
{
    // Single-shot, because lookAndWait works out each wait anew from the clock and does not keep a
    // fixed interval.
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % late, a second and more after the minute.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MinuteHourClock::lookAndWait);
}

namespace {

qint64 HourIndex(TDateTime moment)
{
    return DateOf(moment).toJulianDay() * 24 + TimeOf(moment).hour();
}

qint64 MinuteIndex(TDateTime moment)
{
    return HourIndex(moment) * 60 + TimeOf(moment).minute();
}

}  // namespace

int MillisecondsToNextLook(TDateTime now)
{
    constexpr int kMinuteMs = 60'000;
    constexpr int kLongestWaitMs = 10'000;
    // Past the change, so that the look never still sees the old minute.
    constexpr int kMarginMs = 20;
    const QTime time = TimeOf(now);
    const int intoMinute = time.second() * 1000 + time.msec();
    // At 12:00:45.500 the wait is 60000 - 45500 + 20 = 14520 ms, which is cut to 10000. At
    // 12:00:55.000 it is 5020 ms, landing 20 ms into the next minute.
    return std::min(kMinuteMs - intoMinute + kMarginMs, kLongestWaitMs);
}

void MinuteHourClock::lookAndWait()
{
    tick();
    if (m_active)
        m_timer.start(MillisecondsToNextLook(m_clock.now()));
}

void MinuteHourClock::activate(bool live)
{
    const TDateTime now = m_clock.now();
    m_lastHour = HourIndex(now);
    m_lastMinute = MinuteIndex(now);
    m_active = true;
    if (live)
        m_timer.start(MillisecondsToNextLook(m_clock.now()));
}

void MinuteHourClock::deactivate()
{
    m_timer.stop();
    m_active = false;
}

void MinuteHourClock::tick()
{
    if (!m_active)
        return;
    const TDateTime now = m_clock.now();
    if (const qint64 hour = HourIndex(now); hour != m_lastHour) {
        m_lastHour = hour;
        m_hoursChanged(TimeOf(now).hour());
    }
    if (const qint64 minute = MinuteIndex(now); minute != m_lastMinute) {
        m_lastMinute = minute;
        m_minutesChanged(TimeOf(now).minute());
    }
}

}  // namespace brezmor
