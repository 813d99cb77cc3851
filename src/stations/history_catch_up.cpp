/*
 * Replays a logger's stored records through the weather core as if they had been read live.
 * prepare keeps only the records newer than the last update, sorts them by time, holds record
 * writes, switches today-file writes to day-end-and-close and raises catchUpStarted. start then
 * runs replaySlice from zero-delay single shots, and runToEnd runs everything in one slice. Each
 * replayed record rolls the day over at most once in the rollover hour, feeds its present values
 * to the core's handlers and writes its data-log line. complete restores the saved write mode,
 * releases and flushes the held records and then calls the finished callback.
 */
#include "stations/history_catch_up.h"

#include "core/diagnostics.h"
#include "core/today_files.h"
#include "core/text_format.h"
#include "core/weather_core.h"
#include "logging/data_log.h"
#include "logging/day_rollover.h"
#include "platform/clock.h"
#include "settings/settings.h"

#include <QTimer>

#include <algorithm>

namespace brezmor {

HistoryCatchUp::HistoryCatchUp(WeatherCore& core, DataLog& dataLog, DayRollover& rollover, QString prefix,
                               Finished finished)
    : m_core(core),
      m_dataLog(dataLog),
      m_rollover(rollover),
      m_prefix(std::move(prefix)),
      m_finished(std::move(finished))
{
}

int HistoryCatchUp::rolloverHourAt(TDateTime moment) const
{
    // Judged at each record's own time, so a catch-up across a change of
    // daylight-saving time rolls each day over at its own 9 or 10 o'clock.
    return RolloverHourAt(moment, m_core.settings().integer(Setting::RolloverHour), m_core.clock());
}

void HistoryCatchUp::log(const QString& text)
{
    m_core.diagnostics().program.LogMessage(m_prefix + QStringLiteral(": ") + text);
}

void HistoryCatchUp::prepare(std::vector<THistoryData> records)
{
    m_running = true;
    m_core.setCatchUpRunning(true);
    // The write mode in force is saved so that complete can put it back once the replay is over.
    m_todayFileWrites = m_core.todayFileWrites();
    m_core.setTodayFileWrites(TodayFileWrites::DayEndAndClose);
    m_core.records().holdWrites(true);
    Q_EMIT m_core.hub().catchUpStarted();
    // Every per-run field is reset here, so the same object can run a second catch-up.
    m_next = 0;
    m_rolloverDone = false;
    m_todayFileMatch = TodayFileMatch::NothingReplayed;
    m_dayHasReadings = false;
    m_records.clear();
    const TDateTime lastUpdate = m_core.conditions().lastUpdateTime;
    // With the logger setting off, m_records stays empty: nothing replays, and the first slice
    // completes at once.
    if (m_core.settings().boolean(Setting::UseDataLogger)) {
        for (THistoryData& record : records) {
            // Strictly newer: a record stamped exactly at the last update has already been logged.
            if (record.time > lastUpdate)
                m_records.push_back(std::move(record));
        }
        // A stable sort keeps records that share a time stamp in the order the reader gave them.
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const THistoryData& a, const THistoryData& b) { return a.time < b.time; });
    }
    log(QStringLiteral("%1 entries to process").arg(m_records.size()));
    // Returning early sets no match, but start still schedules a slice, and that slice finds
    // nothing and calls complete, so catchUpFinished and the callback still follow.
    if (m_records.empty())
        return;

    const RegionalSettings& regional = m_core.units().regional();
    const TDateTime first = m_records.front().time;
    log(QStringLiteral("First history time stamp: ") + DateTimeLogText(first, regional));
    log(QStringLiteral("Today file last update: ") + DateTimeLogText(lastUpdate, regional));

    const int rolloverSetting = m_core.settings().integer(Setting::RolloverHour);
    const Clock& clock = m_core.clock();
    if (LogDate(lastUpdate, rolloverSetting, clock) == LogDate(first, rolloverSetting, clock)) {
        m_todayFileMatch = TodayFileMatch::Matched;
        log(QStringLiteral("Today file matches the first record's day"));
        m_core.todayFiles().restoreSnapshot(m_core.conditions());
        m_core.showTodayExtremes();
        log(QStringLiteral("Rain day start taken as ")
            + ShortestNumberText(m_core.conditions().rainCounterDayStart, regional.decimalSeparator));
        // If the last update already fell in the rollover hour, that day's rollover counts as
        // done. For example, with rollover 9, a last update at 09:10 and a first record at 09:15,
        // DayReset is not run a second time.
        m_rolloverDone = TimeOf(lastUpdate).hour() == rolloverHourAt(lastUpdate);
        m_dayHasReadings = true;
    } else {
        m_todayFileMatch = TodayFileMatch::Differed;
        log(QStringLiteral("Today file does not match the first record's day"));
    }
}

void HistoryCatchUp::start(std::vector<THistoryData> records, int sliceSize)
{
    prepare(std::move(records));
    // The zero delay defers the first slice to the event loop, so start returns before any record
    // is replayed.
    QTimer::singleShot(0, this, [this, sliceSize] { replaySlice(sliceSize); });
}

void HistoryCatchUp::runToEnd(std::vector<THistoryData> records)
{
    prepare(std::move(records));
    replaySlice(static_cast<int>(m_records.size()));
}

void HistoryCatchUp::replaySlice(int sliceSize)
{
    // Clamping to at least 1 means a slice size of zero or less still moves one record per slice
    // instead of rescheduling forever.
    const std::size_t end = std::min(m_records.size(), m_next + static_cast<std::size_t>(std::max(sliceSize, 1)));
    for (; m_next < end; ++m_next) {
        // Progress is raised before each record and from m_next, so it never reaches 100 here. For
        // example, with 250 records it reads 50 as record 125 begins.
        Q_EMIT m_core.hub().catchUpProgress(static_cast<int>(m_next * 100 / m_records.size()));
        replay(m_records[m_next]);
    }
    // The today file is saved once per slice, and only if something changed it.
    if (m_core.todayFileDirty())
        m_core.SaveTodayfile();
    if (m_next < m_records.size())
        QTimer::singleShot(0, this, [this, sliceSize] { replaySlice(sliceSize); });
    else
        complete();
}

void HistoryCatchUp::replay(const THistoryData& record)
{
    const TDateTime time = record.time;
    const RegionalSettings& regional = m_core.units().regional();
    log(QStringLiteral("Processing ") + DateTimeLogText(time, regional));

    // Any record outside the rollover hour clears the flag, so the next day rolls over once. For
    // example, with rollover 9, records at 08:50, 09:00 and 09:10 give a clear, a DayReset, then
    // nothing.
    if (TimeOf(time).hour() != rolloverHourAt(time)) {
        m_rolloverDone = false;
    } else if (!m_rolloverDone) {
        log(QStringLiteral("Day rollover ") + DateTimeLogText(time, regional));
        if (!m_dayHasReadings)
            log(QStringLiteral("No readings of the day that ended: no summary line"));
        m_rollover.DayReset(time, m_dayHasReadings ? DaySummary::Write : DaySummary::Skip);
        m_rolloverDone = true;
    }
    // Whether or not the day rolled over, the day now in progress has this reading.
    m_dayHasReadings = true;

    WeatherCore& core = m_core;
    // Only the values the record holds are passed on; an empty optional leaves that handler
    // uncalled.
    if (record.indoorHumidity)
        core.DoInsideHumidity(*record.indoorHumidity);
    if (record.outdoorHumidity)
        core.DoOutsideHumidity(*record.outdoorHumidity);
    if (record.outdoorTemp)
        core.DoOutsideTemp(*record.outdoorTemp, time);
    if (record.wind)
        core.DoWind(record.wind->bearing, record.wind->gust, record.wind->average, time);
    if (record.rain)
        core.DoRain(record.rain->counter, record.rain->rate, time);
    if (record.dewPoint)
        core.DoOutsideDewpoint(*record.dewPoint);
    if (record.windChill)
        core.DoWindChill(*record.windChill, time);
    if (record.indoorTemp)
        core.DoInsideTemp(*record.indoorTemp);
    if (record.pressure)
        core.DoPressure(*record.pressure, time);

    core.addWindRun(record.intervalMinutes);
    m_dataLog.WriteDataLogLineOnce(time, m_records.back().time);
    core.sampleTrends(time);
    core.DoStatusPanel();
}

void HistoryCatchUp::complete()
{
    m_running = false;
    m_records.clear();
    m_records.shrink_to_fit();
    // Trends are worked out once, at the clock's present time, after the whole replay.
    m_core.DoTrends(m_core.clock().now());
    m_core.setCatchUpRunning(false);
    m_core.setTodayFileWrites(m_todayFileWrites);
    m_core.flushTodayfile();
    // Writes held since prepare are released first, then flushed in one go.
    m_core.records().holdWrites(false);
    m_core.records().flush();
    m_core.conditions().noOutdoorTempYet = true;
    log(QStringLiteral("History catch-up complete"));
    Q_EMIT m_core.hub().catchUpFinished();
    // The callback runs last, after the catchUpFinished signal.
    if (m_finished)
        m_finished();
}

}  // namespace brezmor
