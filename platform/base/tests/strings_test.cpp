// lstr*, CharUpperW and the wcs* family over 16-bit text, with Unicode simple case mapping.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "base/case_map.h"
#include "base/strings.h"
#include "base/text.h"

// Pins down the edge cases of the string calls: null and empty text, exact fits, cuts and numbers
// at the ends of their range. Buffers are filled with '#' where a test must show that a unit was
// left alone. Expected pointers are written as offsets from the start of the text, and non-ASCII
// letters as escapes.
TEST(Lstr, LengthsAndBoundedCopy)
{
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u"USB001"), 6);
    WCHAR buf[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(lstrcpynW(buf, u"abcdef", 4), buf);
    EXPECT_EQ(std::u16string(buf), u"abc");
    // A max of 1 leaves room only for the terminator, so the text becomes empty.
    lstrcpynW(buf, u"xyz", 1);
    EXPECT_EQ(buf[0], u'\0');
    buf[0] = u'#';
    // A max of 0 must write nothing at all, not even the terminator.
    lstrcpynW(buf, u"xyz", 0);
    EXPECT_EQ(buf[0], u'#');
}

TEST(Lstr, CaseInsensitiveCompareUsesSimpleCaseMapping)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    // "ß" has no single-unit upper case, so it is compared with the first S as it stands and sorts
    // after it, giving 1. "a" against "B" gives -1 because both are folded first.
    const Case cases[] = {
        {u"Standard TCP/IP Port", u"STANDARD tcp/ip PORT", 0},
        {u"\u00c4rger", u"\u00e4RGER", 0},                    // Latin-1
        {u"\u03c3\u03bf\u03c6\u03b9\u03b1", u"\u03a3\u039f\u03a6\u0399\u0391", 0},  // Greek
        {u"\u0436\u0443\u043a", u"\u0416\u0423\u041a", 0},   // Cyrillic
        {u"\uff41", u"\uff21", 0},                            // full-width Latin
        {u"stra\u00dfe", u"STRASSE", 1},                      // no full mapping: ß stays one unit
        {u"a", u"B", -1},
        {u"abc", u"ab", 1},
        {u"", u"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(lstrcmpiW(c.a, c.b), c.expected) << ps::to_utf8(c.a);
    EXPECT_EQ(lstrcmpiA("h\xc3\xa9llo", "H\xc3\x89LLO"), 0);
    EXPECT_EQ(lstrcmpW(u"a", u"B"), 1);  // ordinal: 'a' sorts after 'B'
    // The limit of 6 ends the comparison just before the differing x and y.
    EXPECT_EQ(_wcsnicmp(u"USB001x", u"usb001y", 6), 0);
}

TEST(CharUpperW, ConvertsInPlaceOrOneCharacterInThePointer)
{
    WCHAR text[] = u"usb\u00e9\u03c9";
    EXPECT_EQ(CharUpperW(text), text);
    EXPECT_EQ(std::u16string(text), u"USB\u00c9\u03a9");
    // The character travels in the pointer value itself, so no memory is read or written.
    auto one = reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(u'\u00e0'))));
    EXPECT_EQ(one, 0xC0u);
    // Only the first three units change; the accented and Greek capitals behind them stay.
    EXPECT_EQ(CharLowerBuffW(text, 3), 3u);
    EXPECT_EQ(std::u16string(text), u"usb\u00c9\u03a9");
    EXPECT_EQ(ps::upperCase(u'\u00df'), u'\u00df');
    EXPECT_EQ(ps::upperCase(u'\u01c6'), u'\u01c4');  // a stride-2 run in the table
    EXPECT_EQ(ps::upperCase(u'\u0101'), u'\u0100');
    EXPECT_EQ(ps::upperCase(u'\u0100'), u'\u0100');
}

TEST(Wcs, SearchesFindTheRightPlace)
{
    const WCHAR* path = u"C:\\Windows\\System32\\spool";
    // The backslashes stand at 2, 10 and 19, so the last one is at 19.
    EXPECT_EQ(wcsrchr(path, u'\\'), path + 19);
    EXPECT_EQ(wcschr(path, u'\\'), path + 2);
    EXPECT_EQ(wcschr(path, u'\0'), path + wcslen(path));
    EXPECT_EQ(wcschr(path, u'#'), nullptr);
    EXPECT_EQ(wcsstr(path, u"System32"), path + 11);
    EXPECT_EQ(wcsstr(path, u""), path);
    EXPECT_EQ(wcsstr(path, u"system32"), nullptr);
}

TEST(Wcs, BoundedCopiesFailWithoutOverrunning)
{
    WCHAR buf[4];
    // Three characters and the terminator fill the buffer exactly, which leaves no room for the
    // append that follows.
    EXPECT_EQ(wcscpy_s(buf, 4, u"abc"), 0);
    EXPECT_EQ(wcscat_s(buf, 4, u"d"), ERANGE);
    // A failed append empties the whole string instead of keeping "abc".
    EXPECT_EQ(buf[0], u'\0');
    EXPECT_EQ(wcsncpy_s(buf, 4, u"abcdef", _TRUNCATE), 0);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(wcscpy_s(buf, 4, nullptr), EINVAL);
}

TEST(Wcs, NumbersReadLikeTheCLibraryWith32BitLong)
{
    WCHAR* end = nullptr;
    const WCHAR* text = u"  -0x1Fz";
    // Base 0 lets the 0x prefix choose hexadecimal: 0x1F is 31, and the sign makes it -31. Parsing
    // stops at the z, index 7.
    EXPECT_EQ(wcstol(text, &end, 0), -31);
    EXPECT_EQ(end, text + 7);
    EXPECT_EQ(wcstol(u"0755", nullptr, 0), 0755);
    errno = 0;
    // 2 to the power 32 does not fit in LONG, so the result is clamped to the maximum and errno is
    // set.
    EXPECT_EQ(wcstol(u"4294967296", nullptr, 10), LONG(INT_MAX));
    EXPECT_EQ(errno, ERANGE);
    // The lowest LONG has to parse although its digits alone exceed the highest one.
    EXPECT_EQ(wcstol(u"-2147483648", nullptr, 10), LONG(INT_MIN));
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 0xFFFFFFFFu);
    EXPECT_EQ(_wtoi(u"12abc"), 12);
    EXPECT_EQ(_wtoi(u"x"), 0);
    const WCHAR* none = u"abc";
    wcstol(none, &end, 10);
    // With no digits read, the end pointer is the start of the text.
    EXPECT_EQ(end, none);
}
