/*
 * Tests the APRS report code against fixed readings. AprsField turns one number into a fixed-width
 * text field, and AprsPacket joins such fields with the call sign, clock time, position and
 * station type into one report line. WriteWxNowFile writes the same data to wxnow.txt in the
 * program folder. AprsReporter logs in to a TCP server, sends the packet and closes the
 * connection. The fixture fills in a station's readings and points the reporter at its own
 * AprsServer, which keeps every byte of each connection and never answers, so a test sees exactly
 * what went over the wire and when the connection closed.
 */
#include "services/aprs.h"

#include "services_fixture.h"

#include <cmath>
#include <limits>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// A NaN or infinite value stands for a missing reading; the table expects such a value to fill its
// whole field with dots.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AprsField, HoldsEveryValueToItsWidth)
{
    struct Case {
        const char* why;
        double value;
        int width;
        AprsRounding rounding;
        AprsSign sign;
        const char* expected;
    };
    constexpr auto Nearest = AprsRounding::Nearest;
    constexpr auto Cut = AprsRounding::TowardZero;
    constexpr auto Unsigned = AprsSign::Unsigned;
    constexpr auto Signed = AprsSign::Signed;
    // Each row traces one value to its text. For example, 10132.5 at width 5 rounds half to even
    // and gives 10132, not 10133. A signed field spends one character on the minus, so -150 is
    // clamped to -99, while 1234 in three unsigned digits is clamped to 999.
    const Case cases[] = {
        {"-4.6 °C is 23.7 °F, nearest 24", 23.72, 3, Nearest, Signed, "024"},
        {"-20 °C is -4 °F: a sign and two digits", -4.0, 3, Nearest, Signed, "-04"},
        {"12.7 mm is 50 hundredths of an inch", 50.0, 3, Nearest, Unsigned, "050"},
        {"1013.25 mb: the half goes to the even 10132", 10132.5, 5, Nearest, Unsigned, "10132"},
        {"29.92 in is 1013.1 mb", 10130.98, 5, Nearest, Unsigned, "10131"},
        {"wxnow.txt cuts 23.7 °F to 23", 23.7, 3, Cut, Signed, "023"},
        {"wxnow.txt keeps the field's width below zero too", -4.0, 3, Cut, Signed, "-04"},
        {"a minus that rounds to zero is zero", -0.4, 3, Nearest, Signed, "000"},
        {"a negative rain is none", -3.0, 3, Nearest, Unsigned, "000"},
        {"too much for three digits is 999", 1234.0, 3, Nearest, Unsigned, "999"},
        {"too cold for two digits is -99", -150.0, 3, Nearest, Signed, "-99"},
        {"not a number is no reading", kNaN, 3, Nearest, Signed, "..."},
        {"an infinite pressure is no reading", kInf, 5, Nearest, Unsigned, "....."},
        {"an infinite cold is no reading", -kInf, 3, Cut, Signed, "..."},
    };
    // The row's reason is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(AprsField(c.value, c.width, c.rounding, c.sign), c.expected) << c.why;
}

class AprsTest : public ServicesTest {
protected:
    AprsTest()
    {
        // Readings are set before the reporter settings so that every packet built here has values
        // in all its fields.
        setReadings();
        // The fields are the call sign, the pass code, the host and the port; the port is the
        // AprsServer's own, so the reporter talks only to loopback.
        m_services.aprs = {QStringLiteral("CW0000"), QStringLiteral("12345"), QStringLiteral("127.0.0.1"),
                           QString::number(m_server.port())};
        // Station type 6 ends the packet with the WS2300 name, as the table in
        // PacketNamesTheStationType shows.
        m_services.stationType = 6;
        // 51.502 degrees is 51 degrees and 0.502 × 60 = 30.12 minutes, so the packet reads
        // 5130.12N; -0.125 gives 0.125 × 60 = 7.50 minutes west, which reads 00007.50W.
        m_services.latitude = 51.502;
        m_services.longitude = -0.125;
    }

    // The packet is built from the same settings the reporter is given, at the simulated clock's
    // UTC time.
    [[nodiscard]] QString packet() const
    {
        return AprsPacket(m_services.aprs.id, m_core->view(), m_clock.utcNow(), m_services.latitude,
                          m_services.longitude, m_services.stationType);
    }

    // Keeps each connection's bytes; nothing is ever answered.
    class AprsServer final : public TestTcpServer {
    private:
        // The first read from a socket gives it the next index in streams; later reads append to
        // that entry, so data split over several readyRead signals arrives as one stream.
        void received(QTcpSocket* socket) override
        {
            if (!m_streams.contains(socket)) {
                m_streams.insert(socket, static_cast<int>(streams.size()));
                streams.append(QByteArray());
            }
            streams[m_streams.value(socket)] += socket->readAll();
        }
        // Maps each socket to its index in streams.
        QHash<QTcpSocket*, int> m_streams;
    };

    AprsServer m_server;
    ServiceSettings m_services;
};

TEST_F(AprsTest, PacketCarriesTheWeatherInItsFields)
{
    conditions().outdoorHumidity = 100;
    // With the fixture's metric readings, 10 m/s is about 22.37 mph (022) and a 15 m/s gust is
    // about 33.55 mph (034). 20 °C is 68 °F (t068), 1 mm in the last hour is 0.04 in (r004), 12.7
    // mm today is 50 hundredths (P050), and 1013.2 mb is 10132 tenths. A humidity of 100 is
    // written as h00.
    EXPECT_EQ(packet(), "CW0000>APRS,TCPXX*:@151200z5130.12N/00007.50W_270/022g034t068r004P050h00b10132eBrezmorWS2300");

    conditions().outdoorTemp = -4.6f;
    conditions().pressure = 1013.25f;
    conditions().outdoorHumidity = 7;
    // -4.6 °C is 23.72 °F, which rounds to t024; a humidity of 7 takes a leading zero.
    EXPECT_TRUE(packet().contains(QStringLiteral("t024r004P050h07b10132e"))) << packet().toStdString();
    conditions().outdoorTemp = -20.0f;
    EXPECT_TRUE(packet().contains(QStringLiteral("t-04r"))) << packet().toStdString();
    // With pressure in inches of mercury, 29.92 converts to 10130.98 tenths of a millibar and
    // rounds to b10131.
    setUnits(WindUnit::MetresPerSecond, TempUnit::Celsius, PressureUnit::InchesOfMercury, RainUnit::Millimetres);
    conditions().pressure = 29.92f;
    EXPECT_TRUE(packet().endsWith(QStringLiteral("b10131eBrezmorWS2300"))) << packet().toStdString();
}

TEST_F(AprsTest, PacketNamesTheStationType)
{
    // Types 0 and 1 share an ending, and so do types 4 and 5.
    const std::pair<int, const char*> codes[] = {{0, "eBrezmorDsVP"}, {1, "eBrezmorDsVP"}, {2, "eBrezmorWMR928"},
                                                 {3, "eBrezmorWM918"}, {4, "eBrezmorEW"},   {5, "eBrezmorEW"},
                                                 {6, "eBrezmorWS2300"}};
    for (const auto& [type, ending] : codes) {
        m_services.stationType = type;
        EXPECT_TRUE(packet().endsWith(QLatin1String(ending))) << type;
    }
}

TEST_F(AprsTest, WxNowFileMatchesItsGoldenFile)
{
    conditions().outdoorTemp = -20.0f;
    conditions().outdoorHumidity = 100;
    conditions().pressure = 1013.25f;
    // The clock is moved off noon and the temperature is -20 °C, so the file shows the time and
    // the toward-zero rounding that wxnow.txt uses.
    m_clock.setNow(EncodeDateTime(2008, 12, 24, 14, 5, 30));
    WriteWxNowFile(context());
    EXPECT_EQ(ReadBytes(m_folder.filePath(QStringLiteral("wxnow.txt"))),
              ReadBytes(QStringLiteral(BREZMOR_TEST_DATA "/services/wxnow.txt")));
}

TEST_F(AprsTest, AnUnwritableWxNowFileIsNotedInTheDebugLog)
{
    // A directory at the file's path makes the write fail; the failure goes to the debug log under
    // the clock's time, and the call still returns.
    QDir().mkpath(m_folder.filePath(QStringLiteral("wxnow.txt")));
    WriteWxNowFile(context());
    EXPECT_EQ(debugLines(), QStringList{QStringLiteral("12:00:00 WXNow File Error")});
}

TEST_F(AprsTest, ReportLogsInSendsThePacketAndCloses)
{
    recordProgress();
    AprsReporter reporter(context(), m_services, AprsTimings{10s, 20ms});
    reporter.tick();
    // Two panel changes mark a whole report: the "Updating APRS" text and then its clearing.
    RunEventsUntil([&] { return m_panels.size() == 2; });

    ASSERT_EQ(m_server.streams.size(), 1);
    // One connection carries the login line and then the packet, each ended by CRLF; the pass code
    // is sent only in the login line.
    EXPECT_EQ(m_server.streams[0],
              "user CW0000 pass 12345 vers Brezmor 1.8.4\r\n"
              "CW0000>APRS,TCPXX*:@151200z5130.12N/00007.50W_270/022g034t068r004P050h87b10132eBrezmorWS2300\r\n");
    EXPECT_EQ(m_panels, (QStringList{"1: Updating APRS", "1: "}));
    // The server may see the close after the panel has cleared, so the test waits separately for
    // no connection to be open.
    RunEventsUntil([&] { return m_server.open() == 0; });
    EXPECT_EQ(m_server.open(), 0) << "the connection never outlives the report";
    const QStringList debug = debugLines();
    EXPECT_EQ(debug.size(), 2);
    EXPECT_EQ(debug.value(0), "12:00:00 Updating APRS");
    EXPECT_TRUE(debug.value(1).startsWith("CW0000>APRS,TCPXX*:@151200z"));
    // The debug log gets only the start line and the packet, and neither carries the pass code.
    EXPECT_FALSE(debug.join(u'\n').contains(QStringLiteral("12345"))) << "the pass code stays out of the log";
}

TEST_F(AprsTest, SendsNothingWithoutACallSignOrBeforeTheFirstReading)
{
    recordProgress();
    m_services.aprs.id.clear();
    AprsReporter noCall(context(), m_services);
    noCall.tick();
    m_services.aprs.id = QStringLiteral("CW0000");
    // Default conditions have no received flags set, which counts as no reading yet.
    conditions() = CurrentConditions();
    AprsReporter noReading(context(), m_services);
    noReading.tick();
    // Events run for a while so that any connection a tick might have queued would have reached
    // the server.
    RunEventsFor(50);
    EXPECT_TRUE(m_panels.isEmpty());
    EXPECT_TRUE(m_server.streams.isEmpty());
}

TEST_F(AprsTest, ConnectFailuresClearThePanelAndAreLogged)
{
    struct Case {
        const char* why;
        QString port;
        const char* debugStart;
    };
    // Listening and then closing yields a loopback port that nobody answers on.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();
    const Case cases[] = {
        {"nobody listens", closedPort, "APRS connect error: Connection refused"},
        {"the port is not a number", QStringLiteral("aprs"),
         "APRS connect error: the port \"aprs\" is not a number from 1 to 65535"},
    };
    recordProgress();
    for (const Case& c : cases) {
        // The panels are cleared for each row so the expectation covers only that row's reporter.
        m_panels.clear();
        m_services.aprs.port = c.port;
        AprsReporter reporter(context(), m_services);
        reporter.tick();
        // A failed connection still ends in the same two panel changes as a successful report.
        RunEventsUntil([&] { return m_panels.size() == 2; });
        EXPECT_EQ(m_panels, (QStringList{"1: Updating APRS", "1: "})) << c.why;
        EXPECT_TRUE(debugLines().back().startsWith(QLatin1String(c.debugStart))) << c.why;
    }
}

}  // namespace
}  // namespace brezmor
