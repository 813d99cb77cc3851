// Our own pages, made from a replayed day and opened in a real browser:
// headless Chromium loads each page from the folder, as a visitor's browser
// would load the uploaded copy, and takes a screenshot at a phone's width.
// The screenshots stay in the build folder (tests/screenshots/web-*.png).

#include "web_fixture.h"

#include "web/web_pages.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <set>

namespace brezmor {
namespace {

// Lines of the browser's own log that tell of a fault in the page: a script
// or console error, a resource that did not load, a page that would not open.
QStringList PageErrors(const QString& browserLog)
{
    QStringList errors;
    for (const QString& line : browserLog.split(u'\n')) {
        if (line.contains(QLatin1String("CONSOLE")) || line.contains(QLatin1String("Uncaught"))
            || line.contains(QLatin1String("net::ERR_")) || line.contains(QLatin1String("Failed to load")))
            errors.append(line);
    }
    return errors;
}

// How much of the picture differs from its top-left pixel (the page's
// background), and in how many colours: a blank or failed page has one.
struct Ink {
    double share = 0.0;
    std::size_t colours = 0;
};

Ink InkOf(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    std::set<QRgb> colours;
    qint64 inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            colours.insert(pixel);
            inked += pixel != background ? 1 : 0;
        }
    }
    return {static_cast<double>(inked) / (static_cast<double>(image.width()) * image.height()), colours.size()};
}

TEST(WebBrowser, OurPagesFromAReplayedDayShowInChromiumWithoutErrors)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "Debian's chromium is not installed (scripts/install-deps.sh installs it): "
                        "the pages were not opened in a browser";

    WebProgram web(QLocale::c(), GardenStationSettings("[Station]\r\nStartDate=1 Jan 2026\r\n"),
                   EncodeDateTime(2026, 3, 28, 6, 0));
    web.replay(ReplayedDay());
    web.clock().setNow(EncodeDateTime(2026, 3, 29, 11, 5, 30));
    const PageGeneration generation = web.publisher().DoHTMLFiles();
    ASSERT_TRUE(generation.ok()) << generation.error.toStdString();

    const QString screenshots = QStringLiteral(BREZMOR_SCREENSHOTS);
    ASSERT_TRUE(QDir().mkpath(screenshots));
    QTemporaryDir profile;
    for (const StandardPage& page : kStandardPages) {
        SCOPED_TRACE(page.pageName);
        const QString pagePath = web.folder() + QStringLiteral("web/") + QLatin1String(page.pageName);
        const QString picture = screenshots + QStringLiteral("/web-") + QFileInfo(pagePath).baseName()
                                + QStringLiteral(".png");
        QFile::remove(picture);
        QProcess browser;
        browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                                 QStringLiteral("--no-first-run"), QStringLiteral("--disable-extensions"),
                                 QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
                                 QStringLiteral("--user-data-dir=") + profile.path(),
                                 QStringLiteral("--window-size=412,1500"),
                                 QStringLiteral("--screenshot=") + picture,
                                 QUrl::fromLocalFile(pagePath).toString()});
        ASSERT_TRUE(browser.waitForStarted(10'000));
        ASSERT_TRUE(browser.waitForFinished(90'000)) << "the browser did not finish";
        const QString log = QString::fromLocal8Bit(browser.readAllStandardError() + browser.readAllStandardOutput());
        EXPECT_EQ(browser.exitCode(), 0) << log.toStdString();
        EXPECT_EQ(PageErrors(log).join(u'\n').toStdString(), "");

        const QImage image(picture);
        ASSERT_FALSE(image.isNull()) << "no screenshot: " << log.toStdString();
        const Ink ink = InkOf(image);
        EXPECT_GT(ink.share, 0.05) << "the page looks blank";
        EXPECT_GT(ink.colours, 20u) << "the page looks blank";
    }
}

}  // namespace
}  // namespace brezmor
