// UTF-8/UTF-16 conversion and the code-page calls' size-query contract.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/text.h"

// Checks that the two UTF conversions agree with each other, replace malformed input and report
// sizes as the code-page calls promise. Both calls follow one pattern: a query with a zero-length
// buffer, a conversion into a buffer of exactly that size, then one that is too small and must
// return 0 with the last error set.
TEST(Text, RoundTripsAllPlanes)
{
    std::u16string w = u"A\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(ps::to_utf16(ps::to_utf8(w)), w);
    EXPECT_EQ(ps::to_utf8(w), "A\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
}

TEST(Text, InvalidInputBecomesReplacementCharacter)
{
    // The literal is split because "\xffb" would be read as one hex escape.
    EXPECT_EQ(ps::to_utf16("a\xff" "b"), u"a\ufffdb");
    // Two bytes of a three-byte sequence give one replacement, not one for each byte.
    EXPECT_EQ(ps::to_utf16("\xe4\xb8"), u"\ufffd");          // truncated sequence
    EXPECT_EQ(ps::to_utf16("\xc0\x80"), u"\ufffd");          // overlong NUL
    EXPECT_EQ(ps::to_utf8(std::u16string(1, u'\xd800')), "\xef\xbf\xbd");  // lone surrogate
}

TEST(MultiByteToWideChar, SizeQueryThenConvert)
{
    int n = MultiByteToWideChar(CP_ACP, 0, "h\xc3\xa9", -1, nullptr, 0);
    EXPECT_EQ(n, 3);  // two characters and the terminator
    WCHAR buf[3];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xc3\xa9", -1, buf, 3), 3);
    EXPECT_EQ(std::u16string(buf), u"h\u00e9");
    SetLastError(0);
    // "hello" needs 6 units with its terminator and the buffer has 3.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "hello", -1, buf, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xff", 1, buf, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(WideCharToMultiByte, SizeQueryThenConvert)
{
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u4e2d", -1, nullptr, 0, nullptr, nullptr), 4);
    char buf[4];
    EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"\u4e2d", -1, buf, 4, nullptr, nullptr), 4);
    EXPECT_STREQ(buf, "\xe4\xb8\xad");
    SetLastError(0);
    // Three bytes would hold the character but not its terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u4e2d", -1, buf, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}
