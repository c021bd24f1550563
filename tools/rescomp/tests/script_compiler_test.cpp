// Resource scripts and packs: what rescomp writes an outside tool reads back, the loader serves a pack
// as a resource-only module in the thread's language, and bad scripts and packs are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/errors.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "module/resource_pack.h"
#include "module/resources.h"
#include "nls/locale.h"
#include "script_compiler.h"
#include "ui/dialog_template.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The FileReader for the sample script. It opens the file itself first, because slurp cannot tell
// a missing file from an empty one.
bool readFile(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes = slurp(path);
    return true;
}

// Returns what the command prints on standard output; error output comes along only if the command
// redirects it. The exit status is dropped, and a pipe that cannot be opened gives an empty
// string.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Compiles the sample script anew for each test and writes the pack where the loader looks for
// C:\SampleRes.dll. pack_ keeps the same bytes in memory, so a test can hand them to another tool
// or damage a copy.
class ResourcePack : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto entries = ps::rescomp::compileScript(slurp(TEST_DATA "/sample.rsc"), "sample.rsc", TEST_DATA, readFile, error);
        ASSERT_TRUE(entries) << error;
        pack_ = ps::module::writePack(*entries);
        // "C:\SampleRes.dll" by the loader rule.
        std::ofstream(root_.host() / "c" / "SampleRes.dll.so", std::ios::binary) << pack_;
    }
    // Puts the test thread's language back, so that a test which changes it does not affect the
    // next.
    void TearDown() override { SetThreadUILanguage(0); }

    ps::fs::ScopedTestRoot root_;
    std::string pack_;
};

}  // namespace

TEST_F(ResourcePack, WindresReadsBackDialogsControlsAndStrings)
{
    // The shell's command -v prints nothing when the tool is not found, so empty output means
    // skip.
    if (run("command -v x86_64-w64-mingw32-windres").empty()) GTEST_SKIP() << "windres is not installed";
    auto res = root_.host() / "sample.res";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before windres opens it.
    std::ofstream(res, std::ios::binary) << pack_;
    std::string rc = run("x86_64-w64-mingw32-windres -J res -O rc -i " + res.string() + " 2>&1");
    // Matched as pieces of the output, so their order and layout do not matter. The script form
    // doubles quotes inside a string, and LANGUAGE 7, 1 is 0x0407 split into primary language 7
    // and sublanguage 1.
    for (const char* expected : {"CAPTION \"Printer Setup\"", "FONT 8, \"MS Shell Dlg\", 400, 0, 1", "CAPTION \"Druckereinrichtung\"",
                                 "\"Ready\"", "Toner low: \"\"Black\"\"", "LANGUAGE 7, 1", "1001,", "\"SysListView32\""})
        EXPECT_NE(rc.find(expected), std::string::npos) << expected << "\n" << rc;
}

TEST_F(ResourcePack, PackIsAResourceOnlyModuleServedInTheThreadsLanguage)
{
    // The file was written as SampleRes.dll.so, so this also checks that case is ignored in the
    // path.
    HMODULE module = LoadLibraryW(u"C:\\SAMPLERES.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    // Cleared first, so that the error read below must come from GetProcAddress.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    WCHAR text[32];
    EXPECT_EQ(LoadStringW(module, 1, text, 32), 5);
    EXPECT_EQ(std::u16string(text), u"Ready");
    // The UI language belongs to a thread, so the German lookups run in their own and the checks
    // after join() still see the first thread's language.
    std::thread german([&] {
        SetThreadUILanguage(0x0407);
        WCHAR mine[32];
        // Six letters, a space and the sign make 8 units; the terminator is not counted.
        EXPECT_EQ(LoadStringW(module, 1, mine, 32), 8);
        EXPECT_EQ(std::u16string(mine), u"Bereit \u263A");
        // A string the German table lacks comes from English.
        EXPECT_GT(LoadStringW(module, 17, mine, 32), 0);
        HRSRC dialog = FindResourceW(module, MAKEINTRESOURCEW(100), RT_DIALOG);
        // An ASSERT in here leaves just the lambda; the test goes on after join().
        ASSERT_NE(dialog, nullptr);
        auto parsed = ps::ui::parseDialogTemplate(
            std::string_view(static_cast<const char*>(LockResource(LoadResource(module, dialog))), SizeofResource(module, dialog)));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->title, u"Druckereinrichtung");
    });
    german.join();

    // The read-only form, truncation, and a missing id.
    const WCHAR* inPlace = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text. That text
    // has no terminator, so the view below takes its length, 22, from the result.
    EXPECT_EQ(LoadStringW(module, 17, reinterpret_cast<LPWSTR>(&inPlace), 0), 22);
    EXPECT_EQ(std::u16string_view(inPlace, 22), u"Toner low: \"Black\"\tnow");
    // Six units hold five characters and the terminator, so the text is cut to Toner.
    EXPECT_EQ(LoadStringW(module, 17, text, 6), 5);
    EXPECT_EQ(std::u16string(text), u"Toner");
    // A mark that must be gone afterwards: for a missing string the call has to write an empty
    // text as well as return 0. String 2 shares table 1 with string 1, so the table is found and
    // only the slot is empty.
    text[0] = u'x';
    EXPECT_EQ(LoadStringW(module, 2, text, 32), 0);
    EXPECT_EQ(text[0], 0);

    SetLastError(0);
    // FindResourceExW is asked for one exact language, so dialog 100 is not served from another.
    // The three failures here go from language to name to type, each with its own error code.
    EXPECT_EQ(FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(100), 0x040C), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(999), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_MENU), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    HRSRC png = FindResourceW(module, MAKEINTRESOURCEW(300), u"PNG");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(SizeofResource(module, png), 24u);
    // "#300" is the text form of the ordinal 300, and png has to match the stored PNG whatever its
    // case.
    EXPECT_NE(FindResourceW(module, u"#300", u"png"), nullptr);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(128), RT_GROUP_ICON), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

// Each damaged copy is given to readPack directly and then to the loader as a module, and both
// have to refuse it.
TEST_F(ResourcePack, BadPacksAreRefusedWithBadExeFormat)
{
    struct Case {
        const char* name;
        size_t cut;            // keep this many bytes (0: all)
        size_t patchAt;        // patch one DWORD (0: none)
        uint32_t patchValue;
    };
    // The pack begins with an empty entry, so the first real one starts here, with its data size
    // and then, 4 bytes on, its header size.
    const size_t firstEntry = ps::module::kEmptyEntrySize;
    const Case cases[] = {
        {"truncated header", firstEntry + 6, 0, 0},
        {"data past the end", 0, firstEntry, 0x7FFFFFF0},
        {"header size too small", 0, firstEntry + 4, 8},
        {"header size past the end", 0, firstEntry + 4, 0x10000000},
        {"header size off by four", 0, firstEntry + 4, 0},
    };
    for (const Case& c : cases) {
        std::string bad = pack_;
        if (c.cut) bad.resize(c.cut);
        if (c.patchAt) {
            uint32_t value = c.patchValue;
            // Chosen by the case's name, so the two strings must stay equal; the patchValue of 0
            // in the table is not used. It reads the low byte alone, which is enough while the
            // header size is below 256.
            if (std::string(c.name) == "header size off by four") {
                value = static_cast<unsigned char>(bad[c.patchAt]) + 4;
            }
            // Written byte by byte, lowest first, as the pack stores its DWORDs.
            bad[c.patchAt] = static_cast<char>(value & 0xFF);
            bad[c.patchAt + 1] = static_cast<char>((value >> 8) & 0xFF);
            bad[c.patchAt + 2] = static_cast<char>((value >> 16) & 0xFF);
            bad[c.patchAt + 3] = static_cast<char>((value >> 24) & 0xFF);
        }
        std::string why;
        EXPECT_FALSE(ps::module::readPack(bad, &why)) << c.name;
        // All cases reuse one file name, so trunc makes sure that nothing of a longer earlier pack
        // is left.
        std::ofstream(root_.host() / "c" / "Bad.dll.so", std::ios::binary | std::ios::trunc) << bad;
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(u"C:\\Bad.dll"), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << c.name;
    }
}

TEST(ResourceScript, ErrorsNameTheFileAndLine)
{
    using namespace std::string_view_literals;
    struct Case {
        // A view and not a C string, because one script holds a NUL that would otherwise end it
        // early.
        std::string_view script;
        const char* error;
    };
    const Case cases[] = {
        {"string 1 \"a\"\nstring 1 \"b\"", "s.rsc:2: string 1 given twice"},
        {"\n\nbitmap 1 \"missing.bmp\"", "s.rsc:3: cannot read missing.bmp"},
        {"dialog 1 0 0 10 10\ncontrol Button 1 \"x\" 0 0 1 1 style=WS_NOPE\nend", "s.rsc:2: unknown style name WS_NOPE"},
        {"dialog 1 0 0 10 10", "s.rsc:1: dialog without end"},
        {"string 1 \"open", "s.rsc:1: unterminated string"},
        {"string 1 \"\\u{D800}\"", "s.rsc:1: \\u{...} is no character"},
        {"language 0x10000", "s.rsc:1: language out of range"},
        {"frobnicate 1", "s.rsc:1: unknown statement frobnicate"},
        {"data \"A\0B\" 300 \"x.bin\""sv, "s.rsc:1: type holds a character a resource name cannot"},
        {"data 300 \"\\u{FFFF}AB\" \"x.bin\"", "s.rsc:1: data id holds a character a resource name cannot"},
        {"version 1 fileversion=1,2,3,4", "s.rsc:1: version without end"},
        {"version 1 productversion=1,2,3,4\nend", "s.rsc:1: version needs fileversion="},
        {"version 1 fileversion=1,2,3\nend", "s.rsc:1: a version has four parts A,B,C,D"},
        {"version 1 fileversion=1,2,3,65536\nend", "s.rsc:1: version part out of range"},
        {"version 1 fileversion=1,2,3,4 filetype=exe\nend", "s.rsc:1: filetype is app or dll"},
        {"version 1 fileversion=1,2,3,4\nstring 1 \"a\"\nend", "s.rsc:2: only value lines and end belong in a version"},
        {"version 1 fileversion=1,2,3,4\nvalue \"A\\\\B\" \"x\"\nend", "s.rsc:2: a value name is not empty and holds no NUL or backslash"},
        {"version 1 fileversion=1,2,3,4\nvalue \"Name\" \"x\"\nvalue \"NAME\" \"y\"\nend", "s.rsc:3: value NAME given twice"},
        {"value \"Name\" \"x\"", "s.rsc:1: unknown statement value"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Refuses every file, so a script that gets as far as reading one fails with "cannot
        // read". The two data cases thus also show that type and id are checked before the file.
        auto none = [](const std::filesystem::path&, std::string&) { return false; };
        EXPECT_FALSE(ps::rescomp::compileScript(c.script, "s.rsc", ".", none, error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
}

// One script covers the defaults and the words with special meaning: # as a comment after the
// font, as an ordinal in "#12", and as ordinary text in "a # b".
TEST(ResourceScript, DefaultStylesAndOrdinalsFollowTheScriptRules)
{
    std::string error;
    auto none = [](const std::filesystem::path&, std::string&) { return false; };
    auto entries = ps::rescomp::compileScript(
        "dialog 7 1 2 30 40 font=\"MS Shell Dlg\",9 # a comment\ncontrol Static 5 \"#12\" 0 0 8 8\ncontrol X 6 \"a # b\" 0 0 8 8\nend",
        "s.rsc", ".", none, error);
    ASSERT_TRUE(entries) << error;
    // Controls are part of the dialog's data, so the whole script makes a single entry.
    ASSERT_EQ(entries->size(), 1u);
    auto d = ps::ui::parseDialogTemplate((*entries)[0].data);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->style, 0x80C800C0u);  // DS_MODALFRAME|WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_SETFONT
    EXPECT_EQ(d->pointSize, 9);
    ASSERT_EQ(d->items.size(), 2u);
    EXPECT_EQ(d->items[0].style, 0x50000000u);  // WS_CHILD|WS_VISIBLE
    EXPECT_TRUE(d->items[0].cls.isOrdinal());
    EXPECT_EQ(d->items[0].cls.ordinal, 0x82);
    EXPECT_TRUE(d->items[0].title.isOrdinal());
    EXPECT_EQ(d->items[0].title.ordinal, 12);
    // X is no predefined class, so it is kept as text where Static above became an ordinal.
    EXPECT_EQ(d->items[1].cls.text, u"X");
    EXPECT_EQ(d->items[1].title.text, u"a # b");
}
