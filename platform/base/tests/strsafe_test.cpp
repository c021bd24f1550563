// StringCch copies and appends: cut, terminate, and the strsafe result codes.
#include <gtest/gtest.h>

#include "base/strsafe.h"

// Checks the result code together with the buffer contents for copies, appends and lengths. A cut
// reports insufficient buffer but leaves terminated text, while an invalid parameter leaves the
// destination as it was. Marker units show which of the two happened.
TEST(StringCchCopyW, TenCharactersIntoFiveGiveFourAndTheTerminator)
{
    // One unit larger than the size passed below, so a write past the limit would destroy the last
    // '#'.
    WCHAR buf[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(StringCchCopyW(buf, 5, u"0123456789"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(static_cast<uint32_t>(STRSAFE_E_INSUFFICIENT_BUFFER), 0x8007007Au);
    EXPECT_EQ(std::u16string(buf), u"0123");
    EXPECT_EQ(buf[5], u'#');  // nothing written past the buffer
}

TEST(StringCchCopyW, ParametersAndExactFit)
{
    WCHAR buf[5] = {u'#'};
    EXPECT_EQ(StringCchCopyW(buf, 5, u"abcd"), S_OK);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(StringCchCopyW(buf, 5, nullptr), S_OK);  // a null source is ""
    EXPECT_EQ(buf[0], u'\0');
    // Restores the marker so that the zero-sized copy can be seen to write nothing.
    buf[0] = u'#';
    EXPECT_EQ(StringCchCopyW(buf, 0, u"a"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(buf[0], u'#');
    EXPECT_EQ(StringCchCopyW(nullptr, 5, u"a"), STRSAFE_E_INVALID_PARAMETER);
    // The count of 2 is a requested limit, so stopping there is success and not a cut.
    EXPECT_EQ(StringCchCopyNW(buf, 5, u"abcdef", 2), S_OK);
    EXPECT_EQ(std::u16string(buf), u"ab");
    // A surrogate pair is never split by the cut.
    EXPECT_EQ(StringCchCopyW(buf, 3, u"a\U0001F600"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buf), u"a");
}

TEST(StringCchCatW, AppendsCutsAndRefusesAnUnterminatedDestination)
{
    WCHAR buf[8] = u"USB";
    EXPECT_EQ(StringCchCatW(buf, 8, u"001"), S_OK);
    EXPECT_EQ(std::u16string(buf), u"USB001");
    // Six of the eight units are in use, which leaves room for one character and the terminator.
    EXPECT_EQ(StringCchCatW(buf, 8, u"xyz"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buf), u"USB001x");
    // Has no terminator within its three units, so there is no end to append at.
    WCHAR full[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(StringCchCatW(full, 3, u"d"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(full[2], u'c');
    char narrow[6] = "ab";
    EXPECT_EQ(StringCchCatA(narrow, 6, "cdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(narrow, "abcde");
}

TEST(StringCchLengthW, FailsOnTextLongerThanTheLimit)
{
    // Starts at a value no call here should return, so that both the 3 and the later 0 must have
    // been written.
    size_t n = 99;
    EXPECT_EQ(StringCchLengthW(u"abc", 4, &n), S_OK);
    EXPECT_EQ(n, 3u);
    // Three units hold the letters but not the terminator, which also has to lie within the limit.
    EXPECT_EQ(StringCchLengthW(u"abc", 3, &n), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(StringCchLengthW(nullptr, 3, &n), STRSAFE_E_INVALID_PARAMETER);
}
