/*
 * Tests the xAP broadcaster and report builder by sending them to a local UDP socket and comparing
 * the datagrams byte for byte. The fixture binds its receiver to a free loopback port and points
 * the xAP settings there, so each XapBroadcaster must be built from m_services after that.
 * received() reads the socket up to a marker datagram that it sends itself, so each call returns
 * only what was sent since the previous call. Readings and the clock come from ServicesTest;
 * without setReadings() only heartbeats go out.
 */
#include "services/xap.h"

#include "services_fixture.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace brezmor {
namespace {

// Receives on 127.0.0.1 at a port of its own; xAP is pointed there, never
// at a broadcast address.
class XapTest : public ServicesTest {
protected:
    XapTest()
    {
        // Port 0 lets the system choose a free port, and localPort() then gives the number that
        // xAP is told to send to.
        EXPECT_TRUE(m_receiver.bind(QHostAddress::LocalHost, 0));
        // The fields are enabled, uid, port and address, in that order; the uid 4375 reappears in
        // the heartbeat as FF437500.
        m_services.xap = {true, QStringLiteral("4375"), QString::number(m_receiver.localPort()),
                          QStringLiteral("127.0.0.1")};
    }

    // Every datagram that arrives before the marker the test sends last:
    // the loopback keeps the order, so nothing sent before it is missed.
    [[nodiscard]] QList<QByteArray> received()
    {
        QUdpSocket marker;
        // This is sent from a separate socket after the code under test has written, so once it
        // arrives, everything sent before it has arrived too.
        marker.writeDatagram("marker", QHostAddress::LocalHost, m_receiver.localPort());
        QList<QByteArray> datagrams;
        RunEventsUntil([&] {
            while (m_receiver.hasPendingDatagrams())
                datagrams.append(m_receiver.receiveDatagram().data());
            // Events keep running while the list is empty or ends in something other than the
            // marker, because more datagrams may still be queued.
            return !datagrams.isEmpty() && datagrams.back() == "marker";
        });
        // The marker is dropped, so an empty result means the service sent nothing at all.
        datagrams.removeLast();
        return datagrams;
    }

    QUdpSocket m_receiver;
    ServiceSettings m_services;
};

// This is the heartbeat for uid 4375 and station name "station": the uid is wrapped as FF…00, the
// name ends the source, and every line ends in LF, including the closing brace.
const QByteArray kHeartbeat = "xap-hbeat\n{\nv=12\nhop=1\nuid=FF437500\nclass=xap-hbeat.alive\n"
                              "source=quillbrook.brezmor.station\ninterval=60\n}\n";

TEST_F(XapTest, HeartbeatAtStartUpAndHeartbeatAndReportEachMinute)
{
    setReadings();
    XapBroadcaster xap(context(), m_services, QStringLiteral("station"));
    xap.startUp();
    EXPECT_EQ(received(), QList<QByteArray>{kHeartbeat});

    // Each minute sends the heartbeat first and then the weather report, which is why the order of
    // the two datagrams is fixed below.
    xap.minute();
    const QList<QByteArray> minute = received();
    ASSERT_EQ(minute.size(), 2);
    EXPECT_EQ(minute[0], kHeartbeat) << "the same heartbeat every time, one LF at the end";
    EXPECT_EQ(minute[1],
              "xap-header\n{\nv=12\nhop=1\nuid=FF437500\nclass=weather.report\nsource=quillbrook.brezmor.station\n}\n"
              "weather.report\n{\nUTC=12:00\nDATE=20260115\nWindM=22.4\nWindK=36.0\nWindGustsM=33.6\nWindGustsK=54.0\n"
              "WindDirD=270\nWindDirC=W\nTempC=20.0\nTempF=68.0\nDewC=17.8\nDewF=64.0\nAirPressure=1013.2\n}\n");
    // Every send succeeded, so the program log stays empty.
    EXPECT_TRUE(ProgramLogLines(m_folder.path()).isEmpty());
}

TEST_F(XapTest, ReportCarriesPointsAndTheUtcDateOfTheMoment)
{
    struct Case {
        const char* why;
        QLocale locale;
        TempUnit unit;
        float outdoorTemp;
        TDateTime now;
        QStringList lines;
    };
    // Each case checks only its own lines: the temperature in both units, decimal points under a
    // comma locale, and a UTC time and date that fall back across midnight.
    const Case cases[] = {
        {"68.0 °F is 20.0 °C", QLocale::c(), TempUnit::Fahrenheit, 68.0f, kNoon,
         {"TempC=20.0", "TempF=68.0", "UTC=12:00", "DATE=20260115"}},
        {"a comma locale still gets points", QLocale(QLocale::German, QLocale::Germany), TempUnit::Celsius, 20.5f,
         kNoon, {"TempC=20.5", "TempF=68.9", "AirPressure=1013.2"}},
        {"half past midnight in summer time is still yesterday in UTC", QLocale::c(), TempUnit::Celsius, 20.0f,
         EncodeDateTime(2026, 7, 2, 0, 30), {"UTC=23:30", "DATE=20260701"}},
    };
    for (const Case& c : cases) {
        // Rebuilding with the case's regional settings puts a comma-decimal locale in force for
        // the second case, yet the report must still use points.
        rebuild(RegionalSettings::fromLocale(c.locale));
        setUnits(WindUnit::MetresPerSecond, c.unit, PressureUnit::Millibar, RainUnit::Millimetres);
        setReadings();
        conditions().outdoorTemp = c.outdoorTemp;
        // The third case is half past midnight local time in summer; the expected 23:30 UTC on the
        // previous day shows local time there is one hour ahead.
        m_clock.setNow(c.now);
        // XapWeatherReport is called directly with the clock's UTC time, and splitting on LF lets
        // each expected line be found wherever it sits.
        const QStringList report =
            XapWeatherReport(QStringLiteral("4375"), QStringLiteral("source"), m_core->view(), m_clock.utcNow())
                .split(u'\n');
        for (const QString& line : c.lines)
            EXPECT_TRUE(report.contains(line)) << c.why << ": " << line.toStdString();
    }
}

TEST_F(XapTest, SilentWhenOffAndOnAtOnceWhenSwitchedOn)
{
    setReadings();
    // The service is disabled before construction, so neither startUp nor minute may send
    // anything.
    m_services.xap.enabled = false;
    XapBroadcaster xap(context(), m_services, QStringLiteral("station"));
    xap.startUp();
    xap.minute();
    EXPECT_TRUE(received().isEmpty());

    m_services.xap.enabled = true;
    m_services.xap.uid = QStringLiteral("12AB");
    // setSettings takes effect on the very next minute; the new uid 12AB is sent as FF12AB00.
    xap.setSettings(m_services);
    xap.minute();
    const QList<QByteArray> minute = received();
    ASSERT_EQ(minute.size(), 2) << "no restart needed";
    EXPECT_TRUE(minute[0].contains("\nuid=FF12AB00\n"));
}

TEST_F(XapTest, OnlyTheHeartbeatBeforeTheFirstReading)
{
    // An empty station name makes the source end in "unknown", and since no readings are set, no
    // report follows the heartbeat.
    XapBroadcaster xap(context(), m_services, QString());
    xap.minute();
    const QList<QByteArray> minute = received();
    ASSERT_EQ(minute.size(), 1);
    EXPECT_TRUE(minute[0].contains("\nsource=quillbrook.brezmor.unknown\n"));
}

TEST_F(XapTest, FailuresGoToTheProgramLog)
{
    setReadings();
    // "everyone" is not an IP address, so every send fails and is written to the program log
    // instead of reaching the socket.
    m_services.xap.address = QStringLiteral("everyone");
    XapBroadcaster xap(context(), m_services, QStringLiteral("station"));
    xap.startUp();
    xap.minute();
    const QStringList log = ProgramLogLines(m_folder.path());
    // There is one line per failed send: the heartbeat from startUp, then the heartbeat and the
    // report from minute, in that order.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].endsWith(": Unable to send xAP heartbeat: the address \"everyone\" is not an IP address"));
    EXPECT_TRUE(log[1].endsWith(": xapHeartbeat failed: the address \"everyone\" is not an IP address"));
    EXPECT_TRUE(log[2].endsWith(": xap report failed: the address \"everyone\" is not an IP address"));
}

}  // namespace
}  // namespace brezmor
