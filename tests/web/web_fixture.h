#pragma once

#include "program.h"
#include "replay.h"

#include "core/diagnostics.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "support/files.h"
#include "web/web_publisher.h"
#include "web/web_tags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace brezmor {

inline const QString kWebCaseFolder = QStringLiteral(BREZMOR_TEST_DATA "/web");

// A program folder with the given settings, the program started on it on
// simulated time (no timers of its own), and a web publisher on its view,
// as the live program has one.
class WebProgram {
public:
    WebProgram(const QLocale& locale, const QByteArray& settings, TDateTime start)
        : m_clock(start)
    {
        QFile file(m_root.filePath(QStringLiteral("Brezmor.ini")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        m_program = std::make_unique<Program>(m_root.path(), m_clock, RegionalSettings::fromLocale(locale),
                                              ClockDrive::Replay);
        EXPECT_TRUE(m_program->FormCreate());
        m_program->startStation(ReaderChoice::None);
    }

    ~WebProgram() { m_program->FormClose(); }

    // Runs replay lines through the program, as --replay does.
    void replay(const QByteArray& lines)
    {
        std::istringstream input(lines.toStdString());
        EXPECT_EQ(RunReplay(input, *m_program, m_clock).toStdString(), "");
    }

    // The publisher of a live run, made on demand: it installs the missing
    // templates as it is made.
    WebPublisher& publisher()
    {
        if (!m_publisher) {
            Diagnostics& d = m_program->diagnostics();
            m_publisher = std::make_unique<WebPublisher>(WebContext{m_program->view(), m_program->hub(), m_clock,
                                                                    d.program, d.debug, d.losses, folder(),
                                                                    QStringLiteral("9.9.9"), QStringLiteral("42")});
        }
        return *m_publisher;
    }

    // What a tag sees at the clock's now, with the version fixed so that the
    // expected pages need no change when it moves on.
    [[nodiscard]] TagContext context(std::function<void(const QString&)> conversionFailed = {}) const
    {
        return TagContext{m_program->view(), m_clock.now(), m_clock.isDaylightTimeNow(), QStringLiteral("9.9.9"),
                          QStringLiteral("42"), std::move(conversionFailed)};
    }

    [[nodiscard]] QString folder() const { return m_root.path() + u'/'; }
    [[nodiscard]] QString path(const char* relative) const { return folder() + QLatin1String(relative); }
    Program& program() { return *m_program; }
    CurrentConditions& conditions() { return m_program->core().conditions(); }
    SimulatedClock& clock() { return m_clock; }

private:
    QTemporaryDir m_root;
    SimulatedClock m_clock;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<WebPublisher> m_publisher;
};

// The settings of the garden station every web case starts from.
inline QByteArray GardenStationSettings(const QByteArray& extra = {})
{
    return "[Station]\r\nType=4\r\nCalculatedDP=1\r\nCalculatedWC=1\r\nRolloverHour=9\r\nWindUnit=2\r\nPressureUnit=1\r\n"
           "LocName=Brezmor Hill\r\nLocDesc=The garden at 51\xb0 north, by the pond\r\n"
           "Latitude=51.4772\r\nLongitude=-0.0014\r\nLatTxt=N 51\xb0 28' 38\"\r\nLonTxt=W 0\xb0 0' 5\"\r\n"
           "Altitude=46\r\nAltitudeInFeet=0\r\n"
           "[Web Site]\r\nForumURL=\r\nWebcamURL=https://webcam.brezmor.example/\r\n"
           "[FTP site]\r\nUpdateInterval=10\r\nRealtimeInterval=2500\r\n"
           + extra;
}

inline QByteArray ReplayedDay()
{
    return ReadBytes(kWebCaseFolder + QStringLiteral("/day.replay"));
}

}  // namespace brezmor
