// The driver's bounded text conversions never write past their field.
#include <gtest/gtest.h>

#include <cstring>

#include "text_convert.h"

namespace {

// Converts strings too long for their buffers, which are prefilled with a nonzero pattern so that
// terminators, zero fill and untouched bytes can be told apart from leftovers.
TEST(TextConvert, BoundedCopiesStopShortOfTheirFieldAndFillTheRest)
{
    WCHAR wide[128];
    std::memset(wide, 0xFF, sizeof wide);
    const std::string longAnsi(300, 'x');
    EXPECT_EQ(driver::AnsiToWide(longAnsi.c_str(), wide), 127);
    EXPECT_EQ(wide[126], u'x');
    EXPECT_EQ(wide[127], 0);

    char ansi[8];
    std::memset(ansi, 0x55, sizeof ansi);
    EXPECT_EQ(driver::WideToAnsiBuffer(u"printer name", ansi, 6), 5);
    EXPECT_STREQ(ansi, "print");
    // The limit of 6 includes the terminator: five letters, a zero at index 5, and index 6
    // untouched.
    EXPECT_EQ(ansi[6], 0x55);
    char exact[4];
    EXPECT_EQ(driver::WideToAnsiBuffer(u"abc", exact, 0), 3);   // size from the text
    EXPECT_STREQ(exact, "abc");

    WCHAR form[6];
    std::memset(form, 0xFF, sizeof form);
    driver::CopyWideBounded(form, u"A4", 6);
    // The explicit length makes the comparison include the zeros after the text.
    EXPECT_EQ(std::u16string(form, 6), std::u16string(u"A4\0\0\0\0", 6));
    driver::CopyWideBounded(form, u"Letter Extra", 6);
    EXPECT_EQ(std::u16string(form, 6), std::u16string(u"Lette\0", 6));

    EXPECT_EQ(driver::WideToAnsi(u"report.txt"), "report.txt");
    EXPECT_EQ(driver::WideToAnsi(u""), "");
}

}  // namespace
