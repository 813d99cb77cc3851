/*
 * Gathers every online service of a live run and wires it to the hub and the publishing timers.
 * The constructor prepares xAP and follows the hub's minute signal. attach connects the timers,
 * and apply passes new settings to each service, MQTT taking only its own part.
 */
#include "services/online_services.h"

#include "core/hub.h"
#include "core/weather_view.h"
#include "platform/clock.h"

namespace brezmor {

OnlineServices::OnlineServices(const ServiceContext& context, const ServiceSettings& settings, const QString& hostName)
    : m_context(context),
      m_wunderground(WeatherService::WeatherUnderground, context, settings),
      m_pws(WeatherService::PwsWeather, context, settings),
      m_aprs(context, settings),
      m_xap(context, settings, hostName),
      m_mqtt(context)
{
    // startUp runs here, so xAP's start-up heartbeat goes out once, when the services are made.
    m_xap.startUp();
    connect(&m_context.hub, &EngineHub::minutePassed, this, &OnlineServices::minutePassed);
}

void OnlineServices::attach(QTimer& weatherUnderground, QTimer& pwsWeather, QTimer& aprs)
{
    connect(&weatherUnderground, &QTimer::timeout, &m_wunderground, &WeatherUpload::tick);
    connect(&pwsWeather, &QTimer::timeout, &m_pws, &WeatherUpload::tick);
    connect(&aprs, &QTimer::timeout, &m_aprs, &AprsReporter::tick);
}

void OnlineServices::apply(const ServiceSettings& settings)
{
    m_wunderground.setSettings(settings);
    m_pws.setSettings(settings);
    m_aprs.setSettings(settings);
    m_xap.setSettings(settings);
    // MQTT gets only its own section; it reconnects only when that section changes.
    m_mqtt.setSettings(settings.mqtt);
}

void OnlineServices::minutePassed()
{
    const CurrentConditions& c = m_context.view.conditions();
    // The file carries the weather of a running station; until a pressure
    // has arrived it has none.
    if (m_context.view.readingArrived() && c.pressure > 0.0f)
        WriteWxNowFile(m_context);
    m_xap.minute();
}

}  // namespace brezmor
