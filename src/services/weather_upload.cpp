/*
 * Sends the current conditions to Weather Underground or PWS Weather as one HTTP GET per timer
 * tick, and reports how it went. tick checks that an ID and password are given and that a reading
 * has arrived. update then picks the server from the copied settings, builds the query with
 * WeatherStationUrl and hands it to the HttpClient. The client's finished signal brings the answer
 * back to finished. Status panel 2 is set when an update starts and cleared on every outcome
 * except a refusal while a request is still running. The wording for each service comes from one
 * of two constant text tables chosen by m_service.
 */
#include "services/weather_upload.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/weather_view.h"
#include "platform/clock.h"
#include "services/service_numbers.h"

#include <QUrl>

namespace brezmor {
namespace {

// The HTTP default port. ParseHostAndPort fills it in when a server setting names no port, and
// ServerText leaves it out of the URL.
constexpr std::uint16_t kHttpPort = 80;
// The status-bar panel that every status message of this class goes to.
constexpr int kStatusPanel = 2;

// Whole-number text for the speed fields: 'f' with 0 decimals prints no decimal point. The text is
// empty when NearestEven yields nothing.
QString Whole(float value)
{
    const std::optional<double> rounded = NearestEven(value);
    return rounded ? QString::number(*rounded, 'f', 0) : QString();
}

QString Encoded(const QString& text)
{
    // Percent-encodes every character outside the unreserved set, so a password "a&b" goes out as
    // "a%26b" and cannot end the field early. The result is plain ASCII, so reading it as Latin-1
    // loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString ServerText(const HostAndPort& server)
{
    // A host that contains ':' can only be an IPv6 literal, so it is bracketed to keep its colons
    // apart from the port separator. "::1" with port 8080 gives "[::1]:8080", while any host on
    // port 80 is written alone.
    const QString host = server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
    return server.port == kHttpPort ? host : host + u':' + QString::number(server.port);
}

}  // namespace

// The service's wording for each step of an update. A null pointer means that step sends no
// progress message to the hub.
struct WeatherUpload::Texts {
    const char* status;
    const char* debugUpdating;
    const char* progressStarted;
    const char* progressSucceeded;
    const char* progressFailed;
    const char* debugTimedOut;
    const char* errorLog;
};

bool AccountGiven(const QString& id, const QString& password)
{
    // A lone space counts as empty too, so "" and " " both leave the account not given. Any other
    // text, even other whitespace, counts as given.
    const auto given = [](const QString& text) { return !text.isEmpty() && text != QStringLiteral(" "); };
    return given(id) && given(password);
}

QString WeatherStationUrl(const UploadRequest& request, const WeatherView& view, TDateTime utcNow,
                          const QString& version)
{
    const CurrentConditions& c = view.conditions();
    const Units& u = view.units();
    // Only the path and the rapid-fire suffix differ between the two services; the rest of the
    // query is the same.
    const bool underground = request.service == WeatherService::WeatherUnderground;
    QString url = QStringLiteral("http://") + ServerText(request.server)
                  + (underground ? QStringLiteral("/weatherstation/updateweatherstation.php?")
                                 : QStringLiteral("/pwsupdate/pwsupdate.php?"));
    url += QStringLiteral("ID=") + Encoded(request.id);
    url += QStringLiteral("&PASSWORD=") + Encoded(request.password);
    // The '+' stands for the space between date and time in the query, and the colons stay
    // unencoded: "yyyy-MM-dd+HH:mm:ss" in UTC.
    url += QStringLiteral("&dateutc=") + DateOf(utcNow).toString(QStringLiteral("yyyy-MM-dd")) + u'+'
           + TimeOf(utcNow).toString(QStringLiteral("HH:mm:ss"));
    // Bearing and humidity go out as the main window's display text, with no conversion here.
    url += QStringLiteral("&winddir=") + view.displayText(Display::AverageBearing);
    url += QStringLiteral("&windspeedmph=") + Whole(u.UserWindToMPH(c.windAverage));
    url += QStringLiteral("&windgustmph=") + Whole(u.UserWindToMPH(c.windGust));
    url += QStringLiteral("&humidity=") + view.displayText(Display::OutdoorHumidity);
    // Temperatures are sent in °F, and rain and pressure in inches. Each is converted from the
    // user's units and written by PointDecimal.
    url += QStringLiteral("&tempf=") + PointDecimal(u.UserTempToF(c.outdoorTemp), 3, 1);
    url += QStringLiteral("&rainin=") + PointDecimal(u.UserRainToInches(c.rainLastHour), 4, 2);
    url += QStringLiteral("&dailyrainin=") + PointDecimal(u.UserRainToInches(c.rainToday), 4, 2);
    url += QStringLiteral("&baromin=") + PointDecimal(u.UserPressToInHg(c.pressure), 4, 2);
    url += QStringLiteral("&dewptf=") + PointDecimal(u.UserTempToF(static_cast<float>(c.dewPoint)), 3, 1);
    // The space in the software name is already encoded as %20. The version is appended as it is,
    // without encoding.
    url += QStringLiteral("&softwaretype=Brezmor%20v") + version;
    url += QStringLiteral("&action=updateraw");
    // Rapid fire asks for a five-second update frequency. PWS Weather never gets this suffix.
    if (underground && request.rapidFire)
        url += QStringLiteral("&realtime=1&rtfreq=5");
    return url;
}

// The protocol log path and the user agent are fixed here. The log is "httplog.txt" in the program
// folder only for Weather Underground with logging on, and an empty path otherwise. setSettings
// never rebuilds the client, so later settings leave both as they are.
WeatherUpload::WeatherUpload(WeatherService service, ServiceContext context, const ServiceSettings& settings,
                             std::chrono::milliseconds timeout)
    : m_service(service),
      m_context(std::move(context)),
      m_settings(settings),
      m_client(HttpOptions{timeout,
                           service == WeatherService::WeatherUnderground && settings.wunderground.logging
                               ? m_context.programFolder + QStringLiteral("httplog.txt")
                               : QString(),
                           QStringLiteral("Brezmor/") + m_context.version},
               m_context.clock)
{
    // Every answer or timeout from the client arrives in finished.
    connect(&m_client, &HttpClient::finished, this, &WeatherUpload::finished);
}

const WeatherUpload::Texts& WeatherUpload::texts() const
{
    // Both tables are static constexpr, so the returned reference stays valid for the whole run.
    // Weather Underground has no started or success text, so only PWS Weather tells the hub of
    // those two steps.
    static constexpr Texts kUnderground{
        "Updating Weather Underground",
        " Updating Wunderground",
        nullptr,
        nullptr,
        "Wunderground update failed",
        "A Wunderground error has occurred",
        "An error has occurred during the Wunderground update",
    };
    static constexpr Texts kPws{
        "Updating PWS Weather",
        " Updating PWS Weather",
        "Updating PWS Weather...",
        "Update success",
        "PWS Weather update failed",
        "A PWS Weather error has occurred",
        "An error has occurred during the PWS Weather update",
    };
    return m_service == WeatherService::WeatherUnderground ? kUnderground : kPws;
}

void WeatherUpload::setSettings(const ServiceSettings& settings)
{
    // Only the copy changes. The next tick reads the account, the rapid-fire flag and the server
    // from it.
    m_settings = settings;
}

UploadRequest WeatherUpload::request() const
{
    // The server stays default-constructed until update parses it, and rapidFire stays false for
    // PWS Weather.
    UploadRequest request;
    request.service = m_service;
    if (m_service == WeatherService::WeatherUnderground) {
        const auto& account = m_settings.wunderground;
        request.id = account.id;
        request.password = account.password;
        request.rapidFire = account.rapidFire;
    } else {
        request.id = m_settings.pws.id;
        request.password = m_settings.pws.password;
    }
    return request;
}

void WeatherUpload::tick()
{
    const UploadRequest account = request();
    // Without an account or a first reading the tick does nothing at all: no status, no log line
    // and no progress.
    if (!AccountGiven(account.id, account.password) || !m_context.view.readingArrived())
        return;
    update();
}

void WeatherUpload::update()
{
    // The status is shown before the server is checked, so every path below either clears it or
    // leaves it to a request already running.
    showStatus(QString::fromLatin1(texts().status));
    UploadRequest request = this->request();
    const bool underground = m_service == WeatherService::WeatherUnderground;
    // Rapid fire switches Weather Underground to its separate real-time server setting.
    const QString serverText = underground ? (request.rapidFire ? m_settings.wunderground.rapidFireServer
                                                                : m_settings.wunderground.server)
                                           : m_settings.pws.server;
    // A setting of plain "host" becomes that host on port 80, which ServerText then writes back
    // without a port.
    const std::optional<HostAndPort> server = ParseHostAndPort(serverText, kHttpPort);
    if (!server) {
        refuse(QStringLiteral("the server \"%1\" is not a host or host:port").arg(serverText));
        return;
    }
    request.server = *server;
    const QString url = WeatherStationUrl(request, m_context.view, m_context.clock.utcNow(), m_context.version);
    // The header line is time-stamped, and the URL follows unstamped with passwords masked. The
    // flush puts both on disk before the request goes out.
    debugLine(QString::fromLatin1(texts().debugUpdating), true);
    debugLine(MaskPasswords(url), false);
    m_context.debugLog.flush();
    // Only PWS Weather has a started text, so Weather Underground sends nothing to the hub here.
    if (texts().progressStarted)
        Q_EMIT m_context.hub.uploadProgress(QString::fromLatin1(texts().progressStarted));
    // A false return from get is reported as the previous request still running.
    if (!m_client.get(url))
        refuse(QStringLiteral("the previous update is still under way"));
}

// The update could not start. A rapid-fire tick that finds the previous
// request still under way costs a debug line only, so that a slow server
// does not fill the error log every five seconds.
void WeatherUpload::refuse(const QString& why)
{
    const bool pws = m_service == WeatherService::PwsWeather;
    // Read once, so both checks below see the same client state.
    const bool underWay = m_client.busy();
    // Only PWS Weather tells the hub of the failure.
    if (pws)
        Q_EMIT m_context.hub.uploadProgress(QString::fromLatin1(texts().progressFailed));
    debugLine(QStringLiteral("An error has occurred"), false);
    m_context.debugLog.flush();
    // PWS Weather always logs the error. Weather Underground logs it only when no request is
    // running, which still catches a bad server setting on an idle client.
    if (pws || !underWay)
        m_context.errorLog.LogMessage(QString::fromLatin1(texts().errorLog) + QStringLiteral(": ") + why);
    // A request that is still running owns panel 2 and clears it when it finishes.
    if (!underWay)
        showStatus(QString());
}

void WeatherUpload::finished(const HttpResult& result)
{
    const Texts& t = texts();
    // A timeout reports failure to the hub for both services. It logs the error with no reason
    // attached and clears the status.
    if (result.timedOut) {
        Q_EMIT m_context.hub.uploadProgress(QString::fromLatin1(t.progressFailed));
        debugLine(LongTimeNow(m_context) + QString::fromLatin1(t.debugTimedOut), false);
        m_context.debugLog.flush();
        m_context.errorLog.LogMessage(QString::fromLatin1(t.errorLog));
        showStatus(QString());
        return;
    }
    // Only Weather Underground gets the response code and the trimmed body in the debug log.
    if (m_service == WeatherService::WeatherUnderground)
        debugLine(QStringLiteral(" Response Code: ") + QString::number(result.status) + QStringLiteral(" Response = ")
                      + QString::fromUtf8(result.body).trimmed(),
                  true);
    // Success reaches the hub only for PWS Weather. A failure reaches the hub and the error log
    // for both services, with result.failure() as the reason.
    if (result.succeeded()) {
        if (t.progressSucceeded)
            Q_EMIT m_context.hub.uploadProgress(QString::fromLatin1(t.progressSucceeded));
    } else {
        Q_EMIT m_context.hub.uploadProgress(QString::fromLatin1(t.progressFailed));
        m_context.errorLog.LogMessage(QString::fromLatin1(t.errorLog) + QStringLiteral(": ") + result.failure());
    }
    // Panel 2 is cleared after every answer.
    showStatus(QString());
}

void WeatherUpload::debugLine(const QString& line, bool stamped)
{
    // The stamp is a bare "hh:mm:ss", so a stamped text supplies its own leading space, as in "
    // Updating PWS Weather".
    m_context.debugLog.writeLine(stamped ? LongTimeNow(m_context) + line : line);
}

void WeatherUpload::showStatus(const QString& text)
{
    // An empty text clears the panel.
    Q_EMIT m_context.hub.statusPanelChanged(kStatusPanel, text);
}

}  // namespace brezmor
