// The start-up rules and the main window's construction, without its window: the command line, the
// uninstaller's place, the key filter, the language choice and the suffixes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../../engine/tests/setup_fixture.h"
#include "base/text.h"
#include "nls/locale.h"
#include "registry/registry.h"
#include "spool/winspool.h"
#include "wizard/key_filter.h"
#include "wizard/main_manage.h"
#include "wizard/services.h"
#include "wizard/setup_app.h"

namespace {

// Tests start-up rules in two ways: plain functions run over tables of cases, and CDlg_MainManage
// objects are constructed on a staged package and read without a window being created. The search
// for network printers gets a fake probe, so its result depends only on the case. The constructor
// tests depend on process-wide state, namely the user interface language and the resource handle,
// which the fixture resets after each test.
TEST(SetupCommandLine, ModesAndRequestedLanguage)
{
    // Option names ignore case and the first one decides: "-uninstall -install" gives mode 0. The
    // language is taken only when its option directly follows -install and a name comes after it.
    // Anything unrecognised, such as "/uninstall", leaves mode 1, and only an accepted -install
    // sets the wait flag.
    struct Case {
        const char16_t* line;
        int mode;
        const char16_t* language;
        bool wait;
    } cases[] = {
        {u"setup.exe", 1, u"", false},
        {u"setup.exe -install", 1, u"", true},
        {u"setup.exe -INSTALL -languange French", 1, u"French", true},
        {u"setup.exe -install -Languange", 1, u"", true},            // no name after it
        {u"setup.exe -Languange French", 1, u"", false},             // not after -install
        {u"setup.exe -install French -Languange", 1, u"", true},
        {u"\"D:\\pkg\\Setup\\setup.exe\" -install -Languange Simplified_Chinese ", 1, u"Simplified_Chinese", true},
        {u"setup.exe -Uninstall", 0, u"", false},
        {u"setup.exe -uninstall -install", 0, u"", false},
        {u"setup.exe /uninstall", 1, u"", false},
    };
    for (const auto& c : cases) {
        const auto parsed = wizard::ParseSetupCommandLine(c.line);
        // ASSERT, not EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(parsed) << ps::to_utf8(c.line);
        EXPECT_EQ(parsed->mode, c.mode) << ps::to_utf8(c.line);
        EXPECT_EQ(parsed->language, c.language) << ps::to_utf8(c.line);
        EXPECT_EQ(parsed->waitForRelauncher, c.wait) << ps::to_utf8(c.line);
    }
    // An overlong name is cut, not refused: of 250 characters 199 remain and the parse still
    // succeeds.
    const std::u16string longName(250, u'x');
    const auto parsed = wizard::ParseSetupCommandLine((u"setup.exe -install -Languange " + longName).c_str());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->language.size(), 199u);
}

TEST(SetupCommandLine, UninstallerOnlyThreeLevelsBelowTheSystemFolder)
{
    // The path must begin with this folder, whatever the letter case, followed by exactly three
    // folders and the program. "VEXO\krm7300\Uninstall" is three; two or four are refused. The
    // folder names do not matter, as "a\b\c" shows.
    const std::u16string system = u"C:\\Windows\\system32";
    struct Case {
        const char16_t* path;
        bool accepted;
    } cases[] = {
        {u"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\setup.exe", true},
        {u"c:\\windows\\SYSTEM32\\a\\b\\c\\setup.exe", true},
        {u"C:\\Windows\\System32\\VEXO\\krm7300\\setup.exe", false},
        {u"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\x\\setup.exe", false},
        {u"D:\\pkg\\Setup\\setup.exe", false},
        {u"setup.exe", false},
        {u"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(wizard::IsUninstallerPlace(c.path, system), c.accepted) << ps::to_utf8(c.path);
}

TEST(SetupKeyFilter, Table)
{
    // Repeat count 1 and no Alt flag. The Alt+F4 rows use 0x203E0001 instead, which has bit 29 set
    // for Alt and scan code 0x3E. The 0x2000 row sets bit 13, a different bit.
    constexpr LPARAM kPlain = 0x00010001;
    struct Case {
        UINT message;
        // The same number is a virtual key in WM_KEYDOWN and a character in WM_CHAR: 0x73 is F4 or
        // "s", 0x6D is numpad minus or "m", 0x2D is Insert or "-". A filter that ignored the
        // message would eat typed text.
        WPARAM key;
        LPARAM lParam;
        // Focus in an edit releases only keys needed for typing, such as Space, numpad minus and
        // "P"; Enter, Insert and Alt+F4 stay swallowed on the shared filter.
        bool editFocused;
        int page;  // 0 shared filter, 1 more-methods page, 2 USB-only page, 3 address page
        bool swallowed;
    } cases[] = {
        {WM_KEYDOWN, 0x0D, kPlain, false, 0, true},   // Enter
        {WM_KEYDOWN, 0x1B, kPlain, false, 0, true},   // Escape
        {WM_KEYUP, 0x0D, kPlain, false, 0, false},
        {WM_KEYDOWN, 0x20, kPlain, false, 0, true},   // Space on a button
        {WM_KEYUP, 0x20, kPlain, false, 0, true},
        {WM_KEYDOWN, 0x20, kPlain, true, 0, false},   // Space into an edit
        {WM_KEYDOWN, 0x0D, kPlain, true, 0, true},    // Enter even in an edit
        {WM_SYSKEYDOWN, 0x73, 0x203E0001, false, 0, true},  // Alt+F4
        {WM_SYSKEYDOWN, 0x73, 0x203E0001, true, 0, true},
        {WM_KEYDOWN, 0x6D, kPlain, false, 0, true},   // numpad minus
        {WM_KEYDOWN, 0x6D, kPlain, true, 0, false},
        {WM_KEYDOWN, 0x2D, kPlain, true, 0, true},    // Insert
        {WM_KEYDOWN, 3, kPlain, false, 0, true},      // Ctrl+Break
        {WM_CHAR, 0x73, kPlain, true, 0, false},      // "s"
        {WM_CHAR, 0x6D, kPlain, true, 0, false},      // "m"
        {WM_CHAR, 0x2D, kPlain, true, 0, false},      // "-"
        {WM_CHAR, 0x20, kPlain, true, 0, false},      // " "
        {WM_CHAR, 3, kPlain, true, 0, false},         // Ctrl+C
        {WM_CHAR, 0x41, 0x2000, true, 0, true},       // the lParam rule for any message
        {WM_KEYDOWN, 0x41, kPlain, false, 0, false},
        {WM_KEYDOWN, 0x27, kPlain, false, 0, false},  // arrows pass the shared filter
        {WM_KEYDOWN, 0x27, kPlain, false, 1, true},
        {WM_KEYUP, 0x25, kPlain, false, 2, true},
        {WM_KEYDOWN, 0x50, kPlain, false, 1, true},   // "P" on the more-methods page
        {WM_KEYDOWN, 0x50, kPlain, true, 1, false},
        {WM_KEYDOWN, 0x50, kPlain, false, 2, false},
        {WM_CHAR, 0x50, kPlain, false, 1, false},
        {WM_MOUSEMOVE, 0x20, kPlain, false, 0, false},
        {WM_KEYDOWN, 0x27, kPlain, true, 3, true},    // arrows, even in the address edit
        {WM_SYSKEYDOWN, 0x73, 0x203E0001, false, 3, false},  // the address page has no F4 in its list
        {WM_KEYDOWN, 0x2D, kPlain, false, 3, false},
        {WM_KEYDOWN, 0x20, kPlain, true, 3, false},
        {WM_KEYDOWN, 0x0D, kPlain, true, 3, true},
    };
    for (const auto& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.key;
        msg.lParam = c.lParam;
        // Page 0 keeps this default. The lists differ in both directions: the more-methods page
        // adds "P" and the arrows, while the address page lets Insert and Alt+F4 through.
        std::span<const WPARAM> keys = wizard::kSetupKeys;
        if (c.page == 1) keys = wizard::kMoreMethodsKeys;
        if (c.page == 2) keys = wizard::kUsbOnlyKeys;
        if (c.page == 3) keys = wizard::kAddressPageKeys;
        EXPECT_EQ(wizard::IsSwallowedKey(msg, keys, c.editFocused), c.swallowed)
            << "message " << c.message << " key " << c.key << " edit " << c.editFocused << " page " << c.page;
    }
}

TEST(LanguageSuffix, BuiltInTable)
{
    // A name without an entry gets "enus", as do the empty name and the lower-case "french".
    struct Case {
        const char16_t* language;
        const char16_t* suffix;
    } cases[] = {
        {u"Simplified_Chinese", u"zhcn"}, {u"Spanish", u"esmx"}, {u"Traditional_Chinese", u"zhtw"}, {u"Kazakh", u"kz"},
        {u"Danish", u"da"}, {u"English", u"enus"}, {u"Polish", u"enus"}, {u"", u"enus"}, {u"french", u"enus"},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultLanguageSuffix(c.language), c.suffix) << ps::to_utf8(c.language);
    // The count and the entry at index 7 fix the order of the list, not just its contents.
    EXPECT_EQ(LanguageDisplayNames().size(), 28u);
    EXPECT_EQ(LanguageDisplayNames()[7].second, u"pусский");
}

// A machine whose local address and first-adapter flag the test gives; it answers pings for some
// addresses and notes every address it is asked about, so no ping leaves the process.
struct LinkLocalProbe : ps::setup::ReachabilityProbe {
    std::string local;
    bool flags = false;
    std::set<std::u16string> answering;
    // Kept in call order and compared whole, so a needless, missing or reordered ping fails the
    // test.
    std::vector<std::u16string> pinged;

    bool firstAdapterFlags() override { return flags; }
    std::string localAddress() override { return local; }
    bool ping(std::u16string_view address) override
    {
        // Noted before the answer is looked up, so unanswered pings are recorded too.
        pinged.emplace_back(address);
        return answering.count(std::u16string(address)) != 0;
    }
};

TEST(NetworkSearch, LinkLocalPrintersStayOnlyWhenTheyAnswerAPing)
{
    const std::vector<std::u16string> addresses = {u"169.254.7.7", u"169.254.7.8", u"127.0.0.5", u"127.0.0.6", u"169.25.4.1"};
    const std::set<std::u16string> answering = {u"169.254.7.7", u"127.0.0.6"};
    struct Case {
        const char* local;
        bool flags;
        std::vector<std::u16string> kept;
        std::vector<std::u16string> pinged;
    } cases[] = {
        // A PC on a link-local address pings every printer, whatever the adapter's flags.
        {"169.254.1.2", false, {u"169.254.7.7", u"127.0.0.6"}, addresses},
        {"169.254.1.2", true, {u"169.254.7.7", u"127.0.0.6"}, addresses},
        // Elsewhere only the link-local printers are pinged ("169.25.4.1" is not one).
        {"192.168.1.5", false, {u"169.254.7.7", u"127.0.0.5", u"127.0.0.6", u"169.25.4.1"}, {u"169.254.7.7", u"169.254.7.8"}},
        {"192.168.1.5", true, addresses, {}},
        {"", false, {u"169.254.7.7", u"127.0.0.5", u"127.0.0.6", u"169.25.4.1"}, {u"169.254.7.7", u"169.254.7.8"}},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case, because the call removes entries from it in place.
        std::vector<ps::setup::NetPrinterInfo> found;
        for (const auto& address : addresses) {
            ps::setup::NetPrinterInfo printer;
            printer.address = address;
            found.push_back(printer);
        }
        // A new probe starts with an empty ping record, so one case's pings cannot count in the
        // next.
        LinkLocalProbe probe;
        probe.local = c.local;
        probe.flags = c.flags;
        probe.answering = answering;
        wizard::DropUnreachableLinkLocal(found, probe);
        std::vector<std::u16string> kept;
        for (const auto& printer : found) kept.push_back(printer.address);
        EXPECT_EQ(kept, c.kept) << c.local << " flags " << c.flags;
        EXPECT_EQ(probe.pinged, c.pinged) << c.local << " flags " << c.flags;
    }
}

// Stages the package with its resource libraries, so that the CDlg_MainManage constructor can
// choose a language and load from them. Tests then read the members it filled.
class MainWindowStart : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        setup_test::PackageRoot::SetUp();
        stageResources(SETUP_RES_DIR, SETUP_BITMAPS);
    }
    void TearDown() override
    {
        // Drops the language override set by a test, and the next line points resource lookups
        // back at the program itself. Both would otherwise carry over into the next test.
        ps::nls::setUserUiLanguage(std::nullopt);
        AfxSetResourceHandle(AfxGetInstanceHandle());
        setup_test::PackageRoot::TearDown();
    }
    // Records a language as an earlier installation would, under the model's registry key. It must
    // run before the window object is made, since the constructor reads it. A failed ASSERT here
    // only leaves this helper; the calling test goes on.
    void installedLanguage(const char16_t* language)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VEXO KRM7300ADN", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
        const std::u16string value = language;
        // The size is in bytes, two for each UTF-16 unit, so "German" is written as 12.
        RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size() * 2));
        RegCloseKey(key);
    }
};

TEST_F(MainWindowStart, RequestedLanguageWinsOverTheInstalledOne)
{
    installedLanguage(u"German");
    CDlg_MainManage main(u"French");
    EXPECT_EQ(std::u16string(main.m_szLanguage), u"French");
    // A requested language leaves the lists open even though an installed one is on record.
    EXPECT_EQ(main.m_bLanguageLocked, 0);
    // French has no library in the package: the program's own resources serve, the bitmaps are loaded.
    EXPECT_EQ(main.m_hLangRes, nullptr);
    EXPECT_NE(main.m_hBitmapRes, nullptr);
    // ASSERT guards the indexing on the next line.
    ASSERT_EQ(main.m_languages.size(), 3u);
    EXPECT_EQ(main.m_languages[1].second, u"中文（简体）");
}

TEST_F(MainWindowStart, InstalledLanguageLocksTheLists)
{
    // With no language requested, the registry entry decides and also locks the choice.
    installedLanguage(u"German");
    CDlg_MainManage main(u"");
    EXPECT_EQ(std::u16string(main.m_szLanguage), u"German");
    EXPECT_EQ(main.m_bLanguageLocked, 1);
}

TEST_F(MainWindowStart, UserLanguageWhenListedElseEnglish)
{
    // 0x0804 is the Windows language identifier for Simplified Chinese (China). No installed
    // language is recorded, so the user's language is considered.
    ps::nls::setUserUiLanguage(0x0804);
    {
        CDlg_MainManage main(u"");
        EXPECT_EQ(std::u16string(main.m_szLanguage), u"Simplified_Chinese");
        EXPECT_EQ(main.m_bLanguageLocked, 0);
        EXPECT_NE(main.m_hLangRes, nullptr);
    }
    // 0x0407 is German, which the package does not list, so the choice falls back to English. The
    // first window object is already destroyed by the scope above.
    ps::nls::setUserUiLanguage(0x0407);
    CDlg_MainManage main(u"");
    EXPECT_EQ(std::u16string(main.m_szLanguage), u"English");
}

TEST_F(MainWindowStart, ArabicTakesNoBitmapLibrary)
{
    CDlg_MainManage main(u"Arabic");
    // Here a null bitmap handle is the intended state and not a load failure, so the language
    // library is still loaded.
    EXPECT_EQ(main.m_bUseBitmapRes, 0);
    EXPECT_EQ(main.m_hBitmapRes, nullptr);
    EXPECT_NE(main.m_hLangRes, nullptr);
}

TEST_F(MainWindowStart, MissingBitmapLibraryLeavesTheLanguageLibraryUnloaded)
{
    // The file has to go before the object is made, because the constructor does the loading.
    // Unlike with Arabic, a bitmap library that is wanted but absent stops the language library
    // from loading as well.
    std::filesystem::remove(host(u"D:\\pkg\\Setup\\Bmprcx32.dll.so"));
    CDlg_MainManage main(u"English");
    EXPECT_EQ(main.m_hBitmapRes, nullptr);
    EXPECT_EQ(main.m_hLangRes, nullptr);
}

TEST_F(MainWindowStart, SuffixFromThePackageThenTheTable)
{
    EXPECT_EQ(ChooseSuffixFor(u"Arabic"), u"ar");
    EXPECT_EQ(ChooseSuffixFor(u"German"), u"de");
    // Polish ends at the same "enus" fallback that the built-in table gives it.
    EXPECT_EQ(ChooseSuffixFor(u"Polish"), u"enus");
}

}  // namespace
