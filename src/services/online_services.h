#pragma once

#include "services/aprs.h"
#include "services/mqtt.h"
#include "services/service_settings.h"
#include "services/weather_upload.h"
#include "services/xap.h"

#include <QObject>
#include <QTimer>

namespace brezmor {

// Every online service of a live run, following the hub: Weather
// Underground and PWS Weather uploads and APRS reports on their publishing
// timers; each minute wxnow.txt and the xAP heartbeat and report; MQTT on
// its own interval. Nothing is published before the first reading has
// arrived. A replay makes none of this: it runs on simulated time.
class OnlineServices final : public QObject {
    Q_OBJECT
public:
    // Prepares xAP and, when it is on, sends the start-up heartbeat.
    OnlineServices(const ServiceContext& context, const ServiceSettings& settings, const QString& hostName);

    // Each tick of a publishing timer runs its service.
    void attach(QTimer& weatherUnderground, QTimer& pwsWeather, QTimer& aprs);
    // New settings take effect at once: accounts, servers, xAP, MQTT.
    void apply(const ServiceSettings& settings);

private:
    void minutePassed();

    ServiceContext m_context;
    WeatherUpload m_wunderground;
    WeatherUpload m_pws;
    AprsReporter m_aprs;
    XapBroadcaster m_xap;
    MqttPublisher m_mqtt;
};

}  // namespace brezmor
