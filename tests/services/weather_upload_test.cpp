/*
 * Tests the uploads to Weather Underground and PWS Weather. WeatherStationUrl builds the GET URL
 * from the core's view, AccountGiven decides whether an account is set, and MaskPasswords hides
 * passwords in log text. WeatherUpload sends one HTTP/1.0 request per tick to a TestHttpServer on
 * loopback and reports through status panel 2, the progress lines, the debug log, the error log
 * and an optional protocol log. tickAndWait ticks and pumps events until panel 2 is cleared, which
 * ends every request whatever its outcome. The server's answer function picks the status, a
 * redirect, or holding the reply back, which is how the tests produce failures, overlap and
 * timeouts.
 */
#include "services/weather_upload.h"

#include "services_fixture.h"

#include <QMetaObject>

#include <map>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// The query's keys in order, each with its value.
std::vector<std::pair<QString, QString>> QueryOf(const QString& url)
{
    // Everything after the first '?' is split on '&'; with no '?', indexOf gives -1, so the whole
    // string is split.
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& pair : url.mid(url.indexOf(u'?') + 1).split(u'&')) {
        // A pair without '=' gives -1 here, and both key and value become the whole pair, because
        // left(-1) returns the entire string.
        const qsizetype equals = pair.indexOf(u'=');
        pairs.emplace_back(pair.left(equals), pair.mid(equals + 1));
    }
    return pairs;
}

QString ValueOf(const QString& url, const QString& key)
{
    for (const auto& [name, value] : QueryOf(url)) {
        if (name == key)
            return value;
    }
    // The marker makes a missing key fail the comparison with a readable value instead of an empty
    // one.
    return QStringLiteral("<missing>");
}

class WeatherStationUrlTest : public ServicesTest {
protected:
    [[nodiscard]] QString url(WeatherService service, bool rapidFire = false)
    {
        // The password holds an ampersand and a space, so the URL must percent-encode both.
        const UploadRequest request{service, HostAndPort{QStringLiteral("127.0.0.1"), 8080}, QStringLiteral("IBREZ1"),
                                    QStringLiteral("pa&ss word"), rapidFire};
        return WeatherStationUrl(request, m_core->view(), m_clock.utcNow(), QStringLiteral("1.8.4"));
    }
};

TEST_F(WeatherStationUrlTest, CarriesEveryKeyInItsOrderWithItsValue)
{
    setReadings();
    // The wind direction 265 comes from the average bearing, not the latest 270. 10 m/s is 22 mph,
    // a 15 m/s gust is 34 mph, and 20 °C is 68.0 °F. 1 mm of rain is 0.04 in, 12.7 mm is 0.50 in,
    // 1013.2 mb is 29.92 in, and a 17.8 °C dew point is 64.04, written 64.0 °F. The space in
    // dateutc is a '+', but the spaces elsewhere are %20.
    EXPECT_EQ(url(WeatherService::WeatherUnderground),
              "http://127.0.0.1:8080/weatherstation/updateweatherstation.php?ID=IBREZ1&PASSWORD=pa%26ss%20word"
              "&dateutc=2026-01-15+12:00:00&winddir=265&windspeedmph=22&windgustmph=34&humidity=87&tempf=68.0"
              "&rainin=0.04&dailyrainin=0.50&baromin=29.92&dewptf=64.0&softwaretype=Brezmor%20v1.8.4"
              "&action=updateraw");
    // Only the path differs between the two services; the query is identical.
    EXPECT_EQ(url(WeatherService::PwsWeather),
              "http://127.0.0.1:8080/pwsupdate/pwsupdate.php?ID=IBREZ1&PASSWORD=pa%26ss%20word"
              "&dateutc=2026-01-15+12:00:00&winddir=265&windspeedmph=22&windgustmph=34&humidity=87&tempf=68.0"
              "&rainin=0.04&dailyrainin=0.50&baromin=29.92&dewptf=64.0&softwaretype=Brezmor%20v1.8.4"
              "&action=updateraw");
}

TEST_F(WeatherStationUrlTest, ConvertsAndRoundsEachUnit)
{
    struct Case {
        const char* why;
        WindUnit wind;
        TempUnit temp;
        PressureUnit pressure;
        float average;
        float outdoorTemp;
        float sealevel;
        const char* windspeedmph;
        const char* tempf;
        const char* baromin;
    };
    // Whole mph round half to even, so 2.5 gives 2 and 3.5 gives 4. 16.1 km/h is about 10.004 mph
    // and gives 10, -20 °C is -4.0 °F, and 1000 mb is 29.53 in.
    const Case cases[] = {
        {"10 m/s is 22.4 mph; 20.0 °C is 68.0 °F; 1013.2 mb is 29.92 in", WindUnit::MetresPerSecond,
         TempUnit::Celsius, PressureUnit::Millibar, 10.0f, 20.0f, 1013.2f, "22", "68.0", "29.92"},
        {"2.5 mph goes to the even 2", WindUnit::MilesPerHour, TempUnit::Fahrenheit, PressureUnit::InchesOfMercury,
         2.5f, 68.0f, 29.92f, "2", "68.0", "29.92"},
        {"3.5 mph goes to the even 4", WindUnit::MilesPerHour, TempUnit::Fahrenheit, PressureUnit::Hectopascal, 3.5f,
         -4.6f, 1013.2f, "4", "-4.6", "29.92"},
        {"16.1 km/h is 10.0 mph", WindUnit::KilometresPerHour, TempUnit::Celsius, PressureUnit::Millibar, 16.1f,
         -20.0f, 1000.0f, "10", "-4.0", "29.53"},
    };
    setReadings();
    for (const Case& c : cases) {
        // Rain stays in millimetres so that only the three checked fields change between rows.
        setUnits(c.wind, c.temp, c.pressure, RainUnit::Millimetres);
        conditions().windAverage = c.average;
        conditions().outdoorTemp = c.outdoorTemp;
        conditions().pressure = c.sealevel;
        const QString sent = url(WeatherService::WeatherUnderground);
        EXPECT_EQ(ValueOf(sent, QStringLiteral("windspeedmph")), c.windspeedmph) << c.why;
        EXPECT_EQ(ValueOf(sent, QStringLiteral("tempf")), c.tempf) << c.why;
        EXPECT_EQ(ValueOf(sent, QStringLiteral("baromin")), c.baromin) << c.why;
    }
}

TEST_F(WeatherStationUrlTest, WritesDecimalPointsUnderACommaLocale)
{
    rebuild(RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany)));
    // The assert confirms the rebuilt core really uses a comma, so the later checks prove the URL
    // ignores it.
    ASSERT_EQ(m_core->units().regional().decimalSeparator, u',');
    setReadings();
    const QString sent = url(WeatherService::WeatherUnderground);
    EXPECT_FALSE(sent.contains(u',')) << sent.toStdString();
    EXPECT_EQ(ValueOf(sent, QStringLiteral("tempf")), "68.0");
    EXPECT_EQ(ValueOf(sent, QStringLiteral("dailyrainin")), "0.50");
    EXPECT_EQ(ValueOf(sent, QStringLiteral("baromin")), "29.92");
}

TEST_F(WeatherStationUrlTest, OnlyWeatherUndergroundInRapidFireGetsTheRealTimeSuffix)
{
    setReadings();
    EXPECT_TRUE(url(WeatherService::WeatherUnderground, true).endsWith("&action=updateraw&realtime=1&rtfreq=5"));
    EXPECT_TRUE(url(WeatherService::WeatherUnderground, false).endsWith("&action=updateraw"));
    EXPECT_TRUE(url(WeatherService::PwsWeather, true).endsWith("&action=updateraw"));
}

TEST(AccountGiven, NeedsAnIdAndAPasswordNeitherEmptyNorOneSpace)
{
    EXPECT_TRUE(AccountGiven(QStringLiteral("IBREZ1"), QStringLiteral("secret")));
    EXPECT_FALSE(AccountGiven(QStringLiteral(" "), QStringLiteral("secret")));
    EXPECT_FALSE(AccountGiven(QStringLiteral("IBREZ1"), QString()));
    // Only a single space counts as no ID; two spaces count as an ID.
    EXPECT_TRUE(AccountGiven(QStringLiteral("  "), QStringLiteral("secret"))) << "only a single space means none";
}

TEST(MaskPasswords, HidesEveryPasswordValueAndNothingElse)
{
    // The value up to the next '&' or space becomes five asterisks, and the rest of the line is
    // kept.
    EXPECT_EQ(MaskPasswords(QStringLiteral("GET /u.php?ID=X&PASSWORD=pa%26ss&dateutc=1 HTTP/1.0")),
              "GET /u.php?ID=X&PASSWORD=*****&dateutc=1 HTTP/1.0");
    // The key is matched in lower case too.
    EXPECT_EQ(MaskPasswords(QStringLiteral("?password=abc")), "?password=*****");
}

// An upload service against a server of the test's own on loopback.
class WeatherUploadTest : public ServicesTest {
protected:
    WeatherUploadTest()
    {
        recordProgress();
        // Both the normal and the rapid-fire Weather Underground servers point at m_server, so no
        // request can go anywhere else.
        m_services.wunderground = {QStringLiteral("IBREZ1"), QStringLiteral("pa&ss"), false, false,
                                   m_server.address(), m_server.address()};
        m_services.pws = {QStringLiteral("PWS1"), QStringLiteral("pw"), m_server.address()};
    }

    // The default timeout is long enough to play no part, except in the timeout test, which passes
    // 200 ms.
    [[nodiscard]] std::unique_ptr<WeatherUpload> upload(WeatherService service,
                                                        std::chrono::milliseconds timeout = 60s)
    {
        return std::make_unique<WeatherUpload>(service, context(), m_services, timeout);
    }

    // Ticks and waits for the status panel to clear: the request's end.
    void tickAndWait(WeatherUpload& service)
    {
        // The count taken before the tick keeps an earlier cleared panel from ending the wait at
        // once.
        const qsizetype before = m_panels.size();
        service.tick();
        RunEventsUntil([&] { return m_panels.size() > before && m_panels.back() == "2: "; });
    }

    TestHttpServer m_server;
    ServiceSettings m_services;
};

TEST_F(WeatherUploadTest, SendsOneHttp10RequestAndLogsTheAnswerWithoutThePassword)
{
    setReadings();
    auto underground = upload(WeatherService::WeatherUnderground);
    tickAndWait(*underground);

    ASSERT_EQ(m_server.requests.size(), 1);
    const QByteArray line = m_server.requests.front();
    EXPECT_TRUE(line.startsWith("GET /weatherstation/updateweatherstation.php?ID=IBREZ1&PASSWORD=pa%26ss&dateutc="))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(" HTTP/1.0"));
    EXPECT_EQ(m_panels, (QStringList{"2: Updating Weather Underground", "2: "}));
    const QStringList debug = debugLines();
    // The three debug lines are the start line, the URL with its password masked, and the
    // response.
    ASSERT_EQ(debug.size(), 3) << debug.join(u'\n').toStdString();
    EXPECT_EQ(debug[0], "12:00:00 Updating Wunderground");
    EXPECT_TRUE(debug[1].startsWith("http://" + m_server.address() + "/weatherstation/updateweatherstation.php"
                                    "?ID=IBREZ1&PASSWORD=*****&dateutc="))
        << debug[1].toStdString();
    EXPECT_EQ(debug[2], "12:00:00 Response Code: 200 Response = success");
    // The request line carried the password in its encoded form, pa%26ss, and that form must not
    // reach the log.
    EXPECT_FALSE(debug.join(u'\n').contains(QStringLiteral("pa%26ss")));
    EXPECT_TRUE(m_diagnostics.errors.lines().isEmpty());
}

TEST_F(WeatherUploadTest, SendsNothingWithoutAnAccountOrBeforeTheFirstReading)
{
    struct Case {
        const char* why;
        QString id;
        bool reading;
    };
    const Case cases[] = {
        {"an ID of one space is no ID", QStringLiteral(" "), true},
        {"an empty ID", QString(), true},
        {"no reading has arrived yet", QStringLiteral("IBREZ1"), false},
    };
    for (const Case& c : cases) {
        // The conditions are reset each row, so the no-reading row has none of the received flags
        // set.
        conditions() = CurrentConditions();
        if (c.reading)
            setReadings();
        m_services.wunderground.id = c.id;
        m_services.pws.id = c.id;
        for (const WeatherService service : {WeatherService::WeatherUnderground, WeatherService::PwsWeather}) {
            auto uploader = upload(service);
            uploader->tick();
            // A tick that is not allowed to send returns with no request under way.
            EXPECT_FALSE(uploader->busy()) << c.why;
        }
    }
    EXPECT_TRUE(m_panels.isEmpty());
    EXPECT_TRUE(m_server.requests.isEmpty());
}

TEST_F(WeatherUploadTest, OnlyATwoHundredAnswerCountsAsSuccess)
{
    struct Case {
        const char* why;
        WeatherService service;
        int status;
        QStringList progress;
        QString errorLine;
    };
    // Only Weather Underground's rows lack the "Updating..." and "Update success" progress lines,
    // so its progress shows just the failure. Any status other than 200 is logged to the error log
    // with its HTTP code.
    const Case cases[] = {
        {"PWS Weather took the update", WeatherService::PwsWeather, 200,
         {"Updating PWS Weather...", "Update success"}, {}},
        {"PWS Weather failed inside", WeatherService::PwsWeather, 500,
         {"Updating PWS Weather...", "PWS Weather update failed"},
         "An error has occurred during the PWS Weather update: HTTP 500"},
        {"Weather Underground failed inside", WeatherService::WeatherUnderground, 500,
         {"Wunderground update failed"}, "An error has occurred during the Wunderground update: HTTP 500"},
        {"Weather Underground refused the password", WeatherService::WeatherUnderground, 401,
         {"Wunderground update failed"}, "An error has occurred during the Wunderground update: HTTP 401"},
    };
    setReadings();
    for (const Case& c : cases) {
        m_progress.clear();
        // Each row sets the answer before its upload starts; the lambda holds the row by
        // reference, which stays valid for the whole loop.
        m_server.answer = [&c](const QByteArray&) { return TestHttpServer::Answer{c.status, "ERROR\n", {}, false}; };
        // Only the error lines added by this row are compared.
        const qsizetype errorsBefore = m_diagnostics.errors.lines().size();
        auto uploader = upload(c.service);
        tickAndWait(*uploader);
        EXPECT_EQ(m_progress, c.progress) << c.why;
        const QStringList errors = m_diagnostics.errors.lines().mid(errorsBefore);
        if (c.errorLine.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty()) << c.why;
        } else {
            ASSERT_EQ(errors.size(), 1) << c.why;
            EXPECT_TRUE(errors[0].endsWith(c.errorLine)) << c.why << ": " << errors[0].toStdString();
        }
    }
    EXPECT_TRUE(debugLines().contains(QStringLiteral("12:00:00 Response Code: 500 Response = ERROR")));
}

TEST_F(WeatherUploadTest, FollowsARedirect)
{
    setReadings();
    // The first request gets a 302 pointing to /moved; the request that follows it there gets the
    // default 200.
    m_server.answer = [](const QByteArray& line) {
        if (line.startsWith("GET /moved "))
            return TestHttpServer::Answer{};
        return TestHttpServer::Answer{302, {}, "/moved"};
    };
    auto pws = upload(WeatherService::PwsWeather);
    tickAndWait(*pws);
    ASSERT_EQ(m_server.requests.size(), 2);
    EXPECT_EQ(m_server.requests[1], "GET /moved HTTP/1.0");
    EXPECT_EQ(m_progress.back(), "Update success");
}

TEST_F(WeatherUploadTest, ARequestNeverOverlapsTheOneBeforeIt)
{
    setReadings();
    // Every answer is held, which keeps the first request under way.
    m_server.answer = [](const QByteArray&) { return TestHttpServer::Answer{200, "success\n", {}, true}; };
    auto underground = upload(WeatherService::WeatherUnderground);
    underground->tick();
    RunEventsUntil([&] { return m_server.holding(); });
    ASSERT_TRUE(underground->busy());

    underground->tick();
    RunEventsFor(100);
    EXPECT_EQ(m_server.requests.size(), 1) << "the second tick waits for the first request";
    // The second tick sends nothing and notes an error in the debug log only.
    EXPECT_TRUE(debugLines().contains(QStringLiteral("An error has occurred")));
    EXPECT_TRUE(m_diagnostics.errors.lines().isEmpty()) << "a busy rapid-fire tick fills no error log";

    // Replacing the answer leaves the held reply unchanged; release() sends that, and only later
    // requests get the new default.
    m_server.answer = [](const QByteArray&) { return TestHttpServer::Answer{}; };
    m_server.release();
    RunEventsUntil([&] { return !underground->busy(); });
    tickAndWait(*underground);
    EXPECT_EQ(m_server.requests.size(), 2);
    // The server never saw more than one connection open at once.
    EXPECT_EQ(m_server.mostOpen(), 1);
}

TEST_F(WeatherUploadTest, ARequestWithoutAnAnswerTimesOut)
{
    setReadings();
    // The reply is held and never released in time, so only the upload's timeout can end the
    // request.
    m_server.answer = [](const QByteArray&) { return TestHttpServer::Answer{200, {}, {}, true}; };
    auto pws = upload(WeatherService::PwsWeather, 200ms);
    tickAndWait(*pws);
    EXPECT_EQ(m_progress, (QStringList{"Updating PWS Weather...", "PWS Weather update failed"}));
    // The timeout's debug line carries no space after the time.
    EXPECT_TRUE(debugLines().contains(QStringLiteral("12:00:00A PWS Weather error has occurred")));
    ASSERT_EQ(m_diagnostics.errors.lines().size(), 1);
    EXPECT_TRUE(m_diagnostics.errors.lines()[0].endsWith(" : An error has occurred during the PWS Weather update"));
    // Releasing at the end answers the held socket, or skips it if it is already gone, so no
    // connection is left waiting.
    m_server.release();
}

TEST_F(WeatherUploadTest, ARefusedConnectionIsAFailure)
{
    setReadings();
    // Listening and then closing yields a loopback port that refuses connections.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:") + QString::number(closed.serverPort());
    closed.close();
    m_services.wunderground.server = address;
    auto underground = upload(WeatherService::WeatherUnderground);
    tickAndWait(*underground);
    ASSERT_EQ(m_diagnostics.errors.lines().size(), 1);
    EXPECT_TRUE(m_diagnostics.errors.lines()[0].contains(": An error has occurred during the Wunderground update: "));
    // With no answer, the response is logged as code 0 with an empty body.
    EXPECT_TRUE(debugLines().contains(QStringLiteral("12:00:00 Response Code: 0 Response = ")));
}

TEST_F(WeatherUploadTest, ABadServerSettingIsReportedAndNothingSent)
{
    setReadings();
    // The port is not a number, so the server setting fails to parse.
    m_services.pws.server = QStringLiteral("127.0.0.1:http");
    auto pws = upload(WeatherService::PwsWeather);
    // No request is started: busy() is already false, and the panel was set and cleared within the
    // tick, with no events run.
    pws->tick();
    EXPECT_FALSE(pws->busy());
    ASSERT_EQ(m_diagnostics.errors.lines().size(), 1);
    EXPECT_TRUE(m_diagnostics.errors.lines()[0].endsWith("An error has occurred during the PWS Weather update: "
                                                         "the server \"127.0.0.1:http\" is not a host or host:port"));
    EXPECT_EQ(m_panels, (QStringList{"2: Updating PWS Weather", "2: "}));
}

TEST_F(WeatherUploadTest, RapidFireGoesToTheRealTimeServer)
{
    setReadings();
    TestHttpServer realTime;
    m_services.wunderground.rapidFire = true;
    m_services.wunderground.rapidFireServer = realTime.address();
    auto underground = upload(WeatherService::WeatherUnderground);
    tickAndWait(*underground);
    // With rapid fire on, the normal server gets no request at all.
    EXPECT_TRUE(m_server.requests.isEmpty());
    ASSERT_EQ(realTime.requests.size(), 1);
    EXPECT_TRUE(realTime.requests[0].endsWith("&action=updateraw&realtime=1&rtfreq=5 HTTP/1.0"));
}

TEST_F(WeatherUploadTest, TheProtocolLogKeepsTheExchangeWithoutThePassword)
{
    setReadings();
    m_services.wunderground.logging = true;
    auto underground = upload(WeatherService::WeatherUnderground);
    tickAndWait(*underground);
    // With logging on, the exchange is written to httplog.txt, with "> " before the sent lines and
    // "< " before the received ones.
    const QStringList log = FileLines(m_folder.filePath(QStringLiteral("httplog.txt")));
    ASSERT_FALSE(log.isEmpty());
    // The encoded password must be absent, and the request line must show it masked exactly once.
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("pa%26ss")));
    EXPECT_EQ(log.filter(QStringLiteral("> GET /weatherstation/updateweatherstation.php?ID=IBREZ1&PASSWORD=*****&"))
                  .size(),
              1);
    EXPECT_EQ(log.filter(QStringLiteral("< HTTP/1.0 200 Answer")).size(), 1);
}

}  // namespace
}  // namespace brezmor
