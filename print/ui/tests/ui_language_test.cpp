// The user-interface language: locale names, suffixes, the registry override and the help file name.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "driverui/ui_language.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "nls/locale.h"
#include "registry/registry.h"

namespace driverui {
namespace {

// Checks how a language identifier turns into a locale name and a library ending, and how a suffix
// in the registry overrides it. The table test makes each identifier the user's language and asks
// for the ending under a driver name without a registry entry, so the language alone decides.
// RegistrySuffix stores a suffix for the driver and follows it into the library ending and the
// help file name. The chosen language outlasts a single call, so both tests reset it with nullopt
// at the end.
TEST(UiLanguage, LanguageIdentifiersToLocaleNamesAndSuffixes)
{
    struct Case {
        LANGID id;
        const char16_t* locale;  // null: no locale name
        const char16_t* suffix;
    };
    // The low ten bits are the language and the upper six its variant: 0x040A, 0x0C0A and 0x540A
    // are all language 0x0A and share "esmx". Chinese is told apart by variant, and 0x0C04 falls
    // back to "enus" although it has a locale name.
    const Case cases[] = {
        {0x0409, u"enUS", u"enus"}, {0x0804, u"zhCN", u"zhcn"}, {0x0404, u"zhTW", u"zhtw"},
        {0x0C04, u"zhHK", u"enus"}, {0x0C0A, u"esES", u"esmx"}, {0x040A, u"esES", u"esmx"},
        {0x540A, u"esUS", u"esmx"}, {0x0812, u"koJO", u"ko"},   {0x0814, u"noNY", u"no"},
        {0x2C01, u"arJO", u"ar"},   {0x0807, u"deCH", u"de"},   {0x043F, u"kkKZ", u"kz"},
        {0x0411, u"jaJP", u"enus"}, {0x0000, u"NEUT", u"enus"}, {0x0017, nullptr, u"enus"},
        {0x3809, nullptr, u"enus"}, {0x0009, nullptr, u"enus"},
    };
    for (const Case& c : cases) {
        auto locale = LocaleNameOfLangId(c.id);
        if (c.locale) {
            ASSERT_TRUE(locale) << std::hex << c.id;
            EXPECT_EQ(*locale, c.locale) << std::hex << c.id;
        } else {
            EXPECT_FALSE(locale) << std::hex << c.id;
        }
        ps::nls::setUserUiLanguage(c.id);
        std::u16string ending;
        // Falling back to "enus" counts as success too, even for identifiers without a locale
        // name.
        EXPECT_TRUE(GetLanguageSuffix(u"No registry entry", ending));
        EXPECT_EQ(ending, std::u16string(c.suffix) + u".dll") << std::hex << c.id;
    }
    ps::nls::setUserUiLanguage(std::nullopt);
    EXPECT_TRUE(DecimalComma());  // "ar" was chosen above
    EXPECT_TRUE(RightToLeftUi());
}

class RegistrySuffix : public ::testing::Test {
protected:
    void setSuffix(const char16_t* suffix)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VEXO KRM7300ADN Series", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::u16string value(suffix);
        // The size is in bytes and includes the terminator: "de" is (2 + 1) * 2 = 6.
        RegSetValueExW(key, u"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2));
        RegCloseKey(key);
    }
    ps::fs::ScopedTestRoot root;
};

TEST_F(RegistrySuffix, SetupsSuffixChoosesTheLibraryAndTheHelpFile)
{
    // The user's language is English, so a German ending can come from the registry entry alone.
    ps::nls::setUserUiLanguage(0x0409);
    setSuffix(u"de");
    std::u16string ending;
    ASSERT_TRUE(GetLanguageSuffix(u"VEXO KRM7300ADN Series", ending));
    EXPECT_EQ(ending, u"de.dll");

    const std::u16string folder = u"C:\\drivers\\3\\";
    ASSERT_TRUE(CreateDirectoryW(u"C:\\drivers", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\drivers\\3", nullptr));
    // The files stay empty, because the choice of a help file depends on whether it exists and not
    // on what it holds.
    auto touch = [](const std::u16string& path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    };
    std::u16string help;
    BuildHelpFileName(u"VEXO KRM7300ADN Series", folder, help);
    // With no help file in the folder the English name is still returned. The result begins with a
    // backslash and leaves out the folder.
    EXPECT_EQ(help, u"\\krm7300gdiuienus.chm");
    touch(folder + u"krm7300gdiui.chm");
    BuildHelpFileName(u"VEXO KRM7300ADN Series", folder, help);
    EXPECT_EQ(help, u"\\krm7300gdiui.chm");
    touch(folder + u"krm7300gdiuide.chm");
    // Files are added from the least to the most preferred and none is removed, so each new answer
    // shows that its name wins over those already there.
    BuildHelpFileName(u"VEXO KRM7300ADN Series", folder, help);
    EXPECT_EQ(help, u"\\krm7300gdiuide.chm");

    // Without the registry entry the locale name decides: "enUS", then its language part "en".
    touch(folder + u"krm7300gdiuien.chm");
    // The German file is still in the folder but is passed over, as this driver name has no suffix
    // entry.
    BuildHelpFileName(u"Another driver", folder, help);
    EXPECT_EQ(help, u"\\krm7300gdiuien.chm");
    // The language would otherwise carry over into tests that run later in this process.
    ps::nls::setUserUiLanguage(std::nullopt);
}

}  // namespace
}  // namespace driverui
