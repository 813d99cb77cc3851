/*
 * Drives a Fine Offset station over HidLink. After the device opens, it reads the fixed block for
 * the signature and current-record address, then the pressure block, and may walk the ring
 * backwards until the records reach time already logged. The collected records, reversed to oldest
 * first, go through FineOffsetCatchUpRecords to a catch-up object, and only then does a timer poll
 * the current record. m_reportCount counts accepted 8-byte reports within the current read
 * sequence, and the switches in startUpReport and liveReport act on its value. Replies are matched
 * against m_awaitedExchange, which each request overwrites. m_phase decides which of the two
 * switches, if either, sees a report.
 */
#include "stations/fineoffset_reader.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/messages.h"
#include "core/weather_view.h"
#include "logging/data_log.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brezmor {
namespace {

// Prefix for program-log lines built in this file.
constexpr char kPrefix[] = "EWUSB: ";
// A report that begins 55 AA is taken as the start of a fixed block, which is how a left-over
// block is recognised.
constexpr std::uint8_t kSignatureFirst = 0x55;
constexpr std::uint8_t kSignatureSecond = 0xAA;
// Exclusive bounds on the raw outdoor temperature outside which no wind chill is derived.
constexpr float kLowestChillTempC = -50.0f;
constexpr float kHighestChillTempC = 70.0f;

// Zero-padded lowercase hex.
QString Hex(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// Which average speed decides whether the wind chills: the calibrated one
// in the catch-up, the station's own live.
enum class ChillSpeed { Calibrated, Raw };

// Each value is empty when its input lies outside the range that gives it meaning.
struct Derived {
    std::optional<float> dewPointC;
    std::optional<float> windChillC;
};

Derived DeriveFromRecord(const FineOffsetRecord& record, const ReaderSettings& settings, ChillSpeed chillSpeed)
{
    // Calibrated temperature is the raw value × tempMult + tempOffset. The range tests below still
    // use the raw temperature.
    const float tempC = record.outdoorTempC * settings.tempMult + settings.tempOffset;
    const float windMs = record.windAverageMs * settings.windSpeedMult;
    const float humidityPct =
        static_cast<float>(record.outdoorHumidityPct) * settings.humMult + static_cast<float>(settings.humOffset);
    Derived derived;
    // The dew point is skipped at a calibrated 0 % (the logarithm would diverge) and at 100 % or
    // more.
    if (humidityPct > 0.0f && humidityPct < 100.0f)
        derived.dewPointC = FineOffsetDewPointC(tempC, humidityPct);
    if (record.outdoorTempC > kLowestChillTempC && record.outdoorTempC < kHighestChillTempC) {
        // The chill is always computed from the calibrated speed, but the threshold test depends
        // on chillSpeed. With a raw 1.4 m/s and windSpeedMult 1.2 (1.68 m/s), the catch-up
        // computes a chill, while live polling reports the air temperature.
        const float judgedMs = chillSpeed == ChillSpeed::Calibrated ? windMs : record.windAverageMs;
        derived.windChillC = judgedMs >= kFineOffsetLeastChillingWindMs ? FineOffsetWindChillC(tempC, windMs) : tempC;
    }
    return derived;
}

float RainMm(int tips)
{
    // For example, 1150 tips × 0.3 gives 345 mm.
    return static_cast<float>(tips) * kFineOffsetRainMmPerTip;
}

}  // namespace

// Converts downloaded records, given oldest first, into THistoryData in user units.
// previousRainTips is carried in and out, so live polling goes on from the last accepted counter.
// Records that are skipped never move that counter on.
std::vector<THistoryData> FineOffsetCatchUpRecords(std::span<const FineOffsetLoggedRecord> oldestFirst,
                                                   float pressureOffsetHpa, const ReaderSettings& settings,
                                                   std::optional<int>& previousRainTips,
                                                   const std::function<void(const QString&)>& log)
{
    const Units& units = settings.units;
    std::vector<THistoryData> records;
    records.reserve(oldestFirst.size());
    for (const FineOffsetLoggedRecord& logged : oldestFirst) {
        const FineOffsetRecord& r = logged.record;
        // Without contact the outdoor values are the station's guesses; as
        // live, the record gives no readings.
        if (r.sensorContactLost) {
            log(QLatin1String(kPrefix) + QStringLiteral("Lost sensor contact, ignoring the record of ")
                + DateTimeLogText(logged.time, units.regional()));
            continue;
        }
        if (const std::optional<FineOffsetRejection> rejection =
                CheckFineOffsetRecord(r, pressureOffsetHpa, previousRainTips, kFineOffsetCatchUpRainLimitTips)) {
            // A second line already starts with the spaces that line it up.
            for (const QString& line : rejection->lines)
                log((line.startsWith(u' ') ? QStringLiteral("EWUSB:") : QLatin1String(kPrefix)) + line);
            continue;
        }
        // The first accepted record, with no counter before it, counts as a rise of 0.
        const int riseTips = previousRainTips ? r.rainCounterTips - *previousRainTips : 0;
        const float rateMmPerHour =
            r.intervalMinutes < 1 ? 0.0f : RainMm(riseTips) * 60.0f / static_cast<float>(r.intervalMinutes);
        // The counter is updated only after the record passes, so the next record is compared with
        // the last one accepted.
        previousRainTips = r.rainCounterTips;
        const Derived derived = DeriveFromRecord(r, settings, ChillSpeed::Calibrated);

        THistoryData record;
        record.time = logged.time;
        record.intervalMinutes = r.intervalMinutes;
        record.indoorHumidity = r.indoorHumidityPct;
        record.outdoorHumidity = r.outdoorHumidityPct;
        record.outdoorTemp = units.TempCToUser(r.outdoorTempC);
        record.wind = THistoryData::Wind{units.WindMSToUser(r.windGustMs), units.WindMSToUser(r.windAverageMs),
                                         FineOffsetBearing(r.windDirectionIndex)};
        record.rain = THistoryData::Rain{units.RainMMToUser(RainMm(r.rainCounterTips)),
                                         units.RainMMToUser(rateMmPerHour)};
        if (derived.dewPointC)
            record.dewPoint = units.TempCToUser(*derived.dewPointC);
        if (derived.windChillC)
            record.windChill = units.TempCToUser(*derived.windChillC);
        record.indoorTemp = units.TempCToUser(r.indoorTempC);
        // The offset from the pressure block is added here, which turns each absolute reading into
        // relative pressure.
        record.pressure = units.PressMBToUser(r.absolutePressureHpa + pressureOffsetHpa);
        records.push_back(std::move(record));
    }
    return records;
}

// The link is told the station's IDs and that a block arrives as four reports. It also receives
// the search period and reply timeout from the timing settings.
FineOffsetReader::FineOffsetReader(ReaderSettings settings, const ReaderContext& context,
                                   std::unique_ptr<HidTransport> transport, FineOffsetTiming timing, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_context(context),
      m_timing(timing),
      m_pollTimer(this),
      m_link(std::make_unique<HidLink>(std::move(transport),
                                       HidLink::Options{kFineOffsetVendorId, kFineOffsetProductId,
                                                        kFineOffsetReportsPerBlock, timing.searchPeriod,
                                                        timing.replyTimeout}))
{
    // Each poll tick starts a read of the fixed block, but only while the phase is Running.
    connect(&m_pollTimer, &QTimer::timeout, this, &FineOffsetReader::poll);
    connect(m_link.get(), &HidLink::searched, this, &FineOffsetReader::onSearched);
    connect(m_link.get(), &HidLink::opened, this, &FineOffsetReader::onOpened);
    connect(m_link.get(), &HidLink::openFailed, this, &FineOffsetReader::onOpenFailed);
    connect(m_link.get(), &HidLink::written, this, &FineOffsetReader::onWritten);
    connect(m_link.get(), &HidLink::reportArrived, this, &FineOffsetReader::onReport);
    connect(m_link.get(), &HidLink::replyMissing, this, &FineOffsetReader::onReplyMissing);
    connect(m_link.get(), &HidLink::lost, this, &FineOffsetReader::onLost);
}

FineOffsetReader::~FineOffsetReader()
{
    // Halts the timer and the link if the reader is still running. stop does nothing when already
    // stopped.
    stop();
}

void FineOffsetReader::start()
{
    // Calling start more than once has no effect. The download itself begins in onOpened, once the
    // link has opened a device.
    if (m_phase != Phase::Stopped)
        return;
    logProgram(QStringLiteral("EWUSB: Initialising EW USB"));
    m_phase = Phase::StartingUp;
    m_reportCount = 0;
    m_link->start();
}

void FineOffsetReader::stop()
{
    if (m_phase == Phase::Stopped)
        return;
    m_pollTimer.stop();
    m_link->stop();
    // The awaited exchange is cleared to 0, as onLost and onReplyMissing also do, and the phase
    // becomes Stopped, so onReport no longer passes reports to either switch.
    m_deviceOpen = false;
    m_awaitedExchange = 0;
    m_phase = Phase::Stopped;
    logProgram(QStringLiteral("EWUSB Form Close"));
}

void FineOffsetReader::onSearched(const QList<HidDeviceInfo>& devices)
{
    // Looked for every two seconds until found: only a change is news.
    if (m_devicesListed && devices == m_listedDevices)
        return;
    m_devicesListed = true;
    m_listedDevices = devices;
    for (const HidDeviceInfo& device : devices) {
        logProgram(QStringLiteral("USB device, VID = %1  PID = %2 ")
                       .arg(Hex(device.vendorId, 4), Hex(device.productId, 4)));
    }
    const bool stationPresent = std::any_of(devices.begin(), devices.end(), [](const HidDeviceInfo& device) {
        return device.vendorId == kFineOffsetVendorId && device.productId == kFineOffsetProductId;
    });
    if (!stationPresent)
        logProgram(QStringLiteral("EWUSB: No Fine Offset station found; looking again every two seconds"));
}

void FineOffsetReader::onOpened(const QString& path)
{
    m_deviceOpen = true;
    m_lastOpenFailure.clear();
    logProgram(QStringLiteral("EWUSB: Found Fine Offset station at ") + path);
    // A reopen after losing the station while Running does not restart the download. The poll
    // timer simply carries on.
    if (m_phase == Phase::StartingUp)
        beginHistoryCollection();
}

void FineOffsetReader::onOpenFailed(const QString& error)
{
    // The same error repeated on every retry is logged once. A successful open clears it, so a
    // later failure is reported again.
    if (error == m_lastOpenFailure)
        return;
    m_lastOpenFailure = error;
    logFailure(QStringLiteral("EWUSB: Fine Offset station found but not opened: ") + error
               + QStringLiteral("; is the udev rule installed? Trying again every two seconds"));
}

void FineOffsetReader::onLost(const QString& error)
{
    // The phase is left alone, so a station lost during start-up repeats the whole download from
    // the fixed block when it reopens.
    m_deviceOpen = false;
    m_awaitedExchange = 0;
    m_reportCount = 0;
    m_history.clear();
    logFailure(QStringLiteral("EWUSB: HidControl Device Unplug: ") + error);
}

void FineOffsetReader::request(std::uint16_t address)
{
    // The exchange is left unchanged, so the read sequence is not resumed from here. During
    // start-up, the next onOpened begins the download again.
    if (!m_deviceOpen) {
        logDebug(QStringLiteral("USB device not assigned"));
        showInDebugWindow(QStringLiteral("USB device not assigned"));
        if (m_phase == Phase::StartingUp)
            logProgram(QStringLiteral("USB device not assigned"));
        return;
    }
    logDebug(QStringLiteral("USB device is plugged in"));
    m_requestedAddress = address;
    // The count at the time of the request lets a retry rewind, so the repeated block's reports
    // land on the same case numbers again.
    m_countAtRequest = m_reportCount;
    const std::array<std::uint8_t, 9> command = FineOffsetReadCommand(address);
    // The returned exchange ID replaces the awaited one, so any late reports from an earlier
    // request are ignored.
    m_awaitedExchange = m_link->request(std::vector<std::uint8_t>(command.begin(), command.end()));
    const QString line = QStringLiteral("Request EW data block, addr = %1").arg(address);
    showInDebugWindow(line);
    if (m_phase == Phase::StartingUp)
        logProgram(line);
}

void FineOffsetReader::onWritten(int exchange, qsizetype bytes)
{
    // Writes for anything other than the awaited exchange are not logged.
    if (exchange != m_awaitedExchange)
        return;
    logDebug(QStringLiteral("request EW data block, written = %1, addr = %2 ").arg(bytes).arg(Hex(m_requestedAddress, 6)));
}

void FineOffsetReader::onReport(int exchange, int reportId, const QByteArray& data)
{
    // The rest of an exchange given up (a poll that timed out, a station
    // that went away) is not counted.
    if (exchange != m_awaitedExchange)
        return;
    if (reportId != 0) {
        logDebug(QStringLiteral("Discarding input report with ID %1").arg(reportId));
        return;
    }
    if (data.size() != static_cast<qsizetype>(kFineOffsetReportSize)) {
        logDebug(QStringLiteral("Discarding input report of %1 bytes, %2 expected").arg(data.size()).arg(kFineOffsetReportSize));
        return;
    }
    // Reports are numbered from 1 within the current read sequence. Rejected reports above never
    // use up a number.
    ++m_reportCount;
    // The size check above guarantees eight valid bytes for the fixed-size span.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    const FineOffsetReport report(bytes, kFineOffsetReportSize);
    logStartUp(QString::number(m_reportCount) + u' ' + FineOffsetBytesText(report));
    switch (m_phase) {
    case Phase::StartingUp:
        startUpReport(report);
        break;
    case Phase::Running:
        liveReport(report);
        break;
    case Phase::Stopped:
    // While the catch-up is replaying, no reads are issued, and any stray report is dropped.
    case Phase::Replaying:
        break;
    }
}

void FineOffsetReader::onReplyMissing(int exchange)
{
    if (exchange != m_awaitedExchange)
        return;
    logDebug(QStringLiteral("USB device did not answer, addr = %1 ").arg(Hex(m_requestedAddress, 6)));
    if (m_phase == Phase::StartingUp) {
        // The download cannot go on without this block: ask again.
        m_reportCount = m_countAtRequest;
        request(m_requestedAddress);
    } else {
        // A live poll is simply abandoned. The next timer tick starts again from report 1.
        m_reportCount = 0;
        m_awaitedExchange = 0;
    }
}

void FineOffsetReader::beginHistoryCollection()
{
    m_context.hub.postCatchUpStarted();
    m_reportCount = 0;
    // The cursor starts at the current time. Each record read moves it back by that record's
    // interval, so every record is stamped with the end of the span it covers.
    m_cursor = m_context.clock.now();
    m_history.clear();
    // A value of -1 matches no percentage, so the first progress figure is always posted.
    m_downloadPercent = -1;
    logProgram(QStringLiteral("EWUSB: Get history data"));
    request(kFineOffsetFixedBlock);
}

void FineOffsetReader::startUpReport(FineOffsetReport report)
{
    // Reports 1-4 are the fixed block and 5-8 the pressure block. Reports 9-12 are the block at
    // the current record, and 13-16 are the block of each older record in turn. Only the first two
    // reports of an older block form its record.
    switch (m_reportCount) {
    case 1:
        // Only the first two bytes are kept; they are checked once report 4 has arrived.
        m_signature = {report[0], report[1]};
        break;
    case 2:
        // Two reports in a row that start a fixed block: the first was left
        // over, this one begins the block.
        if (m_signature[0] == kSignatureFirst && m_signature[1] == kSignatureSecond && report[0] == kSignatureFirst
            && report[1] == kSignatureSecond)
            m_reportCount = 1;
        break;
    case 4:
        if (IsGoodSignature(m_signature[0], m_signature[1], m_settings.acceptFfSignature ? FfSignature::Accepted
                                                                                          : FfSignature::Refused)) {
            // The address read at start-up is also the baseline for the first live poll's
            // comparison in liveReport.
            m_currentAddress = CurrentRecordAddress(report);
            m_previousPollAddress = m_currentAddress;
            request(kFineOffsetPressureBlock);
        } else {
            // Resetting the count to 0 makes the repeated fixed block's reports 1-4 again.
            m_reportCount = 0;
            logProgram(QStringLiteral("EWUSB: Bad start-up block 0, signature %1 %2; reading it again")
                           .arg(Hex(m_signature[0], 2), Hex(m_signature[1], 2)));
            request(kFineOffsetFixedBlock);
        }
        break;
    case 5:
        readPressures(report);
        break;
    case 8:
        if (m_settings.useDataLogger) {
            m_walkAddress = m_currentAddress;
            request(m_walkAddress);
        } else {
            // With the data logger not in use, no records are walked, and the catch-up receives an
            // empty list.
            finishDownload();
        }
        break;
    case 9:
        // The current record's interval is the minutes since it began.
        m_intervalMinutes = report[0];
        // For example, a current record begun 3 minutes ago at 12:00 moves the cursor to 11:57.
        // The first older record is then stamped 11:57.
        m_cursor -= m_intervalMinutes * kOneMinute;
        break;
    case 12:
        if (walkGoesOn()) {
            stepBack();
        } else {
            logProgram(QStringLiteral("EWUSB: No history data to read, starting timers"));
            finishDownload();
        }
        break;
    case 13:
        // The first two reports of a block starting at a record address hold that record's 16
        // bytes.
        std::copy(report.begin(), report.end(), m_record.begin());
        break;
    case 14:
        std::copy(report.begin(), report.end(), m_record.begin() + kFineOffsetReportSize);
        takeHistoryRecord();
        break;
    case 16:
        logWalkPosition();
        // The walk stops once the next step back would reach the current record again. That
        // happens after at most 4079 older records, the whole ring less the current one.
        if (walkGoesOn() && PreviousRecordAddress(m_walkAddress) != m_currentAddress) {
            // Setting the count to 12 makes the next block's reports 13-16 again.
            m_reportCount = 12;
            stepBack();
        } else {
            if (walkGoesOn())
                logProgram(QStringLiteral("EWUSB: Every record in the station has been read"));
            finishDownload();
        }
        break;
    default:
        break;
    }
}

void FineOffsetReader::readPressures(FineOffsetReport report)
{
    const FineOffsetPressures pressures = DecodeFineOffsetPressures(report);
    logProgram(QStringLiteral("EWUSB: Read pressure values: rel=%1 abs=%2")
                   .arg(static_cast<double>(pressures.relativeHpa), 0, 'f', 1)
                   .arg(static_cast<double>(pressures.absoluteHpa), 0, 'f', 1));
    const std::optional<float> offset = FineOffsetPressureOffsetHpa(pressures);
    m_pressureOffsetHpa = offset.value_or(0.0f);
    if (!offset) {
        logProgram(QStringLiteral("EWUSB: Ignoring dubious relative pressure reading, using offset of zero"));
        m_context.errorLog.LogMessage(QStringLiteral("Ignoring dubious relative pressure reading, using offset of zero"));
    }
}

void FineOffsetReader::takeHistoryRecord()
{
    const QString data = QStringLiteral("Data: ") + FineOffsetBytesText(m_record);
    logProgram(QLatin1String(kPrefix) + data);
    showInDebugWindow(data);
    const FineOffsetRecord record = DecodeFineOffsetRecord(m_record);
    // The interval is stored even for an empty record, so walkGoesOn sees 255 at report 16 and
    // ends the walk.
    m_intervalMinutes = record.intervalMinutes;
    // A record never written ends the walk; it holds no weather.
    if (record.intervalMinutes == kFineOffsetEmptyRecord)
        return;
    m_history.push_back({m_cursor, record});
    // The next record back is stamped with the time this one began.
    m_cursor -= record.intervalMinutes * kOneMinute;
    reportDownloadProgress();
}

void FineOffsetReader::logWalkPosition()
{
    const RegionalSettings& regional = m_settings.units.regional();
    logProgram(QStringLiteral("EWUSB: interval = %1").arg(m_intervalMinutes));
    logProgram(QStringLiteral("EWUSB: timestamp = ") + DateTimeLogText(m_cursor, regional));
    logProgram(QStringLiteral("EWUSB: Lastupdatetime = ") + DateTimeLogText(lastUpdateTime(), regional));
}

bool FineOffsetReader::walkGoesOn() const
{
    // The walk goes on while the last record was written and the cursor is still later than the
    // last update already held.
    return m_intervalMinutes != kFineOffsetEmptyRecord && m_cursor > lastUpdateTime();
}

void FineOffsetReader::stepBack()
{
    m_walkAddress = PreviousRecordAddress(m_walkAddress);
    request(m_walkAddress);
}

void FineOffsetReader::reportDownloadProgress()
{
    // How many records remain is only known once one older than the last
    // data-log line turns up: judged from the time still to cover at this
    // record's interval, and never more than the ring holds.
    const int read = static_cast<int>(m_history.size());
    // The current record is never collected, which is why one fewer than the ring's size can
    // remain.
    const int mostRemaining = std::max(0, kFineOffsetRingRecords - 1 - read);
    int remaining = mostRemaining;
    if (m_intervalMinutes > 0) {
        // For example, after 10 records at a 5-minute interval with 2 hours still to cover, 24
        // remain, so the figure is 10 × 100 / 34 = 29 %.
        const double toCover = std::ceil((m_cursor - lastUpdateTime()) / (m_intervalMinutes * kOneMinute));
        remaining = static_cast<int>(std::clamp(toCover, 0.0, static_cast<double>(mostRemaining)));
    }
    // The divisor is at least 1, because this runs only after a record has been added. Capping at
    // 99 means 100 % is never posted from here.
    const int percent = std::min(99, read * 100 / (read + remaining));
    if (percent == m_downloadPercent)
        return;
    m_downloadPercent = percent;
    m_context.hub.postCatchUpProgress(percent);
}

void FineOffsetReader::finishDownload()
{
    m_phase = Phase::Replaying;
    // The walk collected records newest first. The catch-up and rain-rise checks need them oldest
    // first.
    std::reverse(m_history.begin(), m_history.end());
    std::vector<THistoryData> records =
        FineOffsetCatchUpRecords(m_history, m_pressureOffsetHpa, m_settings, m_previousRainTips,
                                 [this](const QString& line) { logProgram(line); });
    m_history.clear();
    // The downloaded records have already been converted, so their memory is released during the
    // replay.
    m_history.shrink_to_fit();
    m_catchUp = m_context.makeCatchUp(QStringLiteral("EWUSB"), [this] {
        logProgram(QStringLiteral("EWUSB: End processing history data"));
        // A reader stopped meanwhile (the program closing) stays stopped.
        if (m_phase == Phase::Replaying)
            switchToNormalRunning();
    });
    m_catchUp->start(std::move(records));
}

void FineOffsetReader::switchToNormalRunning()
{
    logProgram(QStringLiteral("EWUSB: Switch to normal running"));
    m_phase = Phase::Running;
    // Live polling numbers its reports from 1 again.
    m_reportCount = 0;
    // Timed work starts only after the history has been replayed.
    m_context.startTimedWork();
    m_pollTimer.start(m_timing.pollPeriod);
}

void FineOffsetReader::poll()
{
    if (m_phase != Phase::Running)
        return;
    // Every poll reads the fixed block first, to learn the current-record address.
    m_reportCount = 0;
    request(kFineOffsetFixedBlock);
}

void FineOffsetReader::liveReport(FineOffsetReport report)
{
    // Reports 1-4 are the fixed block and 5-8 the current-record block. Only the first two reports
    // of that block form the record.
    switch (m_reportCount) {
    case 1:
        m_signature = {report[0], report[1]};
        break;
    case 4:
        if (IsGoodSignature(m_signature[0], m_signature[1], m_settings.acceptFfSignature ? FfSignature::Accepted
                                                                                          : FfSignature::Refused)) {
            const std::uint16_t address = CurrentRecordAddress(report);
            // A record the station has only just begun may still be empty:
            // it is read from the next poll on.
            if (address == m_previousPollAddress)
                request(address);
            else
                m_reportCount = 0;
            m_previousPollAddress = address;
        } else {
            m_reportCount = 0;
            logDebug(QStringLiteral("Bad block 0, discarding"));
        }
        break;
    case 5:
        std::copy(report.begin(), report.end(), m_record.begin());
        break;
    case 6:
        std::copy(report.begin(), report.end(), m_record.begin() + kFineOffsetReportSize);
        takeLiveRecord();
        break;
    case 8:
        // The poll's sequence ends here, and the count is cleared for the next one.
        m_reportCount = 0;
        break;
    default:
        break;
    }
}

void FineOffsetReader::takeLiveRecord()
{
    const QString data = QStringLiteral("Data: ") + FineOffsetBytesText(m_record);
    logDebug(data);
    showInDebugWindow(data);
    handOver(DecodeFineOffsetRecord(m_record));
}

void FineOffsetReader::handOver(const FineOffsetRecord& record)
{
    // A record without sensor contact is not passed on in any form.
    if (record.sensorContactLost) {
        logDebug(QStringLiteral("Lost sensor contact!!!"));
        return;
    }
    // The first record in contact seeds the counter, so the rain check finds a rise of 0 instead
    // of being skipped.
    if (!m_previousRainTips) {
        m_previousRainTips = record.rainCounterTips;
        logProgram(QStringLiteral("EWUSB: Rain total count from station = %1").arg(record.rainCounterTips));
    }
    if (const std::optional<FineOffsetRejection> rejection = CheckFineOffsetRecord(
            record, m_pressureOffsetHpa, m_previousRainTips, kFineOffsetLiveRainLimitTips)) {
        for (const QString& line : rejection->lines)
            logDebug(line);
        return;
    }
    const Units& units = m_settings.units;
    QuantityHandlers& handlers = m_context.handlers;
    const TDateTime now = m_context.clock.now();
    handlers.DoInsideHumidity(record.indoorHumidityPct);
    handlers.DoOutsideHumidity(record.outdoorHumidityPct);
    handlers.DoWind(FineOffsetBearing(record.windDirectionIndex), units.WindMSToUser(record.windGustMs),
                    units.WindMSToUser(record.windAverageMs), now);
    // The station gives no rate; the core derives it from the counter.
    handlers.DoRain(units.RainMMToUser(RainMm(record.rainCounterTips)), -1.0f, now);
    // The counter moves on only after the record has passed the checks.
    m_previousRainTips = record.rainCounterTips;
    // Outdoor temperature and the values derived from it have their own spike test. A rejected
    // temperature does not stop the readings handed over before or after it.
    handOverOutdoorTemperature(record, now);
    handlers.DoInsideTemp(units.TempCToUser(record.indoorTempC));
    handlers.DoPressure(units.PressMBToUser(record.absolutePressureHpa + m_pressureOffsetHpa), now);
    m_context.pressureTrendText();
    if (m_settings.ownForecast)
        handlers.DoForecast(QString());
    handlers.DoStatusPanel();
}

void FineOffsetReader::handOverOutdoorTemperature(const FineOffsetRecord& record, TDateTime now)
{
    // A jump this large is a garbled reading. The last accepted value stays
    // the measure, so a real step of that size keeps being refused.
    if (m_previousOutdoorTempC
        && std::fabs(record.outdoorTempC - *m_previousOutdoorTempC) >= m_settings.outdoorTempSpikeC) {
        logDebug(QStringLiteral("Ignoring temp rise: outtemp = %1").arg(static_cast<double>(record.outdoorTempC)));
        logDebug(QStringLiteral("previoustemp = %1").arg(static_cast<double>(*m_previousOutdoorTempC)));
        return;
    }
    m_previousOutdoorTempC = record.outdoorTempC;
    const Units& units = m_settings.units;
    QuantityHandlers& handlers = m_context.handlers;
    handlers.DoOutsideTemp(units.TempCToUser(record.outdoorTempC), now);
    // The raw average speed decides whether the wind chills, unlike the catch-up.
    const Derived derived = DeriveFromRecord(record, m_settings, ChillSpeed::Raw);
    if (derived.dewPointC)
        handlers.DoOutsideDewpoint(units.TempCToUser(*derived.dewPointC));
    if (derived.windChillC)
        handlers.DoWindChill(units.TempCToUser(*derived.windChillC), now);
}

TDateTime FineOffsetReader::lastUpdateTime() const
{
    // The walk and the progress estimate both stop at this time, the latest already held in the
    // current conditions.
    return m_context.view.conditions().lastUpdateTime;
}

void FineOffsetReader::logProgram(const QString& text) const
{
    m_context.programLog.LogMessage(text);
}

void FineOffsetReader::logDebug(const QString& text) const
{
    // Each debug line is stamped with the current time in the user's regional format.
    m_context.debugLog.writeLine(DateTimeLogText(m_context.clock.now(), m_settings.units.regional()) + u' ' + text);
}

void FineOffsetReader::showInDebugWindow(const QString& text) const
{
    // Lines are posted only while the debug window is being followed.
    if (m_context.hub.debugWindowFollowed())
        m_context.hub.postDebugWindowLine(text);
}

void FineOffsetReader::logStartUp(const QString& text) const
{
    // Report dumps go to the program log during start-up and to the debug log otherwise.
    if (m_phase == Phase::StartingUp)
        logProgram(text);
    else
        logDebug(text);
}

void FineOffsetReader::logFailure(const QString& text) const
{
    // Failures are written to both the program log and the error log.
    logProgram(text);
    m_context.errorLog.LogMessage(text);
}

}  // namespace brezmor
