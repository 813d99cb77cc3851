#pragma once

#include "platform/datetime.h"
#include "services/http_client.h"
#include "services/service_settings.h"

#include <QObject>
#include <QString>

#include <chrono>

namespace brezmor {

class WeatherView;

enum class WeatherService { WeatherUnderground, PwsWeather };

// What one update request is made of besides the conditions.
struct UploadRequest {
    WeatherService service = WeatherService::WeatherUnderground;
    HostAndPort server;
    QString id;
    QString password;
    // Weather Underground only: the real-time server's suffix.
    bool rapidFire = false;
};

// An ID or password counts as given unless empty or a single space.
[[nodiscard]] bool AccountGiven(const QString& id, const QString& password);

// The update URL, keys in the order the services have always been sent:
//   http://host[:port]/weatherstation/updateweatherstation.php?ID=...&PASSWORD=...
//     &dateutc=2026-01-15+12:00:00&winddir=270&windspeedmph=22&windgustmph=31
//     &humidity=87&tempf=68.0&rainin=0.00&dailyrainin=0.12&baromin=29.92
//     &dewptf=50.5&softwaretype=Brezmor%20v1.8.4&action=updateraw
//     [&realtime=1&rtfreq=5]
// PWS Weather takes the same query at "/pwsupdate/pwsupdate.php", never
// with the rapid-fire suffix. ID and password are percent-encoded (an "&"
// in a password would otherwise end it); every number has a decimal point
// whatever the locale; speeds are whole mph, halves to even; the date is
// UTC with literal colons.
[[nodiscard]] QString WeatherStationUrl(const UploadRequest& request, const WeatherView& view, TDateTime utcNow,
                                        const QString& version);

// One upload service, Weather Underground or PWS Weather, run by its
// publishing timer: each tick sends the current conditions, and the answer
// is judged and logged when it comes. Status-bar panel 2 shows the update
// under way; a failure reaches the error log.
class WeatherUpload final : public QObject {
    Q_OBJECT
public:
    WeatherUpload(WeatherService service, ServiceContext context, const ServiceSettings& settings,
                  std::chrono::milliseconds timeout = std::chrono::minutes(1));

    // Account and server; the protocol log stays as it was at the start.
    void setSettings(const ServiceSettings& settings);
    // The timer's tick: an update when the account is given and a reading
    // has arrived, nothing otherwise.
    void tick();
    [[nodiscard]] bool busy() const { return m_client.busy(); }

private:
    struct Texts;
    [[nodiscard]] const Texts& texts() const;
    [[nodiscard]] UploadRequest request() const;
    void update();
    void refuse(const QString& why);
    void finished(const HttpResult& result);
    void debugLine(const QString& line, bool stamped);
    void showStatus(const QString& text);

    WeatherService m_service;
    ServiceContext m_context;
    ServiceSettings m_settings;
    HttpClient m_client;
};

}  // namespace brezmor
