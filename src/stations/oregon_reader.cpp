/*
 * Turns the serial bytes of an Oregon Scientific console into readings for the quantity handlers.
 * OregonReader opens the port, connects the link's dataAvailable signal and drains the port in
 * chunks into OregonReceiver::receive. The receiver feeds each byte to its console's assembler; a
 * completed frame goes through the checksum test, the decoder and handOver, in that order. A frame
 * split across two events still completes, because the assemblers keep the partial frame between
 * calls. The port must be opened by start before any bytes flow, and stop drops the signal
 * connection before it closes the link.
 */
#include "stations/oregon_reader.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/messages.h"
#include "core/units.h"
#include "platform/clock.h"
#include "serial/qt_serial_link.h"

#include <array>
#include <chrono>
#include <variant>

namespace brezmor {
namespace {

// Both consoles send on this one line setting, so the station type never changes it.
const SerialSettings kLineSettings{9600, 8, SerialParity::None, SerialStopBits::One};

// Enough for what arrives between two events at 9600 baud.
constexpr std::size_t kReadChunk = 256;

}  // namespace

// Only the two Oregon types assemble frames. Vantage Pro, Vantage Pro 2 and EasyWeather get a
// TraceOnly line naming their type. None, FineOffsetUsb and Ws2300 break out of the switch.
OregonDataAvailable OregonDataAvailableFor(StationType type)
{
    using Action = OregonDataAvailable::Action;
    switch (type) {
    case StationType::Wmr928:
        return {Action::Wmr928Frames, {}};
    case StationType::Wm918:
        return {Action::Wm918Frames, {}};
    case StationType::VantagePro:
        return {Action::TraceOnly, QStringLiteral("Direct Com port trigger for VP type")};
    case StationType::VantagePro2:
        return {Action::TraceOnly, QStringLiteral("Direct Com port trigger for VP2 type")};
    case StationType::EasyWeather:
        return {Action::TraceOnly, QStringLiteral("Direct Com port trigger for EW type")};
    case StationType::None:
    case StationType::FineOffsetUsb:
    case StationType::Ws2300:
        break;
    }
    // Reached by the three types that break out of the switch, and by any value outside the
    // enumerators.
    return {Action::Nothing, {}};
}

// The action is fixed here from the type and m_onData is const, so a receiver never switches
// console.
OregonReceiver::OregonReceiver(StationType type, Context context)
    : m_onData(OregonDataAvailableFor(type)), m_context(std::move(context))
{
}

// A batch may end mid-frame; the assembler keeps the partial frame and the next call continues it.
// A span returned by take stays valid only until the next take, so each frame is handled before
// the loop reads on.
void OregonReceiver::receive(std::span<const std::uint8_t> bytes)
{
    using Action = OregonDataAvailable::Action;
    switch (m_onData.action) {
    case Action::Wmr928Frames:
        // Only the WMR-928 path reports batch sizes; from onDataAvailable a batch is at most 256
        // bytes.
        if (debugWindowOpen())
            m_context.hub.postDebugWindowLine(QStringLiteral("Handle data, count=%1").arg(bytes.size()));
        for (const std::uint8_t byte : bytes) {
            if (const auto frame = m_wmr928.take(byte))
                takeWmr928Frame(*frame);
        }
        return;
    case Action::Wm918Frames:
        for (const std::uint8_t byte : bytes) {
            if (const auto frame = m_wm918.take(byte))
                takeWm918Frame(*frame);
        }
        return;
    case Action::TraceOnly:
        // One line per batch, not per byte, since the bytes themselves are ignored.
        m_context.debugLog.writeLine(m_onData.trace);
        return;
    case Action::Nothing:
        return;
    }
}

// The debug window only gets a fixed line; the cause always goes to the debug log, open window or
// not.
void OregonReceiver::readFailed(const QString& why)
{
    if (debugWindowOpen())
        m_context.hub.postDebugWindowLine(QStringLiteral("GetChar error"));
    m_context.debugLog.writeLine(why);
}

// Only Sound passes; TooShort, NoFrameStart and ChecksumMismatch all reject the frame. The hex and
// verdict lines are built only while the window is followed.
bool OregonReceiver::checked(std::span<const std::uint8_t> frame, const OregonFrameCheck& check)
{
    const bool sound = check.verdict == OregonFrameCheck::Verdict::Sound;
    if (debugWindowOpen()) {
        EngineHub& hub = m_context.hub;
        hub.postDebugWindowLine(OregonFrameHex(frame));
        hub.postDebugWindowLine(sound ? QStringLiteral("crc OK")
                                      : QStringLiteral("crc bad, got %1 expected %2")
                                            .arg(check.received)
                                            .arg(check.computed));
    }
    return sound;
}

// A sound frame whose decode yields an OregonFrameFault is dropped without a trace. That covers a
// wrong length or a type such as 2, 14 or 15 that carries nothing decoded.
void OregonReceiver::takeWmr928Frame(std::span<const std::uint8_t> frame)
{
    if (!checked(frame, CheckWmr928Frame(frame)))
        return;
    const Wmr928Decoded decoded = DecodeWmr928Frame(frame);
    if (const auto* reading = std::get_if<Wmr928Reading>(&decoded))
        handOver(*reading);
}

// Group bytes other than the five decoded ones pass the checksum but decode to a fault and are
// dropped here.
void OregonReceiver::takeWm918Frame(std::span<const std::uint8_t> frame)
{
    if (!checked(frame, CheckWm918Frame(frame)))
        return;
    const Wm918Decoded decoded = DecodeWm918Frame(frame);
    if (const auto* reading = std::get_if<Wm918Reading>(&decoded))
        handOver(*reading);
}

// hPa and mb are the same unit, so PressMBToUser takes the value unchanged. The trend text follows
// every pressure because these consoles send none (ownPressureTrendText is false for both).
void OregonReceiver::handOverPressure(int pressureHpa, TDateTime now)
{
    m_context.handlers.DoPressure(m_context.units.PressMBToUser(static_cast<float>(pressureHpa)), now);
    m_context.pressureTrendText();
}

// Every call for one frame shares a single time stamp, and exactly one variant branch runs. The
// battery bar and DoStatusPanel follow the values and close the cycle.
void OregonReceiver::handOver(const Wmr928Reading& reading)
{
    QuantityHandlers& h = m_context.handlers;
    const Units& units = m_context.units;
    const TDateTime now = m_context.clock.now();
    if (const auto* wind = std::get_if<Wmr928Wind>(&reading.values)) {
        h.DoWind(wind->directionDeg, units.WindMSToUser(wind->gustMs), units.WindMSToUser(wind->averageMs), now);
        // WMR-928 wind chill is always handed over, such as -3 °C from the header's example frame;
        // the WM-918 one may be absent.
        h.DoWindChill(units.TempCToUser(static_cast<float>(wind->windChillC)), now);
    } else if (const auto* rain = std::get_if<Wmr928Rain>(&reading.values)) {
        h.DoRain(units.RainMMToUser(static_cast<float>(rain->totalMm)),
                 units.RainMMToUser(static_cast<float>(rain->rateMmPerHour)), now);
    } else if (const auto* outdoor = std::get_if<Wmr928Outdoor>(&reading.values)) {
        // Humidity is a plain percent, so it needs no unit conversion.
        h.DoOutsideHumidity(outdoor->humidityPct);
        h.DoOutsideTemp(units.TempCToUser(outdoor->tempC), now);
        h.DoOutsideDewpoint(units.TempCToUser(static_cast<float>(outdoor->dewPointC)));
    } else {
        // The other three alternatives were tried above, so only Wmr928Indoor can remain and
        // std::get cannot throw.
        const auto& indoor = std::get<Wmr928Indoor>(reading.values);
        h.DoInsideTemp(units.TempCToUser(indoor.tempC));
        h.DoInsideHumidity(indoor.humidityPct);
        handOverPressure(indoor.pressureHpa, now);
        // Both indoor frames go through DoForecast, so the forecast reads
        // the same whichever frame brought it, and the program's own
        // forecast stays when the owner chose it.
        if (indoor.forecast)
            h.DoForecast(*indoor.forecast);
    }
    // The battery level runs from 0 (full) to 15 (empty); OregonBatteryPercent turns it into the
    // bar's percent for the sensor that sent the frame.
    Q_EMIT m_context.hub.sensorBatteryChanged(reading.sensor, OregonBatteryPercent(reading.batteryLevel));
    h.DoStatusPanel();
}

// WM-918 readings carry no battery level, so no battery bar changes. Outdoor temperature and wind
// chill are skipped when the decoder left them empty (at or below -50 °C and -70 °C).
void OregonReceiver::handOver(const Wm918Reading& reading)
{
    QuantityHandlers& h = m_context.handlers;
    const Units& units = m_context.units;
    const TDateTime now = m_context.clock.now();
    if (const auto* humidity = std::get_if<Wm918Humidity>(&reading)) {
        h.DoInsideHumidity(humidity->indoorPct);
        h.DoOutsideHumidity(humidity->outdoorPct);
    } else if (const auto* temperatures = std::get_if<Wm918Temperatures>(&reading)) {
        if (temperatures->outdoorC)
            h.DoOutsideTemp(units.TempCToUser(*temperatures->outdoorC), now);
        h.DoInsideTemp(units.TempCToUser(temperatures->indoorC));
    } else if (const auto* pressure = std::get_if<Wm918Pressure>(&reading)) {
        h.DoOutsideDewpoint(units.TempCToUser(static_cast<float>(pressure->dewPointC)));
        handOverPressure(pressure->pressureHpa, now);
        // Unlike the WMR-928's optional forecast, this one is always handed over, as "" when
        // lo(b6) is not one of the four known values.
        h.DoForecast(pressure->forecast);
    } else if (const auto* rain = std::get_if<Wm918Rain>(&reading)) {
        h.DoRain(units.RainMMToUser(static_cast<float>(rain->totalMm)),
                 units.RainMMToUser(static_cast<float>(rain->rateMmPerHour)), now);
    } else {
        // Of the five alternatives only Wm918Wind remains here.
        const auto& wind = std::get<Wm918Wind>(reading);
        h.DoWind(wind.directionDeg, units.WindMSToUser(wind.gustMs), units.WindMSToUser(wind.averageMs), now);
        if (wind.windChillC)
            h.DoWindChill(units.TempCToUser(static_cast<float>(*wind.windChillC)), now);
    }
    h.DoStatusPanel();
}

// Asked once per batch in receive and once per frame in checked.
bool OregonReceiver::debugWindowOpen() const
{
    return m_context.hub.debugWindowFollowed();
}

// The receiver's Units reference points into m_settings, this reader's own copy, so it lives as
// long as the reader. This relies on m_settings being declared before m_receiver, because members
// are initialised in declaration order.
OregonReader::OregonReader(ReaderSettings settings, const ReaderContext& context, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_programLog(context.programLog),
      m_hub(context.hub),
      m_startTimedWork(context.startTimedWork),
      m_receiver(m_settings.type, OregonReceiver::Context{context.handlers, m_settings.units, context.clock,
                                                          context.hub, context.debugLog, context.pressureTrendText})
{
}

// stop returns at once when the reader was never started or is already stopped, so destruction is
// always a valid place to call it.
OregonReader::~OregonReader()
{
    stop();
}

QString OregonReader::logPrefix() const
{
    // Every type other than Wm918 logs as WMR928.
    return m_settings.type == StationType::Wm918 ? QStringLiteral("WM918: ") : QStringLiteral("WMR928: ");
}

// On failure the link is destroyed, m_portOpen stays false so stationStarted reports false, and
// neither the connection nor startTimedWork happens. The owner sees only CannotOpenSerialPortText;
// the port's own message goes to the program log. On success the signal is connected before the
// timed work starts.
void OregonReader::start()
{
    const QString device = m_settings.serialDevice;
    m_programLog.LogMessage(logPrefix() + QStringLiteral("Attempting open on ") + device);
    m_link = std::make_unique<QtSerialLink>();
    // A status that holds a value is a failure and carries the port's message.
    if (const SerialStatus failure = m_link->open(device, kLineSettings)) {
        m_link.reset();
        const QString text = CannotOpenSerialPortText();
        m_programLog.LogMessage(logPrefix() + text + QStringLiteral(" (") + failure->message + u')');
        m_hub.postStationMessage(text);
        return;
    }
    m_portOpen = true;
    m_programLog.LogMessage(logPrefix() + QStringLiteral("ComPort opened"));
    connect(m_link.get(), &SerialLink::dataAvailable, this, &OregonReader::onDataAvailable);
    m_startTimedWork();
}

// Disconnecting first means no onDataAvailable can run against a link that is closing.
void OregonReader::stop()
{
    if (!m_link)
        return;
    m_link->disconnect(this);
    m_link->close();
    m_link.reset();
}

// m_reading guards against re-entry. Each zero-timeout read returns what is waiting: with 300
// bytes waiting, the loop reads 256, then 44, then 0 and stops. An error passes its message on and
// ends the loop. The buffer is local, but frames survive because the assembler copies every byte
// into its own array.
void OregonReader::onDataAvailable()
{
    if (m_reading || !m_link)
        return;
    m_reading = true;
    std::array<std::uint8_t, kReadChunk> buffer{};
    for (;;) {
        const SerialCount read = m_link->read(buffer, std::chrono::milliseconds(0));
        if (const auto* failure = std::get_if<SerialError>(&read)) {
            m_receiver.readFailed(failure->message);
            break;
        }
        const std::size_t count = std::get<std::size_t>(read);
        if (count == 0)
            break;
        m_receiver.receive(std::span<const std::uint8_t>(buffer.data(), count));
    }
    m_reading = false;
}

}  // namespace brezmor
