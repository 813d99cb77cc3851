/*
 * Drives a Vantage console from a station thread. Start-up opens the port, sets the console's
 * units and, if asked, its clock, reads the archive records newer than the last logged update and
 * converts them to history data. That history goes back to the reader's own thread through a
 * queued call, where a catch-up object replays it. Only when the catch-up ends does the reader
 * mark itself initialised. The phase field sets the order of work: Starting runs start-up once,
 * Idle does nothing, and Live lets each later cycle run VantageLiveCycle, which loads one set of
 * current readings and posts each valid one as a thread message.
 */
#include "stations/vantage/vantage_reader.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/meteo.h"
#include "core/text_format.h"
#include "core/weather_view.h"
#include "logging/data_log.h"
#include "platform/clock.h"
#include "stations/station_thread.h"

#include <cmath>
#include <utility>

namespace brezmor {
namespace {

// The rate at which openPort opens the console's serial line.
constexpr std::int32_t kBaudRate = 19200;

// Readings at or below -32700 count as missing. Any larger value is kept, negative temperatures
// included.
bool Valid(float value)
{
    return value > -32700.0f;
}

// The integer form of the same test: -32699 and above pass. It is used for humidities, directions,
// solar radiation and text results.
bool Valid(std::int32_t value)
{
    return value >= -32699;
}

// The record's time, if its fields form one.
std::optional<TDateTime> RecordTime(const VantageArchiveRecord& record)
{
    // QDate refuses impossible days such as 2023-02-29, and minutes outside 0-1439 name no time of
    // day, so either case gives no time rather than a rolled-over one. For example, 870 minutes
    // gives 14:30.
    const QDate date(record.year, record.month, record.day);
    if (!date.isValid() || record.minutesOfDay < 0 || record.minutesOfDay >= 24 * 60)
        return std::nullopt;
    return EncodeDateTime(record.year, record.month, record.day, record.minutesOfDay / 60, record.minutesOfDay % 60);
}

void LogRecordStamp(const VantageArchiveRecord& record, const VantageLog& log)
{
    log(QStringLiteral("VP2: Year = %1, Month = %2, Day = %3").arg(record.year).arg(record.month).arg(record.day));
    log(QStringLiteral("VP2: Hour = %1, Min = %2").arg(record.minutesOfDay / 60).arg(record.minutesOfDay % 60));
}

}  // namespace

VantageConsoleFactory MakeVantageConsoleFactory(VantageTimings timings)
{
    // Each call builds a new console with its own copy of the timings, wired to the stop token and
    // progress callback of that start-up, so a restart never reuses an old console.
    return [timings](VantageConsoleHooks hooks) {
        auto console = std::make_unique<VantageConsole>(timings);
        console->setStopToken(std::move(hooks.stop));
        console->setDownloadProgress(std::move(hooks.downloadProgress));
        return console;
    };
}

VantageUnitsRecord VantageUnitsRecordFor(const UnitChoice& units, bool altitudeInFeet)
{
    VantageUnitsRecord record{};
    // The five-byte record holds temperature, rain, pressure, wind and altitude, in that order.
    // Any temperature other than Fahrenheit gives 1, and so does any rain unit other than inches.
    record[0] = units.temperature == static_cast<int>(TempUnit::Fahrenheit) ? 0 : 1;
    record[1] = units.rain == static_cast<int>(RainUnit::Inches) ? 0 : 1;
    switch (units.pressure) {
    case static_cast<int>(PressureUnit::InchesOfMercury):
        record[2] = 0;
        break;
    case static_cast<int>(PressureUnit::Hectopascal):
        record[2] = 3;
        break;
    // Pressure units other than inHg and hPa fall back to code 2.
    default:
        record[2] = 2;
        break;
    }
    switch (units.wind) {
    case static_cast<int>(WindUnit::MetresPerSecond):
        record[3] = 3;
        break;
    case static_cast<int>(WindUnit::MilesPerHour):
        record[3] = 0;
        break;
    case static_cast<int>(WindUnit::KilometresPerHour):
        record[3] = 2;
        break;
    case static_cast<int>(WindUnit::Knots):
        record[3] = 1;
        break;
    default:
        // A wind unit nobody knows shows no speed at all, as everywhere else.
        record[3] = 0xFF;
        break;
    }
    record[4] = altitudeInFeet ? 1 : 0;
    return record;
}

float RoundedTo(float value, int decimals)
{
    // Rounds half away from zero at the given number of decimals. For example, 12.346 with 1
    // decimal becomes 123.46, then 123, then 12.3.
    const double scale = std::pow(10.0, decimals);
    return static_cast<float>(std::round(static_cast<double>(value) * scale) / scale);
}

std::vector<VantageArchiveRecord> SelectVantageHistory(VantageOperations& console, TDateTime lastUpdate,
                                                       const RegionalSettings& regional, const VantageLog& log)
{
    const QDate date = DateOf(lastUpdate);
    const int minutes = MinuteOfDay(lastUpdate);
    // The console is asked for the count of records since lastUpdate, taking minute, hour, day,
    // month and year. An error text is only logged. A count below one, or a first record with no
    // valid time, gives an empty list.
    const std::int32_t count =
        console.archiveRecordsSince(minutes % 60, minutes / 60, date.day(), date.month(), date.year());
    if (!console.lastError().isEmpty())
        log(QStringLiteral("VP2: ") + console.lastError());
    if (count < 1) {
        log(QStringLiteral("VP2: No history records to process"));
        return {};
    }
    log(QStringLiteral("VP2: Number of history records = %1").arg(count));

    const VantageArchiveRecord earliest = console.archiveRecord(0);
    LogRecordStamp(earliest, log);
    const std::optional<TDateTime> earliestTime = RecordTime(earliest);
    if (!earliestTime) {
        log(QStringLiteral("VP2: Error in earliest timestamp, unable to process logger data"));
        return {};
    }
    log(QStringLiteral("VP2: Earliest timestamp ") + DateTimeLogText(*earliestTime, regional));

    std::int32_t first = 0;
    // The last-update time has been logged already: only what came after it
    // is new.
    if (*earliestTime <= lastUpdate) {
        log(QStringLiteral("VP2: *** Earliest timestamp earlier than requested ***"));
        // first starts at count, meaning none found. The scan from index 1 looks for the first
        // record whose time lies strictly after lastUpdate. A record with no valid time is logged
        // with time 0 and passed over.
        first = count;
        for (std::int32_t index = 1; index < count; ++index) {
            const VantageArchiveRecord record = console.archiveRecord(static_cast<std::int16_t>(index));
            LogRecordStamp(record, log);
            const std::optional<TDateTime> time = RecordTime(record);
            if (!time)
                log(QStringLiteral("VP2: Error in timestamp, skipping entry"));
            log(QStringLiteral("VP2: New timestamp ") + DateTimeLogText(time.value_or(0.0), regional));
            if (time && *time > lastUpdate) {
                first = index;
                break;
            }
        }
        // Every record is at or before lastUpdate, so nothing is new.
        if (first == count)
            return {};
        log(QStringLiteral("VP2: New number of history records = %1").arg(count - first));
    }

    std::vector<VantageArchiveRecord> records;
    records.reserve(static_cast<std::size_t>(count - first));
    // When the earliest record is already new, first stays 0 and record 0 is fetched again along
    // with the rest.
    for (std::int32_t index = first; index < count; ++index)
        records.push_back(console.archiveRecord(static_cast<std::int16_t>(index)));
    return records;
}

// Records whose fields form no real moment are dropped. In the others, each field whose raw value
// is missing stays empty.
std::vector<THistoryData> VantageHistoryData(const std::vector<VantageArchiveRecord>& records, float rainTotal,
                                             const ReaderSettings& settings, const VantageLog& log)
{
    const Units& units = settings.units;
    const auto hasRain = [](const VantageArchiveRecord& record) {
        return Valid(record.rainfall) && Valid(record.highRainRate);
    };
    // The counter is wound back so that it ends at the console's present total. For example, with
    // a total of 10 and records of 1 and 2, it starts at 7, reads 8 after the first and 10 after
    // the second. Without a valid total it starts at 0 and simply accumulates.
    double rainCounter = 0.0;
    if (Valid(rainTotal)) {
        rainCounter = rainTotal;
        for (const VantageArchiveRecord& record : records) {
            if (hasRain(record))
                rainCounter -= record.rainfall;
        }
    }

    std::vector<THistoryData> history;
    history.reserve(records.size());
    for (const VantageArchiveRecord& record : records) {
        const std::optional<TDateTime> time = RecordTime(record);
        if (!time) {
            log(QStringLiteral("VP2: Error in VP2 data: no such time as %1-%2-%3 minute %4")
                    .arg(record.year)
                    .arg(record.month)
                    .arg(record.day)
                    .arg(record.minutesOfDay));
            continue;
        }
        THistoryData data;
        data.time = *time;
        data.intervalMinutes = record.intervalMinutes;
        if (Valid(record.insideHumidity))
            data.indoorHumidity = static_cast<int>(record.insideHumidity);
        if (Valid(record.outsideHumidity))
            data.outdoorHumidity = static_cast<int>(record.outsideHumidity);
        if (Valid(record.outsideTemperature))
            data.outdoorTemp = record.outsideTemperature;
        // Wind is kept only when the high speed, its direction code and the average are all
        // present. The code is turned into degrees by x 22.5 and truncated: code 10 gives 225,
        // code 3 gives 67.
        if (Valid(record.highWindSpeed) && Valid(std::int32_t{record.highWindDirection}) && Valid(record.averageWindSpeed))
            data.wind = THistoryData::Wind{record.highWindSpeed, record.averageWindSpeed,
                                           static_cast<int>(record.highWindDirection * 22.5)};
        if (hasRain(record)) {
            rainCounter += record.rainfall;
            data.rain = THistoryData::Rain{static_cast<float>(rainCounter), record.highRainRate};
        }
        if (Valid(record.dewPoint))
            data.dewPoint = record.dewPoint;
        // Wind chill is computed here rather than read. The outside temperature gets the
        // calibration multiplier and offset, and the average wind gets only the speed multiplier.
        // Both are converted to °C and km/h for WindChillC, and the result goes back to the user's
        // temperature unit.
        if (Valid(record.averageWindSpeed) && Valid(record.outsideTemperature)) {
            const float tempC = units.UserTempToC(record.outsideTemperature * settings.tempMult + settings.tempOffset);
            const float windKph = units.UserWindToKPH(record.averageWindSpeed * settings.windSpeedMult);
            const float chill = units.TempCToUser(WindChillC(tempC, windKph));
            data.windChill = chill;
            log(QStringLiteral("VP2: Windchill = ") + ShortestNumberText(chill, units.regional().decimalSeparator));
        }
        if (Valid(record.insideTemperature))
            data.indoorTemp = record.insideTemperature;
        if (Valid(record.barometer))
            data.pressure = record.barometer;
        history.push_back(data);
    }
    return history;
}

VantageLiveCycle::VantageLiveCycle(const ReaderSettings& settings, const Clock& clock, Post post)
    : m_settings(settings)
    , m_clock(clock)
    , m_post(std::move(post))
{
}

void VantageLiveCycle::post(const char* kind, TDateTime time, float value1, float value2, int intValue,
                            QString text) const
{
    // Wraps one reading in a TThreadMessage named kind and hands its ownership to the post
    // callback.
    m_post(std::make_unique<TThreadMessage>(
        TThreadMessage{QString::fromLatin1(kind), value1, value2, intValue, std::move(text), time}));
}

void VantageLiveCycle::run(VantageOperations& console)
{
    const TDateTime now = m_clock.now();
    // With forced barometer updates on, BARREAD is sent at most once per clock minute;
    // m_barometerMinute remembers the last minute it went out. If current data fails to load, the
    // whole poll is skipped and nothing is posted, not even the status panel.
    if (m_settings.forceBarometerUpdate) {
        const int minute = TimeOf(now).minute();
        if (minute != m_barometerMinute) {
            console.sendCommand(QByteArrayLiteral("BARREAD\n"));
            m_barometerMinute = minute;
        }
    }
    if (console.loadCurrentData() < 0)
        return;

    const Units& units = m_settings.units;
    const int tempDecimals = units.tempDecimals();
    // Messages without a time of their own go out with none.
    constexpr TDateTime kUnstamped = 0.0;

    // Each reading is posted only when valid. Temperatures and wind speeds are rounded to the
    // display decimals. Only the dew point also gets the calibration multiplier and offset before
    // rounding.
    if (const float value = console.outsideTemperature(); Valid(value))
        post("outtemp", now, RoundedTo(value, tempDecimals));
    if (const float value = console.insideTemperature(); Valid(value))
        post("intemp", kUnstamped, RoundedTo(value, tempDecimals));
    if (const std::int16_t value = console.outsideHumidity(); Valid(std::int32_t{value}))
        post("outhum", kUnstamped, 0.0f, 0.0f, value);
    if (const std::int16_t value = console.insideHumidity(); Valid(std::int32_t{value}))
        post("inhum", kUnstamped, 0.0f, 0.0f, value);
    if (const float value = console.dewPoint(); Valid(value))
        post("outdew", kUnstamped, RoundedTo(value * m_settings.tempMult + m_settings.tempOffset, tempDecimals));
    if (const float value = console.barometer(); Valid(value))
        post("pressure", now, value);

    const float speed = console.value(VantageValue::WindSpeed);
    const float average = console.value(VantageValue::WindAverage);
    const std::int16_t direction = console.windDirection();
    // Wind needs speed, average and direction together, and rain needs both total and rate. If any
    // part is missing, the whole message is dropped.
    if (Valid(speed) && Valid(average) && Valid(std::int32_t{direction}))
        post("wind", now, RoundedTo(speed, units.windDecimals()), RoundedTo(average, units.windDecimals()), direction);

    const float rainTotal = console.value(VantageValue::RainTotal);
    const float rainRate = console.value(VantageValue::RainRate);
    if (Valid(rainTotal) && Valid(rainRate))
        post("rain", now, RoundedTo(rainTotal, units.rainDecimals()), RoundedTo(rainRate, units.rainDecimals()));

    if (const float value = console.windChill(); Valid(value))
        post("windchill", now, RoundedTo(value, tempDecimals));
    if (const float value = console.value(VantageValue::Evapotranspiration); Valid(value))
        post("ET", now, value);
    if (const float value = console.value(VantageValue::UvIndex); Valid(value))
        post("UV", now, value);
    if (const std::int16_t value = console.solarRadiation(); Valid(std::int32_t{value}))
        post("SolarRad", now, 0.0f, 0.0f, value);
    if (const float value = console.value(VantageValue::ConsoleBatteryVolts); Valid(value))
        post("conbat", kUnstamped, value);
    if (VantageText text = console.text(VantageTextKind::TransmitterBattery); Valid(text.result))
        post("txbat", kUnstamped, 0.0f, 0.0f, 0, std::move(text.text));
    if (VantageText text = console.text(VantageTextKind::Forecast); Valid(text.result))
        post("forecast", kUnstamped, 0.0f, 0.0f, 0, std::move(text.text));
    if (VantageText text = console.text(VantageTextKind::PressureTrend); Valid(text.result))
        post("presstrend", kUnstamped, 0.0f, 0.0f, 0, std::move(text.text));
    // Posted at the end of every poll that loaded data, whatever readings were missing.
    post("statuspanel", kUnstamped, 0.0f);
}

VantageReader::VantageReader(ReaderSettings settings, ReaderContext& context, VantageConsoleFactory makeConsole)
    : m_settings(std::move(settings))
    , m_context(context)
    , m_makeConsole(std::move(makeConsole))
    , m_live(m_settings, context.clock, [&buffer = context.buffer](std::unique_ptr<TThreadMessage> message) {
        // Live messages go straight into the context's buffer through the captured reference.
        buffer.post(std::move(message));
    })
{
}

VantageReader::~VantageReader()
{
    stop();
}

void VantageReader::log(const QString& text) const
{
    m_context.programLog.LogMessage(text);
}

void VantageReader::start()
{
    // Each start repeats the whole start-up from the last update the view shows. Live polling then
    // waits until finishStartUp sets m_initialised again.
    m_initialised = false;
    m_phase = Phase::Starting;
    m_lastUpdate = m_context.view.conditions().lastUpdateTime;
    m_context.threads.davis.start([this](const std::stop_token& stop) { cycle(stop); },
                                  [this](const QString& error) { log(error); },
                                  // The port closes on the thread it was opened on.
                                  [this] { m_console.reset(); });
}

void VantageReader::stop()
{
    m_context.threads.davis.terminate();
    m_initialised = false;
}

void VantageReader::cycle(const std::stop_token& stop)
{
    // cycle runs repeatedly on the station thread. Only the first cycle after start does start-up
    // work.
    switch (m_phase) {
    case Phase::Starting:
        startUp(stop);
        return;
    case Phase::Live:
        // From the end of startUp until the catch-up finishes, the phase is already Live but the
        // flag is still false, so those cycles skip polling.
        if (m_initialised)
            m_live.run(*m_console);
        return;
    case Phase::Idle:
        return;
    }
}

void VantageReader::startUp(const std::stop_token& stop)
{
    // Set first, so that if start-up fails, later cycles do nothing.
    m_phase = Phase::Idle;
    EngineHub& hub = m_context.hub;
    // Each start-up builds a new console bound to this thread's stop token. Its download
    // percentages are forwarded to the hub as catch-up progress.
    m_console = m_makeConsole(VantageConsoleHooks{stop, [&hub](int percent) { hub.postCatchUpProgress(percent); }});
    VantageOperations& console = *m_console;
    // A negative code from opening or initialising ends start-up through failStartUp, which also
    // asks the thread to end.
    if (const std::int16_t opened = console.openPort(m_settings.serialDevice, kBaudRate); opened < 0) {
        failStartUp(opened);
        return;
    }
    if (const std::int16_t initialised = console.initialiseStation(); initialised < 0) {
        failStartUp(initialised);
        return;
    }
    if (!console.lastError().isEmpty())
        log(QStringLiteral("VP2: ") + console.lastError());
    console.setUnits(VantageUnitsRecordFor(m_settings.units.choice(), m_settings.altitudeInFeet));
    if (m_settings.syncConsoleClock) {
        log(QStringLiteral("VP2: Setting station clock"));
        const TDateTime now = m_context.clock.now();
        const QDate date = DateOf(now);
        const int minutes = MinuteOfDay(now);
        // The clock record takes minute, hour, day, month and year, the same order as the archive
        // query.
        console.setConsoleClock(VantageClockRecord{minutes % 60, minutes / 60, date.day(), date.month(), date.year()});
        if (!console.lastError().isEmpty())
            log(QStringLiteral("VP2: ") + console.lastError());
    }

    const RegionalSettings& regional = m_settings.units.regional();
    const VantageLog logLine = [this](const QString& text) { log(text); };
    std::vector<VantageArchiveRecord> archive;
    // Without the data logger no archive is read. The rain total and the replay still run, so the
    // catch-up starts with no records.
    if (m_settings.useDataLogger) {
        m_context.hub.postCatchUpStarted();
        log(QStringLiteral("VP2: Downloading history from ") + DateTimeLogText(m_lastUpdate, regional));
        archive = SelectVantageHistory(console, m_lastUpdate, regional, logLine);
    }
    // The console's rain total now: the base of the catch-up's rain counter
    // and the counter the live readings go on from.
    const float rainTotal = console.loadCurrentData() >= 0 ? console.value(VantageValue::RainTotal) : kVantageNoValue;
    // The converted history moves to the reader's thread. replay runs there through the queued
    // call, after this cycle has returned.
    auto downloaded = std::make_shared<Downloaded>();
    downloaded->records = VantageHistoryData(archive, rainTotal, m_settings, logLine);
    if (Valid(rainTotal))
        downloaded->rainTotal = rainTotal;
    m_phase = Phase::Live;
    QMetaObject::invokeMethod(this, [this, downloaded] { replay(std::move(*downloaded)); }, Qt::QueuedConnection);
}

void VantageReader::failStartUp(std::int16_t code)
{
    // m_console is still set here, because startUp created it before either failing call.
    if (!m_console->lastError().isEmpty())
        log(QStringLiteral("VP2: ") + m_console->lastError());
    m_console.reset();
    const QString text =
        QStringLiteral("Error %1 while trying to initialise the station. Please check your connections and settings.")
            .arg(code);
    log(text);
    m_context.hub.postStationMessage(text);
    // The live loop stays idle for good; the thread need not wake for it.
    m_context.threads.davis.requestEnd();
}

void VantageReader::replay(Downloaded downloaded)
{
    // A missing rain total stays empty, and finishStartUp logs the error for it.
    m_rainTotal = downloaded.rainTotal;
    // The catch-up calls finishStartUp when it completes, and that call ends the start-up.
    m_catchUp = m_context.makeCatchUp(QStringLiteral("VP2"), [this] { finishStartUp(); });
    m_catchUp->start(std::move(downloaded.records));
}

void VantageReader::finishStartUp()
{
    const QChar decimal = m_settings.units.regional().decimalSeparator;
    if (m_rainTotal) {
        log(QStringLiteral("VP2: Setting raintotal from current station value: ") + ShortestNumberText(*m_rainTotal, decimal));
        // A catch-up that began on another day than the today file's took its
        // rain-day start from the catch-up's own counter.
        const RainDayStart dayStart = m_catchUp->todayFileMatch() == HistoryCatchUp::TodayFileMatch::Differed
                                          ? RainDayStart::Follow
                                          : RainDayStart::IfUnknown;
        // The station counter is handed to the context, which returns the rain-day start it set,
        // if any; that value is only logged.
        if (const std::optional<float> set = m_context.takeStationRainCounter(m_rainTotal, dayStart))
            log(QStringLiteral("VP2: Setting raindaystart: ") + ShortestNumberText(*set, decimal));
    } else {
        log(QStringLiteral("VP2: Error reading current rain total from station"));
        // Without a total, the context is still called, with no counter.
        m_context.takeStationRainCounter(std::nullopt, RainDayStart::IfUnknown);
    }
    // From here on, Live cycles poll the console, since the history replay has finished.
    m_initialised = true;
    m_context.startTimedWork();
    log(QStringLiteral("VP2: End of history download"));
}

}  // namespace brezmor
