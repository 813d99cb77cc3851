/*
 * A worker thread alternates between searching for the device and, once one is open, taking
 * exchanges one at a time from a deque that request fills under m_mutex. Each exchange writes one
 * output report, then reads input reports until enough reply reports have come, the device falls
 * silent or it fails, and every outcome leaves as a signal. Opening a device and losing one both
 * empty the queue, and losing one sends the thread back to searching.
 */
#include "usb/hid_link.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace brezmor {

HidLink::HidLink(std::unique_ptr<HidTransport> transport, Options options, QObject* parent)
    : QObject(parent), m_transport(std::move(transport)), m_options(options)
{
}

HidLink::~HidLink()
{
    stop();
}

void HidLink::start()
{
    if (m_thread.joinable())
        return;
    // The jthread hands its stop token to run, so request_stop both ends the loop and wakes any
    // wait on m_wake.
    m_thread = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

void HidLink::stop()
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
    // A fresh jthread makes joinable false again, so start can begin a new thread after stop.
    m_thread = std::jthread();
    const std::lock_guard lock(m_mutex);
    m_exchanges.clear();
}

int HidLink::request(std::vector<std::uint8_t> outputReport)
{
    int number = 0;
    {
        const std::lock_guard lock(m_mutex);
        number = ++m_lastNumber;
        m_exchanges.push_back({number, std::move(outputReport)});
    }
    m_wake.notify_all();
    return number;
}

void HidLink::run(const std::stop_token& stop)
{
    while (!stop.stop_requested()) {
        if (!m_device && !openDevice()) {
            std::unique_lock lock(m_mutex);
            // Sleeps a whole search period unless stopped: notifications from request do not cut
            // it short, as the predicate never turns true.
            m_wake.wait_for(lock, stop, m_options.searchPeriod, [] { return false; });
            continue;
        }
        Exchange next;
        {
            std::unique_lock lock(m_mutex);
            // wait returns false only when stop was requested while the queue was still empty.
            if (!m_wake.wait(lock, stop, [this] { return !m_exchanges.empty(); }))
                break;
            next = std::move(m_exchanges.front());
            m_exchanges.pop_front();
        }
        exchange(next, stop);
    }
    // The device is closed on the thread that used it, before run returns to the join in stop.
    m_device.reset();
}

bool HidLink::openDevice()
{
    const std::vector<HidDeviceInfo> devices = m_transport->enumerate();
    const auto match = std::find_if(devices.begin(), devices.end(), [this](const HidDeviceInfo& device) {
        return device.vendorId == m_options.vendorId && device.productId == m_options.productId;
    });
    Q_EMIT searched(QList<HidDeviceInfo>(devices.begin(), devices.end()));
    if (match == devices.end())
        return false;
    HidTransport::OpenResult result = m_transport->open(*match);
    if (const auto* error = std::get_if<HidError>(&result)) {
        Q_EMIT openFailed(error->message);
        return false;
    }
    m_device = std::move(std::get<std::unique_ptr<HidDevice>>(result));
    {
        // Whatever was asked of a device before this one is not for it.
        const std::lock_guard lock(m_mutex);
        m_exchanges.clear();
    }
    Q_EMIT opened(match->path);
    return true;
}

void HidLink::exchange(const Exchange& exchange, const std::stop_token& stop)
{
    const HidWriteResult written = m_device->write(exchange.outputReport);
    if (const auto* error = std::get_if<HidError>(&written)) {
        lose(error->message);
        return;
    }
    // this-> names the signal, since the local `written` hides it.
    Q_EMIT this->written(exchange.number, static_cast<qsizetype>(std::get<std::size_t>(written)));
    int replyReports = 0;
    // Only reports with ID 0 count toward the reply, though every report is passed on.
    while (replyReports < m_options.reportsPerReply && !stop.stop_requested()) {
        HidReadResult result = m_device->read(m_options.replyTimeout);
        if (auto* report = std::get_if<HidInputReport>(&result)) {
            if (report->reportId == 0)
                ++replyReports;
            const QByteArray data(reinterpret_cast<const char*>(report->data.data()),
                                  static_cast<qsizetype>(report->data.size()));
            Q_EMIT reportArrived(exchange.number, report->reportId, data);
        } else if (std::holds_alternative<HidTimeout>(result)) {
            Q_EMIT replyMissing(exchange.number);
            return;
        } else {
            lose(std::get<HidError>(result).message);
            return;
        }
    }
}

void HidLink::lose(const QString& error)
{
    m_device.reset();
    {
        const std::lock_guard lock(m_mutex);
        m_exchanges.clear();
    }
    Q_EMIT lost(error);
}

}  // namespace brezmor
