#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace brezmor {

class Clock;
class DebugLog;
class EngineHub;
class ErrorLog;
class ProgramLog;
class Settings;
class WeatherView;

// A server as the settings name it: "host" or "host:port", an IPv6 address
// in brackets when a port follows ("[::1]:8080").
struct HostAndPort {
    QString host;
    std::uint16_t port = 0;
};
// Nothing when the text names no host or its port is not 1-65535; the
// default port stands in when none is given.
[[nodiscard]] std::optional<HostAndPort> ParseHostAndPort(QStringView text, std::uint16_t defaultPort);
// A port stored as text ("14580"); nothing unless 1-65535.
[[nodiscard]] std::optional<std::uint16_t> ParsePort(QStringView text);

// The settings the online services work with, copied from the settings
// store at start-up and again whenever the settings are confirmed, so that
// a change takes effect without a restart.
struct ServiceSettings {
    struct WeatherUnderground {
        QString id;
        QString password;
        bool rapidFire = false;
        // The protocol log "httplog.txt"; read at start-up only.
        bool logging = false;
        QString server;
        QString rapidFireServer;
    };
    struct PwsWeather {
        QString id;
        QString password;
        QString server;
    };
    struct Aprs {
        QString id;
        QString pass;
        QString server;
        QString port;
    };
    struct Xap {
        bool enabled = false;
        QString uid;
        QString port;
        QString address;
    };
    struct Mqtt {
        bool enabled = false;
        QString host;
        int port = 1883;
        QString username;
        QString password;
        bool useTls = false;
        QString topic;
        int intervalSeconds = 60;
        bool discovery = false;

        bool operator==(const Mqtt&) const = default;
    };

    WeatherUnderground wunderground;
    PwsWeather pws;
    Aprs aprs;
    Xap xap;
    Mqtt mqtt;
    // [Station] Type, which names the station in APRS packets, and the
    // position they carry.
    int stationType = -1;
    double latitude = 0.0;
    double longitude = 0.0;

    [[nodiscard]] static ServiceSettings from(const Settings& settings);
};

// What the services use of the engine: the state they publish, the hub for
// the minute and for their progress, the clock and the three logs.
struct ServiceContext {
    const WeatherView& view;
    EngineHub& hub;
    const Clock& clock;
    ProgramLog& programLog;
    DebugLog& debugLog;
    ErrorLog& errorLog;
    // Ends with "/"; wxnow.txt and httplog.txt live here.
    QString programFolder;
    // "1.8.4": the software name the services are told.
    QString version;
};

// "hh:mm:ss" in the regional long time format: the stamp of the services'
// debug-log lines.
[[nodiscard]] QString LongTimeNow(const ServiceContext& context);

}  // namespace brezmor
