/*
 * Reads a WS2300 station over a serial line on the reader's own thread. The first turn opens the
 * port, downloads logged history newer than the last update, converts it with Ws2300CatchUpRecords
 * and queues it to the main thread for the catch-up. It then blocks on a mutex and condition
 * variable until catchUpFinished sets the flag. Once the link is open, each turn runs readCycle,
 * which reads the current values one field at a time, converts them to the configured units and
 * posts them to the message buffer. A value that fails to read or decode is skipped rather than
 * posted.
 */
#include "stations/ws2300_reader.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/messages.h"
#include "core/text_format.h"
#include "core/weather_view.h"
#include "platform/clock.h"
#include "serial/qt_serial_link.h"
#include "stations/ws2300_link.h"

#include <cmath>

namespace brezmor {
namespace {

// The wind chill formula takes km/h: 5 m/s becomes 18 km/h.
constexpr double kKphPerMs = 3.6;
// With the wind chill calculated by the program, a record's temperature
// outside these bounds (in the configured unit) offers none.
constexpr float kLowestChillTemp = -50.0f;
constexpr float kHighestChillTemp = 70.0f;

// 2400 baud, eight data bits, no parity and one stop bit, used for each open attempt.
const SerialSettings kLineSettings{2400, 8, SerialParity::None, SerialStopBits::One};

// The station's software has always divided by the standard 33.8638864 hPa
// to the inch, where the program's general conversion takes 33.86: a
// WS2300's readings stay as they always were.
constexpr double kHpaPerInchOfMercury = 33.8638864;

// Converts only when inches of mercury is chosen, e.g. 1013.25 hPa / 33.8638864 ≈ 29.92 inHg; any
// other choice gets the hectopascals unchanged.
float PressureToUser(const Units& units, double pressureHpa)
{
    const bool inches = units.choice().pressure == static_cast<int>(PressureUnit::InchesOfMercury);
    return static_cast<float>(inches ? pressureHpa / kHpaPerInchOfMercury : pressureHpa);
}

// Integer division floors, so 2 of 3 gives 66; an empty total counts as finished (100) instead of
// dividing by zero.
int Percent(std::size_t done, std::size_t total)
{
    return total == 0 ? 100 : static_cast<int>(done * 100 / total);
}

// The history's rain counter, oldest first, unwrapped and on the base of the
// live total when there is one.
std::vector<double> HistoryRainMm(std::span<const Ws2300LoggedRecord> newestFirst,
                                  std::optional<double> liveRainTotalMm)
{
    // Walks from the oldest record. With a wrap size W, a reading that falls more than W/2 below
    // the previous unwrapped value counts as a wrap: readings W-2 then 1 give 1 < W-2-W/2, so W is
    // added and 1 becomes W+1. A smaller fall is kept as it is.
    std::vector<double> rain;
    rain.reserve(newestFirst.size());
    double wraps = 0.0;
    for (auto logged = newestFirst.rbegin(); logged != newestFirst.rend(); ++logged) {
        const double counter = logged->record.rainMm;
        if (!rain.empty() && counter + wraps < rain.back() - kWs2300HistoryRainWrapMm / 2)
            wraps += kWs2300HistoryRainWrapMm;
        rain.push_back(counter + wraps);
    }
    // Shifts every value by the same amount so the newest equals the live total: with live 512.4
    // and newest 37.2 the offset is 475.2. The rises between records, and so the rain rates, stay
    // unchanged.
    if (liveRainTotalMm && !rain.empty()) {
        const double offset = *liveRainTotalMm - rain.back();
        for (double& total : rain)
            total += offset;
    }
    return rain;
}

}  // namespace

// Builds records oldest first, walking the input in reverse, the same order HistoryRainMm produced
// its values in.
std::vector<THistoryData> Ws2300CatchUpRecords(std::span<const Ws2300LoggedRecord> newestFirst,
                                               double pressureOffsetHpa, const ReaderSettings& settings,
                                               std::optional<double> liveRainTotalMm)
{
    const Units& units = settings.units;
    const std::vector<double> rainMm = HistoryRainMm(newestFirst, liveRainTotalMm);
    std::vector<THistoryData> records;
    records.reserve(newestFirst.size());
    std::optional<float> previousRain;
    for (auto logged = newestFirst.rbegin(); logged != newestFirst.rend(); ++logged) {
        const Ws2300HistoryRecord& fields = logged->record;
        THistoryData record;
        record.time = logged->time;
        record.intervalMinutes = logged->intervalMinutes;
        record.indoorHumidity = fields.indoorHumidityPct;
        record.outdoorHumidity = fields.outdoorHumidityPct;
        const float outdoorTemp = units.TempCToUser(static_cast<float>(fields.outdoorTempC));
        record.outdoorTemp = outdoorTemp;

        const float speed = units.WindMSToUser(static_cast<float>(fields.windSpeedMs));
        // The direction is a whole number of 22.5° points: halves go to the even degree.
        record.wind = THistoryData::Wind{speed, speed, static_cast<int>(std::nearbyint(fields.windDirectionDeg))};

        // records.size() is the index of the record being built, which lines up with rainMm
        // because both are filled oldest first, one per record.
        const float rain = units.RainMMToUser(static_cast<float>(rainMm[records.size()]));
        // The first record has no predecessor, so its rise is zero.
        const float rise = previousRain ? rain - *previousRain : 0.0f;
        previousRain = rain;
        // Scales the rise to an hourly rate: 0.5 over a 30-minute interval gives 1.0 per hour. An
        // interval below one minute gives 0 instead of dividing by zero or by a negative number.
        const float ratePerHour =
            logged->intervalMinutes < 1 ? 0.0f : rise * 60.0f / static_cast<float>(logged->intervalMinutes);
        record.rain = THistoryData::Rain{rain, ratePerHour};

        // A dew point that is not finite leaves the record's dew point unset.
        const double dewPointC = Ws2300HistoryDewPointC(fields.outdoorTempC, fields.outdoorHumidityPct);
        if (std::isfinite(dewPointC))
            record.dewPoint = CalibrateTemperature(units.TempCToUser(static_cast<float>(dewPointC)), settings.tempMult,
                                                   settings.tempOffset);
        // With the program's own wind chill off, every record gets the station's chill. With it
        // on, only temperatures strictly between the bounds do, so exactly 70 gets none. The
        // formula takes Celsius and km/h and converts the result afterwards.
        if (!settings.calculatedWindChill || (outdoorTemp > kLowestChillTemp && outdoorTemp < kHighestChillTemp))
            record.windChill = units.TempCToUser(
                static_cast<float>(Ws2300HistoryWindChillC(fields.outdoorTempC, fields.windSpeedMs * kKphPerMs)));
        record.indoorTemp = units.TempCToUser(static_cast<float>(fields.indoorTempC));
        // The offset is added in hectopascals before conversion, so the inch divisor applies to
        // the sum.
        record.pressure = PressureToUser(units, fields.absolutePressureHpa + pressureOffsetHpa);
        records.push_back(record);
    }
    return records;
}

// Holds references taken from the context, so everything the context refers to must outlive the
// reader.
Ws2300Reader::Ws2300Reader(ReaderSettings settings, ReaderContext& context, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_buffer(context.buffer),
      m_clock(context.clock),
      m_programLog(context.programLog),
      m_debugLog(context.debugLog),
      m_hub(context.hub),
      m_startTimedWork(context.startTimedWork),
      m_makeCatchUp(context.makeCatchUp),
      m_view(context.view),
      m_thread(context.threads.ws2300)
{
}

Ws2300Reader::~Ws2300Reader()
{
    // Ends the thread before the members go away, because the thread's callbacks capture this.
    stop();
}

void Ws2300Reader::start()
{
    // Taken on the calling thread before the reader's thread starts; the history walk reads this
    // copy.
    m_lastUpdate = m_view.conditions().lastUpdateTime;
    // The three callbacks are the turn body, an error sink to the program log, and closePort when
    // the thread ends.
    m_thread.start([this](const std::stop_token& stop) { turn(stop); },
                   [this](const QString& error) { m_programLog.LogMessage(error); }, [this] { closePort(); });
}

void Ws2300Reader::stop()
{
    m_thread.terminate();
}

void Ws2300Reader::turn(const std::stop_token& stop)
{
    // m_link is null only until the first successful open, so the history download and catch-up
    // run once per thread run.
    if (!m_link) {
        if (!openPort()) {
            // The open failure has already been logged and posted; the thread is asked to end.
            m_thread.requestEnd();
            return;
        }
        std::vector<THistoryData> records = downloadHistory(stop);
        // When stopped during the download, nothing is queued and no catch-up is waited for.
        if (stop.stop_requested())
            return;
        // The records move into a lambda queued onto this object's thread, so replay and the
        // catch-up run on the main thread rather than here.
        QMetaObject::invokeMethod(
            this, [this, records = std::move(records)]() mutable { replay(std::move(records)); },
            Qt::QueuedConnection);
        // Returns false only when a stop is requested before the catch-up finishes.
        if (!waitForCatchUp(stop))
            return;
    }
    readCycle(stop);
}

bool Ws2300Reader::openPort()
{
    const QString device = m_settings.serialDevice;
    m_programLog.LogMessage(QStringLiteral("WS2300: Attempting open on ") + device);
    m_port = std::make_unique<QtSerialLink>();
    // A set SerialStatus means failure. The port is dropped so no half-open port remains.
    if (const SerialStatus failure = m_port->open(device, kLineSettings)) {
        const QString text = CannotOpenSerialPortText() + QStringLiteral(" Error message: ") + failure->message;
        m_programLog.LogMessage(QStringLiteral("WS2300: ") + text);
        m_hub.postStationMessage(text);
        m_port.reset();
        return false;
    }
    m_programLog.LogMessage(QStringLiteral("WS2300: ComPort opened"));
    // The station's interface draws its power from RTS with DTR low. A
    // pseudo-terminal has neither line, so a refusal only goes to the trace.
    for (const SerialStatus& refused : {m_port->setDtr(false), m_port->setRts(true)}) {
        if (refused)
            m_debugLog.writeLine(QStringLiteral("WS2300: ") + refused->message);
    }
    // The link refers to the port, which is why closePort resets the link first.
    m_link = std::make_unique<Ws2300Link>(*m_port, m_programLog, m_debugLog);
    // Posted on each successful open, whether or not the data logger is used.
    m_hub.postCatchUpStarted();
    return true;
}

void Ws2300Reader::closePort()
{
    m_link.reset();
    m_port.reset();
}

void Ws2300Reader::debug(const char* text)
{
    m_debugLog.writeLine(QString::fromLatin1(text));
}

template <typename Value>
std::optional<Value> Ws2300Reader::readValue(Ws2300Field field,
                                             Ws2300Decoded<Value> (*decode)(std::span<const std::uint8_t>),
                                             const std::stop_token& stop)
{
    // A failed read and a decode fault both give nullopt, so callers cannot tell them apart.
    const std::optional<std::vector<std::uint8_t>> bytes = m_link->read(field, stop);
    if (!bytes)
        return std::nullopt;
    const Ws2300Decoded<Value> decoded = decode(*bytes);
    if (const Value* value = std::get_if<Value>(&decoded))
        return *value;
    return std::nullopt;
}

std::vector<THistoryData> Ws2300Reader::downloadHistory(const std::stop_token& stop)
{
    // With the logger unused the result is empty, and the catch-up still runs with no records.
    if (!m_settings.useDataLogger)
        return {};
    const std::optional<std::vector<std::uint8_t>> detailBytes = m_link->read(kWs2300HistoryDetails, stop);
    // A missing read is mapped to a fault, so one check covers both failures.
    const Ws2300Decoded<Ws2300HistoryDetails> details =
        detailBytes ? DecodeWs2300HistoryDetails(*detailBytes) : Ws2300Decoded<Ws2300HistoryDetails>(Ws2300Fault::TooShort);
    if (!std::holds_alternative<Ws2300HistoryDetails>(details)) {
        // A failure caused by stopping is not logged.
        if (!stop.stop_requested())
            m_programLog.LogMessage(QStringLiteral("WS2300: failed to read history details"));
        return {};
    }

    const Units& units = m_settings.units;
    double offsetHpa = 0.0;
    if (const std::optional<double> offset = readValue(kWs2300PressureOffset, DecodeWs2300PressureOffsetHpa, stop)) {
        offsetHpa = *offset;
        m_programLog.LogMessage(
            QStringLiteral("WS2300: Pressure offset = ")
            + ShortestNumberText(PressureToUser(units, offsetHpa), units.regional().decimalSeparator));
    } else {
        m_programLog.LogMessage(QStringLiteral("WS2300: failed to read pressure offset"));
    }
    m_programLog.LogMessage(QStringLiteral("WS2300: Downloading history data"));
    // detailBytes holds a value here, because details can only hold Ws2300HistoryDetails if the
    // bytes were read.
    m_programLog.LogMessage(QStringLiteral("WS2300 History Details: Data: ") + Ws2300HexBytes(*detailBytes));

    const std::optional<std::vector<Ws2300LoggedRecord>> logged = downloadRecords(std::get<Ws2300HistoryDetails>(details), stop);
    // A failed record download gives no records at all.
    if (!logged)
        return {};
    debug("WS2300: Reading rain total");
    const std::optional<double> rainTotalMm = readValue(kWs2300RainTotal, DecodeWs2300RainMm, stop);
    // The failure is logged only when there were records to rebase.
    if (!rainTotalMm && !logged->empty() && !stop.stop_requested())
        m_programLog.LogMessage(QStringLiteral("WS2300: failed to read rain total, history rain kept on its own counter"));
    return Ws2300CatchUpRecords(*logged, offsetHpa, m_settings, rainTotalMm);
}

std::optional<std::vector<Ws2300LoggedRecord>> Ws2300Reader::downloadRecords(const Ws2300HistoryDetails& details,
                                                                             const std::stop_token& stop)
{
    // The steps to read, worked out from the logger's details and the last update time.
    const std::vector<Ws2300HistoryStep> steps = Ws2300HistoryWalk(details, m_lastUpdate);
    std::vector<Ws2300LoggedRecord> logged;
    logged.reserve(steps.size());
    // Progress starts at 0 even when there are no steps to read.
    m_hub.postCatchUpProgress(0);
    for (const Ws2300HistoryStep& step : steps) {
        const Ws2300Field field = Ws2300HistoryRecordField(step.index);
        const std::optional<std::vector<std::uint8_t>> bytes = m_link->read(field, stop);
        if (!bytes) {
            // One record missing would leave a hole in the data log and a
            // wrong rain rate after it: nothing is replayed instead.
            if (!stop.stop_requested())
                m_programLog.LogMessage(QStringLiteral("WS2300: error reading history record"));
            return std::nullopt;
        }
        // The field's address is logged as four zero-padded hex digits.
        m_programLog.LogMessage(QStringLiteral("WS2300 History Record: Address: %1  Data: ")
                                    .arg(field.address, 4, 16, QLatin1Char('0'))
                                + Ws2300HexBytes(*bytes));
        const Ws2300Decoded<Ws2300HistoryRecord> record = DecodeWs2300HistoryRecord(*bytes);
        logged.push_back(Ws2300LoggedRecord{step.time, details.intervalMinutes, std::get<Ws2300HistoryRecord>(record)});
        // Reports progress after each record, e.g. 3 of 8 gives 37.
        m_hub.postCatchUpProgress(Percent(logged.size(), steps.size()));
    }
    return logged;
}

bool Ws2300Reader::waitForCatchUp(const std::stop_token& stop)
{
    std::unique_lock lock(m_catchUpMutex);
    // The stop_token overload needs condition_variable_any. It returns the flag's value, which is
    // false when a stop ends the wait first.
    return m_catchUpChanged.wait(lock, stop, [this] { return m_catchUpDone; });
}

void Ws2300Reader::replay(std::vector<THistoryData> records)
{
    // Makes a new catch-up for each replay; it calls catchUpFinished when done.
    m_catchUp = m_makeCatchUp(QStringLiteral("WS2300"), [this] { catchUpFinished(); });
    m_catchUp->start(std::move(records));
}

void Ws2300Reader::catchUpFinished()
{
    m_programLog.LogMessage(QStringLiteral("WS2300: Closing Please Wait form"));
    {
        // The flag is set under the mutex, so the waiting thread cannot check it and then miss the
        // notify.
        const std::lock_guard lock(m_catchUpMutex);
        m_catchUpDone = true;
    }
    m_catchUpChanged.notify_all();
    // Timed work starts only after the history has been replayed.
    m_startTimedWork();
}

void Ws2300Reader::post(const char* kind, float value1, int intValue, QString text)
{
    // Unstamped: the second value and the time are zero.
    m_buffer.post(std::make_unique<TThreadMessage>(
        TThreadMessage{QString::fromLatin1(kind), value1, 0.0f, intValue, std::move(text), 0.0}));
}

void Ws2300Reader::postStamped(const char* kind, float value1, float value2, int intValue)
{
    // Stamped with the clock's current time.
    m_buffer.post(std::make_unique<TThreadMessage>(
        TThreadMessage{QString::fromLatin1(kind), value1, value2, intValue, {}, m_clock.now()}));
}

void Ws2300Reader::readCycle(const std::stop_token& stop)
{
    const Units& units = m_settings.units;
    const auto temperature = [&](double tempC) { return units.TempCToUser(static_cast<float>(tempC)); };

    debug("WS2300: Reading indoor temp");
    if (const auto tempC = readValue(kWs2300IndoorTemp, DecodeWs2300TemperatureC, stop))
        post("intemp", temperature(*tempC));
    debug("WS2300: Reading outdoor temp");
    if (const auto tempC = readValue(kWs2300OutdoorTemp, DecodeWs2300OutdoorTemperatureC, stop))
        postStamped("outtemp", temperature(*tempC));
    debug("WS2300: Reading dewpoint");
    if (const auto tempC = readValue(kWs2300DewPoint, DecodeWs2300TemperatureC, stop))
        post("outdew", temperature(*tempC));

    debug("WS2300: Reading relative pressure");
    // A reading of zero or less is not posted.
    if (const auto pressureHpa = readValue(kWs2300RelativePressure, DecodeWs2300PressureHpa, stop);
        pressureHpa && *pressureHpa > 0.0)
        postStamped("pressure", PressureToUser(units, *pressureHpa));
    debug("WS2300: Reading press trend and forecast");
    if (const auto outlook = readValue(kWs2300TendencyForecast, DecodeWs2300TendencyForecast, stop)) {
        // Forecast and tendency travel as text.
        post("forecast", 0.0f, 0, outlook->forecast);
        post("presstrend", 0.0f, 0, outlook->tendency);
    }

    debug("WS2300: Reading indoor humidity");
    if (const auto humidity = readValue(kWs2300IndoorHumidity, DecodeWs2300HumidityPct, stop))
        post("inhum", 0.0f, *humidity);
    debug("WS2300: Reading outdoor humidity");
    if (const auto humidity = readValue(kWs2300OutdoorHumidity, DecodeWs2300HumidityPct, stop))
        post("outhum", 0.0f, *humidity);

    debug("WS2300: Reading wind speed");
    // Wind chill is read only when the wind read succeeds.
    if (const auto wind = readValue(kWs2300Wind, DecodeWs2300Wind, stop)) {
        const float speed = units.WindMSToUser(static_cast<float>(wind->speedMs));
        postStamped("wind", speed, speed, static_cast<int>(wind->directionDeg));
        debug("WS2300: Reading wind chill");
        if (const auto chillC = readValue(kWs2300WindChill, DecodeWs2300TemperatureC, stop))
            postStamped("windchill", temperature(*chillC));
    }

    debug("WS2300: Reading rain total");
    // Rain is posted only when both the total and the last hour read.
    if (const auto totalMm = readValue(kWs2300RainTotal, DecodeWs2300RainMm, stop)) {
        if (const auto lastHourMm = readValue(kWs2300RainLastHour, DecodeWs2300RainMm, stop))
            postStamped("rain", units.RainMMToUser(static_cast<float>(*totalMm)),
                        units.RainMMToUser(static_cast<float>(*lastHourMm)));
    }

    // Posted after every cycle, even one whose reads all failed, but not once a stop is requested.
    if (!stop.stop_requested())
        post("statuspanel");
}

}  // namespace brezmor
