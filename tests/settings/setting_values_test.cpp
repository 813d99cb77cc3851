/*
 * Tests the two text conversions the settings file relies on. parseIniInteger accepts decimal, or
 * hexadecimal after "$" or "0x", with an optional leading sign and blanks around the number, and
 * returns no value for anything else. fromWindows1252 and toWindows1252 convert between file bytes
 * and QString.
 */
#include "settings/setting_values.h"
#include "platform/windows1252.h"

#include <gtest/gtest.h>

namespace brezmor {
namespace {

TEST(SettingsValues, IntegersReadAsTheFileHasAlwaysHeldThem)
{
    struct Case {
        const char* text;
        std::optional<int> expected;
        const char* why;
    };
    // Hexadecimal is read as 32 bits and reinterpreted as int, so $FF00000F comes out negative,
    // while the same amount written in decimal is out of range and rejected.
    const Case cases[] = {
        {"42", 42, "plain decimal"},
        {"-7", -7, "negative decimal"},
        {"+5", 5, "explicit plus sign"},
        {" 12 ", 12, "blanks around the number"},
        {"$1F", 31, "hexadecimal after a dollar"},
        {"0x10", 16, "hexadecimal after 0x"},
        {"0X1a", 26, "prefix and digits in either case"},
        {"-$10", -16, "sign in front of the prefix"},
        {"$FF00000F", -16777201, "hexadecimal covers all 32 bits: a system colour"},
        {"2147483647", 2147483647, "largest int"},
        {"-2147483648", -2147483647 - 1, "smallest int"},
        {"2147483648", std::nullopt, "decimal beyond int"},
        {"4278190095", std::nullopt, "a colour in unsigned decimal is beyond int"},
        {"$100000000", std::nullopt, "hexadecimal beyond 32 bits"},
        {"garbage", std::nullopt, "not a number"},
        {"", std::nullopt, "empty"},
        {"12abc", std::nullopt, "trailing text"},
        {"1.5", std::nullopt, "not whole"},
        {"$", std::nullopt, "prefix without digits"},
        {"0x", std::nullopt, "prefix without digits"},
        {"$-5", std::nullopt, "sign after the prefix"},
        {"0x0x1", std::nullopt, "prefix twice"},
        {"- 5", std::nullopt, "blank between sign and digits"},
        {"١٢", std::nullopt, "digits of another script"},
    };
    // QString::fromUtf8 is needed so that the case in another script reaches the parser as real
    // non-Latin digits.
    for (const Case& c : cases)
        EXPECT_EQ(parseIniInteger(QString::fromUtf8(c.text)), c.expected) << c.text << ": " << c.why;
}

TEST(SettingsValues, TextIsWindows1252)
{
    QByteArray everyPrintable;
    // Every byte from space upward, including 0x80 to 0x9F, must come back unchanged after a round
    // trip.
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        everyPrintable += static_cast<char>(byte);
    EXPECT_EQ(toWindows1252(fromWindows1252(everyPrintable)), everyPrintable)
        << "a hand-typed byte comes back as it was";

    EXPECT_EQ(fromWindows1252("\x80 caf\xE9"), QString::fromUtf8("€ café"));
    EXPECT_EQ(toWindows1252(QString::fromUtf8("€ café")), QByteArray("\x80 caf\xE9"));
    // Ł, ź and the emoji each become a single '?', so the two UTF-16 units of the emoji yield one
    // byte, not two.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("Łódź 😀")), QByteArray("?\xF3" "d? ?"))
        << "characters the code page lacks, including one outside the BMP, become one ? each";
    // 0x1A is written through as the byte it is; only the unmappable Ł turns into '?'.
    EXPECT_EQ(toWindows1252(u"\x1A\u0141"), QByteArray("\x1A?")) << "a real control character 0x1A stays";
}

}  // namespace
}  // namespace brezmor
