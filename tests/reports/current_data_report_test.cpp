/*
 * Checks the plain-text current-data report built by CurrentDataReport from the weather core's
 * view at a given time. Before any reading, every figure is a zero placeholder and the wind has no
 * direction. After readings, each figure line reuses the view's own display text, and the headers
 * name the chosen units. The shared WeatherCoreTest fixture supplies the settings, the core and
 * the kNoon time.
 */
#include "reports/current_data_report.h"

#include "../core/weather_core_fixture.h"

namespace brezmor {
namespace {

using CurrentDataReportTest = WeatherCoreTest;

TEST_F(CurrentDataReportTest, BeforeAnyReadingCopiesTheWindowsPlaceholders)
{
    m_settings.setText(Setting::LocName, QStringLiteral("Hilltop"));
    // The report uses CRLF line ends, a blank line after each section and a label column padded to
    // 17 characters.
    const QString expected = QStringLiteral(
        "Current data for Hilltop\r\n"
        "Thursday, 15 January 2026 12:00:00\r\n"
        "\r\n"
        "Temperature (\u00B0C):\r\n"
        "Current          0.0\r\n"
        "Trend (per hour) 0\r\n"
        "Average today    0.0\r\n"
        "Wind chill       0.0\r\n"
        "Heat index       0.0\r\n"
        "Dew Point        0.0\r\n"
        "Rel Humidity     0%\r\n"
        "\r\n"
        "Wind (m/s):\r\n"
        "Current Gust     0.0 ---\r\n"
        "Average Speed    0.0 ---\r\n"
        "\r\n"
        "Rainfall (mm):\r\n"
        "Current rate     0.0\r\n"
        "Last hour        0.0\r\n"
        "Total today      0.0\r\n"
        "Total yesterday  0.0\r\n"
        "Total this month 0.0\r\n"
        "Total this year  0.0\r\n"
        "\r\n"
        "Pressure (mb):\r\n"
        "Current          0.0\r\n"
        "Trend (per hour) 0.0\r\n"
        "\r\n");
    // Both sides are compared as std::string so that gtest prints a readable difference.
    EXPECT_EQ(CurrentDataReport(m_core->view(), kNoon).toStdString(), expected.toStdString());
}

TEST_F(CurrentDataReportTest, FiguresAreTheWindowsTextsInTheChosenUnits)
{
    m_settings.setInteger(Setting::RainUnit, 1);
    m_settings.setInteger(Setting::WindUnit, 1);
    // The units are applied before the readings. The headers below show that unit 1 means inches
    // for rain and mph for wind.
    m_core->applyUnitSettings();
    m_core->DoOutsideTemp(12.34f, kNoon);
    m_core->DoWind(270, 10.0f, 8.0f, kNoon);
    m_core->DoRain(1.0f, 0.25f, kNoon);
    const QString report = CurrentDataReport(m_core->view(), kNoon);
    // Splitting on CRLF gives 29 parts: the 28 lines of the report plus an empty tail after the
    // last CRLF. Index 4 is the current temperature, 12 and 13 the wind header and gust, and 16
    // and 17 the rain header and rate.
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    const WeatherView& view = m_core->view();
    EXPECT_EQ(lines[4], QStringLiteral("Current          ") + view.displayText(Display::OutdoorTemp));
    EXPECT_EQ(lines[12], QStringLiteral("Wind (mph):"));
    // The gust line ends with the compass point of the direction; 270 degrees appears as " W".
    EXPECT_EQ(lines[13], QStringLiteral("Current Gust     ") + view.displayText(Display::WindGust) + QStringLiteral(" W"));
    EXPECT_EQ(lines[16], QStringLiteral("Rainfall (in):"));
    EXPECT_EQ(lines[17], QStringLiteral("Current rate     ") + view.displayText(Display::RainRate));
    EXPECT_EQ(lines.size(), 29);
}

}  // namespace
}  // namespace brezmor
