// Message boxes: a record of each box, and a CBT hook that relabels the box before it shows.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/message_box.h"
#include "fs/test_root.h"
#include "sync/thread.h"
#include "ui/dialog.h"
#include "ui/hooks.h"
#include "ui/window.h"

namespace {

HHOOK g_hook = nullptr;

// As a setup program does: the first button reads "Install" and the caption names the product.
LRESULT relabel(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        auto box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, u"Install");
        SetWindowTextW(box, u"Printer Setup");
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

TEST(MessageBoxes, ACbtHookRelabelsTheBoxAndTheRecordShowsIt)
{
    ps::fs::ScopedTestRoot root;
    ps::message_box::clearRecords();
    ps::debug::clear();
    g_hook = SetWindowsHookExW(WH_CBT, relabel, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    ps::message_box::queueAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"Install the driver now?", u"Setup", MB_OKCANCEL | MB_RTLREADING), IDCANCEL);
    UnhookWindowsHookEx(g_hook);
    EXPECT_EQ(MessageBoxW(nullptr, u"Done.", u"Setup", MB_OK), IDOK);

    auto records = ps::message_box::records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].caption, u"Printer Setup");
    EXPECT_EQ(records[0].text, u"Install the driver now?");
    EXPECT_EQ(records[0].buttons, (std::vector<std::u16string>{u"Install", u"Cancel"}));
    EXPECT_EQ(records[0].flags, MB_OKCANCEL | MB_RTLREADING);
    EXPECT_EQ(records[0].answer, IDCANCEL);
    EXPECT_EQ(records[1].caption, u"Setup");  // without the hook nothing changes
    EXPECT_EQ(records[1].buttons, (std::vector<std::u16string>{u"OK"}));
    EXPECT_NE(ps::debug::contents().find("MessageBox(0x100001) Printer Setup: Install the driver now?"), std::string::npos);
}
