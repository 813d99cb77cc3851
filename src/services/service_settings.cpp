/*
 * Parses the host and port text the services accept and gathers their settings into one
 * ServiceSettings value. ParsePort checks the range. ParseHostAndPort splits bracketed IPv6 or
 * single-colon forms and falls back to a default port. from() copies each setting once, and
 * LongTimeNow formats the local time in the user's regional style.
 */
#include "services/service_settings.h"

#include "core/weather_view.h"
#include "platform/clock.h"
#include "settings/settings.h"

namespace brezmor {

std::optional<std::uint16_t> ParsePort(QStringView text)
{
    bool ok = false;
    // Surrounding spaces are allowed. Example: " 14580 " gives 14580, while "0", "70000" and "abc"
    // give nothing.
    const uint port = text.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

std::optional<HostAndPort> ParseHostAndPort(QStringView text, std::uint16_t defaultPort)
{
    const QStringView trimmed = text.trimmed();
    QStringView host = trimmed;
    QStringView port;
    // A bracketed IPv6 address: "[::1]:8080" gives host "::1" and port 8080, and "[::1]" keeps the
    // default port.
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = trimmed.mid(1, close - 1);
        const QStringView rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            port = rest.mid(1);
        }
    } else if (trimmed.count(u':') == 1) {
        const qsizetype colon = trimmed.indexOf(u':');
        host = trimmed.left(colon);
        port = trimmed.mid(colon + 1);
    }
    if (host.isEmpty() || host.contains(u' ') || host.contains(u'/'))
        return std::nullopt;
    HostAndPort result{host.toString(), defaultPort};
    if (!port.isNull()) {
        const auto parsed = ParsePort(port);
        if (!parsed)
            return std::nullopt;
        result.port = *parsed;
    }
    return result;
}

ServiceSettings ServiceSettings::from(const Settings& settings)
{
    ServiceSettings s;
    s.wunderground.id = settings.text(Setting::WundergroundID);
    s.wunderground.password = settings.text(Setting::WundergroundPassword);
    s.wunderground.rapidFire = settings.boolean(Setting::RapidFire);
    s.wunderground.logging = settings.boolean(Setting::WundergroundLogging);
    s.wunderground.server = settings.text(Setting::WundergroundServer);
    s.wunderground.rapidFireServer = settings.text(Setting::RapidFireServer);
    s.pws.id = settings.text(Setting::PwsID);
    s.pws.password = settings.text(Setting::PwsPassword);
    s.pws.server = settings.text(Setting::PwsServer);
    s.aprs.id = settings.text(Setting::AprsID);
    s.aprs.pass = settings.text(Setting::pass);
    s.aprs.server = settings.text(Setting::server);
    s.aprs.port = settings.text(Setting::AprsPort);
    s.xap.enabled = settings.boolean(Setting::XapEnabled);
    s.xap.uid = settings.text(Setting::UID);
    s.xap.port = settings.text(Setting::XapPort);
    s.xap.address = settings.text(Setting::Address);
    s.mqtt.enabled = settings.boolean(Setting::MqttEnabled);
    s.mqtt.host = settings.text(Setting::MqttHost);
    // The MQTT port is read as a number and range-checked in MqttPublisher::setSettings. The APRS
    // and xAP ports stay text.
    s.mqtt.port = settings.integer(Setting::MqttPort);
    s.mqtt.username = settings.text(Setting::MqttUsername);
    s.mqtt.password = settings.text(Setting::MqttPassword);
    s.mqtt.useTls = settings.boolean(Setting::UseTLS);
    s.mqtt.topic = settings.text(Setting::Topic);
    s.mqtt.intervalSeconds = settings.integer(Setting::MqttInterval);
    s.mqtt.discovery = settings.boolean(Setting::Discovery);
    s.stationType = settings.integer(Setting::Type);
    s.latitude = settings.real(Setting::Latitude);
    s.longitude = settings.real(Setting::Longitude);
    return s;
}

QString LongTimeNow(const ServiceContext& context)
{
    const RegionalSettings& regional = context.view.units().regional();
    // Local time from clock.now(), not UTC, in the user's long-time format.
    return regional.locale.toString(TimeOf(context.clock.now()), regional.longTimeFormat);
}

}  // namespace brezmor
