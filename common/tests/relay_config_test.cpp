// The push-scan programs' family ini rules and language table, against a test root's ini and registry.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/debug.h"
#include "common/family_ini.h"
#include "common/relay_config.h"
#include "common/relay_language.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "fs/test_root.h"
#include "nls/locale.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "sysinfo/sysinfo.h"

namespace common::relay {
namespace {

// The fixture's ini helper writes to this path, and the functions under test are given the same
// one, so a test sets an entry here and then asks for the result. It is also what familyIniPath
// gives for the family "TST".
constexpr const char16_t* kIni = u"C:\\Windows\\TST.ini";
constexpr const char16_t* kProductKey = u"Software\\KRM7300";

// The root member is built before SetUp and destroyed after TearDown, so the ini, registry and
// files last for one test. The environment variable, the version override and the thread languages
// live outside the root, and TearDown has to put them back.
class RelayConfig : public ::testing::Test {
protected:
    void SetUp() override { ps::debug::clear(); }
    void TearDown() override
    {
        // setenv changes the whole process, so a locale left here would steer the language choice
        // of later tests.
        unsetenv("PRINTSUITE_LOCALE");
        ps::sysinfo::overrideVersion(std::nullopt);
        SetThreadUILanguage(0);
        SetThreadLocale(0);
    }
    static void ini(const char16_t* section, const char16_t* key, const char16_t* value)
    {
        // A null value deletes the key, which is how the tables below express a missing entry. A
        // failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, kIni));
    }
    // The product key named by [TWAIN] "Registry", with "Language" unless null.
    static void productKey(const char16_t* language)
    {
        ini(u"TWAIN", u"Registry", kProductKey);
        HKEY key = nullptr;
        // Opens the key when it already exists, so a repeated call replaces "Language". A null
        // language does not remove a value written earlier; that case needs a root without the
        // key.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (language) {
            // Stored without its terminator, as setup writes it.
            std::u16string text(language);
            // The size is in bytes and covers the characters alone: "German" is stored as 12
            // bytes, not 14. The code that reads it cannot count on a stored terminator.
            RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                           static_cast<DWORD>(text.size() * sizeof(WCHAR)));
        }
        RegCloseKey(key);
    }
    static void touch(const std::u16string& path)
    {
        // CreateFileW makes no folders, so makeFolders has to run first for the path's folder.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    static void makeFolders(const std::u16string& folder)
    {
        std::u16string path;
        // Each pass cuts the path at the next backslash and creates that much. "C:\Windows\x"
        // gives "C:", then "C:\Windows", then the whole text, because substr with npos takes
        // everything; npos then ends the loop.
        for (size_t at = 0; at != std::u16string::npos;) {
            size_t next = folder.find(u'\\', at + 1);
            path = folder.substr(0, next);
            // The bare drive "C:" has two characters and is skipped. The result is ignored because
            // the upper folders may already exist.
            if (path.size() > 2) CreateDirectoryW(path.c_str(), nullptr);
            at = next;
        }
    }

    ps::fs::ScopedTestRoot root;
};

TEST(RelayIniPath, EachProgramCutsItsTail)
{
    struct Case {
        const char16_t* module;
        size_t tail;
    } cases[] = {
        {u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTScanRelay.exe", kScanRelayTail.size()},
        {u"D:\\elsewhere\\TSTRelayWatch.exe", kRelayWatchTail.size()},
        {u"C:\\Program Files\\x\\TSTReg64.exe", kRelayRegisterTailLength},
    };
    // The module's folder plays no part: cutting the tail from "TSTRelayWatch.exe" leaves "TST"
    // even under D:\elsewhere, and the ini is always looked for in the Windows folder passed in.
    for (const auto& c : cases) EXPECT_EQ(familyIniPath(u"C:\\Windows", c.module, c.tail), u"C:\\Windows\\TST.ini");
    // A name no longer than its tail has no family.
    EXPECT_EQ(familyIniPath(u"C:\\Windows", u"C:\\x\\Reg64.exe", kRelayRegisterTailLength), u"");
}

TEST_F(RelayConfig, FlagsAreOnOnlyForExactTrue)
{
    struct Case {
        const char16_t* value;  // null: the key is missing
        bool on;
    } cases[] = {{u"TRUE", true}, {u"true", false}, {u"True", false}, {u"1", false}, {u"TRUEX", false},
                 {u"", false},    {nullptr, false}};
    // The comparison is case-sensitive and covers the whole text, so "TRUEX" is off. The null row
    // comes last and deletes the key that the rows before it wrote.
    for (const auto& c : cases) {
        ini(u"TWAIN", u"IsLumoA3", c.value);
        EXPECT_EQ(ReadIniFlag(u"TWAIN", u"IsLumoA3", kIni), c.on) << (c.value ? "set" : "missing");
    }
    // A file that does not exist reads as off, the same as a missing key.
    EXPECT_FALSE(ReadIniFlag(u"TWAIN", u"IsLumoA3", u"C:\\Windows\\missing.ini"));
}

TEST_F(RelayConfig, PlatformCIsTheExactPrefix)
{
    // Asked before any prefix is written, so this covers the missing entry.
    EXPECT_FALSE(IsPlatformC(kIni));
    // The whole value has to match: "skv57001" begins with the accepted text and is still refused,
    // as is the upper-case spelling.
    for (auto [prefix, c] : {std::pair{u"skv5700", true}, {u"SKV5700", false}, {u"skv57001", false}, {u"TST", false}}) {
        ini(u"TWAIN", u"File Prefix", prefix);
        EXPECT_EQ(IsPlatformC(kIni), c);
    }
}

TEST(RelayLanguageTable, RowsAndSystemIdentifiers)
{
    auto rows = RelayLanguages();
    ASSERT_EQ(rows.size(), 31u);
    std::set<LANGID> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row's index equals its position, which lets callers use a language index directly as a
        // subscript, as ManagerLanguageChoice does below.
        EXPECT_EQ(rows[i].index, static_cast<int>(i));
        for (LANGID id : rows[i].systemLanguages) {
            // An identifier in two rows could resolve to only one of them, so the lookup of the
            // other row would fail.
            EXPECT_TRUE(seen.insert(id).second) << id << " listed twice";
            EXPECT_EQ(LanguageIndexOfSystemId(id), rows[i].index) << id;
        }
    }
    // Catalan and Estonian are not listed: English.
    struct Case {
        LANGID id;
        int index;
    } cases[] = {{1035, 13}, {1043, 14}, {3084, 6}, {42, 27}, {0x0C04, 20}, {1027, 1}, {1061, 1}, {0, 1}};
    for (const auto& c : cases) EXPECT_EQ(LanguageIndexOfSystemId(c.id), c.index) << c.id;
    // Rows 13 and 14 keep their own index but share the English suffix, so the suffix alone does
    // not tell which language was chosen.
    EXPECT_EQ(LanguageSuffix(13), u"enus");
    EXPECT_EQ(LanguageSuffix(14), u"enus");
    EXPECT_EQ(LanguageSuffix(5), u"esmx");
    // The values just below and just past the valid range 0 to 30, and one far outside. They fall
    // back to English (1033) instead of reading beyond the table.
    for (int outside : {-1, 31, 1000}) {
        EXPECT_EQ(LanguageSuffix(outside), u"enus");
        EXPECT_EQ(RegisterLanguageId(outside), 1033);
    }
    EXPECT_EQ(RegisterLanguageId(4), 2070);
}

TEST(RelayLanguageTable, RecognisedNamesPerProgram)
{
    struct Case {
        const char16_t* name;
        int manager;
        int registration;
    } cases[] = {
        {u"English", 1, 1},  {u"German", 8, 8},     {u"Finnish", -1, -1}, {u"Dutch", -1, -1},
        {u"Danish", 12, -1}, {u"Slovak", 18, -1},   {u"english", -1, -1}, {u"", -1, -1},
        {u"Azerbaijan", 30, 30}, {u"Simplified_Chinese", 0, 0},
    };
    // -1 means the name is not recognised. The two programs accept different sets: "Danish" and
    // "Slovak" count for the manager only. Finnish and Dutch are refused by both, although their
    // system identifiers 1035 and 1043 do have rows. Case matters.
    for (const auto& c : cases) {
        EXPECT_EQ(ManagerLanguageOfName(c.name), c.manager);
        EXPECT_EQ(RegisterLanguageOfName(c.name), c.registration);
    }
}

// A recognised registry name wins. If the product key exists without a usable name, the UI
// language decides and HasEnglish is not consulted: the "value missing" row has it TRUE and still
// gets Japanese. Only without the key does an exact TRUE choose English; otherwise the UI language
// decides, and an unlisted one gives English.
TEST_F(RelayConfig, ManagerLanguageChoice)
{
    struct Case {
        const char* what;
        bool key;                 // the product key exists
        const char16_t* language; // its "Language" (null: missing)
        const char16_t* hasEnglish;
        const char* uilang;
        int index;
        const char16_t* suffix;
    } cases[] = {
        {"registry German", true, u"German", nullptr, "0x0411", 8, u"de"},
        {"registry Finnish takes the UI language", true, u"Finnish", nullptr, "0x0411", 2, u"ja"},
        {"Finnish UI", true, u"Finnish", nullptr, "1035", 13, u"enus"},
        {"value missing", true, nullptr, u"TRUE", "0x0411", 2, u"ja"},
        {"no key, HasEnglish", false, nullptr, u"TRUE", "0x0411", 1, u"enus"},
        {"no key, HasEnglish lower case", false, nullptr, u"true", "0x0411", 2, u"ja"},
        {"no key, unlisted UI", false, nullptr, nullptr, "0x0425", 1, u"enus"},
        {"registry Dutch, Dutch UI", true, u"Dutch", nullptr, "0x0413", 14, u"enus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root for each row, because the product key made by an earlier row would still be
        // there for the "no key" rows.
        ps::fs::ScopedTestRoot fresh;
        ini(u"TWAIN", u"File Prefix", u"TST");
        ini(u"TWAIN", u"HasEnglish(TST)", c.hasEnglish);
        // Both branches write the "Registry" entry, so the "no key" rows test an absent registry
        // key and not an absent ini entry.
        if (c.key)
            productKey(c.language);
        else
            ini(u"TWAIN", u"Registry", kProductKey);
        // The identifier may be hexadecimal or decimal ("1035"). The final 1 overwrites the
        // previous row's setting.
        setenv("PRINTSUITE_LOCALE", (std::string("uilang=") + c.uilang).c_str(), 1);
        ManagerLanguage chosen = ChooseManagerLanguage(kIni);
        EXPECT_EQ(chosen.index, c.index);
        EXPECT_EQ(chosen.suffix, c.suffix);
        // ManagerLanguageName takes no argument and reports the language just chosen, so it has to
        // be asked after ChooseManagerLanguage.
        EXPECT_EQ(ManagerLanguageName(), RelayLanguages()[static_cast<size_t>(c.index)].name);
    }
}

TEST(RelayLanguagePaths, TemplatesTakeTheSuffix)
{
    // The folder is passed with its trailing backslash; prefix, fixed part, suffix and extension
    // follow it directly.
    EXPECT_EQ(ResourceLibraryPath(u"C:\\Windows\\twain_32\\VEXO\\model1\\", u"TST", u"enus"),
              u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTuipakenus.dll");
    EXPECT_EQ(HelpFilePath(u"C:\\m\\", u"TST", u"ja"), u"C:\\m\\TSTqvhelpja.chm");
    // A prefix holding the placeholder is left alone: only the template's own one is replaced.
    EXPECT_EQ(ResourceLibraryPath(u"C:\\m\\", u"XXXX", u"de"), u"C:\\m\\XXXXuipakde.dll");
}

TEST_F(RelayConfig, RegisterLanguageFollowsInstallLanguageElseSystemLocale)
{
    ini(u"TWAIN", u"File Prefix", u"TST");
    // The two locales differ on purpose: index 8 (German, 0x0407) can come only from the system
    // locale, since the UI language 0x0411 would give 2.
    setenv("PRINTSUITE_LOCALE", "uilang=0x0411;syslang=0x0407", 1);
    productKey(u"Danish");
    // "Danish" is a name the registration program does not recognise, which forces the fallback to
    // the system locale.
    EXPECT_EQ(GetInstallLanguage(kIni), -1);
    EXPECT_EQ(ChooseRegisterLanguage(kIni), 8);
    EXPECT_EQ(GetThreadUILanguage(), 1031);
    std::string log = ps::debug::contents();
    EXPECT_NE(log.find("GetInstallLanguage lanid is -1"), std::string::npos) << log;
    // The first number is decimal and the second hexadecimal without a prefix: 1031 and 407 are
    // the same identifier.
    EXPECT_NE(log.find("SetUILanguage()lanid is 1031  oslanid is 407"), std::string::npos) << log;

    productKey(u"Portuguese");
    EXPECT_EQ(ChooseRegisterLanguage(kIni), 4);
    EXPECT_EQ(GetThreadUILanguage(), 2070);

    // Before version 6 the identifier becomes the thread locale instead.
    ps::sysinfo::overrideVersion(ps::sysinfo::WindowsVersion{5, 1, 2600});
    // Clears the 2070 set by the previous choice. The last check can then show that the UI
    // language still comes from the environment and was not touched.
    SetThreadUILanguage(0);
    productKey(u"German");
    EXPECT_EQ(ChooseRegisterLanguage(kIni), 8);
    EXPECT_EQ(GetThreadLocale(), 1031u);
    EXPECT_EQ(GetThreadUILanguage(), 0x0411);
}

TEST_F(RelayConfig, SiblingFinderStopsAtTheFirstEmptyPushFolder)
{
    const std::u16string vexo = u"C:\\Windows\\twain_32\\VEXO\\";
    ini(u"TWAIN", u"File Prefix", u"TST");
    WCHAR found[260];
    EXPECT_EQ(GetScanRelayPath(kIni, found), 0);
    // The buffer was not initialised, so this shows that a failed search still leaves an empty
    // string in it.
    EXPECT_EQ(found[0], u'\0');

    // "Push1" empty, "Push2" set: only the prefix folder is tried.
    makeFolders(vexo + u"model2");
    touch(vexo + u"model2\\TSTScanRelay.exe");
    ini(u"ScanRelay", u"Push2", u"model2");
    EXPECT_EQ(GetScanRelayPath(kIni, found), 0);

    // The folder model1 is never created. A "Push" entry that is set but leads to no file is
    // passed over, and the search goes on to "Push2".
    ini(u"ScanRelay", u"Push1", u"model1");
    EXPECT_EQ(GetScanRelayPath(kIni, found), 1);
    EXPECT_EQ(std::u16string(found), vexo + u"model2\\TSTScanRelay.exe");
    // The file part keeps the prefix; the other program is looked for by its own name.
    EXPECT_EQ(GetRelayWatchPath(kIni, found), 0);

    // The folder named after the prefix is tried before the "Push" folders, so this copy now wins
    // over the one in model2.
    makeFolders(vexo + u"TST");
    touch(vexo + u"TST\\TSTScanRelay.exe");
    touch(vexo + u"model2\\TSTRelayWatch.exe");
    EXPECT_EQ(GetScanRelayPath(kIni, found), 1);
    EXPECT_EQ(std::u16string(found), vexo + u"TST\\TSTScanRelay.exe");
    // The search goes by file, not by folder: TST exists but lacks this program, so model2
    // supplies it.
    EXPECT_EQ(GetRelayWatchPath(kIni, found), 1);
    EXPECT_EQ(std::u16string(found), vexo + u"model2\\TSTRelayWatch.exe");
}

TEST_F(RelayConfig, SettingsPathCreatesBothFolders)
{
    ini(u"TWAIN", u"Setting Folder", u"\\VEXO");
    // "Setting Path" repeats "Setting Folder", adds the second level and ends with a backslash, so
    // the file name is appended without a separator.
    ini(u"TWAIN", u"Setting Path", u"\\VEXO\\model1\\");
    std::u16string path = ScanRelaySettingsPath(kIni);
    WCHAR appData[260] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData), S_OK);
    EXPECT_EQ(path, std::u16string(appData) + u"\\VEXO\\model1\\scanrelay_settings.dat");
    EXPECT_NE(GetFileAttributesW((std::u16string(appData) + u"\\VEXO\\model1").c_str()), INVALID_FILE_ATTRIBUTES);
    // A second call finds the folders there.
    EXPECT_EQ(ScanRelaySettingsPath(kIni), path);
}

}  // namespace
}  // namespace common::relay
