#pragma once

#include "platform/datetime.h"
#include "stations/fineoffset_protocol.h"
#include "usb/hid_transport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brezmor {

// The 16 bytes the station writes for a record: DecodeFineOffsetRecord
// undone. Values are rounded to the station's tenths.
inline std::array<std::uint8_t, kFineOffsetRecordSize> EncodeFineOffsetRecord(const FineOffsetRecord& record)
{
    const auto tenths = [](float value) { return static_cast<int>(std::lround(std::fabs(value) * 10.0f)); };
    const auto signedTenths = [&](float value) {
        const int magnitude = tenths(value) & 0x7FFF;
        return magnitude | (value < 0.0f ? 0x8000 : 0);
    };
    const int indoor = signedTenths(record.indoorTempC);
    const int outdoor = signedTenths(record.outdoorTempC);
    const int pressure = tenths(record.absolutePressureHpa);
    const int gust = tenths(record.windGustMs);
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value & 0xFF); };
    return {byte(record.intervalMinutes),
            byte(record.indoorHumidityPct),
            byte(indoor),
            byte(indoor >> 8),
            byte(record.outdoorHumidityPct),
            byte(outdoor),
            byte(outdoor >> 8),
            byte(pressure),
            byte(pressure >> 8),
            byte(tenths(record.windAverageMs)),
            byte(gust),
            byte(gust >> 8),
            byte(record.windDirectionIndex),
            byte(record.rainCounterTips),
            byte(record.rainCounterTips >> 8),
            static_cast<std::uint8_t>(record.sensorContactLost ? 0x40 : 0x00)};
}

// How a station's memory is filled: `records` written records ending in
// the current one at `currentAddress`, which has run for `currentMinutes`;
// the ones before it each cover `intervalMinutes`. A current address near
// the start of the ring with more records than fit before it gives a
// wrapped ring.
struct FineOffsetLayout {
    int records = 1;
    int intervalMinutes = 5;
    int currentMinutes = 2;
    std::uint16_t currentAddress = kFineOffsetFirstRecord;
    float relativeHpa = 1013.0f;
    float absoluteHpa = 1003.0f;
};

// Plausible weather `back` records before the current one (0): a gentle
// temperature swing, a south-westerly breeze, rain now and then. The rain
// counter grows towards the present, a tip (0.3 mm) an hour.
inline FineOffsetRecord SteadyWeather(int back)
{
    // Built from whole tenths, as the station stores them, so that a
    // record reads back exactly as made.
    const auto tenths = [](int value) { return static_cast<float>(value) / 10.0f; };
    FineOffsetRecord record;
    record.indoorHumidityPct = 45;
    record.indoorTempC = 20.5f;
    record.outdoorHumidityPct = 70 + back % 20;
    record.outdoorTempC = tenths(80 + back % 24 * 3);
    record.absolutePressureHpa = tenths(10030 + back % 10);
    const int averageTenths = 20 + back % 5 * 2;
    record.windAverageMs = tenths(averageTenths);
    record.windGustMs = tenths(averageTenths + 15);
    record.windDirectionIndex = 10;
    record.rainCounterTips = 5000 - back / 12;
    return record;
}

// A 64 KiB station memory: the fixed block, the pressure block and the ring.
class FineOffsetImage {
public:
    explicit FineOffsetImage(const FineOffsetLayout& layout = {},
                             const std::function<FineOffsetRecord(int back)>& weather = SteadyWeather)
        : m_layout(layout)
    {
        m_bytes.fill(0xFF);
        std::fill(m_bytes.begin(), m_bytes.begin() + kFineOffsetFirstRecord, 0x00);
        setSignature(0x55, 0xAA);
        setCurrentAddress(layout.currentAddress);
        setPressures(layout.relativeHpa, layout.absoluteHpa);
        for (int back = 0; back < layout.records; ++back) {
            FineOffsetRecord record = weather(back);
            record.intervalMinutes = back == 0 ? layout.currentMinutes : layout.intervalMinutes;
            setRecord(back, record);
        }
    }

    [[nodiscard]] const FineOffsetLayout& layout() const { return m_layout; }
    [[nodiscard]] const std::array<std::uint8_t, kFineOffsetMemorySize>& bytes() const { return m_bytes; }

    // The address of the record `back` records before the current one.
    [[nodiscard]] std::uint16_t addressOf(int back) const
    {
        std::uint16_t address = m_currentAddress;
        for (int i = 0; i < back; ++i)
            address = PreviousRecordAddress(address);
        return address;
    }
    [[nodiscard]] FineOffsetRecord record(int back) const
    {
        const std::size_t at = addressOf(back);
        return DecodeFineOffsetRecord(FineOffsetRecordBytes(m_bytes.data() + at, kFineOffsetRecordSize));
    }
    void setRecord(int back, const FineOffsetRecord& record)
    {
        const auto encoded = EncodeFineOffsetRecord(record);
        std::copy(encoded.begin(), encoded.end(), m_bytes.begin() + addressOf(back));
    }
    // Changes one record in place.
    void editRecord(int back, const std::function<void(FineOffsetRecord&)>& edit)
    {
        FineOffsetRecord changed = record(back);
        edit(changed);
        setRecord(back, changed);
    }

    void setSignature(std::uint8_t first, std::uint8_t second)
    {
        m_bytes[0] = first;
        m_bytes[1] = second;
    }
    void setCurrentAddress(std::uint16_t address)
    {
        m_currentAddress = address;
        m_bytes[30] = static_cast<std::uint8_t>(address & 0xFF);
        m_bytes[31] = static_cast<std::uint8_t>(address >> 8);
    }
    void setPressures(float relativeHpa, float absoluteHpa)
    {
        const auto put = [this](std::size_t at, float hpa) {
            const int tenths = static_cast<int>(std::lround(hpa * 10.0f));
            m_bytes[at] = static_cast<std::uint8_t>(tenths & 0xFF);
            m_bytes[at + 1] = static_cast<std::uint8_t>((tenths >> 8) & 0xFF);
        };
        put(kFineOffsetPressureBlock, relativeHpa);
        put(kFineOffsetPressureBlock + 2, absoluteHpa);
    }

    // The time the record `back` records before the current one ended, read
    // at `now`: the current record began `currentMinutes` ago.
    [[nodiscard]] TDateTime endOf(int back, TDateTime now) const
    {
        return now - (m_layout.currentMinutes + (back - 1) * m_layout.intervalMinutes) * kOneMinute;
    }

private:
    FineOffsetLayout m_layout;
    std::uint16_t m_currentAddress = kFineOffsetFirstRecord;
    std::array<std::uint8_t, kFineOffsetMemorySize> m_bytes{};
};

// A Fine Offset station on a fake USB bus: it answers the read command from
// its memory image with four 8-byte reports, as the real one does. The test
// holds the station and changes it while a reader's thread talks to it.
class FakeFineOffsetStation {
public:
    explicit FakeFineOffsetStation(FineOffsetImage image) : m_state(std::make_shared<State>(std::move(image))) {}

    // A transport onto this station's bus, for one reader.
    [[nodiscard]] std::unique_ptr<HidTransport> transport() const { return std::make_unique<Transport>(m_state); }

    void edit(const std::function<void(FineOffsetImage&)>& change)
    {
        const std::lock_guard lock(m_state->mutex);
        change(m_state->image);
    }
    // Unplugging fails every read and write of the open device; plugging in
    // again lists the station anew.
    void setPlugged(bool plugged)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->plugged = plugged;
        if (!plugged)
            ++m_state->generation;
        m_state->changed.notify_all();
    }
    // The next `count` reads of the fixed block answer with signature 12 34.
    void spoilFixedBlocks(int count) { withLock([&](State& s) { s.spoiledFixedBlocks = count; }); }
    // The next `count` commands get no answer at all.
    void ignoreCommands(int count) { withLock([&](State& s) { s.ignoredCommands = count; }); }
    // Only the next `count` commands are answered, then none until
    // answerAll(): a station that hangs.
    void answerOnly(int count) { withLock([&](State& s) { s.answersLeft = count; }); }
    void answerAll() { withLock([&](State& s) { s.answersLeft.reset(); }); }
    // Each answer starts with a report of another ID, which is not the block's.
    void leadWithForeignReports(bool lead) { withLock([&](State& s) { s.foreignReport = lead; }); }
    // Opening fails as without the udev rule.
    void denyAccess(bool deny) { withLock([&](State& s) { s.accessDenied = deny; }); }

    // How often the bus was listed.
    [[nodiscard]] int searches() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->searches;
    }
    // The addresses read so far, in order.
    [[nodiscard]] std::vector<std::uint16_t> reads() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->reads;
    }

    static constexpr const char* kPath = "/dev/hidraw-fake";

private:
    struct State {
        explicit State(FineOffsetImage i) : image(std::move(i)) {}
        std::mutex mutex;
        std::condition_variable changed;
        FineOffsetImage image;
        bool plugged = true;
        int generation = 0;
        int spoiledFixedBlocks = 0;
        int ignoredCommands = 0;
        std::optional<int> answersLeft;
        int searches = 0;
        bool foreignReport = false;
        bool accessDenied = false;
        std::vector<std::uint16_t> reads;
        std::deque<HidInputReport> pending;
    };

    template <typename Change>
    void withLock(Change change)
    {
        const std::lock_guard lock(m_state->mutex);
        change(*m_state);
    }

    class Device final : public HidDevice {
    public:
        Device(std::shared_ptr<State> state, int generation) : m_state(std::move(state)), m_generation(generation) {}

        HidWriteResult write(std::span<const std::uint8_t> report) override
        {
            const std::lock_guard lock(m_state->mutex);
            if (gone())
                return HidError{QStringLiteral("cannot write to %1: device unplugged").arg(QLatin1String(kPath))};
            if (report.size() != 9 || report[0] != 0 || report[1] != 0xA1)
                return report.size();
            const auto address = static_cast<std::uint16_t>((report[2] << 8) | report[3]);
            m_state->reads.push_back(address);
            if (m_state->ignoredCommands > 0) {
                --m_state->ignoredCommands;
                return report.size();
            }
            if (m_state->answersLeft) {
                if (*m_state->answersLeft == 0)
                    return report.size();
                --*m_state->answersLeft;
            }
            std::array<std::uint8_t, kFineOffsetBlockSize> block{};
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = m_state->image.bytes()[(address + i) % kFineOffsetMemorySize];
            if (address == kFineOffsetFixedBlock && m_state->spoiledFixedBlocks > 0) {
                --m_state->spoiledFixedBlocks;
                block[0] = 0x12;
                block[1] = 0x34;
            }
            if (m_state->foreignReport)
                m_state->pending.push_back({1, std::vector<std::uint8_t>(8, 0xEE)});
            for (std::size_t at = 0; at < block.size(); at += kFineOffsetReportSize)
                m_state->pending.push_back({0, {block.begin() + at, block.begin() + at + kFineOffsetReportSize}});
            m_state->changed.notify_all();
            return report.size();
        }

        HidReadResult read(std::chrono::milliseconds timeout) override
        {
            std::unique_lock lock(m_state->mutex);
            m_state->changed.wait_for(lock, timeout, [this] { return gone() || !m_state->pending.empty(); });
            if (gone())
                return HidError{QStringLiteral("cannot read from %1: device unplugged").arg(QLatin1String(kPath))};
            if (m_state->pending.empty())
                return HidTimeout{};
            HidInputReport report = std::move(m_state->pending.front());
            m_state->pending.pop_front();
            return report;
        }

    private:
        [[nodiscard]] bool gone() const { return !m_state->plugged || m_state->generation != m_generation; }

        std::shared_ptr<State> m_state;
        int m_generation;
    };

    class Transport final : public HidTransport {
    public:
        explicit Transport(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        std::vector<HidDeviceInfo> enumerate() override
        {
            const std::lock_guard lock(m_state->mutex);
            ++m_state->searches;
            std::vector<HidDeviceInfo> devices{{0x046D, 0xC52B, QStringLiteral("/dev/hidraw0")}};
            if (m_state->plugged)
                devices.push_back({kFineOffsetVendorId, kFineOffsetProductId, QLatin1String(kPath)});
            return devices;
        }

        OpenResult open(const HidDeviceInfo& device) override
        {
            const std::lock_guard lock(m_state->mutex);
            if (m_state->accessDenied)
                return HidError{QStringLiteral("cannot open %1: Permission denied").arg(device.path)};
            if (!m_state->plugged || device.path != QLatin1String(kPath))
                return HidError{QStringLiteral("cannot open %1: No such device").arg(device.path)};
            m_state->pending.clear();
            return std::make_unique<Device>(m_state, m_state->generation);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_state;
};

}  // namespace brezmor
