// CommandLineToArgvW: the program name token, quotes, backslashes and blanks as the platform splits them.
#include <gtest/gtest.h>

#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "memory/global_memory.h"
#include "process/command_line.h"

namespace {

// Checks the command line splitter from both sides: literal lines go through CommandLineToArgvW
// and are compared with the expected arguments, and arguments quoted by quoteArgument go back
// through splitCommandLine. viaArgv turns the returned array into owned strings, so the table test
// compares plain vectors. commandTail is checked apart from these, since it returns the rest of
// the line uncut instead of arguments.
struct Split {
    const char16_t* line;
    std::vector<std::u16string> args;
};

// In the fourth row, the two backslashes in a\\b stand before no quote and both stay. Three before
// a quote give one backslash and a literal quote. Four give two backslashes and a quote that
// opens, so the blank in "b c" does not separate.
const Split kSplits[] = {
    {uR"("C:\Program Files\T\echoargs.exe" a "b c" d\"e "f\\" g)", {uR"(C:\Program Files\T\echoargs.exe)", u"a", u"b c", u"d\"e", u"f\\", u"g"}},
    {uR"(C:\x\prog.exe   a	b)", {uR"(C:\x\prog.exe)", u"a", u"b"}},            // blanks and a tab separate
    {uR"("C:\a\"b c)", {uR"(C:\a\)", u"b", u"c"}},                                  // the name ends at the quote
    {uR"(p a\\b a\\\"b a\\\\"b c")", {u"p", uR"(a\\b)", uR"(a\"b)", uR"(a\\b c)"}},  // 2n and 2n+1 backslashes
    {uR"(p "" x a"b c"d)", {u"p", u"", u"x", u"ab cd"}},                            // quotes inside an argument
    {uR"(p "a b)", {u"p", u"a b"}},                                                 // an unclosed quote runs to the end
    {uR"(p a\)", {u"p", uR"(a\)"}},
    {u" p a", {u"", u"p", u"a"}},                                                   // a leading blank: empty program name
    {u"p ", {u"p"}},
};

// An empty result means that the call returned null. The strings are copied out before LocalFree,
// which releases the array they are read from.
std::vector<std::u16string> viaArgv(const char16_t* line)
{
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(line, &count);
    std::vector<std::u16string> out;
    if (!argv) return out;
    for (int i = 0; i < count; ++i) out.emplace_back(argv[i]);
    // The array holds one entry more than the count, a null that ends it.
    EXPECT_EQ(argv[count], nullptr);
    LocalFree(argv);
    return out;
}

}  // namespace

TEST(CommandLineToArgvW, SplitsByTheWindowsRules)
{
    for (const auto& c : kSplits) EXPECT_EQ(viaArgv(c.line), c.args) << ps::to_utf8(c.line);
}

TEST(CommandLineToArgvW, EmptyLineGivesTheProgramAndNullIsRefused)
{
    auto own = viaArgv(u"");
    ASSERT_EQ(own.size(), 1u);
    // The test program's path differs from run to run, so the expected name is cut from the
    // process's own command line.
    EXPECT_EQ(own[0], ps::process::splitCommandLine(GetCommandLineW())[0]);
    int count = 0;
    SetLastError(0);
    EXPECT_EQ(CommandLineToArgvW(nullptr, &count), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(QuoteArgument, ReadsBackUnchanged)
{
    const std::u16string args[] = {u"", u"plain", u"two words", u"a\"b", uR"(trail\)", uR"(trail\\)", uR"(\"x\")",
                                   uR"(C:\Program Files\)", u"tab\there", u"\"\"", u"\\\\server\\queue"};
    std::u16string line = u"prog";
    for (const auto& a : args) line += u" " + ps::process::quoteArgument(a);
    auto split = ps::process::splitCommandLine(line);
    // Stops here on a wrong count, since the loop below indexes split up to the last argument,
    // shifted by one for "prog".
    ASSERT_EQ(split.size(), std::size(args) + 1);
    for (size_t i = 0; i < std::size(args); ++i) EXPECT_EQ(split[i + 1], args[i]) << ps::to_utf8(line);
}

// Blanks right after the program token are dropped, while later ones and all quotes stay: the
// double blank in "Page  Marks" survives.
TEST(CommandTail, IsTheLineAfterTheProgramTokenUnchanged)
{
    struct Case {
        const char16_t* line;
        const char16_t* tail;
    };
    for (Case c : {Case{uR"("C:\Program Files\StatusWatch.exe" Page  Marks)", u"Page  Marks"},
                   Case{u"StatusWatch.exe   -RZ4071", u"-RZ4071"}, Case{u"prog \"quoted name\" x", u"\"quoted name\" x"},
                   Case{uR"("C:\a b\prog.exe")", u""}, Case{u"prog", u""}, Case{u"\"unclosed token", u""},
                   Case{u"prog\tTab", u"Tab"}})
        EXPECT_EQ(ps::process::commandTail(c.line), c.tail) << ps::to_utf8(c.line);
}
