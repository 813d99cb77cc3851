/*
 * Checks the locale-aware number texts: ShortestNumberText writes floats and doubles with the
 * regional decimal separator and chooses when to use an exponent, while ParseFloat, ParseDouble
 * and ParseInt read such texts back strictly. The round trips compare bit patterns, so the sign of
 * zero and every last digit must survive. The tests run under a point locale and a comma locale.
 * SeparatorOrPoint also lets a comma locale read a point, but a point locale never reads a comma.
 * A seeded random sweep covers every finite float and double, and tables list the texts that must
 * yield nothing.
 */
#include "platform/numbers.h"
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace brezmor {
namespace {

using enum DecimalMark;

// English in the United Kingdom supplies a point as its decimal separator.
RegionalSettings Point()
{
    return RegionalSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// German in Germany supplies a comma as its decimal separator.
RegionalSettings Comma()
{
    return RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
}

TEST(Numbers, WrittenNumbersReadBackUnderAPointAndACommaLocale)
{
    struct Case {
        const char* why;
        float value;
        const char* point;  // written with Exponent::Never
        const char* tinyAndHuge;  // written with Exponent::ForTinyAndHuge
    };
    // With Exponent::Never, huge values print every integer digit of the float's exact value, so
    // 1e15f gives 999999986991104. ForTinyAndHuge uses an exponent at 1e-7, but not at 0.00001,
    // and from 10^15 upward.
    const Case cases[] = {
        {"shortest digits, not those of the widened double", 1.1f, "1.1", "1.1"},
        {"a whole number has no decimals", 950.0f, "950", "950"},
        {"negative below one", -0.05f, "-0.05", "-0.05"},
        {"a sum that is no short decimal", 0.1f + 0.2f, "0.3", "0.3"},
        {"pressure", 1013.25f, "1013.25", "1013.25"},
        {"zero", 0.0f, "0", "0"},
        {"negative zero keeps its sign", -0.0f, "-0", "-0"},
        {"just inside the plain range", 0.00001f, "0.00001", "0.00001"},
        {"tiny", 1e-7f, "0.0000001", "1e-07"},
        {"the smallest normal float", std::numeric_limits<float>::min(),
         "0.000000000000000000000000000000000000011754944", "1.1754944e-38"},
        {"huge: plain, the integer digits are the exact ones", 3.4e38f, "339999995214436424907732413799364296704",
         "3.4e+38"},
        {"the exponent starts at 10^15", 1e15f, "999999986991104", "1e+15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const RegionalSettings& regional : {Point(), Comma()}) {
            const QChar separator = regional.decimalSeparator;
            for (const Exponent exponent : {Exponent::Never, Exponent::ForTinyAndHuge}) {
                const char* expected = exponent == Exponent::Never ? c.point : c.tinyAndHuge;
                const QString text = ShortestNumberText(c.value, separator, exponent);
                // The expected text is written with a point, which is then replaced by the
                // locale's separator. Under the comma locale "1013.25" becomes "1013,25", while
                // "1e-07" is unchanged.
                EXPECT_EQ(text, QString::fromLatin1(expected).replace(u'.', separator));
                for (const DecimalMark marks : {SeparatorOnly, SeparatorOrPoint}) {
                    const std::optional<float> back = ParseFloat(text, separator, marks);
                    ASSERT_TRUE(back) << text.toStdString();
                    // Bit patterns are compared rather than values, because -0.0f == 0.0f as
                    // floats and a lost sign would otherwise pass.
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(c.value))
                        << text.toStdString();
                }
            }
            // A text from a point locale reads under a comma locale where a
            // point is taken too, and nowhere else.
            const QString pointText = QString::fromLatin1(c.point);
            const bool hasPoint = pointText.contains(u'.');
            EXPECT_EQ(ParseFloat(pointText, separator, SeparatorOrPoint), c.value);
            // Without the point fallback, a point text reads only if it has no point or the
            // locale's own separator is a point. For example, "950" reads everywhere, but "1.1"
            // fails under the comma locale.
            EXPECT_EQ(ParseFloat(pointText, separator, SeparatorOnly).has_value(), !hasPoint || separator == u'.');
            // A comma is never read as a decimal mark under a point locale.
            const QString commaText = QString(pointText).replace(u'.', u',');
            // A comma text still reads under the point locale when it holds no decimal mark at
            // all, as "950" does.
            EXPECT_EQ(ParseFloat(commaText, separator, SeparatorOrPoint).has_value(), !hasPoint || separator == u',');
        }
    }
}

// These pin down the exact texts for doubles: the shortest digits, no trailing ".0", and no
// exponent for small values such as -0.0005. From 1e15, or below 1e-5 (as with 2.5e-6), an
// exponent of at least two digits is used.
TEST(Numbers, DoublesWriteAsTheSettingsFileHasAlwaysHeldThem)
{
    EXPECT_EQ(ShortestNumberText(51.4769, u',', Exponent::ForTinyAndHuge), "51,4769");
    EXPECT_EQ(ShortestNumberText(0.1, u'.', Exponent::ForTinyAndHuge), "0.1");
    EXPECT_EQ(ShortestNumberText(1.0, u'.', Exponent::ForTinyAndHuge), "1");
    EXPECT_EQ(ShortestNumberText(-0.0005, u'.', Exponent::ForTinyAndHuge), "-0.0005")
        << "no exponent for a small longitude";
    EXPECT_EQ(ShortestNumberText(0.00001, u'.', Exponent::ForTinyAndHuge), "0.00001");
    EXPECT_EQ(ShortestNumberText(123456.5f, u'.', Exponent::ForTinyAndHuge), "123456.5");
    EXPECT_EQ(ShortestNumberText(1e15, u',', Exponent::ForTinyAndHuge), "1e+15");
    EXPECT_EQ(ShortestNumberText(2.5e-6, u',', Exponent::ForTinyAndHuge), "2,5e-06");
    // With Exponent::Never even 1e20 is written out in full; this double happens to hold that
    // integer exactly.
    EXPECT_EQ(ShortestNumberText(1e20, u'.', Exponent::Never), "100000000000000000000");
}

TEST(Numbers, EveryFiniteNumberReadsBackBitForBit)
{
    // A fixed seed repeats the same draws on each run, so a failing text can be reproduced.
    std::mt19937 random(20260329);
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        for (const Exponent exponent : {Exponent::Never, Exponent::ForTinyAndHuge}) {
            for (int i = 0; i < 10000; ++i) {
                // Random bits reach every exponent, including subnormals, infinities and NaNs. The
                // non-finite ones are skipped, since the parsers yield nothing for nan and inf.
                const auto single = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
                if (std::isfinite(single)) {
                    const QString text = ShortestNumberText(single, separator, exponent);
                    const std::optional<float> back = ParseFloat(text, separator, SeparatorOnly);
                    ASSERT_TRUE(back) << text.toStdString();
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(single))
                        << text.toStdString();
                }
                // mt19937 yields 32 bits per draw, so two draws make up the 64 bits of a double.
                const auto wide = std::bit_cast<double>((std::uint64_t{random()} << 32) | random());
                if (std::isfinite(wide)) {
                    const QString text = ShortestNumberText(wide, separator, exponent);
                    const std::optional<double> back = ParseDouble(text, separator, SeparatorOnly);
                    ASSERT_TRUE(back) << text.toStdString();
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(wide))
                        << text.toStdString();
                }
            }
        }
    }
}

TEST(Numbers, TextsThatAreNotNumbersYieldNothing)
{
    struct Case {
        const char* text;
        QChar separator;
        DecimalMark marks;
        std::optional<double> expected;
        const char* why;
    };
    // The double expectations also serve for ParseFloat: the same texts must succeed or fail, and
    // a success must match after conversion to float.
    const Case cases[] = {
        {"2.5", u'.', SeparatorOnly, 2.5, "regional point"},
        {"2,5", u',', SeparatorOnly, 2.5, "regional comma"},
        {"2.5", u',', SeparatorOrPoint, 2.5, "a file from a point locale still reads under a comma locale"},
        {"1.013", u',', SeparatorOnly, std::nullopt, "a point is no decimal mark here, nor a thousands one"},
        {"+3", u'.', SeparatorOnly, 3.0, "explicit plus sign"},
        {"-0,5", u',', SeparatorOnly, -0.5, "minus sign"},
        {" 1e3 ", u'.', SeparatorOnly, 1000.0, "exponent, blanks around"},
        {"1,23E+03", u',', SeparatorOnly, 1230.0, "exponent of a huge value in a data file"},
        {"\t5\r", u'.', SeparatorOnly, 5.0, "any blank around"},
        {"", u'.', SeparatorOrPoint, std::nullopt, "empty"},
        {"  ", u'.', SeparatorOrPoint, std::nullopt, "blanks only"},
        {"abc", u'.', SeparatorOrPoint, std::nullopt, "not a number"},
        {"5,3x", u',', SeparatorOrPoint, std::nullopt, "trailing text"},
        {"2,5", u'.', SeparatorOrPoint, std::nullopt, "comma is not the separator here"},
        {"1.234,5", u',', SeparatorOrPoint, std::nullopt, "thousands separators are not written, so not read"},
        {"1.1.1", u'.', SeparatorOrPoint, std::nullopt, "two separators"},
        {"+-5", u'.', SeparatorOrPoint, std::nullopt, "two signs"},
        {"+ 5", u'.', SeparatorOrPoint, std::nullopt, "blank after the sign"},
        {"nan", u'.', SeparatorOrPoint, std::nullopt, "not finite"},
        {"NAN", u',', SeparatorOnly, std::nullopt, "not finite"},
        {"inf", u'.', SeparatorOrPoint, std::nullopt, "not finite"},
        {"1e999", u'.', SeparatorOrPoint, std::nullopt, "beyond double"},
        {"0x10", u'.', SeparatorOrPoint, std::nullopt, "hexadecimal is for integers only"},
        {"١٢", u'.', SeparatorOrPoint, std::nullopt, "digits of another script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseDouble(text, c.separator, c.marks), c.expected);
        const std::optional<float> single = ParseFloat(text, c.separator, c.marks);
        EXPECT_EQ(single.has_value(), c.expected.has_value());
        if (single) {
            // A float tolerance is used here because the expected double is rounded to float, as
            // in 2.5 versus a value within four units in the last place.
            EXPECT_FLOAT_EQ(*single, static_cast<float>(*c.expected));
        }
        // The byte-string overload takes its separator as a char, so it is only tried when the
        // separator is ASCII; it must agree with the QString overload.
        if (c.separator.unicode() < 0x80) {
            const std::optional<float> bytes =
                ParseFloat(std::string_view(c.text), static_cast<char>(c.separator.unicode()), c.marks);
            EXPECT_EQ(bytes, single);
        }
    }
    // 1e39 fits a double but exceeds the largest float (about 3.4e38), so ParseFloat refuses it
    // rather than returning infinity.
    EXPECT_FALSE(ParseFloat(u"1e39", u'.', SeparatorOrPoint)) << "beyond float";
    EXPECT_FALSE(ParseFloat(std::string_view("1e39"), '.', SeparatorOrPoint)) << "beyond float";
}

TEST(Numbers, WholeNumbers)
{
    struct Case {
        const char* text;
        std::optional<int> expected;
        const char* why;
    };
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in int before negation.
    const Case cases[] = {
        {"42", 42, "plain"},
        {"-7", -7, "negative"},
        {"+5", 5, "explicit plus sign"},
        {" 12 ", 12, "blanks around"},
        {"2147483647", 2147483647, "largest int"},
        {"-2147483648", -2147483647 - 1, "smallest int"},
        {"2147483648", std::nullopt, "beyond int"},
        {"", std::nullopt, "empty"},
        {"12abc", std::nullopt, "trailing text"},
        {"1.5", std::nullopt, "not whole"},
        {"1,0", std::nullopt, "not whole either"},
        {"- 5", std::nullopt, "blank between sign and digits"},
        {"+-5", std::nullopt, "two signs"},
        {"$1F", std::nullopt, "hexadecimal belongs to the settings file"},
        {"١٢", std::nullopt, "digits of another script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        EXPECT_EQ(ParseInt(QString::fromUtf8(c.text)), c.expected);
        // The QString and byte-string overloads must accept and refuse exactly the same texts.
        EXPECT_EQ(ParseInt(std::string_view(c.text)), c.expected);
    }
}

}  // namespace
}  // namespace brezmor
