// The device page's reading behind the progress dialog, in process against a fake printer on the
// virtual clock: a printer that stops answering after the first read.
#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <thread>

#include "../acl/acl_fixture.h"
#include "../record_fixture.h"
#include "base/handle.h"
#include "base/message_box.h"
#include "clock/time.h"
#include "driverui/device_page.h"
#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "fs/paths.h"
#include "module/activation.h"
#include "module/library.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/propsheet.h"
#include "ui/window.h"

namespace {

// The id-echo templates loaded from inside the sandbox, with the progress dialog's strings.
class DeviceReading : public acltest::AclFixture {
protected:
    void SetUp() override
    {
        AclFixture::SetUp();
        auto folder = ps::fs::toHostPath(u"C:\\Pack");
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        std::filesystem::copy_file(ID_ECHO_PACK, *folder / "krm7300gdiuitest.dll.so");
        ctx_.resourceLibrary = LoadLibraryW(u"C:\\Pack\\krm7300gdiuitest.dll");
        ASSERT_NE(ctx_.resourceLibrary, nullptr) << GetLastError();
        ctx_.printer = handle_;
        ctx_.resources = std::make_shared<driverui::testing::FakeResources>(
            std::map<UINT, std::u16string>{{6414, u"S6414"}, {6885, u"S6885"}, {6886, u"S6886"}, {2060, u"S2060"}, {5079, u"S5079"}});
        ps::message_box::clearRecords();
    }
    void TearDown() override
    {
        if (ctx_.resourceLibrary) FreeLibrary(ctx_.resourceLibrary);
        AclFixture::TearDown();
    }

    driverui::UiContext ctx_;
};

// Every read after the auto power-off query goes unanswered. The dialog gives up at 15 s, the page keeps
// the auto power-off values the worker finished, and the worker, still waiting on the printer, outlives
// the dialog and the sheet's handle without touching either.
TEST_F(DeviceReading, DialogGivesUpAtFifteenSecondsAndThePageTakesWhatFinished)
{
    fakeprinter::DeviceState state = printer_->state();
    state.autoOffEnabled = 1;
    state.autoOffTime = 8;
    state.autoOffCondition = 1;
    state.sleepTime = 30;
    printer_->setState(state);
    script("ff83 silent\nff87 silent\nff97 silent\nffad silent\nff9c silent\nfe12 silent\n");
    ctx_.deviceSettings.sleepTime = 7;

    // The holder uses the clock but waits off it until the answered read is over, so the auto clock
    // cannot jump past the fake printer's answer; then it waits on the clock and time runs.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::latch holding(1);
    std::thread holder([&] {
        ps::clock::useVirtual(ps::clock::toFileTime(FILETIME{0, 0x01DB0000}), ps::clock::Mode::Auto);
        holding.count_down();
        printer_->waitForConversations(1);
        WaitForSingleObject(release, INFINITE);
    });
    holding.wait();

    const ULONGLONG before = GetTickCount64();
    INT_PTR result = driverui::RunModalDialog(ctx_.resourceLibrary, 1139, nullptr, driverui::DeviceProgressDlgProc,
                                              reinterpret_cast<LPARAM>(&ctx_));
    const ULONGLONG spent = GetTickCount64() - before;
    SetEvent(release);
    holder.join();

    EXPECT_EQ(result, 0);
    // The dialog's own 15 s. Under ThreadSanitizer the auto clock was once seen to run 8.7 s on before
    // the dialog's timer was set, so the check is that it never gives up early and does give up.
    EXPECT_GE(spent, 15'000u);
    EXPECT_LT(spent, 30'000u);
    EXPECT_EQ(ctx_.deviceSettings.autoOffEnabled, 1);
    EXPECT_EQ(ctx_.deviceSettings.autoOffTime, 8);
    EXPECT_EQ(ctx_.deviceSettings.autoOffCondition, 1);
    EXPECT_EQ(ctx_.deviceSettings.sleepTime, 7);
    auto boxes = ps::message_box::records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"S6414");
    EXPECT_EQ(boxes[0].text, u"S6886");

    // The sheet closes its handle while the worker still waits; the worker ends on its own.
    ClosePrinter(handle_);
    handle_ = nullptr;
    driverui::WaitForDeviceReading();
    ps::clock::useReal();
    CloseHandle(release);

    // Seven conversations of one request each, in the worker's order.
    ASSERT_TRUE(printer_->waitForConversations(7));
    std::vector<std::string> commands;
    for (const std::string& line : printer_->conversations()) {
        if (line.starts_with("ctl")) continue;
        ASSERT_EQ(line.substr(0, acltest::kPrologue.size()), acltest::kPrologue) << line;
        EXPECT_EQ(line.find(acltest::kPrologue, 1), std::string::npos) << line;
        commands.push_back(line.substr(acltest::kPrologue.size() + 4, 4));
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"ff21", "ff83", "ff87", "ff97", "ffad", "ff9c", "fe12"}));
}

// Sets or clears the queue's "work offline" attribute, as `spoolctl status` does.
void setOffline(HANDLE printer, bool offline)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed)) << GetLastError();
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = offline ? (info->Attributes | 0x400) : (info->Attributes & ~0x400u);
    ASSERT_TRUE(SetPrinterW(printer, 2, buffer.data(), 0)) << GetLastError();
}

// A page opened while the queue was offline read nothing. Once the queue is online, Apply sends the one
// value the user chose and none of the values nobody read.
TEST_F(DeviceReading, PageOpenedOfflineSendsOnlyTheChosenSleepTime)
{
    setenv("PRINTSUITE_TOKEN", "admin", 1);
    setOffline(handle_, true);
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.lParam = reinterpret_cast<LPARAM>(&ctx_);
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&classes);
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(driverui::CreateUiActivationContext(), &cookie));
    HWND sheet = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    HWND page = CreateDialogParamW(ctx_.resourceLibrary, MAKEINTRESOURCEW(651), sheet, driverui::DevicePageProc,
                                   reinterpret_cast<LPARAM>(&sheetPage));
    DeactivateActCtx(0, cookie);
    ASSERT_NE(page, nullptr) << GetLastError();
    HWND sleepList = GetDlgItem(page, 1393);
    ASSERT_NE(sleepList, nullptr);
    EXPECT_TRUE(GetWindowLongW(sleepList, GWL_STYLE) & WS_VISIBLE);  // the device controls are offered

    // Sleep time 15 (the third entry), chosen while offline: the busy box, nothing sent.
    SendMessageW(sleepList, CB_SETCURSEL, 2, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1393, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sleepList));
    auto boxes = ps::message_box::records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption + u": " + boxes[0].text, u"S2060: S5079");

    setOffline(handle_, false);
    PSHNOTIFY apply{};
    apply.hdr.hwndFrom = nullptr;
    apply.hdr.code = PSN_APPLY;
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    DestroyWindow(sheet);
    unsetenv("PRINTSUITE_TOKEN");

    // SetSleepTime 15, then only the auto power-off's enabled query: no silent printing, no toner saving,
    // no device block, no auto power-off value.
    ASSERT_TRUE(printer_->waitForConversations(2));
    auto all = printer_->conversations();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], acltest::kPrologue + "00acff82000f" + std::string(20, '0') + acltest::kExit);
    EXPECT_EQ(all[1].substr(acltest::kPrologue.size() + 4, 4), "ff21");
    EXPECT_EQ(ps::message_box::records().size(), 1u);
}

}  // namespace
