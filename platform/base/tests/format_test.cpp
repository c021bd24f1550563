// The printf rules: widths of %s/%S/%c, integer sizes, flags and precision, and the bounded callers' names.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/format.h"
#include "base/strsafe.h"

namespace {

// Runs the formatter and the bounded calls built on it against literal expected results. The
// conversion tests fill a table whose rows hold a label, the produced text and the wanted text,
// then compare row by row, so a failure names its rule. The later tests reuse one small buffer
// across several calls and check both the return value and the stored text, since a cut must
// report failure and still leave a terminated string.
struct WideCase {
    const char* what;
    std::u16string got;
    std::u16string expected;
};

// Same layout for char output, where the expected text is UTF-8 bytes.
struct NarrowCase {
    const char* what;
    std::string got;
    std::string expected;
};

}  // namespace

TEST(Format, WideConversionsGiveThePlatformsResults)
{
    // Typed as LONG because %ld must read 32 bits even where the compiler's own long has 64.
    const LONG minusOne = -1;
    const DWORD allBits = 0xFFFFFFFF;
    const char narrow[] = "narrow";
    // Has no terminator, so "%.3s" passes only if the formatter stops at the precision without
    // looking for an end.
    const WCHAR unterminated[3] = {u'a', u'b', u'c'};
    // Some results worked out: 70000 as a short is 70000 - 65536 = 4464. "%06.3d" of 7 becomes
    // "007" by precision and is then padded with blanks, not zeros, to six. "%#x" of 0 gets no
    // prefix. A star takes its width or precision from the arguments ahead of the value, so "%*d"
    // with 4, 1 prints 1 in four columns.
    const WideCase cases[] = {
        {"wide %s in a wide format", ps::format(u"%s%sui%s", u"C:\\Drv\\", u"XYZ", u".dll"), u"C:\\Drv\\XYZui.dll"},
        {"%03d pads with zeros", ps::format(u"USB%03d", 7), u"USB007"},
        {"%ld reads the 32-bit LONG", ps::format(u"%ld", minusOne), u"-1"},
        {"%lu of a DWORD", ps::format(u"%lu", allBits), u"4294967295"},
        {"%S is narrow in a wide format", ps::format(u"[%S]", narrow), u"[narrow]"},
        {"%hs is always narrow", ps::format(u"%hs", "h\xc3\xa9"), u"h\u00e9"},
        {"%ls and %ws are always wide", ps::format(u"%ls/%ws", u"l", u"w"), u"l/w"},
        {"%02X", ps::format(u"%02X %02X %02X", 0x0A, 0xFF, 0x1AB), u"0A FF 1AB"},
        {"%x of a negative int is 32 bits", ps::format(u"%x", -1), u"ffffffff"},
        {"%I64d and %lld are 64 bits", ps::format(u"%I64d %lld", -5000000000LL, 5000000000LL), u"-5000000000 5000000000"},
        {"%I64X", ps::format(u"%I64X", 0x123456789ABCDEFULL), u"123456789ABCDEF"},
        {"%hd cuts to short", ps::format(u"%hd", 70000), u"4464"},
        {"%c wide and %C narrow", ps::format(u"%c%C", u'\u00e9', 'x'), u"\u00e9x"},
        {"left, sign and blank flags", ps::format(u"[%-4d][%+d][% d][%5s]", 7, 7, 7, u"ab"), u"[7   ][+7][ 7][   ab]"},
        {"zero flag after the sign", ps::format(u"%05d", -42), u"-0042"},
        {"precision wins over the zero flag", ps::format(u"%06.3d", 7), u"   007"},
        {"alternate forms", ps::format(u"%#x %#X %#o %#x", 255, 255, 8, 0), u"0xff 0XFF 010 0"},
        {"star width and precision", ps::format(u"[%*d][%-*d][%.*s]", 4, 1, 3, 2, 2, u"xyz"), u"[   1][2  ][xy]"},
        {"precision stops at an unterminated buffer", ps::format(u"%.3s", unterminated), u"abc"},
        {"null strings", ps::format(u"%s %S", static_cast<const WCHAR*>(nullptr), static_cast<const char*>(nullptr)),
         u"(null) (null)"},
        {"%p prints every digit in upper case", ps::format(u"%p", reinterpret_cast<void*>(0xBEEF)), u"000000000000BEEF"},
        {"floats", ps::format(u"%.2f %e %g", 3.14159, 1500.0, 0.0001), u"3.14 1.500000e+03 0.0001"},
        {"percent and unknown conversions", ps::format(u"100%% %y %"), u"100% %y %"},
        {"%n writes nothing", ps::format(u"a%nb", static_cast<int*>(nullptr)), u"ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Format, NarrowConversionsMirrorTheWideOnes)
{
    // In the last row precision counts output bytes: "é" takes two in UTF-8, so "%.2S" yields one
    // of the two characters.
    const NarrowCase cases[] = {
        {"narrow %s", ps::format("%s-%d", "USB", 1), "USB-1"},
        {"%S is wide in a narrow format", ps::format("%S", u"\u4e2d"), "\xe4\xb8\xad"},
        {"%ls is wide", ps::format("%ls", u"w"), "w"},
        {"%C is wide", ps::format("%C", u'\u00e9'), "\xc3\xa9"},
        {"%ld is 32 bits", ps::format("%ld", static_cast<LONG>(-1)), "-1"},
        {"precision does not split a character", ps::format("%.2S", u"\u00e9\u00e9"), "\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(BoundedFormat, CutsAndAlwaysTerminates)
{
    // Six units hold five characters and the terminator, which is why 12345 is the longest number
    // that fits.
    WCHAR w[6];
    EXPECT_EQ(_snwprintf(w, 6, u"%d", 12345), 5);
    EXPECT_EQ(std::u16string(w), u"12345");
    // The platform leaves an exactly full buffer unterminated; here it is cut and terminated.
    EXPECT_EQ(_snwprintf(w, 6, u"%d", 123456), -1);
    EXPECT_EQ(std::u16string(w), u"12345");
    // The _s form cuts like the others here instead of emptying the buffer.
    EXPECT_EQ(swprintf_s(w, 6, u"%s", u"abcdefgh"), -1);
    EXPECT_EQ(std::u16string(w), u"abcde");
    // The count of 2 cuts the text although the buffer has room for all of it.
    EXPECT_EQ(_snwprintf_s(w, 6, 2, u"%s", u"abc"), -1);
    EXPECT_EQ(std::u16string(w), u"ab");
    // _TRUNCATE sets no limit of its own, so all three characters fit and their number is
    // returned.
    EXPECT_EQ(_snwprintf_s(w, 6, _TRUNCATE, u"%s", u"abc"), 3);

    char a[4];
    // Three bytes and the terminator fill the buffer, so "abcd" loses its last letter.
    EXPECT_EQ(_snprintf(a, 4, "%s", "abcd"), -1);
    EXPECT_STREQ(a, "abc");
    EXPECT_EQ(sprintf_s(a, 4, "%d", 42), 2);
    EXPECT_STREQ(a, "42");
    // A cut never leaves half a character: the two-byte "é" does not fit after "ab".
    EXPECT_EQ(_snprintf(a, 4, "ab\xc3\xa9"), -1);
    EXPECT_STREQ(a, "ab");
    // The cuts above left ERANGE behind; clearing it shows that EINVAL comes from the call with
    // the null buffer.
    errno = 0;
    EXPECT_EQ(sprintf_s(nullptr, 4, "x"), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(BoundedFormat, WsprintfStopsAt1024Units)
{
    std::u16string big(2000, u'x');
    // The filler shows where writing stopped: the terminator lands at index 1023 and index 1024
    // keeps its '#'.
    std::u16string out(2000, u'#');
    EXPECT_EQ(wsprintfW(out.data(), u"%s", big.c_str()), 1023);
    EXPECT_EQ(out[1023], u'\0');
    EXPECT_EQ(out[1024], u'#');
    char small[16];
    EXPECT_EQ(wsprintfA(small, "%s=%lu", "id", 9ul), 4);
    EXPECT_STREQ(small, "id=9");
}

TEST(StringCchPrintfW, CutsTerminatesAndReportsInsufficientBuffer)
{
    WCHAR buf[8];
    EXPECT_EQ(StringCchPrintfW(buf, 8, u"USB%03d", 7), S_OK);
    EXPECT_EQ(std::u16string(buf), u"USB007");
    // The full text "Printer\Port" has 12 units; seven of them and the terminator fill the buffer.
    EXPECT_EQ(StringCchPrintfW(buf, 8, u"%s\\%s", u"Printer", u"Port"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buf), u"Printer");
    // With no room even for a terminator the call is refused as an invalid parameter, not reported
    // as a cut.
    EXPECT_EQ(StringCchPrintfW(buf, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
    char narrow[4];
    // Two bytes print as "ABCD", one character too many for a buffer of four.
    EXPECT_EQ(StringCchPrintfA(narrow, 4, "%02X%02X", 0xAB, 0xCD), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(narrow, "ABC");
}
