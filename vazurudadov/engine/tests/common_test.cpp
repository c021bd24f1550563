// Setup's process-wide values and tables: the package folder, the language table, interface texts,
// the 64-bit test and the right-to-left rule.
#include <gtest/gtest.h>

#include "base/message_box.h"
#include "base/text.h"
#include "nls/locale.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "sysinfo/sysinfo.h"
#include "uicontrols/heading_text.h"

using namespace ps::setup;

// Checks setup values that depend on process-wide state: the UI language, the program path, the
// loaded settings and the native architecture. The tests set that state through hooks, compare the
// results, and reset it at the end so that later tests start clean. The text tests load settings
// first and then call ReadHeadingText, since the heading is taken from the settings before
// LoadResText puts it into a text. The right-to-left check needs no such setup.
TEST(LanguageTable, EveryRowAndTheFallback)
{
    struct Row {
        std::u16string_view name;
        std::vector<LANGID> ids;
    };
    // The low ten bits of a LANGID are the primary language, and these rows show that they do not
    // decide alone: 0x0804 and 0x0404 share primary 0x04 but give different Chinese names, and
    // 0x080A is Spanish while 0x040A falls back to English.
    const Row rows[] = {
        {u"Arabic", {0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801, 0x2C01, 0x3001,
                     0x3401, 0x3801, 0x3C01, 0x4001}},
        {u"Simplified_Chinese", {0x0804}},
        {u"Traditional_Chinese", {0x0404, 0x0C04, 0x1404}},
        {u"English", {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3409,
                      0x4009, 0x4409, 0x4809, 0x0413, 0x0421, 0x0425, 0x0426, 0x0427}},
        {u"French", {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}},
        {u"Italian", {0x0410, 0x0810}},
        {u"Japanese", {0x0411}},
        {u"Russian", {0x0419, 0x042C}},
        {u"Ukrainian", {0x0422}},
        {u"Kazakh", {0x043F}},
        {u"Spanish", {0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A, 0x2C0A, 0x300A, 0x340A,
                      0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A}},
        {u"Norwegian", {0x0414, 0x0814}},
        {u"Swedish", {0x041D, 0x081D}},
        {u"Hebrew", {0x040D}},
        {u"German", {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
        {u"Turkish", {0x041F}},
        {u"Polish", {0x0415}},
        {u"Portuguese", {0x0416, 0x0816}},
        {u"Korean", {0x0412}},
        {u"Romanian", {0x0418}},
        {u"Bulgarian", {0x0402}},
        {u"Czech", {0x0405}},
        {u"Greek", {0x0408}},
        {u"Hungarian", {0x040E}},
        {u"Slovak", {0x041B}},
        {u"Thai", {0x041E}},
        {u"Vietnamese", {0x042A}},
        {u"Danish", {0x0406}},
        {u"English", {0x040B /* Finnish */, 0x040A /* traditional Spanish sort */, 0x0000, 0xFFFF}},
    };
    for (const Row& row : rows)
        for (LANGID id : row.ids) EXPECT_EQ(languageNameOf(id), row.name) << std::hex << id;
    // 0x042C shares no primary language with 0x0419, so "Russian" can only come from the table's
    // own row for it.
    ps::nls::setUserUiLanguage(0x042C);
    WCHAR name[128];
    GetUILanguageName(name);
    EXPECT_EQ(std::u16string(name), u"Russian");
    ps::nls::setUserUiLanguage(std::nullopt);
}

TEST(PackageFolder, TheFolderAboveTheProgramsFolder)
{
    struct Case {
        std::u16string_view program, package;
    };
    // The file name and its folder go, and the backslash before them stays. A doubled backslash
    // counts as one separator, and a bare file name has no folder above it, which gives an empty
    // result.
    for (const Case& c : {Case{u"D:\\pkg\\Setup\\setup.exe", u"D:\\pkg\\"}, Case{u"C:\\a\\b\\setup.exe", u"C:\\a\\"},
                          Case{u"C:\\a\\b\\\\setup.exe", u"C:\\a\\"}, Case{u"setup.exe", u""}}) {
        setProgramPath(std::u16string(c.program));
        // The package folder is worked out from the program path, so this has to follow every
        // change of that path.
        InitModuleDir();
        EXPECT_EQ(packageFolder(), c.package) << ps::to_utf8(c.program);
    }
    setProgramPath(u"");
}

// The program's own table serves until a language library is made current; the installation progress
// texts are only in the libraries, so that page shows the language's texts or none.
TEST(LoadResText, ProgramsOwnTableWithoutTheProgressTexts)
{
    ASSERT_TRUE(loadSetupCfgBytes("<SERTUP_INFO/>"));
    ::ReadHeadingText();
    struct Case {
        UINT id;
        const char* text;  // nullptr: not in the program's table
    };
    const Case cases[] = {
        {158, "下一步"}, {235, "端口"}, {243, "Tavrin扫描应用软件"}, {369, "(Wi-Fi)\r\n"},
        {334, "如果按钮显示”未连接“，请点击\t     查看动画，为您演示如何连接"},
        {390, "安装OCR"}, {207, nullptr}, {375, nullptr}, {376, nullptr}, {377, nullptr}, {381, nullptr},
    };
    for (const Case& c : cases) {
        // The preset text shows whether LoadResText wrote at all: an id without a text must leave
        // "none" in place, which is what a nullptr case expects.
        WCHAR buffer[kResTextSize] = u"none";
        LoadResText(c.id, buffer);
        EXPECT_EQ(ps::to_utf8(buffer), c.text ? c.text : "none") << c.id;
    }
    unloadSetupCfg();
}

TEST(LoadResText, HeadingTextInPlaceAndTheBufferLimit)
{
    ASSERT_TRUE(loadSetupCfgBytes("<SERTUP_INFO><Headingline><Content>KRM7300</Content></Headingline></SERTUP_INFO>"));
    ::ReadHeadingText();
    WCHAR buffer[kResTextSize];
    LoadResText(351, buffer);
    EXPECT_EQ(ps::to_utf8(buffer), "恭喜，您已经完成 KRM7300 打印机驱动安装。");
    LoadResText(203, buffer);
    EXPECT_EQ(ps::to_utf8(buffer), "文件拷贝失败。");

    std::u16string kept = u"kept";
    std::copy(kept.begin(), kept.end() + 1, buffer);  // with its terminator
    // An unknown id must leave the buffer as it was, not empty it.
    LoadResText(9999, buffer);
    EXPECT_EQ(std::u16string(buffer), u"kept");
    // Nothing is compared here; the call only has to return when given no buffer.
    LoadResText(351, nullptr);

    // The heading alone is longer than the buffer, so the cut falls inside it and the words after
    // it are lost.
    std::string longHeading(600, 'H');
    ASSERT_TRUE(loadSetupCfgBytes("<SERTUP_INFO><Headingline><Content>" + longHeading +
                                  "</Content></Headingline></SERTUP_INFO>"));
    ::ReadHeadingText();
    LoadResText(351, buffer);
    EXPECT_EQ(ps::wlen(buffer), 511u);
    // Nine characters, the blank included, stand before the heading, so 502 of the 600 letters
    // remain; the terminator takes the buffer's last place.
    EXPECT_EQ(ps::to_utf8(buffer), "恭喜，您已经完成 " + std::string(511 - 9, 'H'));

    ASSERT_TRUE(loadSetupCfgBytes("<SERTUP_INFO/>"));
    ::ReadHeadingText();
    // An absent heading leaves the blanks on both sides of its place, hence two in a row.
    EXPECT_EQ(ps::to_utf8(loadResText(351)), "恭喜，您已经完成  打印机驱动安装。");
    unloadSetupCfg();
}

TEST(Is64BitWindows, AmdSixtyFourHereIntelThroughTheHook)
{
    // This reads the real architecture of the machine, so the test needs a 64-bit Windows
    // environment; the cases after it use the override.
    EXPECT_TRUE(Is64BitWindows());
    ps::sysinfo::overrideNativeArchitecture(PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_FALSE(Is64BitWindows());
    ps::sysinfo::overrideNativeArchitecture(6);  // IA64
    EXPECT_TRUE(Is64BitWindows());
    ps::sysinfo::overrideNativeArchitecture(std::nullopt);
}

TEST(RightToLeft, ExactArabicAndHebrewOnly)
{
    struct Case {
        std::u16string_view language;
        bool rtl;
    };
    // The name is compared exactly: another case, a trailing blank or a longer name gets no
    // right-to-left flags. Where they are added, the flags passed in are kept.
    for (const Case& c : {Case{u"Arabic", true}, Case{u"Hebrew", true}, Case{u"hebrew", false}, Case{u"Arabic ", false},
                          Case{u"Arabic_Saudi", false}, Case{u"English", false}, Case{u"", false}})
        EXPECT_EQ(rightToLeftType(MB_OK | MB_ICONWARNING, c.language),
                  c.rtl ? MB_OK | MB_ICONWARNING | MB_RTLREADING | MB_RIGHT : MB_OK | MB_ICONWARNING)
            << ps::to_utf8(c.language);
}
