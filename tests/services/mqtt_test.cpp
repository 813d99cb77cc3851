/*
 * Tests the MQTT side: the JSON conditions message, the discovery configs, and a live
 * MqttPublisher talking to a real mosquitto broker process. Broker writes a config for a loopback
 * port found free, then starts and stops the process; a restart keeps no retained messages.
 * Subscriber is a libmosquitto client subscribed to every topic on its own network thread; it
 * keeps the messages under a mutex so the test thread can read them while it pumps Qt events. The
 * tests drive the publisher through setSettings and publishConditions, then wait with
 * RunEventsUntil until a message or the connection state appears.
 */
#include "services/mqtt.h"

#include "services_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <mosquitto.h>

#include <mutex>

namespace brezmor {
namespace {

// start() asserts that this program launched, and points to the install script if it did not.
constexpr const char* kBroker = "/usr/sbin/mosquitto";

// Debian's broker on 127.0.0.1 at a port that was free, keeping nothing
// across a restart, so that only what a client sends again is there after.
class Broker {
public:
    Broker()
    {
        // Listening on port 0 gives a free loopback port; the probe closes it again so the broker
        // can bind it.
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
        m_port = probe.serverPort();
        probe.close();
        QFile config(m_folder.filePath(QStringLiteral("mosquitto.conf")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        // The broker listens only on loopback at that port, takes anonymous clients and keeps no
        // state, so after a restart a client sees only what is published again.
        config.write("listener " + QByteArray::number(m_port)
                     + " 127.0.0.1\nallow_anonymous true\npersistence false\n");
    }
    ~Broker() { stop(); }

    void start()
    {
        // A started process is not yet a listening broker, so start() goes on trying TCP
        // connections until one succeeds.
        m_process.start(QString::fromLatin1(kBroker),
                        {QStringLiteral("-c"), m_folder.filePath(QStringLiteral("mosquitto.conf"))});
        ASSERT_TRUE(m_process.waitForStarted()) << "install Debian's mosquitto (scripts/install-deps.sh)";
        bool listening = false;
        RunEventsUntil([&] {
            // Each try uses a fresh socket and waits up to 100 ms for the connection.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            listening = socket.waitForConnected(100);
            return listening;
        });
        ASSERT_TRUE(listening);
    }

    void stop()
    {
        // stop() returns at once when the broker is not running, so an explicit stop followed by
        // the destructor is harmless.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished();
    }

    [[nodiscard]] int port() const { return m_port; }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

// Keeps every message it receives on every topic, in order.
class Subscriber {
public:
    explicit Subscriber(int port)
    {
        mosquitto_lib_init();
        // A null client id with a clean session; this object is passed as user data so the message
        // callback can find it.
        m_client = mosquitto_new(nullptr, true, this);
        // The callback runs on the libmosquitto loop thread and copies the topic and payload,
        // because the library owns the message only for the length of the callback.
        mosquitto_message_callback_set(m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
            auto* subscriber = static_cast<Subscriber*>(self);
            const std::lock_guard lock(subscriber->m_mutex);
            subscriber->m_messages.push_back(
                {QByteArray(message->topic),
                 QByteArray(static_cast<const char*>(message->payload), message->payloadlen)});
        });
        EXPECT_EQ(mosquitto_connect(m_client, "127.0.0.1", port, 60), MOSQ_ERR_SUCCESS);
        // The wildcard "#" matches every topic, at quality of service 1.
        EXPECT_EQ(mosquitto_subscribe(m_client, nullptr, "#", 1), MOSQ_ERR_SUCCESS);
        // The network thread starts only after the callback, connection and subscription are set
        // up.
        EXPECT_EQ(mosquitto_loop_start(m_client), MOSQ_ERR_SUCCESS);
    }
    ~Subscriber()
    {
        // Disconnecting first lets the loop stop without force; the client is destroyed only after
        // its thread has ended.
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
        mosquitto_destroy(m_client);
    }
    // Copying is deleted because the callback holds this object's address.
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Returns the payloads on exactly this topic, in the order they arrived.
    [[nodiscard]] QList<QByteArray> on(const QByteArray& topic) const
    {
        const std::lock_guard lock(m_mutex);
        QList<QByteArray> payloads;
        for (const MqttMessage& message : m_messages) {
            if (message.topic == topic)
                payloads.append(message.payload);
        }
        return payloads;
    }
    [[nodiscard]] QList<QByteArray> waitFor(const QByteArray& topic) const
    {
        // Returns as soon as one message is on the topic; more may still arrive later.
        RunEventsUntil([&] { return !on(topic).isEmpty(); });
        return on(topic);
    }

private:
    mosquitto* m_client = nullptr;
    mutable std::mutex m_mutex;
    std::vector<MqttMessage> m_messages;
};

QJsonObject Json(const QByteArray& payload)
{
    // A payload that is not a JSON object yields an empty object, so every lookup then fails its
    // check.
    return QJsonDocument::fromJson(payload).object();
}

class MqttTest : public ServicesTest {
protected:
    [[nodiscard]] ServiceSettings::Mqtt settings(int port) const
    {
        // The password given here is later checked to be absent from the program log.
        return {true, QStringLiteral("127.0.0.1"), port, QStringLiteral("weather"), QStringLiteral("s3cret"), false,
                QStringLiteral("test/weather"), 60, true};
    }
};

TEST_F(MqttTest, ConditionsMessageNamesItsUnitsAndTime)
{
    setUnits(WindUnit::MilesPerHour, TempUnit::Fahrenheit, PressureUnit::InchesOfMercury, RainUnit::Inches);
    setReadings();
    conditions().outdoorTemp = 68.1f;
    conditions().pressure = 29.92f;
    conditions().windAverage = 22.36f;
    conditions().rainToday = 0.5f;
    conditions().windChill = std::numeric_limits<float>::quiet_NaN();
    const QJsonObject message = Json(MqttConditionsMessage(m_core->view(), m_clock.utcNow()));
    EXPECT_EQ(message.value(QStringLiteral("time")).toString(), "2026-01-15T12:00:00Z");
    EXPECT_EQ(message.value(QStringLiteral("units")).toObject(),
              (QJsonObject{{"temperature", "°F"}, {"wind", "mph"}, {"pressure", "inHg"}, {"rain", "in"},
                           {"rainRate", "in/h"}}));
    EXPECT_EQ(message.value(QStringLiteral("outdoorTemp")).toDouble(), 68.1);
    EXPECT_EQ(message.value(QStringLiteral("pressure")).toDouble(), 29.92);
    // 22.36 mph is sent as 22.4, rounded to one decimal.
    EXPECT_EQ(message.value(QStringLiteral("windAverage")).toDouble(), 22.4) << "to the decimals the window shows";
    EXPECT_EQ(message.value(QStringLiteral("rainToday")).toDouble(), 0.5);
    EXPECT_EQ(message.value(QStringLiteral("outdoorHumidity")).toDouble(), 87);
    // The NaN wind chill becomes a JSON null, not a number.
    EXPECT_TRUE(message.value(QStringLiteral("windChill")).isNull()) << "not a number is no value";
}

TEST_F(MqttTest, DiscoveryFindsEveryQuantityAsASensor)
{
    setReadings();
    QJsonObject conditions = Json(MqttConditionsMessage(m_core->view(), m_clock.utcNow()));
    // With time and units removed, every key left is one quantity, and each should have exactly
    // one discovery message.
    conditions.remove(QStringLiteral("time"));
    conditions.remove(QStringLiteral("units"));
    const auto messages =
        MqttDiscoveryMessages(QStringLiteral("test/weather"), m_core->units(), QStringLiteral("1.8.4"));
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(conditions.size()));
    for (const MqttMessage& message : messages) {
        const QJsonObject config = Json(message.payload);
        const QString key =
            config.value(QStringLiteral("value_template")).toString().section(u'.', 1).section(u' ', 0, 0);
        EXPECT_TRUE(conditions.contains(key)) << key.toStdString();
        // As the expected strings show, the device part of the topic and of unique_id is the base
        // topic with its slash turned into an underscore.
        EXPECT_EQ(message.topic, "homeassistant/sensor/brezmor_test_weather/" + key.toUtf8() + "/config");
        EXPECT_EQ(config.value(QStringLiteral("state_topic")).toString(), "test/weather");
        EXPECT_EQ(config.value(QStringLiteral("unique_id")).toString(), "brezmor_test_weather_" + key);
    }
    // The fixture's units are metric, so the first config, for temperature, names °C.
    const QJsonObject temperature = Json(messages.front().payload);
    EXPECT_EQ(temperature.value(QStringLiteral("unit_of_measurement")).toString(), "°C");
    EXPECT_EQ(temperature.value(QStringLiteral("device_class")).toString(), "temperature");
}

TEST_F(MqttTest, PublishesRetainedConditionsOnceAReadingHasArrived)
{
    Broker broker;
    broker.start();
    Subscriber watcher(broker.port());
    MqttPublisher publisher(context());
    publisher.setSettings(settings(broker.port()));
    RunEventsUntil([&] { return publisher.connected(); });
    ASSERT_TRUE(publisher.connected());
    // On connecting, the publisher marks its status topic online and sends its discovery configs
    // before any reading exists.
    EXPECT_EQ(watcher.waitFor("test/weather/status"), QList<QByteArray>{"online"});
    EXPECT_EQ(watcher.waitFor("homeassistant/sensor/brezmor_test_weather/outdoorTemp/config").size(), 1);

    setReadings();
    publisher.publishConditions();
    const QList<QByteArray> sent = watcher.waitFor("test/weather");
    // One message on the base topic, after publishConditions, shows that nothing was published
    // there before the readings arrived.
    ASSERT_EQ(sent.size(), 1) << "nothing before the first reading";
    EXPECT_EQ(Json(sent[0]).value(QStringLiteral("outdoorTemp")).toDouble(), 20.0);

    // This subscriber joins after the publish and still gets the same payload, because the broker
    // kept it retained.
    Subscriber late(broker.port());
    EXPECT_EQ(late.waitFor("test/weather"), sent) << "retained for whoever subscribes later";

    const QStringList log = ProgramLogLines(m_folder.path());
    // The connection is logged once, with the broker's host and port.
    EXPECT_EQ(log.filter(QStringLiteral("MQTT: connected to 127.0.0.1:") + QString::number(broker.port())).size(), 1);
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("s3cret")));
}

TEST_F(MqttTest, ComesBackAfterTheBrokerRestarts)
{
    Broker broker;
    broker.start();
    setReadings();
    MqttPublisher publisher(context());
    publisher.setSettings(settings(broker.port()));
    RunEventsUntil([&] { return publisher.connected(); });
    ASSERT_TRUE(publisher.connected());

    broker.stop();
    // The test waits until the publisher notices the lost connection before bringing the broker
    // back.
    RunEventsUntil([&] { return !publisher.connected(); });
    ASSERT_FALSE(publisher.connected());
    broker.start();
    RunEventsUntil([&] { return publisher.connected(); });
    ASSERT_TRUE(publisher.connected());

    // The restarted broker kept nothing, so any conditions this new subscriber sees must have been
    // published again after the reconnect.
    Subscriber watcher(broker.port());
    const QList<QByteArray> sent = watcher.waitFor("test/weather");
    // A message in flight when the broker went may come once more.
    ASSERT_FALSE(sent.isEmpty()) << "the conditions are sent again at once, though the broker kept nothing";
    // The last message is checked, since an earlier one may repeat; 1013.2 is the fixture's
    // pressure.
    EXPECT_EQ(Json(sent.back()).value(QStringLiteral("pressure")).toDouble(), 1013.2);
    const QStringList log = ProgramLogLines(m_folder.path());
    EXPECT_EQ(log.filter(QStringLiteral("MQTT: connected to ")).size(), 2);
    // Reconnecting may take several tries, but the loss is logged only once.
    EXPECT_EQ(log.filter(QStringLiteral("MQTT: no connection to ")).size(), 1) << "a lost connection is said once";
}

TEST_F(MqttTest, SwitchingOffDisconnects)
{
    Broker broker;
    broker.start();
    MqttPublisher publisher(context());
    publisher.setSettings(settings(broker.port()));
    RunEventsUntil([&] { return publisher.connected(); });
    ASSERT_TRUE(publisher.connected());
    Subscriber watcher(broker.port());
    ServiceSettings::Mqtt off = settings(broker.port());
    off.enabled = false;
    publisher.setSettings(off);
    // connected() turns false as soon as setSettings returns; the offline status reaches the
    // subscriber only later.
    EXPECT_FALSE(publisher.connected());
    RunEventsUntil([&] { return watcher.on("test/weather/status").endsWith("offline"); });
    EXPECT_EQ(watcher.on("test/weather/status").back(), "offline");
}

}  // namespace
}  // namespace brezmor
