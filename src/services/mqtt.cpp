/*
 * Turns the current conditions into MQTT messages and keeps a broker connection alive to carry
 * them. The free functions build payloads from the sensor table: one compact JSON object for the
 * conditions, and one retained Home Assistant config message per sensor. MqttPublisher owns a
 * Connection, whose worker thread connects, loops and retries; the thread reports back through
 * queued calls to onConnectionChanged on the publisher's thread. That handler sends "online", the
 * discovery messages and the conditions. The interval timer then repeats the conditions. stop()
 * must run before the Connection is dropped, so the goodbye is sent and the thread is joined or
 * detached.
 */
#include "services/mqtt.h"

#include "core/diagnostics.h"
#include "core/weather_view.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// Seconds between keep-alive pings, passed to mosquitto_connect.
constexpr int kKeepAliveSeconds = 60;
// QoS 1 (at least once), used for every publish and the will, so the broker acknowledges each
// message and the publish callback fires.
constexpr int kQualityOfService = 1;
// How long a close waits for the connection's thread; a connect stuck on an
// unreachable host is left to finish on its own instead.
constexpr auto kLongestStopWait = 2s;
// How long a close waits for the broker to take the "offline" status.
constexpr auto kGoodbyeWait = 1s;
// Reconnect back-off bounds: the wait doubles from 1 s after each failed or lost connection, 1, 2,
// 4, 8, 16, then 30 s rather than 32.
constexpr auto kFirstRetry = 1s;
constexpr auto kLongestRetry = 30s;

// Decides each sensor's unit name, Home Assistant device class and decimals.
enum class Quantity { Temperature, Humidity, Pressure, WindSpeed, Bearing, Rain, RainRate, UvIndex, Irradiance };

// One row of the sensor table; `key` is both the JSON field of the conditions message and the last
// part of the discovery topic.
struct Sensor {
    const char* key;
    const char* name;
    Quantity quantity;
    // A running total through the day (or month, or year) rather than a
    // reading of the moment.
    bool total;
    // A plain function pointer, so the captureless lambdas in kSensors convert to it and the table
    // can be constexpr.
    double (*value)(const WeatherView& view);
};

// Shorthand used by the table's lambdas.
const CurrentConditions& C(const WeatherView& view)
{
    return view.conditions();
}

// Every quantity of the conditions message, and how it is named and measured.
constexpr std::array<Sensor, 22> kSensors{{
    {"outdoorTemp", "Outdoor temperature", Quantity::Temperature, false,
     [](const WeatherView& v) { return double(C(v).outdoorTemp); }},
    {"indoorTemp", "Indoor temperature", Quantity::Temperature, false,
     [](const WeatherView& v) { return double(C(v).indoorTemp); }},
    {"dewPoint", "Dew point", Quantity::Temperature, false,
     [](const WeatherView& v) { return C(v).dewPoint; }},
    {"windChill", "Wind chill", Quantity::Temperature, false,
     [](const WeatherView& v) { return double(C(v).windChill); }},
    {"heatIndex", "Heat index", Quantity::Temperature, false,
     [](const WeatherView& v) { return double(C(v).heatIndex); }},
    {"averageTemp", "Average temperature today", Quantity::Temperature, false,
     [](const WeatherView& v) { return double(v.averageTemp()); }},
    {"outdoorHumidity", "Outdoor humidity", Quantity::Humidity, false,
     [](const WeatherView& v) { return double(C(v).outdoorHumidity); }},
    {"indoorHumidity", "Indoor humidity", Quantity::Humidity, false,
     [](const WeatherView& v) { return double(C(v).indoorHumidity); }},
    {"pressure", "Pressure", Quantity::Pressure, false,
     [](const WeatherView& v) { return double(C(v).pressure); }},
    {"pressureTrend", "Pressure trend per hour", Quantity::Pressure, false,
     [](const WeatherView& v) { return double(C(v).pressureTrend); }},
    {"windAverage", "Wind speed", Quantity::WindSpeed, false,
     [](const WeatherView& v) { return double(C(v).windAverage); }},
    {"windGust", "Wind gust", Quantity::WindSpeed, false,
     [](const WeatherView& v) { return double(C(v).windGust); }},
    {"windLatest", "Latest wind speed", Quantity::WindSpeed, false,
     [](const WeatherView& v) { return double(C(v).latestWindSpeed); }},
    {"bearing", "Wind bearing", Quantity::Bearing, false,
     [](const WeatherView& v) { return double(C(v).bearing); }},
    {"averageBearing", "Average wind bearing", Quantity::Bearing, false,
     [](const WeatherView& v) { return double(C(v).averageBearing); }},
    {"rainToday", "Rain today", Quantity::Rain, true,
     [](const WeatherView& v) { return double(C(v).rainToday); }},
    {"rainLastHour", "Rain in the last hour", Quantity::Rain, false,
     [](const WeatherView& v) { return double(C(v).rainLastHour); }},
    {"rainRate", "Rain rate", Quantity::RainRate, false,
     [](const WeatherView& v) { return double(C(v).rainRate); }},
    {"rainMonth", "Rain this month", Quantity::Rain, true,
     [](const WeatherView& v) { return double(v.rainThisMonth()); }},
    {"rainYear", "Rain this year", Quantity::Rain, true,
     [](const WeatherView& v) { return double(v.rainThisYear()); }},
    {"uvIndex", "UV index", Quantity::UvIndex, false,
     [](const WeatherView& v) { return double(C(v).uvIndex); }},
    {"solarRadiation", "Solar radiation", Quantity::Irradiance, false,
     [](const WeatherView& v) { return double(C(v).solarRadiation); }},
}};

// Unit names as home-automation systems spell them, by unit code.
constexpr std::array<const char*, 2> kTemperatureNames{"°C", "°F"};
// Indexed by UnitChoice codes; NameOf bounds-checks the code.
constexpr std::array<const char*, 4> kWindNames{"m/s", "mph", "km/h", "kn"};
constexpr std::array<const char*, 3> kPressureNames{"mbar", "hPa", "inHg"};
constexpr std::array<const char*, 2> kRainNames{"mm", "in"};
constexpr std::array<const char*, 2> kRainRateNames{"mm/h", "in/h"};

// An unknown or negative code gives an empty string. The conditions message then carries "" as the
// unit, and discovery leaves unit_of_measurement out.
QString NameOf(std::span<const char* const> names, int code)
{
    return code >= 0 && static_cast<std::size_t>(code) < names.size()
               ? QString::fromUtf8(names[static_cast<std::size_t>(code)])
               : QString();
}

// Rain and rain rate both follow choice.rain: code 1 gives "in" for totals and "in/h" for the
// rate.
QString UnitOf(Quantity quantity, const Units& units)
{
    const UnitChoice& choice = units.choice();
    switch (quantity) {
    case Quantity::Temperature:
        return NameOf(kTemperatureNames, choice.temperature);
    case Quantity::Humidity:
        return QStringLiteral("%");
    case Quantity::Pressure:
        return NameOf(kPressureNames, choice.pressure);
    case Quantity::WindSpeed:
        return NameOf(kWindNames, choice.wind);
    case Quantity::Bearing:
        return QStringLiteral("°");
    case Quantity::Rain:
        return NameOf(kRainNames, choice.rain);
    case Quantity::RainRate:
        return NameOf(kRainRateNames, choice.rain);
    case Quantity::UvIndex:
        return QStringLiteral("UV index");
    case Quantity::Irradiance:
        return QStringLiteral("W/m²");
    }
    return {};
}

// Home Assistant device classes. Null for bearing and UV index means the discovery config carries
// no device_class key.
const char* DeviceClassOf(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Temperature:
        return "temperature";
    case Quantity::Humidity:
        return "humidity";
    case Quantity::Pressure:
        return "atmospheric_pressure";
    case Quantity::WindSpeed:
        return "wind_speed";
    case Quantity::Rain:
        return "precipitation";
    case Quantity::RainRate:
        return "precipitation_intensity";
    case Quantity::Irradiance:
        return "irradiance";
    case Quantity::Bearing:
    case Quantity::UvIndex:
        return nullptr;
    }
    return nullptr;
}

// Humidity, bearing and irradiance go out as whole numbers and UV index with one decimal; the rest
// follow the display settings in Units.
int DecimalsOf(Quantity quantity, const Units& units)
{
    switch (quantity) {
    case Quantity::Temperature:
        return units.tempDecimals();
    case Quantity::Pressure:
        return units.pressDecimals();
    case Quantity::WindSpeed:
        return units.windDecimals();
    case Quantity::Rain:
    case Quantity::RainRate:
        return units.rainDecimals();
    case Quantity::UvIndex:
        return 1;
    case Quantity::Humidity:
    case Quantity::Bearing:
    case Quantity::Irradiance:
        return 0;
    }
    return 0;
}

// Rounded to the decimals the window shows, so that 20.1 is sent as 20.1
// rather than as the float's 20.100000381469727.
QJsonValue Rounded(double value, int decimals)
{
    // NaN or infinity becomes JSON null, since JSON has no such numbers.
    if (!std::isfinite(value))
        return QJsonValue::Null;
    // Example: 1013.46 with 1 decimal is 10134.6 scaled, rounds to 10135, and gives 1013.5. With 0
    // decimals, 67.5 gives 68, as std::round takes halves away from zero.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Home Assistant's node ids allow letters, digits, "_" and "-".
QString NodeOf(const QString& topic)
{
    // Example: topic "weather/station 1" gives node "brezmor_weather_station_1". Different topics
    // that differ only in replaced characters map to the same node.
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]"));
    return QStringLiteral("brezmor_") + QString(topic).replace(other, QStringLiteral("_"));
}

}  // namespace

// Called by publishConditions each interval and after each connection; utcNow comes from the
// Clock, so the stamp is UTC with a literal "Z".
QByteArray MqttConditionsMessage(const WeatherView& view, TDateTime utcNow)
{
    const Units& units = view.units();
    QJsonObject message;
    message.insert(QStringLiteral("time"), DateOf(utcNow).toString(QStringLiteral("yyyy-MM-dd")) + u'T'
                                               + TimeOf(utcNow).toString(QStringLiteral("HH:mm:ss")) + u'Z');
    message.insert(QStringLiteral("units"), QJsonObject{
                                                {QStringLiteral("temperature"), UnitOf(Quantity::Temperature, units)},
                                                {QStringLiteral("wind"), UnitOf(Quantity::WindSpeed, units)},
                                                {QStringLiteral("pressure"), UnitOf(Quantity::Pressure, units)},
                                                {QStringLiteral("rain"), UnitOf(Quantity::Rain, units)},
                                                {QStringLiteral("rainRate"), UnitOf(Quantity::RainRate, units)},
                                            });
    // Each value is read through the sensor's function and rounded per its quantity.
    for (const Sensor& sensor : kSensors)
        message.insert(QLatin1String(sensor.key), Rounded(sensor.value(view), DecimalsOf(sensor.quantity, units)));
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// Example: topic "home/weather" gives "home/weather/status". The same topic serves the will,
// "online" and the goodbye.
QByteArray MqttStatusTopic(const QString& topic)
{
    return (topic + QStringLiteral("/status")).toUtf8();
}

// Returns one message per kSensors entry, 22 in all. The node derived from the topic ties every
// sensor to one device and keeps unique_id values distinct per topic.
std::vector<MqttMessage> MqttDiscoveryMessages(const QString& topic, const Units& units, const QString& version)
{
    const QString node = NodeOf(topic);
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{node}},
        {QStringLiteral("name"), QStringLiteral("Brezmor weather station")},
        {QStringLiteral("manufacturer"), QStringLiteral("Brezmor")},
        {QStringLiteral("model"), QStringLiteral("Brezmor")},
        {QStringLiteral("sw_version"), version},
    };
    std::vector<MqttMessage> messages;
    messages.reserve(kSensors.size());
    // state_topic is the conditions topic itself. value_template picks this sensor's key out of
    // that JSON, and availability follows the status topic.
    for (const Sensor& sensor : kSensors) {
        const QString key = QLatin1String(sensor.key);
        QJsonObject config{
            {QStringLiteral("name"), QString::fromUtf8(sensor.name)},
            {QStringLiteral("unique_id"), node + u'_' + key},
            {QStringLiteral("state_topic"), topic},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.") + key + QStringLiteral(" }}")},
            {QStringLiteral("availability_topic"), QString::fromUtf8(MqttStatusTopic(topic))},
            {QStringLiteral("state_class"),
             sensor.total ? QStringLiteral("total_increasing") : QStringLiteral("measurement")},
            {QStringLiteral("device"), device},
        };
        const QString unit = UnitOf(sensor.quantity, units);
        if (!unit.isEmpty())
            config.insert(QStringLiteral("unit_of_measurement"), unit);
        if (const char* deviceClass = DeviceClassOf(sensor.quantity))
            config.insert(QStringLiteral("device_class"), QLatin1String(deviceClass));
        const QString configTopic =
            QStringLiteral("homeassistant/sensor/") + node + u'/' + key + QStringLiteral("/config");
        messages.push_back({configTopic.toUtf8(), QJsonDocument(config).toJson(QJsonDocument::Compact)});
    }
    return messages;
}

// The libmosquitto client and the thread that keeps it connected. The
// thread connects, runs the client's network loop until the connection is
// lost, waits (one second, doubling up to thirty) and connects again, until
// stopped. It shares this object with the publisher, so a thread still in a
// connect when the publisher goes can finish on its own.
class MqttPublisher::Connection final : public std::enable_shared_from_this<Connection> {
public:
    // Constructed on the publisher's thread. valid() must be checked before start(), since every
    // later call uses m_client.
    Connection(const ServiceSettings::Mqtt& settings, MqttPublisher* owner)
        : m_settings(settings), m_owner(owner)
    {
        // The library init runs once per process, however many Connections are made.
        static std::once_flag once;
        std::call_once(once, [] { mosquitto_lib_init(); });
        // Host name and process id make the client id, kept to at most 64 bytes.
        const QByteArray clientId = QStringLiteral("brezmor-%1-%2")
                                        .arg(QSysInfo::machineHostName())
                                        .arg(QCoreApplication::applicationPid())
                                        .toUtf8()
                                        .left(64);
        // clean_session true; `this` becomes the `self` pointer that each callback below casts
        // back.
        m_client = mosquitto_new(clientId.constData(), true, this);
        if (!m_client)
            return;
        // Publishes come from the publisher's thread while the loop runs on the worker, so the
        // library is told it is used from several threads.
        mosquitto_threaded_set(m_client, true);
        // A CONNACK code of 0 means accepted; any other code is reported as a failure with the
        // library's text for it.
        mosquitto_connect_callback_set(m_client, [](mosquitto*, void* self, int code) {
            static_cast<Connection*>(self)->report(code == 0, QString::fromUtf8(mosquitto_connack_string(code)));
        });
        mosquitto_publish_callback_set(m_client, [](mosquitto*, void* self, int id) {
            static_cast<Connection*>(self)->acknowledged(id);
        });
        // Also fires on the disconnect sent by stop(). By then m_owner is null, so report drops
        // it.
        mosquitto_disconnect_callback_set(m_client, [](mosquitto*, void* self, int code) {
            static_cast<Connection*>(self)->report(false, QString::fromUtf8(mosquitto_strerror(code)));
        });
        // The password is sent only with a user name; an empty password is passed as null.
        if (!settings.username.isEmpty()) {
            mosquitto_username_pw_set(m_client, settings.username.toUtf8().constData(),
                                      settings.password.isEmpty() ? nullptr : settings.password.toUtf8().constData());
        }
        if (settings.useTls)
            mosquitto_int_option(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        const QByteArray statusTopic = MqttStatusTopic(settings.topic);
        // The will is a retained "offline" (7 bytes) on the status topic. The broker publishes it
        // if the client vanishes without a clean disconnect.
        mosquitto_will_set(m_client, statusTopic.constData(), 7, "offline", kQualityOfService, true);
    }

    ~Connection()
    {
        if (m_client)
            mosquitto_destroy(m_client);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] bool valid() const { return m_client != nullptr; }

    // The thread's lambda holds a shared_ptr to this object, so a detached thread keeps the
    // Connection alive until run() returns.
    void start()
    {
        m_thread = std::thread([self = shared_from_this()] { self->run(); });
    }

    // Every message is retained at QoS 1. The return value is true only when the library queued
    // it; nothing waits for the broker.
    bool publish(const QByteArray& topic, const QByteArray& payload)
    {
        return mosquitto_publish(m_client, nullptr, topic.constData(), static_cast<int>(payload.size()),
                                 payload.constData(), kQualityOfService, true)
               == MOSQ_ERR_SUCCESS;
    }

    // Says goodbye when connected, and waits a little for the thread. The
    // goodbye is waited for until the broker has it (at most a second): a
    // disconnect right behind it could otherwise overtake it on a busy
    // machine, and a client that says goodbye cleanly leaves no will.
    void stop(bool wasConnected)
    {
        // Only a connected client says goodbye. Otherwise the publish could not reach the broker
        // and the wait would only cost time.
        if (wasConnected) {
            const QByteArray payload("offline");
            const QByteArray topic = MqttStatusTopic(m_settings.topic);
            int id = 0;
            if (mosquitto_publish(m_client, &id, topic.constData(), static_cast<int>(payload.size()),
                                  payload.constData(), kQualityOfService, true)
                == MOSQ_ERR_SUCCESS) {
                std::unique_lock lock(m_mutex);
                // Wakes when the publish callback reports this message id, or when the thread has
                // ended and no acknowledgement can come.
                m_wake.wait_for(lock, kGoodbyeWait, [this, id] { return m_acknowledged == id || m_finished; });
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            // Clearing m_owner first means no report queued from here on can reach a publisher
            // that is going away.
            m_owner = nullptr;
            m_stopping = true;
        }
        // Breaks mosquitto_loop out in run(); notify_all then cuts short a back-off wait.
        mosquitto_disconnect(m_client);
        m_wake.notify_all();
        std::unique_lock lock(m_mutex);
        // Join when run() finished within two seconds. Otherwise detach, and the thread's own
        // shared_ptr keeps this object alive until it ends.
        if (m_wake.wait_for(lock, kLongestStopWait, [this] { return m_finished; })) {
            lock.unlock();
            m_thread.join();
        } else {
            lock.unlock();
            m_thread.detach();
        }
    }

private:
    [[nodiscard]] bool stopping()
    {
        const std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Runs on the worker thread until stopping() is seen. It ends by setting m_finished, which
    // both waits in stop() depend on.
    void run()
    {
        const QByteArray host = m_settings.host.toUtf8();
        auto retry = std::chrono::duration_cast<std::chrono::milliseconds>(kFirstRetry);
        bool everConnected = false;
        while (!stopping()) {
            // The first attempt gives host, port and keep-alive. Later attempts reuse them through
            // mosquitto_reconnect.
            const int code = everConnected ? mosquitto_reconnect(m_client)
                                           : mosquitto_connect(m_client, host.constData(), m_settings.port,
                                                               kKeepAliveSeconds);
            if (code == MOSQ_ERR_SUCCESS) {
                everConnected = true;
                // A successful connection resets the back-off, so the next loss waits 1 s again.
                retry = kFirstRetry;
                // Each turn waits up to 10 s for network activity. It leaves when stopping or when
                // the loop reports a lost connection.
                while (!stopping() && mosquitto_loop(m_client, 10'000, 1) == MOSQ_ERR_SUCCESS) {
                }
                flushGoodbye();
            } else {
                // MOSQ_ERR_ERRNO means a system call failed, so errno carries the reason, such as
                // a refused connection.
                report(false, code == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                                     : QString::fromUtf8(mosquitto_strerror(code)));
            }
            std::unique_lock lock(m_mutex);
            // The back-off wait ends early only when stop() sets m_stopping and notifies.
            if (m_wake.wait_for(lock, retry, [this] { return m_stopping; }))
                break;
            retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
        }
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_wake.notify_all();
    }

    // Keeps only the latest acknowledged id; stop() waits for its own id to appear here.
    void acknowledged(int id)
    {
        const std::lock_guard lock(m_mutex);
        m_acknowledged = id;
        m_wake.notify_all();
    }

    // A stop may wake the loop before it has written the "offline" status
    // and the disconnect queued with it; a few short turns send them, so
    // the broker hears the goodbye rather than a lost client.
    void flushGoodbye()
    {
        // At most ten turns of 100 ms each, and only while stopping and data is still waiting to
        // be written.
        constexpr int kTurns = 10;
        for (int turn = 0; turn < kTurns && stopping() && mosquitto_want_write(m_client); ++turn) {
            if (mosquitto_loop(m_client, 100, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
    }

    // From the connection's thread to the publisher's.
    void report(bool connected, const QString& why)
    {
        // The lock pairs with stop() clearing m_owner, so a report is either queued before the
        // clear or not at all.
        const std::lock_guard lock(m_mutex);
        if (!m_owner)
            return;
        MqttPublisher* owner = m_owner;
        // Queued, so onConnectionChanged runs on the publisher's thread, never on the worker.
        QMetaObject::invokeMethod(
            owner, [owner, connected, why] { owner->onConnectionChanged(connected, why); }, Qt::QueuedConnection);
    }

    // A copy, so the worker thread never reads the publisher's settings.
    const ServiceSettings::Mqtt m_settings;
    mosquitto* m_client = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Non-null while the publisher listens. It is guarded by m_mutex, since report reads it from
    // library callbacks on the worker.
    MqttPublisher* m_owner;
    bool m_stopping = false;
    bool m_finished = false;
    // Zero until the broker acknowledges a message sent with an id.
    int m_acknowledged = 0;
};

MqttPublisher::MqttPublisher(ServiceContext context) : m_context(std::move(context))
{
    // The timer starts only in setSettings, with a positive interval.
    connect(&m_interval, &QTimer::timeout, this, &MqttPublisher::publishConditions);
}

MqttPublisher::~MqttPublisher()
{
    // Sends the goodbye and settles the worker thread before the members go.
    stop();
}

QString MqttPublisher::brokerText() const
{
    return m_settings.host + u':' + QString::number(m_settings.port);
}

void MqttPublisher::setSettings(const ServiceSettings::Mqtt& settings)
{
    // Nothing changes when the settings are equal and a connection exists exactly when enabled.
    // Enabled settings whose connection failed to start are tried, and logged, again on every
    // apply.
    if (settings == m_settings && (m_connection != nullptr) == settings.enabled)
        return;
    // Any change tears the old connection down first, so two connections never overlap.
    stop();
    m_settings = settings;
    if (!settings.enabled)
        return;
    // Ports outside 1 to 65535, a blank host or an empty topic are logged and leave MQTT off.
    if (settings.host.trimmed().isEmpty() || settings.port <= 0 || settings.port > 65535
        || settings.topic.isEmpty()) {
        m_context.programLog.LogMessage(QStringLiteral("MQTT: the broker %1 and topic \"%2\" cannot be used")
                                            .arg(brokerText(), settings.topic));
        return;
    }
    m_connection = std::make_shared<Connection>(settings, this);
    if (!m_connection->valid()) {
        m_context.programLog.LogMessage(QStringLiteral("MQTT: the client could not be set up"));
        m_connection.reset();
        return;
    }
    m_connection->start();
    if (settings.intervalSeconds > 0)
        m_interval.start(std::chrono::seconds(std::min(settings.intervalSeconds, 24 * 60 * 60)));
}

void MqttPublisher::stop()
{
    m_interval.stop();
    if (m_connection) {
        // The goodbye is sent only when the broker last confirmed a connection.
        m_connection->stop(m_connected);
        m_connection.reset();
    }
    m_connected = false;
    // A fresh connection logs its first failure again.
    m_failureLogged = false;
}

void MqttPublisher::onConnectionChanged(bool connected, const QString& why)
{
    // On each connection the status turns "online", replacing the retained will, before discovery
    // and the first conditions.
    if (connected) {
        m_failureLogged = false;
        m_context.programLog.LogMessage(QStringLiteral("MQTT: connected to ") + brokerText());
        m_connected = true;
        m_connection->publish(MqttStatusTopic(m_settings.topic), "online");
        if (m_settings.discovery)
            publishDiscovery();
        publishConditions();
        return;
    }
    // Logged when an established connection is lost, or on the first failure. Example: a broker
    // that stays down is logged at the first attempt, and the retries after it stay silent.
    if (m_connected || !m_failureLogged) {
        m_context.programLog.LogMessage(QStringLiteral("MQTT: no connection to %1: %2").arg(brokerText(), why));
        m_failureLogged = true;
    }
    m_connected = false;
}

void MqttPublisher::publishDiscovery()
{
    const auto messages = MqttDiscoveryMessages(m_settings.topic, m_context.view.units(), m_context.version);
    for (const MqttMessage& message : messages)
        m_connection->publish(message.topic, message.payload);
}

void MqttPublisher::publishConditions()
{
    // Before the first reading there is nothing to report, and without a connection a publish
    // would only be queued.
    if (!m_connected || !m_context.view.readingArrived())
        return;
    const QByteArray message = MqttConditionsMessage(m_context.view, m_context.clock.utcNow());
    m_connection->publish(m_settings.topic.toUtf8(), message);
}

}  // namespace brezmor
