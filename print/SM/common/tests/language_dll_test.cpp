// ChooseLanguageDll: the user's UI language to the resource library beside the installed program.
#include <gtest/gtest.h>

#include "base/text.h"
#include "nls/locale.h"
#include "process/process.h"
#include "smcommon/language_dll.h"

namespace {

TEST(LanguageDll, LanguagesChooseTheirLibraryBesideTheProgram)
{
    // The library is looked for beside the program, so this path supplies the folder expected in
    // every case.
    ps::process::setOwnProgramPath(u"C:\\Windows\\System32\\VEXO\\krm7300\\StatusWatch.exe");
    struct Case {
        LANGID id;
        const char16_t* file;
    };
    // Both Swedish ids, 0x041D and 0x081D, give "sv", whereas 0x540A has a regional suffix,
    // "esmx". Ids without a library of their own, such as 0x0411, fall back to "enus".
    const Case cases[] = {
        {0x041F, u"StatusWatchtr.dll"},   {0x0C04, u"StatusWatchenus.dll"}, {0x048D, u"StatusWatchenus.dll"},
        {0x081D, u"StatusWatchsv.dll"},   {0x041D, u"StatusWatchsv.dll"},   {0x540A, u"StatusWatchesmx.dll"},
        {0x0812, u"StatusWatchko.dll"},   {0x0814, u"StatusWatchno.dll"},   {0x0804, u"StatusWatchzhcn.dll"},
        {0x043F, u"StatusWatchkz.dll"},   {0x0411, u"StatusWatchenus.dll"},
    };
    for (const Case& c : cases) {
        ps::nls::setUserUiLanguage(c.id);
        // ChooseLanguageDll is not told the buffer's size and may write up to 260 units,
        // terminator included.
        WCHAR path[260] = {};
        ChooseLanguageDll(path);
        EXPECT_EQ(ps::wview(path), u"C:\\Windows\\System32\\VEXO\\krm7300\\" + std::u16string(c.file)) << std::hex << c.id;
    }
    // Both overrides are set outside the test object, so they are cleared here to keep them from
    // later tests.
    ps::nls::setUserUiLanguage(std::nullopt);
    ps::process::setOwnProgramPath(std::nullopt);
}

}  // namespace
