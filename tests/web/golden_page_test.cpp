// Golden pages: a template holding every tag of the vocabulary, made into a
// page after a replayed day and a half, compared byte for byte with the
// expected page of each locale. On a difference the page made is left
// beside the test as <case>.actual.htm, to compare or to take as the new
// expected page once checked by eye.

#include "web_fixture.h"

#include "web/template_processor.h"
#include "web/web_pages.h"

#include <QRegularExpression>

namespace brezmor {
namespace {

struct GoldenPage {
    const char* name;
    QLocale locale;
    QByteArray startDate;
};

void PrintTo(const GoldenPage& golden, std::ostream* out)
{
    *out << golden.name;
}

class GoldenPageTest : public ::testing::TestWithParam<GoldenPage> {};

TEST_P(GoldenPageTest, EveryTagAfterAReplayedDayGivesTheExpectedPage)
{
    const GoldenPage& golden = GetParam();
    WebProgram web(golden.locale, GardenStationSettings("[Station]\r\nStartDate=" + golden.startDate + "\r\n"),
                   EncodeDateTime(2026, 3, 28, 6, 0));
    web.replay(ReplayedDay());
    web.clock().setNow(EncodeDateTime(2026, 3, 29, 11, 5, 30));

    QStringList conversionErrors;
    const QByteArray page = ProcessTemplate(ReadBytes(kWebCaseFolder + QStringLiteral("/every_tag.htm")),
                                            web.context([&](const QString& why) { conversionErrors.append(why); }));
    const QString expectedPath = kWebCaseFolder + QStringLiteral("/every_tag.%1.htm").arg(QLatin1String(golden.name));
    const QByteArray expected = ReadBytes(expectedPath);
    if (page != expected) {
        QFile actual(QStringLiteral("every_tag.%1.actual.htm").arg(QLatin1String(golden.name)));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(page);
    }
    EXPECT_EQ(page.toStdString(), expected.toStdString()) << expectedPath.toStdString();
    EXPECT_TRUE(conversionErrors.isEmpty()) << conversionErrors.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, GoldenPageTest,
                         ::testing::Values(GoldenPage{"C", QLocale::c(), "1 Jan 2026"},
                                           GoldenPage{"de_DE", QLocale(QLocale::German, QLocale::Germany), "01.01.2026"}),
                         [](const ::testing::TestParamInfo<GoldenPage>& info) { return std::string(info.param.name); });

// The golden template must hold every tag, so a tag added to the table and
// forgotten there fails here.
TEST(GoldenTemplate, HoldsEveryTagOfTheVocabulary)
{
    const QByteArray text = ReadBytes(kWebCaseFolder + QStringLiteral("/every_tag.htm"));
    for (const WebTag& tag : WebTags())
        EXPECT_TRUE(text.contains(QByteArray("<#") + tag.name + '>')) << tag.name;
}

TEST(WebTags, NoTwoNamesDifferOnlyInLetterCase)
{
    QSet<QString> seen;
    for (const WebTag& tag : WebTags()) {
        const QString lower = QString::fromLatin1(tag.name).toLower();
        EXPECT_FALSE(seen.contains(lower)) << tag.name;
        seen.insert(lower);
        EXPECT_EQ(FindWebTag(QByteArray(tag.name).toUpper()), &tag) << tag.name;
    }
}

}  // namespace
}  // namespace brezmor
