/*
 * Builds the xAP heartbeat and weather report as text and sends each one as a single UDP datagram.
 * The free functions only format: XapSource names the sender, and XapHeartbeat and
 * XapWeatherReport build line-feed-joined blocks from the UID, the source and the current
 * conditions. XapBroadcaster keeps a copy of the xAP settings and a source fixed at construction.
 * startUp sends one heartbeat; minute sends the heartbeat and then, once a reading has arrived,
 * the report. send reads the address and port from the copy for each message and returns the
 * reason for any failure, which the callers write to the program log.
 */
#include "services/xap.h"

#include "core/diagnostics.h"
#include "core/weather_view.h"
#include "platform/clock.h"
#include "services/service_numbers.h"

#include <QHostAddress>
#include <QStringList>

namespace brezmor {
namespace {

QString Identifier(const QString& uid)
{
    // The UID is wrapped as given: the default "4375" gives "uid=FF437500".
    return QStringLiteral("uid=FF") + uid + QStringLiteral("00");
}

// Wind, temperature and dew point: 3 significant digits; pressure 5.
QString Short(float value)
{
    return PointDecimal(value, 3, 1);
}

}  // namespace

QString XapSource(const QString& hostName)
{
    // An empty host name becomes "unknown", so the source never ends in a bare dot.
    return QStringLiteral("quillbrook.brezmor.") + (hostName.isEmpty() ? QStringLiteral("unknown") : hostName);
}

QString XapHeartbeat(const QString& uid, const QString& source)
{
    // The lines are joined without a final LF, which send adds. interval=60 matches the heartbeat
    // that minute sends once a minute.
    return QStringList{QStringLiteral("xap-hbeat"),
                       QStringLiteral("{"),
                       QStringLiteral("v=12"),
                       QStringLiteral("hop=1"),
                       Identifier(uid),
                       QStringLiteral("class=xap-hbeat.alive"),
                       QStringLiteral("source=") + source,
                       QStringLiteral("interval=60"),
                       QStringLiteral("}")}
        .join(u'\n');
}

QString XapWeatherReport(const QString& uid, const QString& source, const WeatherView& view, TDateTime utcNow)
{
    const CurrentConditions& c = view.conditions();
    const Units& u = view.units();
    // The dew point is held as a double, while the unit conversions take a float.
    const auto dew = static_cast<float>(c.dewPoint);
    // WindDirD is the current bearing, while WindDirC is the compass point of the average bearing.
    // Pressure alone gets PointDecimal's 5 rather than 3.
    return QStringList{QStringLiteral("xap-header"),
                       QStringLiteral("{"),
                       QStringLiteral("v=12"),
                       QStringLiteral("hop=1"),
                       Identifier(uid),
                       QStringLiteral("class=weather.report"),
                       QStringLiteral("source=") + source,
                       QStringLiteral("}"),
                       QStringLiteral("weather.report"),
                       QStringLiteral("{"),
                       QStringLiteral("UTC=") + TimeOf(utcNow).toString(QStringLiteral("HH:mm")),
                       QStringLiteral("DATE=") + DateOf(utcNow).toString(QStringLiteral("yyyyMMdd")),
                       QStringLiteral("WindM=") + Short(u.UserWindToMPH(c.windAverage)),
                       QStringLiteral("WindK=") + Short(u.UserWindToKPH(c.windAverage)),
                       QStringLiteral("WindGustsM=") + Short(u.UserWindToMPH(c.windGust)),
                       QStringLiteral("WindGustsK=") + Short(u.UserWindToKPH(c.windGust)),
                       QStringLiteral("WindDirD=") + view.displayText(Display::Bearing),
                       QStringLiteral("WindDirC=") + view.displayText(Display::AverageBearingCompass),
                       QStringLiteral("TempC=") + Short(u.UserTempToC(c.outdoorTemp)),
                       QStringLiteral("TempF=") + Short(u.UserTempToF(c.outdoorTemp)),
                       QStringLiteral("DewC=") + Short(u.UserTempToC(dew)),
                       QStringLiteral("DewF=") + Short(u.UserTempToF(dew)),
                       QStringLiteral("AirPressure=") + PointDecimal(u.PressureInMB(c.pressure), 5, 1),
                       QStringLiteral("}")}
        .join(u'\n');
}

// The source is built once from the host name, and setSettings leaves it unchanged.
XapBroadcaster::XapBroadcaster(ServiceContext context, const ServiceSettings& settings, const QString& hostName)
    : m_context(std::move(context)), m_settings(settings.xap), m_source(XapSource(hostName))
{
}

void XapBroadcaster::setSettings(const ServiceSettings& settings)
{
    // Only the xAP part is kept. Enabled, UID, address and port all take effect at the next
    // message.
    m_settings = settings.xap;
}

void XapBroadcaster::startUp()
{
    if (!m_settings.enabled)
        return;
    // A failed start-up heartbeat is only logged; minute goes on sending every minute.
    if (const auto error = send(XapHeartbeat(m_settings.uid, m_source)))
        m_context.programLog.LogMessage(QStringLiteral("Unable to send xAP heartbeat: ") + *error);
}

void XapBroadcaster::minute()
{
    if (!m_settings.enabled)
        return;
    // The heartbeat goes out even before the first reading arrives. Its failure does not hold back
    // the report.
    if (const auto error = send(XapHeartbeat(m_settings.uid, m_source)))
        m_context.programLog.LogMessage(QStringLiteral("xapHeartbeat failed: ") + *error);
    if (!m_context.view.readingArrived())
        return;
    const QString report = XapWeatherReport(m_settings.uid, m_source, m_context.view, m_context.clock.utcNow());
    if (const auto error = send(report))
        m_context.programLog.LogMessage(QStringLiteral("xap report failed: ") + *error);
}

std::optional<QString> XapBroadcaster::send(const QString& message)
{
    // The address is parsed anew for every message. Only an IP address is accepted: a host name
    // gives a null address, and then nothing is sent.
    const QHostAddress address(m_settings.address.trimmed());
    if (address.isNull())
        return QStringLiteral("the address \"%1\" is not an IP address").arg(m_settings.address);
    const std::optional<std::uint16_t> port = ParsePort(m_settings.port);
    if (!port)
        return QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(m_settings.port);
    // The LF ends the last line of the block.
    const QByteArray datagram = message.toUtf8() + '\n';
    // writeDatagram returns the number of bytes sent, or -1. Anything short of the whole datagram
    // counts as a failure and returns the socket's error text.
    if (m_socket.writeDatagram(datagram, address, *port) != datagram.size())
        return m_socket.errorString();
    return std::nullopt;
}

}  // namespace brezmor
