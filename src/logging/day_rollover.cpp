/*
 * Closes a log day on the current conditions that WeatherCore shares. rollOverTo compares the log
 * date of the last moment seen with the log date of now. It calls DayReset once for each day
 * crossed, at that day's start: only the first of these writes a summary, and each later one is
 * first emptied by startDayWithoutReadings. DayReset writes the summary, carries the rain totals
 * forward, moves each of today's extremes into yesterday's texts and restarts it from the current
 * readings, then saves the today and yesterday files. This order matters, because the summary
 * reads rain today and the averages before later steps reset them.
 */
#include "logging/day_rollover.h"

#include "core/diagnostics.h"
#include "core/text_format.h"
#include "core/today_files.h"
#include "core/weather_core.h"
#include "logging/data_log.h"
#include "platform/clock.h"
#include "platform/date_text.h"
#include "settings/settings.h"

#include <QDir>

namespace brezmor {

namespace {

// A clock put a year or more ahead by a failing clock battery would
// otherwise run a rollover for each of its empty days.
constexpr qint64 kMostDaysWithoutReadings = 31;

// The moment a log day starts: its rollover hour, 9 standard time (10 on
// the clock in summer time) or midnight.
TDateTime LogDayStart(const QDate& day, int rolloverSetting, const Clock& clock)
{
    const TDateTime midnight = ToDateTime(day);
    // RolloverHourAt is asked about the moment the setting names on that day, not about midnight;
    // its result, in hours, is added to that day's midnight.
    return midnight + RolloverHourAt(midnight + rolloverSetting * kOneHour, rolloverSetting, clock) * kOneHour;
}

}  // namespace

QString DayfilePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("dayfile.txt"));
}

// m_lastSeen starts at the construction time, so the first rollOverTo only rolls over days that
// end after that moment.
DayRollover::DayRollover(WeatherCore& core, QString dataFolder)
    : m_core(core), m_dataFolder(std::move(dataFolder)), m_lastSeen(core.clock().now())
{
}

// Example: last seen on the 3rd and now on the 6th. The 4th's start gets a reset with a summary,
// closing the 3rd. The loop then resets the 5th and the 6th without one: three resets for three
// days crossed.
void DayRollover::rollOverTo(TDateTime now)
{
    const int setting = m_core.settings().integer(Setting::RolloverHour);
    const Clock& clock = m_core.clock();
    const QDate lastDay = LogDate(m_lastSeen, setting, clock);
    const QDate today = LogDate(now, setting, clock);
    // Within the same log day nothing is reset, and only m_lastSeen moves.
    if (today > lastDay) {
        // This reset closes lastDay, the day the readings so far belong to, so it is the only one
        // that writes a summary line.
        DayReset(LogDayStart(lastDay.addDays(1), setting, clock));
        QDate day = lastDay.addDays(2);
        // Example: lastDay is the 1st of January and today is the 1st of March. day becomes the
        // 3rd of January, 58 days before today, so the loop is cut short.
        if (day.daysTo(today) >= kMostDaysWithoutReadings) {
            const RegionalSettings& regional = m_core.units().regional();
            logMessage(QStringLiteral("The clock moved on %1 days; the days from %2 to %3 saw no reading and are "
                                      "not rolled over one by one")
                           .arg(lastDay.daysTo(today))
                           .arg(ShortDateText(lastDay.addDays(1), regional), ShortDateText(today.addDays(-2), regional)));
            // Only today's start is still reset, so the new day begins from the current readings.
            day = today;
        }
        // The days that passed while nothing ran get no summary line: their
        // starting extremes (-500, 999) would spoil the month's and year's
        // figures, as for an empty day a catch-up starts on.
        for (; day <= today; day = day.addDays(1)) {
            // The day is emptied before each reset, so neither its yesterday texts nor the record
            // checks see the extremes of the day before.
            startDayWithoutReadings();
            DayReset(LogDayStart(day, setting, clock), DaySummary::Skip);
        }
    }
    // This overwrites the resetTime that DayReset stored, so the next call measures from now.
    m_lastSeen = now;
}

void DayRollover::startDayWithoutReadings()
{
    CurrentConditions& c = m_core.conditions();
    // Default extremes are the same starting values that restartTemperature compares against.
    c.today = TodayExtremes{};
    c.tempTotal = 0.0f;
    c.tempSamples = 0;
    c.windRunToday = 0.0f;
}

void DayRollover::DayReset(TDateTime resetTime, DaySummary summary)
{
    logMessage(QStringLiteral("=== Day reset for ") + DateTimeLogText(resetTime, m_core.units().regional()));
    if (summary == DaySummary::Write)
        WriteDailySummary(resetTime);
    // This runs after the summary, which reads rain today, because carryRainForward sets rain
    // today to zero.
    carryRainForward(resetTime);

    CurrentConditions& c = m_core.conditions();
    // The new day's average starts with one sample, the current outdoor temperature: 12.5 gives a
    // total of 12.5 over 1 sample.
    c.tempTotal = c.outdoorTemp;
    c.tempSamples = 1;
    m_core.showField(Display::AverageTemp);

    // Each restart copies today's value into yesterday's texts before it overwrites that value, so
    // the order inside each method matters.
    restartWind(resetTime);
    restartTemperature(resetTime);
    restartPressure(resetTime);
    restartRainRate(resetTime);
    restartWindRun();
    m_core.showTodayExtremes();
    m_core.showYesterdayTexts();

    // The files are saved after every field is restarted, so they hold the new day's starting
    // values.
    m_core.SaveTodayfile();
    m_core.todayFiles().WriteYesterdayfile(c);
    // A direct call from a catch-up also moves the last moment seen, up to the reset.
    m_lastSeen = resetTime;
    logMessage(QStringLiteral("=== Day reset complete"));
}

void DayRollover::WriteDailySummary(TDateTime resetTime)
{
    const CurrentConditions& c = m_core.conditions();
    const TodayExtremes& t = c.today;
    // With no samples the average is 0 instead of a division by zero; a total of 300 over 24
    // samples gives 12.5.
    const float averageTemp = c.tempSamples < 1 ? 0.0f : c.tempTotal / static_cast<float>(c.tempSamples);
    // One day back from the reset lands inside the day that ended: a reset at 09:00 on the 5th
    // gives 09:00 on the 4th, which dates the line.
    const TDateTime dayEnded = resetTime - 1.0;
    // In DayfileColumn order.
    const QString line = DataLineWriter(m_core.units())
                             .date(dayEnded)
                             .wind(t.highGust)
                             .integer(t.highGustBearing)
                             .text(t.highGustTime)
                             .temperature(t.lowTemp)
                             .text(t.lowTempTime)
                             .temperature(t.highTemp)
                             .text(t.highTempTime)
                             .pressure(t.lowPressure)
                             .text(t.lowPressureTime)
                             .pressure(t.highPressure)
                             .text(t.highPressureTime)
                             .rain(t.highRainRate)
                             .text(t.highRainRateTime)
                             .rain(c.rainToday)
                             .temperature(averageTemp)
                             .windRun(c.windRunToday)
                             .line();
    const QString path = DayfilePath(m_dataFolder);
    // A replay or catch-up run again over days already summarised must not
    // add a second, partial line for a day.
    const DataLine last(LastDataLine(path), 0, m_core.units().regional());
    // A last line with no readable date (an empty or unreadable file) gives an invalid date, so
    // the new line is appended.
    if (last.date().isValid() && last.date() >= DateOf(dayEnded)) {
        logMessage(QStringLiteral("dayfile.txt already runs to ") + last.field(0).toString()
                   + QStringLiteral("; the summary of the day ending at ")
                   + DateTimeLogText(resetTime, m_core.units().regional()) + QStringLiteral(" is not written again"));
    } else if (const QString error = AppendDataLine(path, line); !error.isEmpty()) {
        Diagnostics& diagnostics = m_core.diagnostics();
        diagnostics.debug.writeLine(DateTimeLogText(m_core.clock().now(), m_core.units().regional())
                                    + QStringLiteral(" Error writing Dayfile: ") + error);
        diagnostics.losses.report(path, error,
                                  QStringLiteral("Could not write the summary of ")
                                      + FormatDateTime(u"dd/mm/yy", dayEnded, m_core.units().regional())
                                      + QStringLiteral(" to ") + path + QStringLiteral(": ") + error
                                      + QStringLiteral("; the line is lost"));
    } else {
        // A successful write is recorded against the path.
        m_core.diagnostics().losses.fileWritten(path);
    }

    // Emitted whether the line was written, skipped as already present, or lost.
    Q_EMIT m_core.hub().dayFinished(FinishedDay{DateOf(dayEnded), t.lowTemp, t.highTemp, averageTemp, c.rainToday});
}

void DayRollover::carryRainForward(TDateTime resetTime)
{
    CurrentConditions& c = m_core.conditions();
    const QChar decimal = m_core.units().regional().decimalSeparator;
    const QDate date = DateOf(resetTime);
    const float rainMult = m_core.rainMultiplier();

    logMessage(QStringLiteral("Raintotal = ") + ShortestNumberText(c.rainCounter, decimal)
               + QStringLiteral(" Raindaystart = ") + ShortestNumberText(c.rainCounterDayStart, decimal));
    // Until the first rain reading the day-start counter is only the -1 that
    // marks it unknown; the difference would be rain that never fell.
    c.rainYesterday = c.rainNotInitialised ? 0.0f : c.rainCounter - c.rainCounterDayStart;
    logMessage(QStringLiteral("Rainyesterday set to ") + ShortestNumberText(c.rainYesterday, decimal));

    // Rain yesterday stays a counter difference, but the month and year
    // totals add up calibrated days, as start-up sums them from the summary
    // file's rain today.
    const float calibratedYesterday = c.rainYesterday * rainMult;
    // On the 1st, yesterday's rain belongs to the month that ended, so the new month starts at 0
    // without it.
    if (date.day() != 1) {
        c.rainMonth += calibratedYesterday;
    } else {
        logMessage(QStringLiteral(" New month starting - ") + QString::number(date.month()));
        c.rainMonth = 0.0f;
        m_core.records().clearMonthlyRainAlert();
    }
    // Likewise the year total restarts only on the 1st of January.
    if (date.day() != 1 || date.month() != 1) {
        c.rainYear += calibratedYesterday;
    } else {
        logMessage(QStringLiteral(" New year starting"));
        c.rainYear = 0.0f;
    }

    // From here the counter difference, and with it rain today, starts again at zero.
    c.rainCounterDayStart = c.rainCounter;
    logMessage(QStringLiteral("Raindaystart set to ") + ShortestNumberText(c.rainCounter, decimal));
    // Rain today is always (counter - day-start counter) x RainMult; the data
    // log line of the rollover minute must not carry yesterday's total.
    c.rainToday = 0.0f;

    for (const Display field : {Display::RainToday, Display::RainMonth, Display::RainYear, Display::RainYesterday})
        m_core.showField(field);
}

void DayRollover::restartWind(TDateTime resetTime)
{
    CurrentConditions& c = m_core.conditions();
    TodayExtremes& t = c.today;
    YesterdayTexts& y = c.yesterday;
    const Units& units = m_core.units();

    y.highWind = units.FormatWind(t.highWind);
    y.highWindTime = t.highWindTime;
    y.highGust = units.FormatWind(t.highGust);
    y.highGustTime = t.highGustTime;
    // The bearing is kept both as a number and as a compass point.
    y.highGustBearing = QString::number(t.highGustBearing);
    y.highGustDirection = CompassPoint(t.highGustBearing);

    // The restarted extremes are timed at the reset, as hours and minutes.
    const QString time = FormatTimeHM(resetTime, units.regional());
    // The gust and average restart from the current wind, not from zero.
    t.highGust = c.latestWindSpeed;
    t.highGustBearing = c.bearing;
    t.highGustTime = time;
    t.highWind = c.windAverage;
    t.highWindTime = time;
}

void DayRollover::restartTemperature(TDateTime resetTime)
{
    CurrentConditions& c = m_core.conditions();
    TodayExtremes& t = c.today;
    YesterdayTexts& y = c.yesterday;
    const Units& units = m_core.units();
    AllTimeRecords& records = m_core.records();
    // The records belong to the day that ended, not to the rollover moment.
    const TDateTime recordTime = resetTime - kOneHour;
    // A day without a single temperature still holds the starting -500 and
    // 999, which are no temperatures and must never become records.
    const TodayExtremes unset;
    const QString time = FormatTimeHM(resetTime, units.regional());

    // A record is checked before the extreme is overwritten; a lower maximum than the record's
    // value becomes the new lowest maximum.
    if (t.highTemp != unset.highTemp && t.highTemp < records.record(LowMaxTempRecord).value)
        m_core.newRecord(LowMaxTempRecord, recordTime, t.highTemp);
    y.highTemp = units.FormatTemp(t.highTemp);
    y.highTempTime = t.highTempTime;
    t.highTemp = c.outdoorTemp;
    t.highTempTime = time;

    // A higher minimum than the record's value becomes the new highest minimum.
    if (t.lowTemp != unset.lowTemp && t.lowTemp > records.record(HighMinTempRecord).value)
        m_core.newRecord(HighMinTempRecord, recordTime, t.lowTemp);
    y.lowTemp = units.FormatTemp(t.lowTemp);
    y.lowTempTime = t.lowTempTime;
    t.lowTemp = c.outdoorTemp;
    t.lowTempTime = time;
}

void DayRollover::restartPressure(TDateTime resetTime)
{
    CurrentConditions& c = m_core.conditions();
    TodayExtremes& t = c.today;
    YesterdayTexts& y = c.yesterday;
    const Units& units = m_core.units();
    const QString time = FormatTimeHM(resetTime, units.regional());

    y.lowPressure = units.FormatPress(t.lowPressure);
    y.lowPressureTime = t.lowPressureTime;
    // The low and the high both restart from the same current pressure, so the new day's range
    // starts with no width.
    t.lowPressure = c.pressure;
    t.lowPressureTime = time;
    y.highPressure = units.FormatPress(t.highPressure);
    y.highPressureTime = t.highPressureTime;
    t.highPressure = c.pressure;
    t.highPressureTime = time;
}

void DayRollover::restartRainRate(TDateTime resetTime)
{
    CurrentConditions& c = m_core.conditions();
    TodayExtremes& t = c.today;
    const Units& units = m_core.units();

    c.yesterday.highRainRate = units.FormatRain(t.highRainRate);
    c.yesterday.highRainRateTime = t.highRainRateTime;
    // The rate restarts from the current rain rate.
    t.highRainRate = c.rainRate;
    t.highRainRateTime = FormatTimeHM(resetTime, units.regional());
}

void DayRollover::restartWindRun()
{
    CurrentConditions& c = m_core.conditions();
    // Yesterday's run takes today's whole total before today's run restarts at 0.
    c.windRunYesterday = c.windRunToday;
    c.windRunToday = 0.0f;
    m_core.showField(Display::WindRunYesterday);
}

void DayRollover::logMessage(const QString& text)
{
    // Every message of the rollover goes to the program log.
    m_core.diagnostics().program.LogMessage(text);
}

}  // namespace brezmor
