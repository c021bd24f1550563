// The status handling as one decision table: a prepared section and a row in, the section key by key
// and exactly one pop-up action out (a start, 1031(0), 1031(1), 1030(0) or nothing).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "common/status_file.h"
#include "fs/test_root.h"
#include "section_reader.h"
#include "statusmonitor/monitor_ids.h"
#include "statusmonitor/panel_kind.h"
#include "statusmonitor/printer_status.h"
#include "statusmonitor/query_state.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace {

using Keys = std::map<std::string, std::string>;
// Serves as the section name in the status file and as the start of the pop-up's title, which is
// "Page Marks - Printer Status".
constexpr char16_t kPrinter[] = u"Page Marks";
constexpr char16_t kSuffix[] = u" - Printer Status";
constexpr char16_t kComputer[] = u"OFFICE-PC";

// Start is seen through the handler's callback, the other actions as messages to the pop-up
// window. StatusChange and TonerRefresh are the same message and differ only in wParam.
enum class Out { Nothing, Start, StatusChange, TonerRefresh, Close };

// One row of the table, filled by position. The two fields with defaults come last so that most
// rows can leave them out; a lone 1 at the end of a row is the error flag.
struct Case {
    const char* name;
    Keys before;
    uint16_t statusClass, value;
    LPARAM want;
    bool popup;
    Out out;
    Keys after;  // the whole section afterwards
    uint8_t errorFlag = 0;
    uint8_t blackRemain = 40;
};

// The remaining toner is 80, 70, 60 and 40 in the order cyan, magenta, yellow, black. steady() and
// kFresh repeat these numbers as text, so a change here has to be made there too.
_ITEMDATA makeRow(const Case& c)
{
    _ITEMDATA row{};
    SetField(row.printerName, kPrinter);
    SetField(row.port, u"USB001");
    SetField(row.model, u"VEXO KRM7300ADN");
    row.statusClass = c.statusClass;
    row.statusValue = c.value;
    row.errorFlag = c.errorFlag;
    const uint8_t remain[4] = {80, 70, 60, c.blackRemain};
    std::copy(remain, remain + 4, row.tonerRemain);
    return row;
}

// A section that already holds what a row of this state writes, so that nothing counts as a change.
Keys steady(uint16_t statusClass, uint16_t value, Keys more = {})
{
    // The keys in more replace those built here. Passing CTonerRemain 81, for example, makes cyan
    // the only key that differs from the row's 80. "ShowDlgAgain" is left out, so it appears in an
    // expected section only where a case names it.
    Keys k = {{"Status", std::to_string(statusClass)}, {"ValueCode", std::to_string(value)}, {"CTonerRemain", "80"},
              {"MTonerRemain", "70"}, {"YTonerRemain", "60"}, {"KTonerRemain", "40"}, {"PortName", "USB001"},
              {"Model", "VEXO KRM7300ADN"}, {"DISPLAY", "2"}};
    for (auto& [key, v] : more) k[key] = v;
    return k;
}

// Takes the base by value, so adding keys for one case leaves the shared kFresh as it was.
Keys with(Keys base, const Keys& more)
{
    for (auto& [key, v] : more) base[key] = v;
    return base;
}

LRESULT popupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, message, wParam, lParam); }

// Sets up the status paths, one panel kind entry and the pop-up's window class, and records starts
// in started_. A case without a window thus differs from one with a window only in whether
// openPopup() was called.
class PrinterStatus : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        auto paths = statusfile::BuildStatusPaths();
        SetStatusFilePath(paths.file);
        SetStatusFolderPath(paths.folder);
        // The list is shared by the whole program, so it is emptied before the one entry is added
        // and again in TearDown.
        PanelKindList().clear();
        PanelKindEntry entry{};
        SetField(entry.model, u"VEXO KRM7300ADN");
        SetField(entry.kind, u"LCD");
        PanelKindList().push_back(entry);
        WNDCLASSW cls{};
        cls.lpfnWndProc = popupProc;
        cls.lpszClassName = kPopupClass;
        RegisterClassW(&cls);
    }
    void TearDown() override
    {
        // The window goes before its class, because a class cannot be unregistered while a window
        // of it exists.
        if (popup_) DestroyWindow(popup_);
        PanelKindList().clear();
        UnregisterClassW(kPopupClass, nullptr);
    }
    void prepare(const Keys& keys)
    {
        for (auto& [key, value] : keys)
            statusfile::WriteStatusKey(StatusFilePath(), kPrinter, ps::to_utf16(key), ps::to_utf16(value));
    }
    HWND openPopup()
    {
        // Built from the same suffix that handler() passes on, so the window carries the title
        // belonging to this printer. The handle is kept in popup_ for TearDown to destroy.
        std::u16string title = std::u16string(kPrinter) + kSuffix;
        popup_ = CreateWindowExW(0, kPopupClass, title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        return popup_;
    }
    PrinterStatusHandler handler()
    {
        // The callback only notes the printer name, so a start can be counted without any program
        // being run.
        return PrinterStatusHandler(kComputer, kSuffix, [this](std::u16string_view p) { started_.push_back(std::u16string(p)); });
    }

    ps::fs::ScopedTestRoot root_;
    HWND popup_ = nullptr;
    std::vector<std::u16string> started_;
};

// Prepares the section, hands over one row, then checks the file and the actions separately. The
// section is compared as a whole, so an unexpected key fails just as a wrong value does.
TEST_P(PrinterStatus, WritesTheSectionAndTakesOneAction)
{
    const Case& c = GetParam();
    prepare(c.before);
    // Stays empty when the case has no window; a start through the callback is then the only
    // action that can be seen.
    std::optional<ps::ui::test::Spy> spy;
    if (c.popup) spy.emplace(openPopup());
    handler().OnPrinterStatus(makeRow(c), c.want);
    // Lets messages still waiting in the queue reach the window before the spy's list is read.
    ps::ui::test::pump();

    EXPECT_EQ(ReadSection(StatusFilePath(), kPrinter), c.after);
    std::vector<Out> actions;
    for (const std::u16string& p : started_) {
        EXPECT_EQ(p, kPrinter);
        actions.push_back(Out::Start);
    }
    if (spy) {
        for (const auto& seen : spy->seen()) {
            if (seen.message == WM_SD_CLOSE) {
                EXPECT_EQ(seen.wParam, 0u);
                actions.push_back(Out::Close);
            } else if (seen.message == WM_SD_STATUS_CHANGE) {
                // Any wParam other than kStatusChanged counts as a toner refresh.
                actions.push_back(seen.wParam == kStatusChanged ? Out::StatusChange : Out::TonerRefresh);
            }
        }
    }
    std::vector<Out> expected;
    // Nothing leaves the list empty, so the comparison also fails on a second action or on one
    // that was not expected.
    if (c.out != Out::Nothing) expected.push_back(c.out);
    EXPECT_EQ(actions, expected);
}

// Keys every row writes for a section that held nothing before.
const Keys kFresh = {{"CTonerRemain", "80"}, {"MTonerRemain", "70"}, {"YTonerRemain", "60"}, {"KTonerRemain", "40"},
                     {"PortName", "USB001"}, {"Model", "VEXO KRM7300ADN"}, {"DISPLAY", "2"}, {"ShowDlgAgain", "0"}};

// Read a row as section before, class and value, wanted, window open, action, section after. In
// IdleCountsWhileAwake the section is empty, so the printer counts as awake and 240/133 brings
// "CheckTimes" to 1; with "Wakeup" at 0 the next row leaves it at 0. The automatic starts that are
// expected also write "RunMode" 0.
const Case kCases[] = {
    // Wake-up bookkeeping: "Wakeup" counts as 1 while absent.
    {"IdleCountsWhileAwake", {}, 240, 133, 0, false, Out::Nothing,
     with(kFresh, {{"Status", "240"}, {"ValueCode", "133"}, {"CheckTimes", "1"}})},
    {"IdleNotCountedAfterAJobStart", {{"Wakeup", "0"}, {"CheckTimes", "0"}}, 240, 133, 0, false, Out::Nothing,
     with(kFresh, {{"Status", "240"}, {"ValueCode", "133"}, {"Wakeup", "0"}, {"CheckTimes", "0"}})},
    {"ActiveClassWakes", {}, 8, 2, 0, false, Out::Nothing,
     with(kFresh, {{"Status", "8"}, {"ValueCode", "2"}, {"Wakeup", "1"}})},
    // Of the toner levels only black asks the user again.
    {"CyanAloneKeepsTheUsersChoice", steady(240, 128, {{"CTonerRemain", "81"}, {"ShowDlgAgain", "1"}}), 240, 128, 0,
     false, Out::Nothing, steady(240, 128, {{"ShowDlgAgain", "1"}})},
    {"BlackAsksAgain", steady(240, 128, {{"KTonerRemain", "41"}, {"ShowDlgAgain", "1"}}), 240, 128, 0, false,
     Out::Nothing, steady(240, 128, {{"ShowDlgAgain", "0"}})},
    // No answer: a start for whoever printed; an open pop-up of a value other than 0 is closed.
    {"NoAnswerStartsForAnyOwner", {{"JobOwner", "SOMEONE"}}, 126, 7, 1, false, Out::Start,
     with(kFresh, {{"JobOwner", "SOMEONE"}, {"Status", "126"}, {"ValueCode", "7"}, {"RunMode", "0"}})},
    {"NoAnswerClosesAnOpenPopup", steady(126, 5), 126, 5, 1, true, Out::Close, steady(126, 5)},
    // A paused queue keeps its pop-up even without an owner, and refreshes it.
    {"PausedStaysAndRefreshes", steady(240, 128), 240, 129, 1, true, Out::StatusChange,
     steady(240, 129, {{"ShowDlgAgain", "0"}})},
    {"UnchangedTonerFlagRefreshesTheTonerView", steady(240, 129, {{"TonerStatusChange", "1"}}), 240, 129, 1, true,
     Out::TonerRefresh, steady(240, 129, {{"TonerStatusChange", "1"}})},
    {"UnchangedStateLeavesThePopupAlone", steady(240, 129), 240, 129, 1, true, Out::Nothing, steady(240, 129)},
    // The user's "not again" blocks even a forced start while the state holds.
    {"DeclinedBlocksAForcedStart", steady(240, 144, {{"PortType", "1"}, {"ShowDlgAgain", "1"}}), 240, 144, 1, false,
     Out::Nothing, steady(240, 144, {{"PortType", "1"}, {"ShowDlgAgain", "1"}})},
    // A USB printer's error flag wins over the thread's wish to close.
    {"ErrorFlagKeepsThePopup", steady(240, 128, {{"PortType", "1"}}), 240, 128, 0, true, Out::Nothing,
     steady(240, 128, {{"PortType", "1"}}), 1},
    {"ErrorFlagStartsThePopup", steady(240, 128, {{"PortType", "1"}}), 240, 128, 0, false, Out::Start,
     steady(240, 128, {{"PortType", "1"}, {"RunMode", "0"}}), 1},
    {"ErrorFlagOverTcpIsNotForced", steady(240, 128, {{"PortType", "2"}}), 240, 128, 0, false, Out::Nothing,
     steady(240, 128, {{"PortType", "2"}}), 1},
    // This PC's own job, by the exact computer name.
    {"OwnJobStarts", steady(240, 128, {{"JobOwner", "OFFICE-PC"}}), 240, 128, 1, false, Out::Start,
     steady(240, 128, {{"JobOwner", "OFFICE-PC"}, {"RunMode", "0"}})},
    {"OwnerComparedWithCase", steady(240, 128, {{"JobOwner", "office-pc"}}), 240, 128, 1, false, Out::Nothing,
     steady(240, 128, {{"JobOwner", "office-pc"}})},
    {"OtherOwnerClosesTheOpenPopup", steady(240, 128, {{"JobOwner", "SOMEONE"}}), 240, 128, 1, true, Out::Close,
     steady(240, 128, {{"JobOwner", "SOMEONE"}})},
    {"TonerLowOnOwnJobStarts", steady(240, 132, {{"JobOwner", "OFFICE-PC"}, {"TonerLow", "4"}}), 240, 132, 0, false,
     Out::Start, steady(240, 132, {{"JobOwner", "OFFICE-PC"}, {"TonerLow", "4"}, {"RunMode", "0"}, {"Wakeup", "1"}})},
};

// The row's name becomes part of the test's name, so it has to be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PrinterStatus, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs once and outside the table, so it must not call GetParam(), which is valid only in a TEST_P
// body.
TEST_F(PrinterStatus, UserRequestRaisesAnOpenPopupWithoutASecondStart)
{
    prepare({{"ShowDlgAgain", "1"}});
    HWND popup = openPopup();
    handler().OpenStatusPopup(kPrinter);
    EXPECT_TRUE(started_.empty());
    auto keys = ReadSection(StatusFilePath(), kPrinter);
    // A start asked for by the user is marked with 1, where the automatic starts in the table
    // write 0.
    EXPECT_EQ(keys["RunMode"], "1");
    EXPECT_EQ(keys["ShowDlgAgain"], "1");
    EXPECT_EQ(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);  // raised, then not kept on top

    DestroyWindow(popup);
    // Cleared so that TearDown does not destroy the window a second time. With no window left, the
    // next request has to go through the callback, exactly once.
    popup_ = nullptr;
    handler().OpenStatusPopup(kPrinter);
    EXPECT_EQ(started_, std::vector<std::u16string>{kPrinter});  // "ShowDlgAgain" is not consulted
}

}  // namespace
