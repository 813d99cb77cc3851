/*
 * Tests loading, repairing, saving and signalling of the all-time records: thirteen 16-byte
 * little-endian records, each an int32 index, a float value and a double time. Every test gets a
 * fresh fixture with a temporary folder, a simulated clock fixed at m_now, and Diagnostics logging
 * into that same folder, so logged messages can be read back with programLogText. RecordBytes and
 * SampleFile lay out file contents independently of AllTimeRecords, so byte checks do not depend
 * on its own writer. AllTimeRecords is always constructed first and then given ReadAllTimeRecords
 * before any other call is tested.
 */
#include "core/records.h"

#include "core/diagnostics.h"
#include "platform/clock.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace brezmor {
namespace {

// Expected default for each record position, in index order. The missing-file test checks both the
// loaded values and AllTimeRecords::defaultValue against this table.
constexpr float kDefaults[kRecordCount] = {-999.0f, 999.0f, 0.0f, 0.0f, 99.0f, 0.0f, 0.0f,
                                           0.0f,    999999.0f, 0.0f, 0.0f, -999.0f, 99.0f};

// The parent folder is created first because recordsPath points into a "data" subfolder that the
// temporary folder starts without. An ASSERT failure here returns only from this helper, but gtest
// still marks the test as failed.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A record laid out by hand, independent of the code under test.
QByteArray RecordBytes(std::int32_t index, float value, double time)
{
    // Index at offset 0, value bits at 4, time bits at 8. bit_cast keeps the exact float and
    // double bit patterns, and qToLittleEndian fixes the byte order whatever the host uses, so
    // index 2 always begins 02 00 00 00.
    QByteArray bytes(16, '\0');
    qToLittleEndian(index, bytes.data());
    qToLittleEndian(std::bit_cast<std::uint32_t>(value), bytes.data() + 4);
    qToLittleEndian(std::bit_cast<std::uint64_t>(time), bytes.data() + 8);
    return bytes;
}

// Thirteen distinct records, value 10 + i, dated a day apart.
QByteArray SampleFile()
{
    // 13 × 16 = 208 bytes; record i holds 10 + i at time 46000.25 + i, so record 7 is 17.0 at
    // 46007.25.
    QByteArray bytes;
    for (int i = 0; i < kRecordCount; ++i)
        bytes += RecordBytes(i, 10.0f + i, 46000.25 + i);
    return bytes;
}

class AllTimeRecordsTest : public ::testing::Test {
protected:
    // The "data" subfolder does not exist until WriteBytes or a save creates it.
    QString recordsPath() const { return m_dir.filePath(QStringLiteral("data/alltime.rec")); }
    QString programLogText() const { return QString::fromLatin1(ReadBytes(m_diagnostics.program.filePath())); }

    // Only constructs; tests that need another path, or debug logging switched on before loading,
    // call this and then read themselves.
    std::unique_ptr<AllTimeRecords> makeRecords(const QString& path)
    {
        return std::make_unique<AllTimeRecords>(path, m_clock, m_diagnostics);
    }
    std::unique_ptr<AllTimeRecords> readRecords()
    {
        auto records = makeRecords(recordsPath());
        records->ReadAllTimeRecords();
        return records;
    }

    // Declared before m_diagnostics, which takes its path, so this member order is needed for
    // construction to work.
    QTemporaryDir m_dir;
    // Records that are absent from the file or lost take this moment as their time.
    const TDateTime m_now = EncodeDateTime(2026, 5, 14, 16, 20);
    SimulatedClock m_clock{m_now};
    Diagnostics m_diagnostics{m_dir.path(), m_clock};
    // Collects the RecordEvent each NewRecord call returns, in call order.
    std::vector<RecordEvent> m_events;
};

// With no file, each record takes its default, its own position as index and the clock's time;
// reading alone creates no file.
TEST_F(AllTimeRecordsTest, MissingFileGivesDefaultsDatedNowAndWritesNothing)
{
    const auto records = readRecords();
    for (int i = 0; i < kRecordCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records->record(i).index, i);
        EXPECT_EQ(records->record(i).value, kDefaults[i]);
        EXPECT_EQ(AllTimeRecords::defaultValue(i), kDefaults[i]);
        EXPECT_EQ(records->record(i).time, m_now);
    }
    EXPECT_FALSE(QFile::exists(recordsPath()));
}

TEST_F(AllTimeRecordsTest, WritesThirteenLittleEndianRecordsAndReadsThemBack)
{
    auto records = makeRecords(recordsPath());
    records->ReadAllTimeRecords();
    records->setRecord(HighGustRecord, 25.5f, 46023.5);
    records->setRecord(HighMonthlyRainRecord, 123.25f, 46054.0);
    ASSERT_TRUE(records->WriteAllTimeRecords());

    const QByteArray bytes = ReadBytes(recordsPath());
    // Thirteen records of 16 bytes give 208.
    ASSERT_EQ(bytes.size(), 208);
    // Offsets 32 and 160 are records 2 and 10, holding the values set above. Record 8 was never
    // set, so it keeps its default value dated with the time of the first read.
    EXPECT_EQ(bytes.mid(2 * 16, 16).toHex(' '), "02 00 00 00 00 00 cc 41 00 00 00 00 f0 78 e6 40");
    EXPECT_EQ(bytes.mid(10 * 16, 16).toHex(' '), "0a 00 00 00 00 80 f6 42 00 00 00 00 c0 7c e6 40");
    EXPECT_EQ(bytes.mid(8 * 16, 16), RecordBytes(8, 999999.0f, m_now));

    // The clock moves on three days before the second read, so matching times prove they came from
    // the file and not from the clock.
    m_clock.setNow(m_now + 3.0);
    const auto reread = readRecords();
    for (int i = 0; i < kRecordCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reread->record(i).index, i);
        EXPECT_EQ(reread->record(i).value, records->record(i).value);
        EXPECT_EQ(reread->record(i).time, records->record(i).time);
    }
    // Saved through a temporary file that is renamed into place: nothing else is left behind.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("alltime.rec")});
}

TEST_F(AllTimeRecordsTest, ShortFileKeepsTheCompleteRecordsAndDefaultsTheRest)
{
    // 100 bytes hold six complete records (96 bytes) plus the first 4 bytes of record 6.
    WriteBytes(recordsPath(), SampleFile().left(100));
    const auto records = readRecords();
    for (int i = 0; i < kRecordCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records->record(i).index, i);
        // Record 6 is only partly present (bytes 96-99), so it is lost too.
        const bool complete = i <= 5;
        EXPECT_EQ(records->record(i).value, complete ? 10.0f + i : kDefaults[i]);
        EXPECT_EQ(records->record(i).time, complete ? 46000.25 + i : m_now);
    }
    // The log names the byte count against the expected 208 and the range of records that fell
    // back to defaults.
    EXPECT_TRUE(programLogText().contains(QStringLiteral("holds 100 bytes instead of 208; records 6 to 12")));
}

TEST_F(AllTimeRecordsTest, UnusableValuesAndIndexesAreRepaired)
{
    struct Case {
        const char* why;
        int position;
        std::int32_t storedIndex;
        float storedValue;
        float expectedValue;
    };
    // Each case overwrites one record with a bad value or index, dated 45000.75 + position, so a
    // kept time can be told apart from SampleFile's.
    const Case cases[] = {
        {"NaN takes the default, time kept", 0, 0, std::numeric_limits<float>::quiet_NaN(), kDefaults[0]},
        {"infinity could never be beaten", 1, 1, -std::numeric_limits<float>::infinity(), kDefaults[1]},
        {"positive infinity likewise", 9, 9, std::numeric_limits<float>::infinity(), kDefaults[9]},
        {"a stray index is replaced by the position", 4, 7, -12.5f, -12.5f},
    };
    QByteArray bytes = SampleFile();
    for (const Case& c : cases)
        bytes.replace(c.position * 16, 16, RecordBytes(c.storedIndex, c.storedValue, 45000.75 + c.position));
    WriteBytes(recordsPath(), bytes);

    const auto records = readRecords();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The fourth case stores index 7 at position 4: the record is reported with index 4 and
        // keeps its value −12.5.
        EXPECT_EQ(records->record(c.position).index, c.position);
        EXPECT_EQ(records->record(c.position).value, c.expectedValue);
        EXPECT_EQ(records->record(c.position).time, 45000.75 + c.position);
    }
    // The stray index does not overwrite the real record 7, which keeps 17 from SampleFile.
    EXPECT_EQ(records->record(7).value, 17.0f);
    const QString log = programLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("All-time record 0 in")));
    EXPECT_TRUE(log.contains(QStringLiteral("carries index 7; it is kept as record 4")));
}

TEST_F(AllTimeRecordsTest, NewRecordStoresSavesAndAnnouncesWhateverTheValue)
{
    auto records = readRecords();
    const TDateTime first = EncodeDateTime(2026, 5, 14, 16, 21);
    // Each NewRecord call stores the value, saves the file at once and returns an event.
    m_events.push_back(records->NewRecord(HighTempRecord, first, 30.0f));
    // Only the caller compares; a lower value handed in still replaces the record.
    m_events.push_back(records->NewRecord(HighTempRecord, first + kOneMinute, 29.5f));

    EXPECT_EQ(records->record(HighTempRecord).value, 29.5f);
    // The file already holds the second value with no WriteAllTimeRecords call, which shows that
    // NewRecord saves by itself.
    EXPECT_EQ(ReadBytes(recordsPath()).left(16), RecordBytes(0, 29.5f, first + kOneMinute));
    ASSERT_EQ(m_events.size(), 2u);
    for (const RecordEvent& event : m_events) {
        EXPECT_EQ(event.index, HighTempRecord);
        EXPECT_TRUE(event.signalled);
    }
}

TEST_F(AllTimeRecordsTest, MonthlyRainIsSignalledOnceUntilTheAlertIsCleared)
{
    auto records = readRecords();
    const float totals[] = {40.0f, 40.2f, 40.4f};
    for (const float total : totals)
        m_events.push_back(records->NewRecord(HighMonthlyRainRecord, m_now, total));
    m_events.push_back(records->NewRecord(HighDailyRainRecord, m_now, 12.0f));
    records->clearMonthlyRainAlert();
    m_events.push_back(records->NewRecord(HighMonthlyRainRecord, m_now + 20, 3.0f));

    // Only the first monthly total is signalled. The daily rain record is signalled in its own
    // right, and after clearMonthlyRainAlert the monthly record is signalled again even for a
    // lower 3.0.
    const bool expected[] = {true, false, false, true, true};
    ASSERT_EQ(m_events.size(), std::size(expected));
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_events[i].signalled, expected[i]);
    }
    // Unsignalled calls still save: the file ends with the last monthly value.
    EXPECT_EQ(ReadBytes(recordsPath()).mid(10 * 16, 16), RecordBytes(10, 3.0f, m_now + 20));
}

TEST_F(AllTimeRecordsTest, SetRecordNeitherAnnouncesNorWrites)
{
    auto records = readRecords();
    // setRecord changes memory only: it returns no event and creates no file.
    records->setRecord(LowPressureRecord, 950.5f, m_now - 1);
    EXPECT_EQ(records->record(LowPressureRecord).value, 950.5f);
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(QFile::exists(recordsPath()));
}

TEST_F(AllTimeRecordsTest, WriteFailureIsLoggedAndKeepsTheRecordInMemory)
{
    // A plain file where the folder should be: unwritable even for root.
    WriteBytes(m_dir.filePath(QStringLiteral("blocked")), "x");
    // The path sits under a regular file, so neither creating the folder nor writing the file can
    // succeed.
    const QString path = m_dir.filePath(QStringLiteral("blocked/alltime.rec"));
    // Debug logging is switched on before any write so that the error reaches debug.log as well as
    // the program log.
    m_diagnostics.debug.setEnabled(true);
    auto records = makeRecords(path);
    records->ReadAllTimeRecords();

    // The failed save inside NewRecord neither throws nor stops the event from being signalled;
    // the value stays in memory.
    EXPECT_NO_THROW(m_events.push_back(records->NewRecord(HighWindRecord, m_now, 18.0f)));
    EXPECT_FALSE(records->WriteAllTimeRecords());

    EXPECT_EQ(records->record(HighWindRecord).value, 18.0f);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_TRUE(m_events[0].signalled);
    const QString expected = QStringLiteral("Error writing all-time records file \"%1\"").arg(path);
    EXPECT_TRUE(programLogText().contains(expected)) << programLogText().toStdString();
    // Flushed so that debug.log on disk holds the message before it is read.
    m_diagnostics.debug.flush();
    EXPECT_TRUE(QString::fromLatin1(ReadBytes(m_dir.filePath(QStringLiteral("debug.log")))).contains(expected));
}

}  // namespace
}  // namespace brezmor
