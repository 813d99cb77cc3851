#pragma once

#include "usb/hid_transport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace brezmor {

// Keeps one HID device of the given vendor and product open on a thread of
// its own and runs request-and-reply exchanges with it, so that the main
// thread never waits for the device. Everything the thread learns arrives
// as a queued signal, in order, on the thread the link lives on.
//
// Until a device is open the thread looks for one at once and then every
// search period. A device that fails (unplugged) is dropped, and the search
// begins again, so a station plugged back in is taken again.
class HidLink final : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        // Input reports of ID 0 that make one reply.
        int reportsPerReply = 1;
        std::chrono::milliseconds searchPeriod{2000};
        // How long the device may stay silent within a reply.
        std::chrono::milliseconds replyTimeout{1000};
    };

    HidLink(std::unique_ptr<HidTransport> transport, Options options, QObject* parent = nullptr);
    // Ends the thread; a read in progress ends within the reply time-out.
    ~HidLink() override;
    HidLink(const HidLink&) = delete;
    HidLink& operator=(const HidLink&) = delete;

    // Starts the thread, which begins looking for the device at once.
    void start();
    // Ends the thread and closes the device. Safe when not started.
    void stop();

    // Queues an exchange: `outputReport` is written (report ID first), then
    // input reports are read until a reply is complete. Returns the number
    // its reports carry. Exchanges queued before a device is opened, or
    // before it is lost, are dropped.
    int request(std::vector<std::uint8_t> outputReport);

Q_SIGNALS:
    // The devices present at a search that found no usable one yet.
    void searched(QList<brezmor::HidDeviceInfo> devices);
    void opened(QString path);
    // The device is there but cannot be opened; the error names it.
    void openFailed(QString error);
    // The output report of an exchange was written.
    void written(int exchange, qsizetype bytes);
    void reportArrived(int exchange, int reportId, QByteArray data);
    // The device fell silent before the reply was complete.
    void replyMissing(int exchange);
    // The open device failed and was closed.
    void lost(QString error);

private:
    struct Exchange {
        int number = 0;
        std::vector<std::uint8_t> outputReport;
    };

    void run(const std::stop_token& stop);
    [[nodiscard]] bool openDevice();
    void exchange(const Exchange& exchange, const std::stop_token& stop);
    void lose(const QString& error);

    std::unique_ptr<HidTransport> m_transport;
    const Options m_options;
    // The thread's own; never touched from outside it.
    std::unique_ptr<HidDevice> m_device;

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Exchange> m_exchanges;
    int m_lastNumber = 0;
    // Last, so that the thread ends before anything it uses goes.
    std::jthread m_thread;
};

}  // namespace brezmor
