/*
 * Runs one HTTP GET at a time with libcurl on a worker thread and reports the result on the
 * object's own thread. get() starts the worker, perform() sets up and runs a curl easy handle, and
 * a queued call emits finished() and clears m_busy. Transfer carries the body, the protocol log
 * lines, the clock and the abort flag into the curl callbacks. The abort flag, set by the
 * destructor, ends a running transfer through CheckAbort.
 */
#include "services/http_client.h"

#include "platform/clock.h"
#include "platform/file_access.h"
#include "platform/windows1252.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <curl/curl.h>

#include <mutex>

namespace brezmor {
namespace {

constexpr long kRedirectsFollowed = 5;
// A weather service answers a line or two; anything past this is not read.
constexpr qsizetype kLongestReply = 64 * 1024;

// Per-request state is handed to every callback through the user pointer. It lives on perform()'s
// stack for as long as curl_easy_perform runs.
struct Transfer {
    QByteArray body;
    QStringList log;
    bool logging = false;
    const Clock* clock = nullptr;
    const std::atomic<bool>* abort = nullptr;
};

size_t ReceiveBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Bytes past kLongestReply are dropped, but the full count is still returned, because
    // returning less than was given makes curl fail the transfer.
    const qsizetype room = kLongestReply - transfer->body.size();
    transfer->body.append(data, std::min<qsizetype>(room, static_cast<qsizetype>(bytes)));
    return bytes;
}

// Called about once a second and at every step of the transfer: the way
// a dropped request ends early.
int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes curl stop the transfer with an aborted-by-callback error.
    return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

QString StampNow(const Clock& clock)
{
    const TDateTime now = clock.now();
    return DateOf(now).toString(QStringLiteral("yyyy-MM-dd")) + u' '
           + TimeOf(now).toString(QStringLiteral("HH:mm:ss.zzz"));
}

int LogProtocol(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const char* mark = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
        mark = "* ";
        break;
    case CURLINFO_HEADER_OUT:
        mark = "> ";
        break;
    case CURLINFO_HEADER_IN:
        mark = "< ";
        break;
    case CURLINFO_DATA_IN:
        mark = "<< ";
        break;
    default:
        // Other kinds, such as outgoing data and raw TLS bytes, are left out of the log.
        return 0;
    }
    const QString text = QString::fromLatin1(data, static_cast<qsizetype>(size));
    const QString stamp = StampNow(*transfer->clock);
    // Each text line becomes one log line, all sharing one timestamp, and password values are
    // masked before they are stored.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
        transfer->log.append(stamp + u' ' + QLatin1String(mark) + MaskPasswords(line));
    return 0;
}

void InitialiseCurlOnce()
{
    static std::once_flag once;
    // curl_global_init must run before any handle is made and is not thread-safe, so it runs once
    // per process, from the first constructor.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

QString HttpResult::failure() const
{
    if (!transportError.isEmpty())
        return transportError;
    return QStringLiteral("HTTP ") + QString::number(status);
}

QString MaskPasswords(QString text)
{
    static const QRegularExpression password(QStringLiteral("(PASSWORD=)[^&\\s]*"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The key is kept and its value replaced up to the next '&' or whitespace, in any letter case.
    // For example, "id=X&password=abc&x=1" becomes "id=X&password=*****&x=1".
    return text.replace(password, QStringLiteral("\\1*****"));
}

HttpClient::HttpClient(HttpOptions options, const Clock& clock, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock)
{
    InitialiseCurlOnce();
}

HttpClient::~HttpClient()
{
    // A running transfer stops at its next progress callback, so join() does not wait out the
    // whole time-out.
    m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
}

bool HttpClient::get(const QString& url)
{
    // m_busy stays true until the queued result is delivered, not just until the thread ends, so a
    // second get() meanwhile is refused.
    if (m_busy)
        return false;
    // A finished thread must still be joined before m_worker is replaced, because assigning to a
    // joinable std::thread terminates the program.
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    m_abort = false;
    m_worker = std::thread([this, bytes = url.toUtf8()] {
        HttpResult result = perform(bytes);
        // The call is queued to this object's thread, so m_busy and finished() are touched only
        // there.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
                m_busy = false;
                Q_EMIT finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

HttpResult HttpClient::perform(const QByteArray& url)
{
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.transportError = QStringLiteral("the HTTP client could not be set up");
        return result;
    }
    Transfer transfer;
    transfer.logging = !m_options.protocolLogPath.isEmpty();
    transfer.clock = &m_clock;
    transfer.abort = &m_abort;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray userAgent = m_options.userAgent.toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kRedirectsFollowed);
    // Only http and https are allowed, for redirects too, with at most kRedirectsFollowed hops.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty proxy means none, whatever the environment names.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.timeout.count()));
    // curl runs on a worker thread here; this option keeps its time-outs from using signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress callbacks are off by default; turning them on is what lets CheckAbort run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (!userAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.constData());
    if (transfer.logging) {
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, LogProtocol);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The response code is read before cleanup and stays 0 when no response came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    result.body = std::move(transfer.body);
    // A completed transfer counts as success here even with an error status such as 404; judging
    // the status is left to the caller.
    if (code == CURLE_OK) {
        result.status = static_cast<int>(status);
    } else {
        result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        // curl's detailed message is preferred, and the generic text for the code is used when the
        // buffer is empty.
        result.transportError = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    }
    if (transfer.logging)
        writeProtocolLog(transfer.log);
    return result;
}

void HttpClient::writeProtocolLog(const QStringList& lines) const
{
    QFile file(m_options.protocolLogPath);
    // A result that converts to true is taken as a failure, and the collected lines are then
    // dropped without notice.
    if (OpenRegularFile(file, QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toWindows1252(line) + "\r\n";
    file.write(bytes);
}

}  // namespace brezmor
