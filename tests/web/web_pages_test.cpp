/*
 * Tests the web publisher of a program started on a temporary folder: installing templates, making
 * the standard pages in order, turning tags into text, and writing the realtime file. Most cases
 * build a WebProgram, make its publisher with static_cast<void>(web.publisher()) so the built-in
 * templates are installed, write their own template over one of them, set the clock or the current
 * conditions, then call DoHTMLFiles and read the page back. The WebPublishing cases instead start
 * a Program with ClockDrive::Live and emit its publishing timers by hand.
 */
#include "web_fixture.h"

#include "core/diagnostics.h"
#include "settings/settings.h"
#include "web/realtime_file.h"
#include "web/template_processor.h"
#include "web/web_pages.h"

#include <QDir>

namespace brezmor {
namespace {

// Makes the parent folders first, so a template can be written even before the publisher has made
// web/. Truncate keeps a shorter text from leaving the tail of the old one. A failed ASSERT here
// ends only this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

TEST(WebTemplates, OursAreInstalledWhereMissingAndAUsersAreNeverTouched)
{
    WebProgram web(QLocale::c(), GardenStationSettings(), EncodeDateTime(2026, 1, 15, 12, 0));
    // The user's template is already there when the publisher is made, so installing must find it
    // and leave it alone.
    WriteFile(web.path("web/todayT.htm"), "my own today page <#temp>\r\n");
    static_cast<void>(web.publisher());

    EXPECT_EQ(ReadBytes(web.path("web/todayT.htm")), "my own today page <#temp>\r\n");
    for (const StandardPage& page : kStandardPages) {
        const QByteArray installed = ReadBytes(web.folder() + QStringLiteral("web/") + QLatin1String(page.templateName));
        ASSERT_FALSE(installed.isEmpty()) << page.templateName;
        // The user's template is checked above; only the installed ones are compared with the
        // built-in text.
        if (QByteArrayView(page.templateName) == "todayT.htm")
            continue;
        EXPECT_EQ(installed, OwnTemplate(page.templateName)) << page.templateName;
        EXPECT_TRUE(installed.contains("<style>")) << "the style sheet is put in: " << page.templateName;
        EXPECT_FALSE(installed.contains("brezmor-style")) << page.templateName;
        EXPECT_FALSE(installed.contains("http")) << "no links to other sites: " << page.templateName;
        EXPECT_FALSE(installed.contains("<script")) << page.templateName;
        // Every LF must belong to a CR LF: "a\r\nb\n" counts 2 LFs but 1 CR LF and fails.
        EXPECT_EQ(installed.count("\n"), installed.count("\r\n")) << "CR LF lines: " << page.templateName;
    }
}

// A page that cannot be made ends the round there: the pages before it are
// new, it and those after it keep what they held, and the result says
// which pages an upload may send.
TEST(WebPages, AFailedPageStopsTheRoundAndLeavesTheRestAsTheyWere)
{
    // The blocked path is turned into a folder. written is how many pages of kStandardPages are
    // made before the failure, counted from the front: 2 means the first two pages are new and the
    // third failed.
    struct Case {
        const char* why;
        const char* blocked;  // made a folder
        const char* failedName;
        int written;
    };
    const Case cases[] = {
        {"a template that is a folder", "web/yesterdayT.htm", "yesterdayT.htm", 2},
        {"a page that cannot be replaced", "web/record.htm", "record.htm", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WebProgram web(QLocale::c(), GardenStationSettings(), EncodeDateTime(2026, 1, 15, 12, 0));
        static_cast<void>(web.publisher());
        for (const StandardPage& page : kStandardPages) {
            // Every template reads "new <#hum>", so a page that was made reads "new 81" once
            // humidity is 81, and one left untouched still reads "old".
            WriteFile(web.folder() + QStringLiteral("web/") + QLatin1String(page.templateName), "new <#hum>");
            WriteFile(web.folder() + QStringLiteral("web/") + QLatin1String(page.pageName), "old");
        }
        const QString blocked = web.path(c.blocked);
        // The file at the blocked path is swapped for a folder holding a folder, so that path can
        // be neither read as a template nor written as a page.
        QFile::remove(blocked);
        ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
        web.conditions().outdoorHumidity = 81;

        const PageGeneration generation = web.publisher().DoHTMLFiles();

        EXPECT_FALSE(generation.ok());
        EXPECT_TRUE(generation.error.contains(QLatin1String(c.failedName))) << generation.error.toStdString();
        ASSERT_EQ(generation.written.size(), c.written);
        for (int i = 0; i < static_cast<int>(kStandardPages.size()); ++i) {
            const QString page = web.folder() + QStringLiteral("web/") + QLatin1String(kStandardPages[i].pageName);
            // In the record.htm case the page itself is the folder, so it has no contents to
            // compare.
            if (QFileInfo(page).isDir())
                continue;
            EXPECT_EQ(ReadBytes(page), i < c.written ? "new 81" : "old") << page.toStdString();
            EXPECT_EQ(generation.written.contains(page), i < c.written) << page.toStdString();
        }
        // Both "*.tmp*" names and hidden files are looked for, so no temporary file may be left in
        // web/ after the failed round.
        EXPECT_TRUE(QDir(web.path("web")).entryList({QStringLiteral("*.tmp*"), QStringLiteral(".*")},
                                                    QDir::Files | QDir::Hidden).isEmpty())
            << "no temporary file is left behind";
        EXPECT_FALSE(ProgramLogLines(web.folder()).filter(QStringLiteral("Error creating HTML pages: ")).isEmpty());
    }
}

// A shown text that does not read back as a number costs its own tag only.
TEST(WebPages, AValueThatCannotBeConvertedIsEmptyAndTheRestOfThePageIsMade)
{
    WebProgram web(QLocale::c(), GardenStationSettings("[Station]\r\nLogging=1\r\n"),
                   EncodeDateTime(2026, 1, 15, 12, 0));
    static_cast<void>(web.publisher());
    // Only <#temptrendtext> fails: "up a lot" does not read back as a number, so that tag gives
    // empty brackets, while <#hum> still gives 64 and <#Tbeaufort> still gives F0.
    WriteFile(web.path("web/indexT.htm"), "trend [<#temptrendtext>] then [<#hum>] and [<#Tbeaufort>]");
    web.conditions().temperatureTrendText = QStringLiteral("up a lot");
    web.conditions().outdoorHumidity = 64;

    const PageGeneration generation = web.publisher().DoHTMLFiles();

    EXPECT_TRUE(generation.ok()) << generation.error.toStdString();
    EXPECT_EQ(ReadBytes(web.path("web/index.htm")), "trend [] then [64] and [F0]");
    // The debug log is flushed before its file is read, so the line about the failed tag is on
    // disk.
    web.program().diagnostics().debug.flush();
    const QByteArray debug = ReadBytes(web.path("debug.log"));
    EXPECT_TRUE(debug.contains("Tag <#temptrendtext>: \"up a lot\" is not a number")) << debug.toStdString();
}

// The rollover hour is 9 by the clock in winter and 10 in summer, so the
// text follows the computer's summer time at the moment the page is made.
TEST(WebPages, RolloverTimeFollowsSummerTimeAsThePageIsMade)
{
    struct Case {
        const char* why;
        int rolloverHour;
        TDateTime now;
        QByteArray expected;
    };
    // The first four cases sit on either side of the spring and autumn clock changes: with
    // rollover hour 9 the text reads 10 am only in summer. Rollover hour 0 reads "midnight".
    const Case cases[] = {
        {"the last winter hour before the clocks go forward", 9, EncodeDateTime(2026, 3, 29, 0, 59), "9 am"},
        {"the first summer hour", 9, EncodeDateTime(2026, 3, 29, 2, 0), "10 am"},
        {"the last summer hour before the clocks go back", 9, EncodeDateTime(2026, 10, 25, 0, 30), "10 am"},
        {"winter again", 9, EncodeDateTime(2026, 10, 25, 2, 30), "9 am"},
        {"a day that ends at midnight", 0, EncodeDateTime(2026, 7, 1, 12, 0), "midnight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WebProgram web(QLocale::c(),
                       GardenStationSettings("[Station]\r\nRolloverHour=" + QByteArray::number(c.rolloverHour) + "\r\n"),
                       EncodeDateTime(2026, 1, 15, 12, 0));
        static_cast<void>(web.publisher());
        WriteFile(web.path("web/indexT.htm"), "<#rollovertime>");
        // The clock is moved after the publisher is made, so the page is made at the case's
        // moment.
        web.clock().setNow(c.now);
        ASSERT_TRUE(web.publisher().DoHTMLFiles().ok());
        EXPECT_EQ(ReadBytes(web.path("web/index.htm")), c.expected);
    }
}

TEST(WebPages, AValueIsNeverScannedForTagsAgain)
{
    WebProgram web(QLocale::c(), GardenStationSettings("[Station]\r\nLocDesc=<#temp> <#nosuchtag>\r\n"),
                   EncodeDateTime(2026, 1, 15, 12, 0));
    // The location text holds tag syntax, even an unknown tag, and comes out exactly as written,
    // so a value is never expanded a second time.
    EXPECT_EQ(ProcessTemplate("[<#longlocation>]", web.context()), "[<#temp> <#nosuchtag>]");
}

TEST(WebPages, ForumAndWebcamAreLinksBetweenColonsOrNothing)
{
    // Only a [Web Site] section is given: an empty ForumURL gives nothing, and the webcam URL
    // becomes a link with the text "webcam" between colons.
    WebProgram web(QLocale::c(),
                   "[Web Site]\r\nForumURL=\r\nWebcamURL=https://cam.brezmor.example/live\r\n",
                   EncodeDateTime(2026, 1, 15, 12, 0));
    EXPECT_EQ(ProcessTemplate("[<#forum>][<#webcam>]", web.context()),
              "[][:<a href=\"https://cam.brezmor.example/live\">webcam</a>:]");
}

// Headless, with no upload set up, the live program makes the pages on its
// web timer and the realtime file on its realtime timer.
TEST(WebPublishing, ALiveHeadlessRunMakesPagesAndTheRealtimeFileOnItsTimers)
{
    QTemporaryDir root;
    QFile settings(root.filePath(QStringLiteral("Brezmor.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // UpdateInterval is in minutes and RealtimeInterval in milliseconds, as the timer checks below
    // show: 15 gives 900000 ms, 2000 stays 2000.
    settings.write("[FTP site]\r\nAutoUpdate=1\r\nUpdateInterval=15\r\nEnableRealtime=1\r\nRealtimeInterval=2000\r\n");
    settings.close();
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 12, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    ASSERT_NE(program.webPublisher(), nullptr);
    program.startStation(ReaderChoice::None);
    // One outdoor reading, so both the index page and the realtime line have 7.5 to show.
    program.core().DoOutsideTemp(7.5f, clock.now());

    Program::PublishingTimers& timers = program.publishingTimers();
    ASSERT_TRUE(timers.web.isActive());
    EXPECT_EQ(timers.web.interval(), 15 * 60'000);
    ASSERT_TRUE(timers.realtime.isActive());
    EXPECT_EQ(timers.realtime.interval(), 2000);
    // Emitting timeout by name runs each timer's handler now, without waiting out the interval.
    ASSERT_TRUE(QMetaObject::invokeMethod(&timers.web, "timeout"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&timers.realtime, "timeout"));

    for (const StandardPage& page : kStandardPages) {
        const QByteArray made = ReadBytes(root.filePath(QStringLiteral("web/") + QLatin1String(page.pageName)));
        EXPECT_TRUE(made.contains("</html>")) << page.pageName;
        // A page ends with </html> and has no "<#" left once every tag in it has been replaced.
        EXPECT_FALSE(made.contains("<#")) << page.pageName;
    }
    EXPECT_TRUE(ReadBytes(root.filePath(QStringLiteral("web/index.htm"))).contains("7.5<small>&deg;C</small>"));
    EXPECT_TRUE(ReadBytes(root.filePath(QStringLiteral("realtime.txt"))).startsWith("15/01/26 12:00:00 7.5 "));
    program.FormClose();
}

TEST(WebPublishing, RealtimeSwitchedOffWritesNothingEvenWhenTheTimerTicks)
{
    // With no settings file written, realtime is off: its timer is not running, and even a forced
    // tick writes no file.
    QTemporaryDir root;
    SimulatedClock clock(EncodeDateTime(2026, 1, 15, 12, 0));
    Program program(root.path(), clock, RegionalSettings::fromLocale(QLocale::c()), ClockDrive::Live);
    ASSERT_TRUE(program.FormCreate());
    program.startStation(ReaderChoice::None);
    EXPECT_FALSE(program.publishingTimers().realtime.isActive());
    ASSERT_TRUE(QMetaObject::invokeMethod(&program.publishingTimers().realtime, "timeout"));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("realtime.txt"))));
    program.FormClose();
}

// Comma decimals, °F and no wind reading yet: every number with a point,
// the date and time with the regional separators, no compass point.
TEST(RealtimeFile, MatchesTheGoldenLine)
{
    // German locale with TempUnit=1; the line must still use points and carry "F" as its unit
    // field.
    WebProgram web(QLocale(QLocale::German, QLocale::Germany), "[Station]\r\nType=4\r\nTempUnit=1\r\nCalculatedDP=1\r\nRolloverHour=0\r\n",
                   EncodeDateTime(2026, 2, 3, 7, 0));
    // No wind line is replayed, so the bearing field has no value yet.
    web.replay("2026-02-03 07:00:00,outtemp,28.4\n"
               "2026-02-03 07:00:00,outhum,,,91\n"
               "2026-02-03 07:00:00,pressure,1021.6\n"
               "2026-02-03 07:00:00,rain,40.0,0.0\n"
               "2026-02-03 07:00:00,intemp,66.2\n"
               "2026-02-03 07:00:00,inhum,,,38\n"
               "2026-02-03 07:30:00,outtemp,27.1\n"
               "2026-02-03 07:30:00,rain,40.6,1.2\n"
               "2026-02-03 07:30:00,statuspanel\n");
    web.clock().setNow(EncodeDateTime(2026, 2, 3, 7, 31, 9));
    ASSERT_TRUE(web.publisher().writeRealtimeFile());
    const QByteArray line = ReadBytes(web.path("realtime.txt"));
    const QString goldenPath = kWebCaseFolder + QStringLiteral("/realtime_comma_fahrenheit.txt");
    const QByteArray golden = ReadBytes(goldenPath);
    if (line != golden) {
        QFile actual(QStringLiteral("realtime_comma_fahrenheit.actual.txt"));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(line);
    }
    EXPECT_EQ(line.toStdString(), golden.toStdString()) << goldenPath.toStdString();
    // The last two bytes, the line end, are dropped before splitting on spaces, and the line must
    // split into exactly 48 fields.
    const QList<QByteArray> fields = line.chopped(2).split(' ');
    ASSERT_EQ(fields.size(), 48);
    EXPECT_EQ(fields[11], "---") << "no bearing yet";
    EXPECT_EQ(fields[14], "F");
    EXPECT_FALSE(line.chopped(2).contains(',')) << "no decimal comma anywhere";
}

}  // namespace
}  // namespace brezmor
