#pragma once

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "services/service_settings.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/run_events.h"

#include <QByteArray>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace brezmor {

// A weather core with conditions set by hand, as the online services read
// them, in a fresh program folder; the clock at noon on a winter day in
// London, so UTC is local time. The debug log is on, and the hub's status
// panels and progress lines are recorded.
class ServicesTest : public ::testing::Test {
protected:
    static constexpr TDateTime kNoon = 46037.5;  // 2026-01-15 12:00

    ServicesTest() { rebuild(RegionalSettings::fromLocale(QLocale::c())); }

    // A core under other regional settings (a comma-decimal locale).
    void rebuild(RegionalSettings regional)
    {
        m_core.reset();
        m_regional = std::move(regional);
        m_settings = std::make_unique<Settings>(m_folder.filePath(QStringLiteral("Brezmor.ini")), m_regional,
                                                m_folder.path());
        m_core = std::make_unique<WeatherCore>(*m_settings, m_clock, m_regional, m_diagnostics, m_hub,
                                               m_folder.filePath(QStringLiteral("data")));
    }

    void setUnits(WindUnit wind, TempUnit temp, PressureUnit pressure, RainUnit rain)
    {
        m_settings->setInteger(Setting::WindUnit, static_cast<int>(wind));
        m_settings->setInteger(Setting::TempUnit, static_cast<int>(temp));
        m_settings->setInteger(Setting::PressureUnit, static_cast<int>(pressure));
        m_settings->setInteger(Setting::RainUnit, static_cast<int>(rain));
        m_core->applyUnitSettings();
    }

    [[nodiscard]] CurrentConditions& conditions() { return m_core->conditions(); }

    // A station that has sent everything: metric units, a fresh breeze from
    // the west, 20.0 °C, 1013.2 mb.
    void setReadings()
    {
        CurrentConditions& c = conditions();
        c.bearing = 270;
        c.averageBearing = 265;
        c.windAverage = 10.0f;
        c.windGust = 15.0f;
        c.latestWindSpeed = 12.0f;
        c.outdoorHumidity = 87;
        c.indoorHumidity = 45;
        c.outdoorTemp = 20.0f;
        c.indoorTemp = 21.5f;
        c.dewPoint = 17.8;
        c.rainLastHour = 1.0f;
        c.rainToday = 12.7f;
        c.pressure = 1013.2f;
        c.windReceived = c.rainReceived = c.outdoorTempReceived = c.indoorTempReceived = c.pressureReceived = true;
    }

    [[nodiscard]] ServiceContext context()
    {
        return ServiceContext{m_core->view(), m_hub,         m_clock,   m_diagnostics.program, m_diagnostics.debug,
                              m_diagnostics.errors, programFolder(), QStringLiteral("1.8.4")};
    }

    [[nodiscard]] QString programFolder() const { return m_folder.path() + u'/'; }

    [[nodiscard]] QStringList debugLines()
    {
        m_diagnostics.debug.flush();
        QStringList lines = FileLines(m_folder.filePath(QStringLiteral("debug.log")));
        lines.removeAll(QStringLiteral("Brezmor debug log"));
        return lines;
    }

    // "panel: text" for each status-bar change, and the progress lines.
    void recordProgress()
    {
        QObject::connect(&m_hub, &EngineHub::statusPanelChanged, &m_hub, [this](int panel, const QString& text) {
            m_panels.append(QString::number(panel) + QStringLiteral(": ") + text);
        });
        QObject::connect(&m_hub, &EngineHub::uploadProgress, &m_hub,
                         [this](const QString& line) { m_progress.append(line); });
    }

    QTemporaryDir m_folder;
    SimulatedClock m_clock{kNoon};
    RegionalSettings m_regional;
    EngineHub m_hub;
    Diagnostics m_diagnostics{m_folder.path(), m_clock, &m_hub};
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<WeatherCore> m_core;
    QStringList m_panels;
    QStringList m_progress;

private:
    struct DebugOn {
        explicit DebugOn(Diagnostics& diagnostics) { diagnostics.debug.setEnabled(true); }
    } m_debugOn{m_diagnostics};
};

// A server on loopback whose every connection is answered by a function of
// its request line; the request lines are kept in order of arrival. An
// answer may be held back until released, to keep a request under way.
class TestTcpServer : public QObject {
public:
    TestTcpServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_open;
                m_mostOpen = std::max(m_mostOpen, m_open);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --m_open;
                    socket->deleteLater();
                });
            }
        });
    }

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(port()); }

    QList<QByteArray> requests;
    // Every byte received, per connection, in order of arrival.
    QList<QByteArray> streams;
    [[nodiscard]] int mostOpen() const { return m_mostOpen; }
    [[nodiscard]] int open() const { return m_open; }

protected:
    virtual void received(QTcpSocket* socket) = 0;

    QTcpServer m_server;
    int m_open = 0;
    int m_mostOpen = 0;
};

// An HTTP server: each request line ("GET /path?query HTTP/1.0") is kept,
// and answered with the status, headers and body `answer` gives; a held
// answer waits for release().
class TestHttpServer final : public TestTcpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body = "success\n";
        QByteArray location;
        bool hold = false;
    };
    std::function<Answer(const QByteArray& requestLine)> answer = [](const QByteArray&) { return Answer{}; };

    void release()
    {
        for (const auto& [socket, reply] : std::exchange(m_held, {})) {
            if (socket)
                respond(socket, reply);
        }
    }
    [[nodiscard]] bool holding() const { return !m_held.empty(); }

private:
    void received(QTcpSocket* socket) override
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        requests.append(line);
        streams.append(buffer);
        const Answer reply = answer(line);
        if (reply.hold)
            m_held.emplace_back(socket, reply);
        else
            respond(socket, reply);
    }

    static void respond(QTcpSocket* socket, const Answer& reply)
    {
        QByteArray text = "HTTP/1.0 " + QByteArray::number(reply.status) + " Answer\r\n";
        if (!reply.location.isEmpty())
            text += "Location: " + reply.location + "\r\n";
        text += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(text + reply.body);
        socket->disconnectFromHost();
    }

    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<std::pair<QPointer<QTcpSocket>, Answer>> m_held;
};

}  // namespace brezmor
