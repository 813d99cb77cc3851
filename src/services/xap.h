#pragma once

#include "platform/datetime.h"
#include "services/service_settings.h"

#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <optional>

namespace brezmor {

class WeatherView;

// The source address of every message: "quillbrook.brezmor." and the
// computer's network name, "unknown" when it has none.
[[nodiscard]] QString XapSource(const QString& hostName);

// The heartbeat, lines joined by LF, up to its closing "}" (the datagram
// adds the last LF):
//   xap-hbeat / { / v=12 / hop=1 / uid=FF437500 / class=xap-hbeat.alive /
//   source=quillbrook.brezmor.HOST / interval=60 / }
[[nodiscard]] QString XapHeartbeat(const QString& uid, const QString& source);

// The weather report: the xap-header block, then the weather.report block
// with the UTC time ("hh:mm") and date ("yyyymmdd"), wind in mph and km/h,
// the bearing and the compass point of the average bearing as the main
// window shows them, temperature and dew point in °C and °F, and the
// sea-level pressure in mb, every number with a decimal point.
[[nodiscard]] QString XapWeatherReport(const QString& uid, const QString& source, const WeatherView& view,
                                       TDateTime utcNow);

// xAP for home-automation systems on the local network: a heartbeat at
// start-up and every minute, and a weather report every minute once a
// reading has arrived, each one UDP datagram to xAP/Address (the limited
// broadcast unless set) at xAP/Port. Nothing is received. Switching xAP
// on or off, or a new UID, takes effect at the next message.
class XapBroadcaster final : public QObject {
    Q_OBJECT
public:
    XapBroadcaster(ServiceContext context, const ServiceSettings& settings, const QString& hostName);

    void setSettings(const ServiceSettings& settings);
    // Start-up: when xAP is on, one heartbeat.
    void startUp();
    // The minute's work: when xAP is on, the heartbeat, then the report.
    void minute();

private:
    // Why the datagram could not be sent, or nothing when it was.
    [[nodiscard]] std::optional<QString> send(const QString& message);

    ServiceContext m_context;
    ServiceSettings::Xap m_settings;
    QString m_source;
    QUdpSocket m_socket;
};

}  // namespace brezmor
