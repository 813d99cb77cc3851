/*
 * Tests ParseHostAndPort, which splits a server setting into a host and a port and uses a given
 * default when no port is written, and ServiceSettings::from on a settings file that does not
 * exist yet.
 */
#include "services/service_settings.h"

#include "settings/settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brezmor {
namespace {

TEST(ParseHostAndPort, ReadsAHostWithOrWithoutItsPort)
{
    struct Case {
        const char* why;
        const char* text;
        std::optional<std::pair<const char*, int>> expected;
    };
    // A bare "::1" is taken whole as an IPv6 host; a port after an IPv6 address needs brackets. A
    // port must be a number from 1 to 65535, and a scheme or an unclosed bracket makes the text
    // invalid.
    const Case cases[] = {
        {"a host alone takes the default port", "rtupdate.example", std::pair{"rtupdate.example", 80}},
        {"a port after a colon", "127.0.0.1:8080", std::pair{"127.0.0.1", 8080}},
        {"spaces around are ignored", " 127.0.0.1:8080 ", std::pair{"127.0.0.1", 8080}},
        {"an IPv6 address alone", "::1", std::pair{"::1", 80}},
        {"an IPv6 address in brackets with a port", "[::1]:8080", std::pair{"::1", 8080}},
        {"a port that is not a number", "127.0.0.1:http", std::nullopt},
        {"port 0", "127.0.0.1:0", std::nullopt},
        {"a port past 65535", "127.0.0.1:65536", std::nullopt},
        {"no host", ":8080", std::nullopt},
        {"empty", "", std::nullopt},
        {"a URL is not a host", "http://example/", std::nullopt},
        {"an unclosed bracket", "[::1:8080", std::nullopt},
    };
    for (const Case& c : cases) {
        // The default of 80 is what a host given alone gets.
        const std::optional<HostAndPort> parsed = ParseHostAndPort(QString::fromLatin1(c.text), 80);
        // The presence of a value is asserted first, so the fields are read only from a parse that
        // succeeded.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.why;
        if (parsed) {
            EXPECT_EQ(parsed->host, QString::fromLatin1(c.expected->first)) << c.why;
            EXPECT_EQ(parsed->port, c.expected->second) << c.why;
        }
    }
}

TEST(ServiceSettings, ANewFileSendsNothingAndBroadcastsNowhere)
{
    QTemporaryDir folder;
    // The fresh temporary folder holds no ini file, so every value read is a default.
    Settings settings(folder.filePath(QStringLiteral("Brezmor.ini")), RegionalSettings(), folder.path());
    const ServiceSettings services = ServiceSettings::from(settings);
    EXPECT_FALSE(settings.boolean(Setting::WundergroundEnabled));
    EXPECT_FALSE(settings.boolean(Setting::PwsEnabled));
    EXPECT_FALSE(settings.boolean(Setting::AprsEnabled));
    EXPECT_FALSE(services.xap.enabled);
    EXPECT_FALSE(services.mqtt.enabled);
    EXPECT_TRUE(services.wunderground.id.isEmpty());
    EXPECT_EQ(services.xap.address, "255.255.255.255") << "the limited broadcast, once switched on";
    EXPECT_EQ(services.xap.port, "3639");
    EXPECT_EQ(services.aprs.port, "14580");
    EXPECT_EQ(services.mqtt.port, 1883);
    // Each default server must itself parse, so an upload with untouched settings cannot fail on
    // its server setting.
    for (const QString& server :
         {services.wunderground.server, services.wunderground.rapidFireServer, services.pws.server})
        EXPECT_TRUE(ParseHostAndPort(server, 80).has_value()) << server.toStdString();
}

}  // namespace
}  // namespace brezmor
