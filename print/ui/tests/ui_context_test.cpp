// The UI context of a queue and the resource library candidates of a language.
#include <gtest/gtest.h>

#include "driverui/resource_library.h"
#include "driverui/ui_context.h"
#include "fs/test_root.h"
#include "record_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace driverui {
namespace {

TEST(UiResourceLibrary, CandidatesInOrderForALanguageWithoutItsLibrary)
{
    auto names = UiResourceCandidates(u"C:\\drv\\", u"ru.dll");
    EXPECT_EQ(names[0], u"C:\\drv\\krm7300gdiuiru.dll");
    EXPECT_EQ(names[1], u"C:\\drv\\krm7300gdiuiui.dll");   // "ru.dll" has six characters: nothing of it stays
    EXPECT_EQ(names[2], u"C:\\drv\\krm7300gdiuienus.dll");
    EXPECT_EQ(names[3], u"C:\\drv\\krm7300gdiuizhcn.dll");
    EXPECT_EQ(UiResourceCandidates(u"", u"esmx.dll")[1], u"krm7300gdiuiuies.dll");
}

TEST(UiContextOfAQueue, NoContextWithoutThePictureLibraryOrTheQueue)
{
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    ASSERT_TRUE(ps::spool::addDriver(u"VEXO KRM7300ADN Series", u"krm7300gdi.dll", u"krm7300gdiui.dll"));
    ASSERT_TRUE(ps::spool::addQueue(u"Test Queue", u"VEXO KRM7300ADN Series", u"FILE:"));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Test Queue"), &printer, nullptr));
    // This program's folder holds no picture library: the context is refused.
    EXPECT_EQ(GetUiContext(printer, nullptr), nullptr);
    ClosePrinter(printer);
    EXPECT_EQ(GetUiContext(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace driverui
