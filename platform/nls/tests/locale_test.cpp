// GetLocaleInfoW's country number: the hook, PRINTSUITE_LOCALE, the buffer protocol and the unreadable mode.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/errors.h"
#include "base/text.h"
#include "nls/locale.h"

namespace {

// Checks the locale calls through their public functions, steering them with the hooks and the
// environment. The settings are process-wide, so the fixture clears the country hook, the
// unreadable mode and PRINTSUITE_LOCALE after each test; a test that changes anything else has to
// restore it itself. read() fetches the country text with a buffer of ample size and turns a
// failure into a marker string that cannot match a number.
class Country : public ::testing::Test {
protected:
    void TearDown() override
    {
        ps::nls::setUserCountry(std::nullopt);
        ps::nls::setCountryUnreadable(false);
        unsetenv("PRINTSUITE_LOCALE");
    }
    static std::u16string read()
    {
        WCHAR buf[16] = {};
        int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 16);
        return n > 0 ? std::u16string(buf) : u"<fail>";
    }
};

TEST_F(Country, EnvironmentSettingNamesTheCountryAmongOtherKeys)
{
    // The blanks before "country" and after 55 must be trimmed for the key to match and the number
    // to parse.
    setenv("PRINTSUITE_LOCALE", "uilang=0x0407; country=55 ;shortdate=dd.MM.yyyy", 1);
    EXPECT_EQ(read(), u"55");
    EXPECT_EQ(ps::nls::localeSetting("shortdate"), "dd.MM.yyyy");
    EXPECT_EQ(ps::nls::localeSetting("missing"), std::nullopt);
}

TEST_F(Country, TestHookWinsOverTheEnvironment)
{
    setenv("PRINTSUITE_LOCALE", "country=55", 1);
    ps::nls::setUserCountry(599);
    EXPECT_EQ(read(), u"599");
}

TEST_F(Country, MalformedSettingAndUnreadableModeFailWithInvalidData)
{
    // No digits at all, a stray letter after the first digit, and a number that parses but is
    // negative.
    for (const char* bad : {"country=", "country=4x9", "country=-1"}) {
        setenv("PRINTSUITE_LOCALE", bad, 1);
        SetLastError(0);
        WCHAR buf[16];
        EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 16), 0) << bad;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << bad;
    }
    unsetenv("PRINTSUITE_LOCALE");
    ps::nls::setCountryUnreadable(true);
    SetLastError(0);
    // Even a size query fails, because the country is looked up before the buffer length is
    // considered.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(Country, WithoutSettingTheHostPaperChoosesLetterOrA4World)
{
    // LC_ALL overrides LC_PAPER and LANG, so the machine's own settings cannot change the result.
    setenv("LC_ALL", "C", 1);  // glibc's C locale uses A4 paper
    EXPECT_EQ(read(), u"49");
    unsetenv("LC_ALL");
}

TEST_F(Country, UiLanguageFromSettingHookOrDefault)
{
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    setenv("PRINTSUITE_LOCALE", "country=49;uilang=0x0C04", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0C04);
    setenv("PRINTSUITE_LOCALE", "uilang=1031", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1031);
    // One bit too wide for a LANGID, so the default comes back.
    setenv("PRINTSUITE_LOCALE", "uilang=0x1FFFF", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    ps::nls::setUserUiLanguage(0x0401);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0401);
    // TearDown does not clear this hook; left set, it would decide the language in later tests.
    ps::nls::setUserUiLanguage(std::nullopt);
}

TEST_F(Country, SystemLocaleIsItsOwnSetting)
{
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
    // 1035 is 0x040B and 0x0407 is 1031: two different values show that neither setting is read
    // for the other.
    setenv("PRINTSUITE_LOCALE", "uilang=1035;syslang=0x0407", 1);
    EXPECT_EQ(GetSystemDefaultLCID(), 1031u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1035);
}

TEST_F(Country, SizeQueryAndShortBuffer)
{
    ps::nls::setUserCountry(49);
    // Two digits and the terminating null.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 3);
    WCHAR two[2];
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, two, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    SetLastError(0);
    // The buffer is still too short, yet the unknown type is reported, as it is checked first.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x1234, two, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
