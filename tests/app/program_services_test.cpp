/*
 * Runs a Program whose settings send xAP datagrams to a UDP socket and Wunderground requests to a
 * small HTTP server, both opened by the fixture on loopback. The tests check what start-up, a
 * hand-emitted minute tick and a forced rapid-fire tick send, and that a replay drive sends and
 * writes nothing. The fixture writes Brezmor.ini in its constructor from the ports it actually
 * bound, so the file is in place before each test's FormCreate reads it.
 */
#include "program.h"

#include "core/weather_core.h"
#include "platform/clock.h"
#include "services/online_services.h"
#include "support/files.h"
#include "support/run_events.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace brezmor {
namespace {

// A live program whose settings point every service at the test's own
// sockets on loopback.
class ProgramServicesTest : public ::testing::Test {
protected:
    ProgramServicesTest()
    {
        // Port 0 lets the system choose a free port. The settings below are built from the bound
        // ports, so both sockets must be open before the ini text is made.
        EXPECT_TRUE(m_xap.bind(QHostAddress::LocalHost, 0));
        EXPECT_TRUE(m_http.listen(QHostAddress::LocalHost));
        QObject::connect(&m_http, &QTcpServer::newConnection, &m_http, [this] {
            QTcpSocket* socket = m_http.nextPendingConnection();
            // Whatever arrives in one readyRead is recorded as one request and answered with a
            // fixed 200 reply whose body is 8 bytes, and then the connection closes. A request
            // split over two reads would be recorded as two entries.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_requests.append(socket->readAll());
                socket->write("HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\nsuccess\n");
                socket->disconnectFromHost();
            });
        });
        QFile settings(m_root.filePath(QStringLiteral("Brezmor.ini")));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        const QByteArray http = "127.0.0.1:" + QByteArray::number(m_http.serverPort());
        // Lines end in CRLF. The normal and the rapid-fire Wunderground servers name the same
        // host:port, so either path lands on m_http.
        settings.write("[Wunderground]\r\nID=IBREZ1\r\nPassword=pw\r\nEnabled=1\r\nRapidFire=1\r\nServer=" + http
                       + "\r\nRapidFireServer=" + http + "\r\n[xAP]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort="
                       + QByteArray::number(m_xap.localPort()) + "\r\n");
    }

    // Runs the event loop briefly so that datagrams sent just before have arrived, then drains
    // every pending one. Each call therefore returns only what came since the previous call.
    [[nodiscard]] QList<QByteArray> datagrams()
    {
        QList<QByteArray> received;
        RunEventsFor(50);
        while (m_xap.hasPendingDatagrams())
            received.append(m_xap.receiveDatagram().data());
        return received;
    }

    static void setReading(Program& program)
    {
        CurrentConditions& c = program.core().conditions();
        // The values and their received flags are set together, giving the minute tick a reading
        // to work with.
        c.pressure = 1013.2f;
        c.outdoorTemp = 4.2f;
        c.pressureReceived = c.outdoorTempReceived = true;
    }

    QTemporaryDir m_root;
    QUdpSocket m_xap;
    QTcpServer m_http;
    QList<QByteArray> m_requests;
    // 12:00 on 15 January 2026, which is why the wxnow.txt line checked below reads "Jan 15 2026
    // 12:00".
    SimulatedClock m_clock{EncodeDateTime(2026, 1, 15, 12, 0)};
};

TEST_F(ProgramServicesTest, ALiveRunPublishesOnItsTimersAndEachMinute)
{
    Program program(m_root.path(), m_clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    ASSERT_NE(program.onlineServices(), nullptr);
    const QList<QByteArray> startUp = datagrams();
    // Start-up alone sends exactly one datagram, a heartbeat.
    ASSERT_EQ(startUp.size(), 1);
    EXPECT_TRUE(startUp[0].startsWith("xap-hbeat\n"));

    program.startStation(ReaderChoice::None);
    setReading(program);
    // The minute tick is raised by hand, so the test does not wait for a real minute.
    Q_EMIT program.hub().minutePassed();
    EXPECT_EQ(FileLines(m_root.filePath(QStringLiteral("wxnow.txt"))).value(0), "Jan 15 2026 12:00");
    const QList<QByteArray> minute = datagrams();
    // The minute brings two more datagrams, and the second carries the xAP header.
    ASSERT_EQ(minute.size(), 2);
    EXPECT_TRUE(minute[1].startsWith("xap-header\n"));

    // The rapid-fire timer's next tick goes to the test's server.
    QTimer& timer = program.publishingTimers().weatherUnderground;
    ASSERT_TRUE(timer.isActive());
    // Invoking the timeout slot directly stands in for waiting out the timer's interval.
    ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout"));
    RunEventsUntil([&] { return !m_requests.isEmpty(); });
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_TRUE(m_requests[0].startsWith("GET /weatherstation/updateweatherstation.php?ID=IBREZ1&PASSWORD=pw&"));
    program.FormClose();
    // Closing the form tears the online services down again.
    EXPECT_EQ(program.onlineServices(), nullptr);
}

TEST_F(ProgramServicesTest, AReplayPublishesNothing)
{
    Program program(m_root.path(), m_clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Replay);
    ASSERT_TRUE(program.FormCreate());
    // With a replay drive, no online services are made at all.
    EXPECT_EQ(program.onlineServices(), nullptr);
    program.startStation(ReaderChoice::None);
    setReading(program);
    Q_EMIT program.hub().minutePassed();
    EXPECT_FALSE(QFile::exists(m_root.filePath(QStringLiteral("wxnow.txt"))));
    EXPECT_TRUE(datagrams().isEmpty());
    program.FormClose();
}

}  // namespace
}  // namespace brezmor
