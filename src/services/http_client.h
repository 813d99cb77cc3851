#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace brezmor {

class Clock;

// How a GET ended. Only a 2xx answer is a success: a server that answers
// 500, or a redirect that leads nowhere, is a failure like a refused
// connection.
struct HttpResult {
    // The status of the last answer, after redirects; 0 when none came.
    int status = 0;
    QByteArray body;
    // Why no answer came (refused, unresolved, too many redirects); empty
    // when one came.
    QString transportError;
    bool timedOut = false;

    [[nodiscard]] bool succeeded() const { return transportError.isEmpty() && status >= 200 && status < 300; }
    // "HTTP 500", or the transport error.
    [[nodiscard]] QString failure() const;
};

// Masks the value of every "PASSWORD=" in a URL or protocol line, so that
// no log ever holds a password.
[[nodiscard]] QString MaskPasswords(QString text);

struct HttpOptions {
    std::chrono::milliseconds timeout{60'000};
    // The protocol log ("httplog.txt"), appended to with a time stamp per
    // line; empty for none.
    QString protocolLogPath;
    QString userAgent;
};

// An HTTP GET client for the upload services: HTTP/1.0, up to five
// redirects, never through a proxy, a time-out on the whole request. The
// request runs on a worker thread, so a slow server never blocks the main
// thread; the result comes back there as `finished`. One request at a
// time: a request never overlaps the one before it.
class HttpClient final : public QObject {
    Q_OBJECT
public:
    HttpClient(HttpOptions options, const Clock& clock, QObject* parent = nullptr);
    // A request under way is dropped.
    ~HttpClient() override;

    // Starts a GET; false, and nothing sent, while the previous request is
    // still under way.
    bool get(const QString& url);
    [[nodiscard]] bool busy() const { return m_busy; }

Q_SIGNALS:
    void finished(brezmor::HttpResult result);

private:
    [[nodiscard]] HttpResult perform(const QByteArray& url);
    void writeProtocolLog(const QStringList& lines) const;

    HttpOptions m_options;
    const Clock& m_clock;
    std::thread m_worker;
    std::atomic<bool> m_abort{false};
    bool m_busy = false;
};

}  // namespace brezmor
