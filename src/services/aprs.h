#pragma once

#include "platform/datetime.h"
#include "services/service_settings.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace brezmor {

class WeatherView;

// How a field's value becomes whole: the packet rounds to the nearest
// (halves to even), wxnow.txt has always cut toward zero.
enum class AprsRounding { Nearest, TowardZero };
enum class AprsSign { Unsigned, Signed };

// One numeric field of an APRS weather report, exactly `width` characters:
// the whole value zero-padded ("007"), held within what the width can
// carry, a negative unsigned value as 0; a signed negative value is "-"
// and width - 1 digits ("-04"). A value that is not a number, or infinite,
// is dots ("..."), APRS for "no reading".
[[nodiscard]] QString AprsField(double value, int width, AprsRounding rounding, AprsSign sign = AprsSign::Unsigned);

// The weather fields the packet and wxnow.txt share, each as formatted by
// AprsField.
struct AprsWeather {
    QString direction;     // current bearing, degrees
    QString speed;         // average speed, mph
    QString gust;          // ten-minute gust, mph
    QString temperature;   // outdoor, °F
    QString rainLastHour;  // hundredths of an inch
    QString rainToday;     // hundredths of an inch
    QString humidity;      // %, "00" for 100
    QString pressure;      // sea level, tenths of a millibar
};
[[nodiscard]] AprsWeather AprsWeatherFields(const WeatherView& view, AprsRounding rounding);

// "user CALL pass 12345 vers Brezmor 1.8.4", without the line end.
[[nodiscard]] QString AprsLogin(const QString& callSign, const QString& passCode, const QString& version);

// The position-weather packet, without the line end:
//   CW0000>APRS,TCPXX*:@241405z5130.12N/00007.50W_270/008g015t045r000P012h87b10132eBrezmorWS2300
// The time is UTC (day, hour, minute); the software code after "eBrezmor"
// names the station type.
[[nodiscard]] QString AprsPacket(const QString& callSign, const WeatherView& view, TDateTime utcNow, double latitude,
                                 double longitude, int stationType);

// wxnow.txt, both lines with their CR LF: the local time, then the weather
// in the positionless APRS form with its trailing space:
//   Dec 24 2008 14:05
//   270/008g015t045r000p...P012h87b10132 
[[nodiscard]] QString WxNowText(const WeatherView& view, TDateTime localNow);

// Rewrites wxnow.txt in the program folder, for other programs to pick up;
// a failure is noted in the debug log.
void WriteWxNowFile(const ServiceContext& context);

// The timing of a report: how long a connection may take, and the pauses
// after the login and after the packet that the servers have always been
// given.
struct AprsTimings {
    std::chrono::milliseconds connectTimeout{20'000};
    std::chrono::milliseconds pause{3'000};
};

// APRS/CWOP reports, run by the APRS publishing timer: each tick connects
// to the APRS-IS server, logs in, sends one packet and closes, without
// ever blocking the main thread. Status-bar panel 1 shows a report under
// way; the server's replies are never read.
class AprsReporter final : public QObject {
    Q_OBJECT
public:
    AprsReporter(ServiceContext context, const ServiceSettings& settings, AprsTimings timings = {});

    void setSettings(const ServiceSettings& settings);
    // The timer's tick: a report when a call sign is set and a reading has
    // arrived.
    void tick();

private:
    enum class Phase { Idle, Connecting, LoggedIn, Sent, Closing };

    void connected();
    void pauseEnded();
    void socketError();
    void disconnected();
    void connectTimedOut();
    bool send(const QString& line);
    void fail(const QString& prefix, const QString& why);
    void finish();
    void debugLine(const QString& line);
    void showStatus(const QString& text);

    ServiceContext m_context;
    ServiceSettings m_settings;
    AprsTimings m_timings;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_pauseTimer;
    Phase m_phase = Phase::Idle;
};

}  // namespace brezmor
