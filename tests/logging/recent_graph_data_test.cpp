/*
 * Checks LoadRecentGraphData, which fills the GraphData series from the monthly data logs and the
 * summary file, and the range readers that chart any quantity over any period. Data logs are named
 * by the month of their log day, so with a 9 am rollover the early hours of the 1st sit in the
 * previous month's file. Loading must gather the chart window across files, skip damaged lines
 * with a debug line, and replace the series rather than add to them. The helpers build lines whose
 * values encode their own time, so each expected value traces back to a moment.
 */
#include "logging/recent_graph_data.h"

#include "graphs/graph_data.h"
#include "logging/log_range.h"
#include "logging_fixture.h"

#include <QSignalSpy>

#include <map>
#include <vector>

namespace brezmor {
namespace {

// A data-log line whose values tell its time apart: temperature = minute of
// the day / 10, pressure = 1000 + hour, indoor temperature = 20 + hour,
// latest speed = 30 + hour.
QByteArray LogLine(const QDate& date, int hour, int minute)
{
    // Counting from 0, fields 2 (temperature), 10 (pressure), 12 (indoor temperature) and 14
    // (latest speed) vary; field 6 is the fixed 6.0 that the gust chart shows without
    // PlotLatestGust. For example, 14:10 gives temperature 85.0, pressure 1014, indoor 34 and
    // latest speed 44.
    return QStringLiteral("%1,%2:%3,%4,80,1.5,3.0,6.0,180,0.0,0.4,%5,100.0,%6,50,%7\r\n")
        .arg(date.toString(QStringLiteral("dd/MM/yy")))
        .arg(hour, 2, 10, QChar(u'0'))
        .arg(minute, 2, 10, QChar(u'0'))
        .arg((hour * 60 + minute) / 10.0, 0, 'f', 1)
        .arg(1000 + hour)
        .arg(20 + hour)
        .arg(30 + hour)
        .toLatin1();
}

// Lines every ten minutes from `from` (inclusive) to `to` (exclusive).
QByteArray LogLines(const QDate& date, int fromHour, int toHour)
{
    QByteArray lines;
    // Hours 22 to 24, for instance, give twelve lines, 22:00 to 23:50.
    for (int hour = fromHour; hour < toHour; ++hour)
        for (int minute = 0; minute < 60; minute += 10)
            lines += LogLine(date, hour, minute);
    return lines;
}

// A point reduced to local date, hour and minute, so that series compare with EXPECT_EQ and print
// through the operator<< below when they differ.
struct Moment {
    QDate date;
    int hour;
    int minute;
    friend bool operator==(const Moment&, const Moment&) = default;
};

std::ostream& operator<<(std::ostream& out, const Moment& moment)
{
    return out << moment.date.toString(Qt::ISODate).toStdString() << ' ' << moment.hour << ':' << moment.minute;
}

class RecentGraphDataTest : public LoggingTest {
protected:
    // Turns the time of each point of the chosen chart into a Moment, in series order.
    std::vector<Moment> moments(Chart chart) const
    {
        std::vector<Moment> result;
        for (const GraphPoint& point : m_graphs.series(chart).points()) {
            const QTime time = TimeOf(point.time);
            result.push_back({DateOf(point.time), time.hour(), time.minute()});
        }
        return result;
    }

    GraphData m_graphs{&m_hub};
};

const QDate kMarch31(2026, 3, 31);
const QDate kApril1(2026, 4, 1);

TEST_F(RecentGraphDataTest, LogFilesAreChosenByLogMonth)
{
    // 14:00 on 1 April in summer time, twelve hours back: from 02:00. With a
    // 9 am rollover the lines before 10:00 on the 1st are in the March file.
    struct Layout {
        const char* why;
        int rolloverHour;
        std::map<QString, QByteArray> files;
    };
    // before runs from 22:00 on 31 March to 01:50 on 1 April, all ahead of the 02:00 window start.
    // day ends with 14:00, the last moment charted, and 14:10, which lies past the clock and must
    // be left out.
    const QByteArray before = LogLines(kMarch31, 22, 24) + LogLines(kApril1, 0, 2);
    const QByteArray night = LogLines(kApril1, 2, 10);
    const QByteArray day = LogLines(kApril1, 10, 14) + LogLine(kApril1, 14, 0) + LogLine(kApril1, 14, 10);
    const Layout layouts[] = {
        {"9 am rollover: 02:00-09:50 in March's file", 9,
         {{QStringLiteral("Mar26log.txt"), before + night}, {QStringLiteral("Apr26log.txt"), day}}},
        {"midnight rollover: everything of the 1st in April's file", 0,
         {{QStringLiteral("Mar26log.txt"), LogLines(kMarch31, 22, 24)},
          {QStringLiteral("Apr26log.txt"), LogLines(kApril1, 0, 2) + night + day}}},
    };
    // Every ten minutes from 02:00 to 13:50 plus 14:00 gives 12 × 6 + 1 = 73 moments, the same for
    // either layout.
    std::vector<Moment> expected;
    for (int hour = 2; hour < 14; ++hour)
        for (int minute = 0; minute < 60; minute += 10)
            expected.push_back({kApril1, hour, minute});
    expected.push_back({kApril1, 14, 0});

    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.why);
        start();
        m_clock.setNow(EncodeDateTime(2026, 4, 1, 14, 0));
        settings().setInteger(Setting::RolloverHour, layout.rolloverHour);
        for (const auto& [name, bytes] : layout.files)
            writeDataFile(name, bytes);

        LoadRecentGraphData(core(), dataFolder(), m_graphs);

        EXPECT_EQ(moments(Chart::Temperature), expected);
        EXPECT_EQ(moments(Chart::SmallPressure), expected);
        EXPECT_EQ(moments(Chart::WindAverageBearing), expected);
        // The first point, 02:00, has temperature 120 / 10 = 12.0, and the last, 14:00, has indoor
        // temperature 20 + 14 = 34.
        EXPECT_FLOAT_EQ(m_graphs.series(Chart::Temperature).points().front().value, 12.0f);
        EXPECT_FLOAT_EQ(m_graphs.series(Chart::IndoorTemp).points().back().value, 34.0f);
        EXPECT_FLOAT_EQ(m_graphs.series(Chart::WindGust).points().back().value, 6.0f) << "the ten-minute gust";
    }
}

TEST_F(RecentGraphDataTest, ACorruptLineIsSkippedWithADebugLineAndTheLoadGoesOn)
{
    start();
    m_clock.setNow(EncodeDateTime(2026, 4, 1, 14, 0));
    writeDataFile(QStringLiteral("Apr26log.txt"),
                  LogLine(kApril1, 12, 0) + "01/04/26,12:10,5.1,8\r\n" + "01/04/26,12:20,x,80,1.5,3.0,6.0,180,0.0,0.4,1012,100.0,20,50,30\r\n"
                      + "garbage\r\n" + LogLine(kApril1, 12, 30));

    LoadRecentGraphData(core(), dataFolder(), m_graphs);

    EXPECT_EQ(moments(Chart::Temperature), (std::vector<Moment>{{kApril1, 12, 0}, {kApril1, 12, 30}}));
    EXPECT_EQ(moments(Chart::Pressure), moments(Chart::Temperature)) << "a damaged line gives no point at all";
    const QString debug = debugLogText();
    EXPECT_TRUE(debug.contains(QStringLiteral("Skipped unreadable line 2 of"))) << debug.toStdString();
    EXPECT_TRUE(debug.contains(QStringLiteral("Skipped unreadable line 3 of")));
    EXPECT_TRUE(debug.contains(QStringLiteral("Skipped unreadable line 4 of")));
}

TEST_F(RecentGraphDataTest, EachLoadReplacesTheSeriesAndTellsTheHubOnce)
{
    start();
    m_clock.setNow(EncodeDateTime(2026, 4, 1, 14, 0));
    // Twelve lines, 12:00 to 13:50.
    writeDataFile(QStringLiteral("Apr26log.txt"), LogLines(kApril1, 12, 14));
    QSignalSpy told(&m_hub, &EngineHub::graphPointsAdded);

    LoadRecentGraphData(core(), dataFolder(), m_graphs);
    LoadRecentGraphData(core(), dataFolder(), m_graphs);

    // A second load over the same file must still leave twelve points, so each load drops the
    // earlier points before filling the series.
    EXPECT_EQ(m_graphs.series(Chart::Temperature).points().size(), 12u) << "not doubled";
    ASSERT_EQ(told.count(), 2);
    EXPECT_EQ(told.at(1).at(0).value<GraphUpdate>(), GraphUpdate::Reload);
}

TEST_F(RecentGraphDataTest, PlotLatestGustTakesTheLatestSpeedAndOlderLinesLackIt)
{
    start();
    m_clock.setNow(EncodeDateTime(2026, 4, 1, 14, 0));
    settings().setBoolean(Setting::PlotLatestGust, true);
    // The first line stops at field 10, the pressure, so it has neither the indoor fields nor the
    // latest speed of field 14; the 13:00 line's latest speed is 30 + 13 = 43.
    writeDataFile(QStringLiteral("Apr26log.txt"),
                  "01/04/26,12:00,5.1,80,3.1,1.0,2.0,180,0.0,0.0,1012.5\r\n" + LogLine(kApril1, 13, 0));

    LoadRecentGraphData(core(), dataFolder(), m_graphs);

    // Temperature gets both lines, but the gust and indoor humidity charts get only 13:00, so a
    // missing field drops the point from that chart alone.
    EXPECT_EQ(moments(Chart::Temperature), (std::vector<Moment>{{kApril1, 12, 0}, {kApril1, 13, 0}}));
    EXPECT_EQ(moments(Chart::WindGust), (std::vector<Moment>{{kApril1, 13, 0}}));
    EXPECT_FLOAT_EQ(m_graphs.series(Chart::WindGust).points().back().value, 43.0f);
    EXPECT_EQ(moments(Chart::IndoorHumidity), (std::vector<Moment>{{kApril1, 13, 0}}));
}

TEST_F(RecentGraphDataTest, TheDailyChartsKeepTheLast31DaysOfTheSummaryFile)
{
    start();
    m_clock.setNow(EncodeDateTime(2026, 4, 1, 14, 0));
    QByteArray dayfile;
    // Forty days from 20 February 2026: day 9 is 1 March and day 39 is 31 March. Field 4 carries
    // day / 10, field 6 (maximum) 20 + day, field 14 (rain) day / 100 and field 15 (average) 10 +
    // day.
    QDate date(2026, 2, 20);
    for (int day = 0; day < 40; ++day, date = date.addDays(1)) {
        dayfile += QStringLiteral("%1,10.0,180,12:00,%2,06:00,%3,14:00,1000.0,01:00,1010.0,02:00,1.0,03:00,%4,%5,100.0\r\n")
                       .arg(date.toString(QStringLiteral("dd/MM/yy")))
                       .arg(day / 10.0, 0, 'f', 1)
                       .arg(20 + day)
                       .arg(day / 100.0, 0, 'f', 2)
                       .arg(10 + day)
                       .toLatin1();
        if (day == 35)
            dayfile += "26/03/26,10.0,180,12:00,bad\r\n";
    }
    // A day the station gave nothing: its starting extremes are no day to chart.
    dayfile += "01/04/26,0.0,0,00:00,999.0,00:00,-500.0,00:00,9999.0,00:00,0.0,00:00,0.0,00:00,0.0,0.0,0.0\r\n";
    writeDataFile(QStringLiteral("dayfile.txt"), dayfile);

    LoadRecentGraphData(core(), dataFolder(), m_graphs);

    for (const Chart chart : {Chart::DailyMinTemp, Chart::DailyMaxTemp, Chart::DailyAverageTemp, Chart::DailyRain,
                              Chart::SmallDailyMinTemp, Chart::SmallDailyRain}) {
        const auto& points = m_graphs.series(chart).points();
        // 31 points, 1 to 31 March: the February days fall outside, and neither the bad line nor
        // the empty 1 April line adds a point, or the last date would be 1 April.
        ASSERT_EQ(points.size(), 31u);
        EXPECT_EQ(DateOf(points.front().time), QDate(2026, 3, 1));
        EXPECT_EQ(DateOf(points.back().time), QDate(2026, 3, 31));
    }
    // Values of day 39: 20 + 39 = 59, 10 + 39 = 49 and 39 / 100 = 0.39.
    EXPECT_FLOAT_EQ(m_graphs.series(Chart::DailyMaxTemp).points().back().value, 59.0f);
    EXPECT_FLOAT_EQ(m_graphs.series(Chart::DailyAverageTemp).points().back().value, 49.0f);
    EXPECT_FLOAT_EQ(m_graphs.series(Chart::DailyRain).points().back().value, 0.39f);
    EXPECT_TRUE(debugLogText().contains(QStringLiteral("Skipped unreadable line 37 of")));
}

TEST_F(RecentGraphDataTest, SelectAGraphReadsTheChosenQuantityOverAnyRange)
{
    start();
    m_clock.setNow(EncodeDateTime(2026, 4, 1, 14, 0));
    settings().setInteger(Setting::RolloverHour, 9);
    // With the 9 am rollover, 31 March 22:00 to 1 April 09:50 is in March's file and 10:00 onward
    // in April's; the April file ends with a 12:00 line of only six fields, 0 to 5.
    writeDataFile(QStringLiteral("Mar26log.txt"), LogLines(kMarch31, 22, 24) + LogLines(kApril1, 0, 10));
    writeDataFile(QStringLiteral("Apr26log.txt"), LogLines(kApril1, 10, 12) + "01/04/26,12:00,5.1,80,3.1,1.0\r\n");
    const DataLogRangeReader reader(core(), dataFolder());
    struct Case {
        const char* why;
        LogQuantity quantity;
        TDateTime start;
        TDateTime end;
        std::size_t points;
        float first;
    };
    // Pressure from 23:00 to 11:00, ends included, covers 6 lines on the 31st, 66 from 00:00 to
    // 10:50, and 11:00 itself: 73 in all, the first being 1000 + 23. Indoor temperature from 10:30
    // covers nine lines to 11:50, the first being 20 + 10, and the short 12:00 line lacks field
    // 12. Indoor humidity from 11:50 to 12:00 keeps only 11:50's 50.
    const Case cases[] = {
        {"across the two files, ends included", LogQuantity::Pressure, EncodeDateTime(2026, 3, 31, 23, 0),
         EncodeDateTime(2026, 4, 1, 11, 0), 73, 1023.0f},
        {"indoor temperature of the afternoon only", LogQuantity::InsideTemperature, EncodeDateTime(2026, 4, 1, 10, 30),
         EncodeDateTime(2026, 4, 1, 18, 0), 9, 30.0f},
        {"a short line lacks the quantity and is passed over", LogQuantity::InsideHumidity,
         EncodeDateTime(2026, 4, 1, 11, 50), EncodeDateTime(2026, 4, 1, 12, 0), 1, 50.0f},
        {"a start after the end gives nothing", LogQuantity::Temperature, EncodeDateTime(2026, 4, 1, 11, 0),
         EncodeDateTime(2026, 4, 1, 10, 0), 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<GraphPoint> points;
        ReadLogQuantity(reader, c.quantity, c.start, c.end,
                        [&](TDateTime time, float value) { points.push_back({time, value}); });
        ASSERT_EQ(points.size(), c.points);
        if (!points.empty()) {
            EXPECT_FLOAT_EQ(points.front().value, c.first);
            // In each case here the start falls on a logged line, so the first point's time is the
            // start itself.
            EXPECT_NEAR(points.front().time, c.start, 1e-6);
        }
    }
}

}  // namespace
}  // namespace brezmor

namespace brezmor {
namespace {

TEST_F(RecentGraphDataTest, TheRangeReaderReadsWhatTheGeneralReaderReads)
{
    // Semicolons between fields and decimal commas, LF and CR LF, a blank
    // line, and a line far longer than any data line between good ones.
    start(QLocale(QLocale::German, QLocale::Germany));
    m_clock.setNow(EncodeDateTime(2026, 4, 1, 14, 0));
    // 200 << 10 is 204800 bytes of 'x', which make up a whole line of the file.
    const QByteArray overlong(200 << 10, 'x');
    writeDataFile(QStringLiteral("Apr26log.txt"),
                  "01.04.26;12:00;5,1;80;3,1;1,0;2,0;180;0,0;0,0;1012,5\n\r\n"
                  "01.04.26;12:10;5.2;80;3,1;1,0;2,0;180;0,0;0,0;1012,6\r\n" + overlong + "\r\n"
                  "01.04.26;12:20;5,3;80;3,1;1,0;2,0;180;0,0;0,0;1012,7");
    const DataLogRangeReader reader(core(), dataFolder());

    std::vector<GraphPoint> temperatures;
    reader.readColumn(EncodeDateTime(2026, 4, 1, 12, 0), EncodeDateTime(2026, 4, 1, 13, 0), DataLogColumn::OutdoorTemp,
                      [&](TDateTime time, float value) { temperatures.push_back({time, value}); });
    // The 12:10 line is read, but its 5.2 does not parse under German settings, so readColumn
    // passes over that line.
    ASSERT_EQ(temperatures.size(), 2u) << "a point is no decimal mark here";
    EXPECT_FLOAT_EQ(temperatures[0].value, 5.1f);
    EXPECT_FLOAT_EQ(temperatures[1].value, 5.3f);
    EXPECT_NEAR(temperatures[1].time, EncodeDateTime(2026, 4, 1, 12, 20), 1e-9);

    std::vector<float> pressures;
    // read hands every line in range to the callback, the 12:10 one included, and each is returned
    // as used; all three comma-decimal pressures parse, so none comes back as the -1 fallback.
    reader.read(EncodeDateTime(2026, 4, 1, 12, 0), EncodeDateTime(2026, 4, 1, 13, 0),
                [&](const DataLine& line, TDateTime) {
                    pressures.push_back(line.number(DataLogColumn::Pressure).value_or(-1.0f));
                    return LineUse::Used;
                });
    EXPECT_EQ(pressures, (std::vector<float>{1012.5f, 1012.6f, 1012.7f}));
    EXPECT_TRUE(debugLogText().contains(QStringLiteral("Skipped unreadable line 4 of"))) << "the overlong line";
}

}  // namespace
}  // namespace brezmor
