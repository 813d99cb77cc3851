/*
 * Formats APRS weather reports and delivers them. AprsField turns each reading into a fixed-width
 * field, and AprsWeatherFields converts the view's readings to APRS units before formatting them.
 * AprsPacket and WxNowText both build on those fields, differing in rounding and layout.
 * AprsReporter is a state machine on the main thread: tick() starts a connection, and the socket
 * signals and two single-shot timers then move m_phase through Connecting, LoggedIn, Sent and
 * Closing. fail() and finish() return it to Idle so that the next tick can start.
 */
#include "services/aprs.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/text_format.h"
#include "core/weather_view.h"
#include "platform/clock.h"
#include "platform/atomic_file.h"
#include "platform/windows1252.h"
#include "services/service_numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brezmor {
namespace {

// This is the status-bar panel that shows "Updating APRS" while a report runs; finish() clears it.
constexpr int kStatusPanel = 1;

// Indexed by month - 1 in WxNowText, so month 1 gives "Jan".
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The software code after "eBrezmor", by [Station] Type.
QString SoftwareCode(int stationType)
{
    // Types without a code here give an empty string, so the packet then ends with a bare
    // "eBrezmor".
    switch (stationType) {
    case 0:
    case 1:
        return QStringLiteral("DsVP");
    case 2:
        return QStringLiteral("WMR928");
    case 3:
        return QStringLiteral("WM918");
    case 4:
    case 5:
        return QStringLiteral("EW");
    case 6:
        return QStringLiteral("WS2300");
    default:
        return {};
    }
}

QString Digits(double whole, int width)
{
    // Callers pass a value that is already whole and in range. With 'f' and 0 decimals it prints
    // without an exponent, and it is zero-padded to the width, so 7 at width 3 gives "007".
    return QString::number(whole, 'f', 0).rightJustified(width, u'0');
}

QString TwoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

}  // namespace

QString AprsField(double value, int width, AprsRounding rounding, AprsSign sign)
{
    if (!std::isfinite(value))
        return QString(width, u'.');
    // If NearestEven yields no value, the field falls back to 0.
    double whole = rounding == AprsRounding::Nearest ? NearestEven(value).value_or(0.0) : std::trunc(value);
    // -0.4 rounds to a negative zero, which would print as "-0".
    if (whole == 0.0)
        whole = 0.0;
    if (whole < 0.0 && sign == AprsSign::Signed) {
        // A signed negative keeps one character for the minus sign. At width 3 the largest is 99,
        // so -4.6 rounded to nearest gives "-05", and -150 gives "-99".
        const double largest = std::pow(10.0, width - 1) - 1.0;
        return u'-' + Digits(std::min(-whole, largest), width - 1);
    }
    const double largest = std::pow(10.0, width) - 1.0;
    // Everything else is clamped to 0 through 10^width - 1. At width 3, a negative unsigned value
    // prints "000" and 1234 prints "999".
    return Digits(std::clamp(whole, 0.0, largest), width);
}

AprsWeather AprsWeatherFields(const WeatherView& view, AprsRounding rounding)
{
    const CurrentConditions& c = view.conditions();
    const Units& u = view.units();
    const auto field = [rounding](double value, int width, AprsSign sign = AprsSign::Unsigned) {
        return AprsField(value, width, rounding, sign);
    };
    // Two digits carry 1-99 %, and "00" stands for 100 %.
    const int humidity = c.outdoorHumidity >= 100 ? 0 : std::max(c.outdoorHumidity, 1);
    AprsWeather weather;
    weather.direction = field(c.bearing, 3);
    weather.speed = field(u.UserWindToMPH(c.windAverage), 3);
    weather.gust = field(u.UserWindToMPH(c.windGust), 3);
    weather.temperature = field(u.UserTempToF(c.outdoorTemp), 3, AprsSign::Signed);
    // Rain and pressure are scaled before rounding: 0.12 inch becomes 12, printed "012", and
    // 1013.2 mb becomes 10132, five digits.
    weather.rainLastHour = field(static_cast<double>(u.UserRainToInches(c.rainLastHour)) * 100.0, 3);
    weather.rainToday = field(static_cast<double>(u.UserRainToInches(c.rainToday)) * 100.0, 3);
    weather.humidity = field(humidity, 2);
    weather.pressure = field(static_cast<double>(u.PressureInMB(c.pressure)) * 10.0, 5);
    return weather;
}

QString AprsLogin(const QString& callSign, const QString& passCode, const QString& version)
{
    return QStringLiteral("user ") + callSign + QStringLiteral(" pass ") + passCode + QStringLiteral(" vers Brezmor ")
           + version;
}

QString AprsPacket(const QString& callSign, const WeatherView& view, TDateTime utcNow, double latitude,
                   double longitude, int stationType)
{
    // The packet rounds to nearest while wxnow.txt cuts toward zero, so 45.6 °F is "046" here but
    // "045" in the file.
    const AprsWeather w = AprsWeatherFields(view, AprsRounding::Nearest);
    const QTime time = TimeOf(utcNow);
    // Only the day, hour and minute of the UTC time are sent, each as two digits before the 'z'.
    return callSign + QStringLiteral(">APRS,TCPXX*:@") + TwoDigits(DateOf(utcNow).day()) + TwoDigits(time.hour())
           + TwoDigits(time.minute()) + u'z' + LatitudeText(latitude) + u'/' + LongitudeText(longitude) + u'_'
           + w.direction + u'/' + w.speed + u'g' + w.gust + u't' + w.temperature + u'r' + w.rainLastHour + u'P'
           + w.rainToday + u'h' + w.humidity + u'b' + w.pressure + QStringLiteral("eBrezmor")
           + SoftwareCode(stationType);
}

QString WxNowText(const WeatherView& view, TDateTime localNow)
{
    const QDate date = DateOf(localNow);
    const QTime time = TimeOf(localNow);
    const AprsWeather w = AprsWeatherFields(view, AprsRounding::TowardZero);
    // The file uses local time, and its p field is always sent as dots, while P carries today's
    // rain.
    return QString::fromLatin1(kMonths[static_cast<std::size_t>(date.month() - 1)]) + u' ' + TwoDigits(date.day())
           + u' ' + QString::number(date.year()).rightJustified(4, u'0') + u' ' + TwoDigits(time.hour()) + u':'
           + TwoDigits(time.minute()) + QStringLiteral("\r\n") + w.direction + u'/' + w.speed + u'g' + w.gust + u't'
           + w.temperature + u'r' + w.rainLastHour + QStringLiteral("p...P") + w.rainToday + u'h' + w.humidity + u'b'
           + w.pressure + QStringLiteral(" \r\n");
}

void WriteWxNowFile(const ServiceContext& context)
{
    const QString text = WxNowText(context.view, context.clock.now());
    // A result that converts to true is taken as a failure; only the event is logged, not its
    // detail.
    if (WriteFileAtomically(context.programFolder + QStringLiteral("wxnow.txt"), toWindows1252(text), Durability::RenamedOnly))
        context.debugLog.writeLine(LongTimeNow(context) + QStringLiteral(" WXNow File Error"));
}

AprsReporter::AprsReporter(ServiceContext context, const ServiceSettings& settings, AprsTimings timings)
    : m_context(std::move(context)), m_settings(settings), m_timings(timings)
{
    // Both timers are single-shot. Each phase starts the one it needs, and finish() stops both, so
    // a stale time-out cannot act on a later report.
    m_connectTimer.setSingleShot(true);
    m_pauseTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &AprsReporter::connectTimedOut);
    connect(&m_pauseTimer, &QTimer::timeout, this, &AprsReporter::pauseEnded);
    connect(&m_socket, &QTcpSocket::connected, this, &AprsReporter::connected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &AprsReporter::socketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &AprsReporter::disconnected);
    // The server's replies are never read; they are not kept either.
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_socket.readAll(); });
}

void AprsReporter::setSettings(const ServiceSettings& settings)
{
    // A report already under way reads the new settings at its next step, such as the call sign
    // when the packet is built.
    m_settings = settings;
}

void AprsReporter::tick()
{
    // No report is made without a call sign, or before the view says a reading has arrived.
    if (m_settings.aprs.id.isEmpty() || !m_context.view.readingArrived())
        return;
    // Reports never overlap: a tick during a running report is logged and skipped, not queued.
    if (m_phase != Phase::Idle) {
        debugLine(QStringLiteral("APRS connect error: the previous report is still under way"));
        return;
    }
    showStatus(QStringLiteral("Updating APRS"));
    debugLine(LongTimeNow(m_context) + QStringLiteral(" Updating APRS"));
    // The port is checked before any network work, so a bad port fails at once, and fail() also
    // clears the status just shown.
    const std::optional<std::uint16_t> port = ParsePort(m_settings.aprs.port);
    if (!port) {
        fail(QStringLiteral("APRS connect error: "),
             QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(m_settings.aprs.port));
        return;
    }
    const QString server = m_settings.aprs.server.trimmed();
    if (server.isEmpty()) {
        fail(QStringLiteral("APRS connect error: "), QStringLiteral("no server is set"));
        return;
    }
    m_phase = Phase::Connecting;
    // The timer starts before connectToHost, so a host that never answers ends in connectTimedOut
    // after connectTimeout (20 s by default).
    m_connectTimer.start(m_timings.connectTimeout);
    m_socket.connectToHost(server, *port);
}

void AprsReporter::connected()
{
    m_connectTimer.stop();
    // On a short write, send() has already called fail(), which leaves the phase Idle, so nothing
    // more is done here.
    if (!send(AprsLogin(m_settings.aprs.id, m_settings.aprs.pass, m_context.version)))
        return;
    m_phase = Phase::LoggedIn;
    m_pauseTimer.start(m_timings.pause);
}

void AprsReporter::pauseEnded()
{
    // One timer serves both pauses, and the phase says which one ended. After LoggedIn the packet
    // goes out; after Sent the connection is closed.
    if (m_phase == Phase::LoggedIn) {
        // The packet is built here rather than in tick(), so it carries the readings and UTC
        // minute of the moment of sending.
        const QString packet = AprsPacket(m_settings.aprs.id, m_context.view, m_context.clock.utcNow(),
                                          m_settings.latitude, m_settings.longitude, m_settings.stationType);
        debugLine(packet);
        if (!send(packet))
            return;
        m_phase = Phase::Sent;
        m_pauseTimer.start(m_timings.pause);
    } else if (m_phase == Phase::Sent) {
        // In Closing, socket errors are ignored, and disconnected() then finishes the report.
        m_phase = Phase::Closing;
        m_socket.disconnectFromHost();
    }
}

bool AprsReporter::send(const QString& line)
{
    // The line goes out in Windows-1252 with CR LF. A write that queues fewer bytes than that, or
    // returns -1, counts as a failure.
    const QByteArray bytes = toWindows1252(line) + "\r\n";
    if (m_socket.write(bytes) == bytes.size())
        return true;
    fail(QStringLiteral("APRS send error: "), m_socket.errorString());
    return false;
}

void AprsReporter::socketError()
{
    // The phase picks the message prefix. fail() sets Idle before abort(), so errors raised by the
    // abort, and any during Closing, land in the silent cases.
    switch (m_phase) {
    case Phase::Connecting:
        fail(QStringLiteral("APRS connect error: "), m_socket.errorString());
        return;
    case Phase::LoggedIn:
    case Phase::Sent:
        fail(QStringLiteral("APRS send error: "), m_socket.errorString());
        return;
    case Phase::Idle:
    case Phase::Closing:
        return;
    }
}

void AprsReporter::disconnected()
{
    // Any disconnect outside Idle ends the report. In Idle, fail() has already cleaned up,
    // including after a disconnect caused by its own abort().
    if (m_phase != Phase::Idle)
        finish();
}

void AprsReporter::connectTimedOut()
{
    fail(QStringLiteral("APRS connect error: "),
         QStringLiteral("no connection within %1 ms").arg(m_timings.connectTimeout.count()));
}

void AprsReporter::fail(const QString& prefix, const QString& why)
{
    // The phase is set to Idle before abort(), so the signals the abort may emit are ignored by
    // socketError() and disconnected().
    debugLine(prefix + why);
    m_phase = Phase::Idle;
    m_socket.abort();
    finish();
}

void AprsReporter::finish()
{
    // Stopping both timers keeps a pending time-out from acting on the next report; clearing the
    // panel ends the "Updating APRS" status.
    m_connectTimer.stop();
    m_pauseTimer.stop();
    m_phase = Phase::Idle;
    showStatus(QString());
}

void AprsReporter::debugLine(const QString& line)
{
    m_context.debugLog.writeLine(line);
}

void AprsReporter::showStatus(const QString& text)
{
    Q_EMIT m_context.hub.statusPanelChanged(kStatusPanel, text);
}

}  // namespace brezmor
