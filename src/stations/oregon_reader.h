#pragma once

#include "stations/oregon_frames.h"
#include "stations/station_reader.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace brezmor {

class Clock;
class DebugLog;
class EngineHub;
class QuantityHandlers;
class QtSerialLink;
class Units;

// What the Oregon port's data-available event does for the station type the
// reader serves: assemble the frames of one console, or only note in the
// debug log that bytes came for a station that does not send them this way.
struct OregonDataAvailable {
    enum class Action { Wmr928Frames, Wm918Frames, TraceOnly, Nothing };
    Action action = Action::Nothing;
    // The debug-log line of TraceOnly.
    QString trace;
};
[[nodiscard]] OregonDataAvailable OregonDataAvailableFor(StationType type);

// Turns the bytes of an Oregon console into handler calls, on the main
// thread, with no port of its own: a half-received frame waits for the next
// bytes. Each sound frame is decoded and handed over as one reading cycle,
// ended by DoStatusPanel, in the console's metric values converted to the
// configured units and stamped with the current time; a WMR-928 frame also
// sets its sensor's battery bar. While the debug window is open it is told
// each frame, its checksum verdict and each batch of bytes.
class OregonReceiver {
public:
    struct Context {
        QuantityHandlers& handlers;
        const Units& units;
        const Clock& clock;
        EngineHub& hub;
        DebugLog& debugLog;
        // The program's own pressure-trend text: the consoles send none.
        std::function<void()> pressureTrendText;
    };

    OregonReceiver(StationType type, Context context);

    // The bytes of one data-available event.
    void receive(std::span<const std::uint8_t> bytes);
    // Bytes came but could not be read; `why` names the port and the cause.
    void readFailed(const QString& why);

    // The bytes of a frame begun and not yet complete (the frame buffers
    // never grow past the longest frame).
    [[nodiscard]] std::size_t bytesHeld() const { return m_wmr928.bytesHeld() + m_wm918.bytesHeld(); }

private:
    void takeWmr928Frame(std::span<const std::uint8_t> frame);
    void takeWm918Frame(std::span<const std::uint8_t> frame);
    // Whether the frame's checksum is sound, telling the debug window either way.
    [[nodiscard]] bool checked(std::span<const std::uint8_t> frame, const OregonFrameCheck& check);
    void handOver(const Wmr928Reading& reading);
    void handOver(const Wm918Reading& reading);
    void handOverPressure(int pressureHpa, TDateTime now);
    // The lines are made only while it is: a frame's hex costs more than
    // its decoding.
    [[nodiscard]] bool debugWindowOpen() const;

    const OregonDataAvailable m_onData;
    Context m_context;
    Wmr928Assembler m_wmr928;
    Wm918Assembler m_wm918;
};

// The Oregon Scientific WMR-928 (station type 2) and WM-918 (type 3) reader.
// The consoles have no logger and take no commands: the reader opens the
// port at 9600 baud 8N1, starts the timed work at once, and from then on
// hands every data-available event's bytes to its receiver. A port that
// cannot be opened is said to the owner and starts nothing: no readings,
// no timed work, and the station does not count as started.
class OregonReader final : public QObject, public StationReader {
    Q_OBJECT
public:
    OregonReader(ReaderSettings settings, const ReaderContext& context, QObject* parent = nullptr);
    ~OregonReader() override;

    void start() override;
    void stop() override;
    [[nodiscard]] ReaderAbilities abilities() const override { return AbilitiesOf(m_settings.type); }
    [[nodiscard]] bool startsTimedWork() const override { return true; }
    [[nodiscard]] bool stationStarted() const override { return m_portOpen; }

private:
    void onDataAvailable();
    [[nodiscard]] QString logPrefix() const;

    const ReaderSettings m_settings;
    ProgramLog& m_programLog;
    EngineHub& m_hub;
    std::function<void()> m_startTimedWork;
    OregonReceiver m_receiver;
    std::unique_ptr<QtSerialLink> m_link;
    bool m_portOpen = false;
    // A read may raise the data-available event again from inside itself;
    // the loop already under way takes those bytes.
    bool m_reading = false;
};

}  // namespace brezmor
