#pragma once

#include "core/units.h"
#include "stations/station_reader.h"

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <variant>

namespace brezmor {

class Clock;
class DebugLog;
class QuantityHandlers;

// The EasyWeather data file ("Easyweather.dat") is written by the program that
// talks to the station; each reading cycle appends one line. We only ever take
// the last line, as the current readings.
//
// A line as written (items separated by commas and by runs of spaces, so the
// two date-times count as four items):
//
//   1,2024-03-08 15:37:52,2024-03-08 15:37:00,30,50,22.0,59,20.0,11.8,19.4,1004.8,1015.2,2.1,2,4.5,3,6,SSE,12,0.3,0.3,0.6,1.2,3.0,10.8,123.6
//
//   item  6  indoor humidity, whole %        item 13  sea-level pressure, hPa
//   item  7  indoor temperature, °C          item 14  average wind speed, m/s
//   item  8  outdoor humidity, whole %       item 16  gust speed, m/s
//   item  9  outdoor temperature, °C         item 19  wind direction, compass text
//   item 10  dew point, °C                   item 23  rain rate, mm per hour
//   item 11  wind chill, °C                  item 27  rain counter, mm
//
// Every other item is ignored; 28 items are needed.
//
// Under a comma-decimal locale a file may list its items with ";" and write
// decimal commas, or keep the commas above and write decimal points:
//
//   3;2024-03-08 15:37:52;2024-03-08 15:37:00;30;50;22,0;59;20,0;11,8;19,4;1004,8;1015,2;2,1;2;4,5;3;6;SSE;12;0,3;0,3;0,6;1,2;3,0;10,8;123,6
//
// So each line chooses for itself: a line that holds a ";" has its items
// separated by ";" (and runs of blanks), any other line by "," (and runs of
// blanks), whatever the locale. Numbers take the regional decimal separator
// or a point.

inline constexpr int kEasyWeatherFieldsNeeded = 28;
// Records are a couple of hundred characters; anything much longer is not a
// record, and refusing it keeps a damaged file from being read whole per tick.
inline constexpr qint64 kEasyWeatherMaxLineLength = 65536;

// Splits one line: ";" in a line that holds one, else ",", and runs of spaces
// or control characters separate items; an item in double quotes is taken
// without its quotes and may hold separators and spaces ("" inside quotes is
// one quote). Two separators in a row enclose an empty item, and a separator
// at the end adds one.
[[nodiscard]] QStringList SplitEasyWeatherLine(QStringView line);

// The bearing of a compass text as the file writes it ("SEE" is east-south-east);
// exact and case-sensitive, anything else is 0.
[[nodiscard]] int EasyWeatherBearing(QStringView direction);

// The readings of one line, already in the user's units.
struct EasyWeatherReadings {
    int bearing = 0;
    float gust = 0.0f;
    float average = 0.0f;
    float windChill = 0.0f;
    int insideHumidity = 0;
    int outsideHumidity = 0;
    float dewpoint = 0.0f;
    float pressure = 0.0f;
    float insideTemp = 0.0f;
    float outsideTemp = 0.0f;
    float rainCounter = 0.0f;
    float rainRate = 0.0f;
};

struct EasyWeatherError {
    enum class Kind {
        FileMissing,
        FileUnreadable,
        FileEmpty,
        LastLineEmpty,
        LineTooLong,
        TooFewFields,
        NotANumber,
        NotAWholeNumber,
    };

    Kind kind;
    // What the message names: the file, the field count or the item text.
    QString subject;
    // The field number for the two number kinds.
    int field = -1;

    // The reason as it goes into the debug log, e.g. "field 9 is not a number: abc".
    [[nodiscard]] QString message() const;
};

using EasyWeatherLine = std::variant<QString, EasyWeatherError>;
using EasyWeatherDecode = std::variant<EasyWeatherReadings, EasyWeatherError>;

// The last line of an open device, read from the end backwards so that a file
// that grows forever costs the same on every tick. One line end after the last
// record is the normal end of the file; text after it that is blank (or a
// second line end) is an empty last line.
[[nodiscard]] EasyWeatherLine ReadEasyWeatherLastLine(QIODevice& device);

// Decodes a whole line before anything is handed over, so a bad line changes
// nothing. The decimal separator comes from the units' regional settings.
[[nodiscard]] EasyWeatherDecode DecodeEasyWeatherLine(QStringView line, const Units& units);

// The last line of the data file, and the error of closing it, if any.
struct EasyWeatherFileRead {
    EasyWeatherLine line;
    QString closeError;
};

// Opens the data file, which must be a regular file (a named pipe or a device
// in its place is refused at once), and reads its last line.
[[nodiscard]] EasyWeatherFileRead ReadEasyWeatherFile(const QString& filePath);

// Polls the data file on its timer on the main thread. The file is read on a
// worker thread, because it often lies on a network share that can hang for
// many seconds; the readings are handed over on the main thread. Made for
// station type 4 at start-up, and made anew when the station settings change.
class EasyWeatherReader final : public QObject, public StationReader {
    Q_OBJECT
public:
    // `pressureTrendText` computes and shows the program's own pressure-trend
    // text (the file carries none). The file, interval, forecast switch and
    // units are those of `settings`.
    EasyWeatherReader(QuantityHandlers& handlers, std::function<void()> pressureTrendText, ReaderSettings settings,
                      const Clock& clock, DebugLog& debugLog, QObject* parent = nullptr);
    ~EasyWeatherReader() override;

    // Polls every `EWInterval` minutes; an interval of 0 or less stops polling.
    void start() override;
    void stop() override;
    [[nodiscard]] ReaderAbilities abilities() const override { return AbilitiesOf(StationType::EasyWeather); }
    [[nodiscard]] bool isPolling() const { return m_timer.isActive(); }
    [[nodiscard]] int intervalMs() const { return m_timer.interval(); }

    // One tick: starts reading the file's last line; once read, its readings
    // go to the handlers, or, when anything is wrong, none of them and one
    // debug-log line. A tick while the last read still runs is skipped.
    void readOnce();
    // True from a tick until its readings have been handed over.
    [[nodiscard]] bool reading() const { return m_reading; }

    // What reads the file on the worker thread: ReadEasyWeatherFile, or in
    // tests a read that hangs as a network share can.
    using FileReader = std::function<EasyWeatherFileRead(const QString& filePath)>;
    void setFileReader(FileReader reader) { m_fileReader = std::move(reader); }

private:
    struct FileRead {
        EasyWeatherDecode decode;
        QString closeError;
    };
    // On the main thread, once the worker has left its read in the handover.
    void readFinished();
    void handOver(const EasyWeatherReadings& readings);
    void logError(const QString& text) const;

    QuantityHandlers& m_handlers;
    std::function<void()> m_pressureTrendText;
    const ReaderSettings m_settings;
    const Clock& m_clock;
    DebugLog& m_debugLog;
    // What a read in progress shares with its worker thread, which keeps it
    // alive on its own. A reader destroyed while a read hangs (a network
    // share that stopped answering) leaves the worker behind instead of
    // waiting for it, so the program still closes at once.
    struct Handover {
        std::mutex mutex;
        EasyWeatherReader* reader = nullptr;  // null once the reader is gone
        FileRead result;
    };

    QTimer m_timer;
    FileReader m_fileReader = ReadEasyWeatherFile;
    bool m_reading = false;
    std::shared_ptr<Handover> m_handover;
};

}  // namespace brezmor
