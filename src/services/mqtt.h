#pragma once

#include "platform/datetime.h"
#include "services/service_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace brezmor {

class Units;
class WeatherView;

struct MqttMessage {
    QByteArray topic;
    QByteArray payload;
};

// The current conditions as one JSON object: the time in ISO 8601 UTC, the
// names of the units, and every quantity as a number in the user's units
// (null when it is not a number):
//   {"time":"2026-01-15T12:00:00Z","units":{"temperature":"°C","wind":"m/s",
//    "pressure":"mbar","rain":"mm","rainRate":"mm/h"},"outdoorTemp":4.2,...}
[[nodiscard]] QByteArray MqttConditionsMessage(const WeatherView& view, TDateTime utcNow);

// The retained "online"/"offline" topic beside the conditions.
[[nodiscard]] QByteArray MqttStatusTopic(const QString& topic);

// The configuration messages by which Home Assistant finds each quantity of
// the conditions message as a sensor of one device, with its unit and
// device class, under homeassistant/sensor/<node>/<quantity>/config.
[[nodiscard]] std::vector<MqttMessage> MqttDiscoveryMessages(const QString& topic, const Units& units,
                                                             const QString& version);

// MQTT for home automation: every MQTT/Interval seconds the current
// conditions go to the broker as one retained message under MQTT/Topic;
// with MQTT/Discovery, also the configuration messages that let Home
// Assistant find every quantity as a sensor. The connection runs on a
// worker thread of its own and comes back by itself after the broker
// restarts; each (re)connection sends the discovery messages and the
// current conditions at once. Changes of the connection go to the program
// log, never with the password.
class MqttPublisher final : public QObject {
    Q_OBJECT
public:
    explicit MqttPublisher(ServiceContext context);
    ~MqttPublisher() override;

    // Connects, reconnects with new settings, or disconnects when off.
    void setSettings(const ServiceSettings::Mqtt& settings);
    // The interval's work: the conditions, once a reading has arrived.
    void publishConditions();
    [[nodiscard]] bool connected() const { return m_connected; }

private:
    class Connection;

    void stop();
    void onConnectionChanged(bool connected, const QString& why);
    void publishDiscovery();
    [[nodiscard]] QString brokerText() const;

    ServiceContext m_context;
    ServiceSettings::Mqtt m_settings;
    std::shared_ptr<Connection> m_connection;
    QTimer m_interval;
    bool m_connected = false;
    bool m_failureLogged = false;
};

}  // namespace brezmor
