// The common controls of a dialog driven through the input path: a report list view with tick boxes,
// a tooltip on the virtual clock, a link control and a rich edit fed RTF by a stream callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// The ids of the controls in dialog template 600. controlsProc uses them to tell which control a
// message came from.
constexpr int kList = 6001, kLink = 6002, kRich = 6003, kHelp = 6004;
constexpr ps::clock::FileTime kStart = 133'631'183'700'000'000ULL;

// What the dialog saw of its controls' notifications, copied out of the records while they lived.
struct Seen {
    std::vector<NMLISTVIEW> changes;     // LVN_ITEMCHANGED
    std::vector<NMITEMACTIVATE> clicks;  // NM_CLICK and NM_DBLCLK of the list
    std::vector<DWORD> drawStages;       // NM_CUSTOMDRAW of the list
    std::vector<DRAWITEMSTRUCT> drawnRows;  // WM_DRAWITEM of the list
    std::vector<NMLINK> links;           // NM_CLICK of the link
    std::vector<ENLINK> richLinks;       // EN_LINK
    std::vector<UINT> tipCodes;          // TTN_SHOW, TTN_POP
    int deletedRows = 0;
    bool refuseChanges = false;          // answer LVN_ITEMCHANGING with TRUE
    // Given for every custom-draw stage of the list, the item stages included.
    LRESULT customDrawAnswer = CDRF_DODEFAULT;
    std::u16string tip = u"Opens the help";
};
// Global because the dialog procedure is a plain function. SetUp replaces it before the dialog is
// created, so nothing carries over between tests.
Seen g_seen;

// Answers the controls as a parent would and logs what they report. Tests steer the answers
// through refuseChanges, customDrawAnswer and tip in g_seen.
INT_PTR controlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    if (message == WM_DRAWITEM && wParam == kList) {
        g_seen.drawnRows.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (message != WM_NOTIFY) return FALSE;
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A dialog procedure's return value just says the message was handled. The value the control
    // reads has to be stored in DWLP_MSGRESULT, with TRUE returned after it.
    auto answer = [&](LRESULT value) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, value);
        return TRUE;
    };
    switch (header->code) {
    case LVN_ITEMCHANGING: return answer(g_seen.refuseChanges);
    case LVN_ITEMCHANGED: g_seen.changes.push_back(*reinterpret_cast<const NMLISTVIEW*>(lParam)); return TRUE;
    case LVN_DELETEITEM: ++g_seen.deletedRows; return TRUE;
    case NM_CLICK:
    case NM_DBLCLK:
        // The link and the list send the same code with different records, so the sender's id
        // decides the cast. Reading the list's record as the larger NMLINK would run past its end.
        if (header->idFrom == kLink) g_seen.links.push_back(*reinterpret_cast<const NMLINK*>(lParam));
        else g_seen.clicks.push_back(*reinterpret_cast<const NMITEMACTIVATE*>(lParam));
        return TRUE;
    case NM_CUSTOMDRAW:
        // Other controls ask for custom drawing under the same code; FALSE leaves them to their
        // default.
        if (header->idFrom != kList) return FALSE;
        g_seen.drawStages.push_back(reinterpret_cast<const NMCUSTOMDRAW*>(lParam)->dwDrawStage);
        return answer(g_seen.customDrawAnswer);
    case EN_LINK: g_seen.richLinks.push_back(*reinterpret_cast<const ENLINK*>(lParam)); return TRUE;
    case TTN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        // The tooltip gets a pointer into g_seen.tip and no copy is made here, so the string has
        // to outlive the notification.
        info->lpszText = g_seen.tip.data();
        return TRUE;
    }
    case TTN_SHOW:
    case TTN_POP: g_seen.tipCodes.push_back(header->code); return TRUE;
    default: return FALSE;
    }
}

// Runs the dialog on a manual virtual clock, where time passes when a test advances it and delays
// can be checked to the millisecond.
class CommonControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is switched before the dialog exists, so no timer of its controls starts on
        // real time. TearDown goes back to the real clock after the dialog is gone.
        ps::clock::useVirtual(kStart, ps::clock::Mode::Manual);
        g_seen = Seen{};
        dialog_ = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(600), nullptr, controlsProc, 0);
        ASSERT_NE(dialog_, nullptr) << GetLastError();
        ShowWindow(dialog_, SW_SHOW);
        test::pump();
    }
    void TearDown() override
    {
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
        test::pump();
        ps::clock::useReal();
    }
    HWND item(int id) { return GetDlgItem(dialog_, id); }
    LRESULT send(int id, UINT message, WPARAM wParam, LPARAM lParam) { return SendDlgItemMessageW(dialog_, id, message, wParam, lParam); }
    // For messages whose lParam points at a record, so calls can pass the address without a cast.
    template <class T>
    LRESULT send(int id, UINT message, WPARAM wParam, T* record)
    {
        return send(id, message, wParam, reinterpret_cast<LPARAM>(record));
    }

    // Columns "Printer" and "Address", and one row per name with its address in the second column.
    void fillList(std::initializer_list<const char16_t*> names, DWORD exStyle = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT)
    {
        // A mask of 0 in wParam replaces the whole extended style, so tick boxes are off unless
        // exStyle names them.
        send(kList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 90;
        column.pszText = const_cast<LPWSTR>(u"Printer");
        ASSERT_EQ(send(kList, LVM_INSERTCOLUMNW, 0, &column), 0);
        column.pszText = const_cast<LPWSTR>(u"Address");
        column.cx = 60;
        ASSERT_EQ(send(kList, LVM_INSERTCOLUMNW, 1, &column), 1);
        int row = 0;
        for (const char16_t* name : names) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = row;
            item.pszText = const_cast<LPWSTR>(name);
            // Gives each row a value that tells it apart after others are inserted: 100, 101, 102
            // for three names. Later tests look for these in notifications and drawing records.
            item.lParam = 100 + row;
            ASSERT_EQ(send(kList, LVM_INSERTITEMW, 0, &item), row);
            // The last digit is a single character counted up from '1', so this suits at most nine
            // names.
            std::u16string address = u"10.0.0." + std::u16string(1, static_cast<char16_t>(u'1' + row));
            item.iSubItem = 1;
            item.pszText = address.data();
            ASSERT_TRUE(send(kList, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), &item));
            ++row;
        }
        test::pump();
        // Filling the list may itself report changes; clearing them lets a test count just its
        // own.
        g_seen.changes.clear();
    }

    ps::fs::ScopedTestRoot root_;
    HWND dialog_ = nullptr;
};

}  // namespace

TEST_F(CommonControls, ListViewKeepsRowsCellsAndTheirOrder)
{
    fillList({u"Office", u"Lab", u"Hall"});
    HWND list = item(kList);
    EXPECT_EQ(send(kList, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(test::cell(list, 1, 0), u"Lab");
    EXPECT_EQ(test::cell(list, 2, 1), u"10.0.0.3");
    EXPECT_EQ(test::cell(list, 0, 5), u"");  // a column that does not exist reads empty

    // A row inserted in the middle pushes the later ones down.
    LVITEMW middle{};
    middle.mask = LVIF_TEXT;
    middle.iItem = 1;
    middle.pszText = const_cast<LPWSTR>(u"Annex");
    EXPECT_EQ(send(kList, LVM_INSERTITEMW, 0, &middle), 1);
    // The rows are now Office, Annex, Lab and Hall, so Lab has moved from 1 to 2.
    EXPECT_EQ(test::cell(list, 2, 0), u"Lab");

    // A short buffer gets what fits and its terminator.
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    LVITEMW read{};
    read.pszText = small;
    // The size counts the terminator, so four places hold three characters, and the returned count
    // leaves the terminator out.
    read.cchTextMax = 4;
    EXPECT_EQ(send(kList, LVM_GETITEMTEXTW, 0, &read), 3);
    EXPECT_EQ(std::u16string(small), u"Off");

    LVITEMW param{};
    param.mask = LVIF_PARAM;
    param.iItem = 3;
    ASSERT_TRUE(send(kList, LVM_GETITEMW, 0, &param));
    // Row 3 is Hall, which was filled in as row 2 and keeps its value 102 after the move.
    EXPECT_EQ(param.lParam, 102);

    // A row's position is where its bounds start, below the one before it.
    POINT first{}, second{};
    ASSERT_TRUE(send(kList, LVM_GETITEMPOSITION, 0, &first));
    ASSERT_TRUE(send(kList, LVM_GETITEMPOSITION, 1, &second));
    // The rectangle is input as well: its left field says which part of the row is wanted, and the
    // call overwrites it with the result.
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    ASSERT_TRUE(send(kList, LVM_GETITEMRECT, 1, &bounds));
    EXPECT_EQ(second.y, bounds.top);
    EXPECT_GT(second.y, first.y);

    // Rows out of range are refused.
    LVITEMW text{};
    text.pszText = const_cast<LPWSTR>(u"none");
    EXPECT_FALSE(send(kList, LVM_SETITEMTEXTW, 9, &text));
    EXPECT_EQ(send(kList, LVM_GETITEMSTATE, 9, LVIS_SELECTED), 0);

    // Deleting everything tells the parent of each row, so it can free what item data point at.
    EXPECT_TRUE(send(kList, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(send(kList, LVM_GETITEMCOUNT, 0, 0), 0);
    // The three rows of fillList and the inserted Annex.
    EXPECT_EQ(g_seen.deletedRows, 4);
}

TEST_F(CommonControls, ReportViewScrollsSidewaysWithinItsColumns)
{
    fillList({u"Office", u"Lab"});
    LVCOLUMNW wide{};
    wide.mask = LVCF_TEXT | LVCF_WIDTH;
    wide.cx = 400;
    wide.pszText = const_cast<LPWSTR>(u"Notes");
    ASSERT_EQ(send(kList, LVM_INSERTCOLUMNW, 2, &wide), 2);
    RECT client{};
    GetClientRect(item(kList), &client);
    // The three columns are 90 + 60 + 400 = 550 wide, and what exceeds the client width is the
    // furthest the view can scroll. The check below makes sure there is enough of it for the steps
    // not to be cut short.
    const int beyond = 90 + 60 + 400 - client.right;  // how far the columns reach past the client area
    ASSERT_GT(beyond, 100);
    POINT home{};
    ASSERT_TRUE(send(kList, LVM_GETITEMPOSITION, 0, &home));
    // For a sub-item the top field carries the column and left the wanted part; both are
    // overwritten by the answer.
    RECT cellHome{LVIR_BOUNDS, 1, 0, 0};  // row 0, column 1
    ASSERT_TRUE(send(kList, LVM_GETSUBITEMRECT, 0, &cellHome));
    // Worked through: 0 + 50 is 50, less 20 is 30, less 100 stops at 0, plus 10000 stops at
    // beyond, and taking beyond less 40 off again leaves 40.
    struct Step {
        int by;
        int shift;  // the total shift after the step
    };
    // Each step moves by its amount, never before the first column nor past the last one's end.
    for (Step step : {Step{50, 50}, Step{-20, 30}, Step{-100, 0}, Step{10'000, beyond}, Step{-beyond + 40, 40}}) {
        SCOPED_TRACE(step.by);
        EXPECT_TRUE(send(kList, LVM_SCROLL, static_cast<WPARAM>(step.by), 0));
        POINT at{};
        ASSERT_TRUE(send(kList, LVM_GETITEMPOSITION, 0, &at));
        EXPECT_EQ(at.x, home.x - step.shift);
        EXPECT_EQ(at.y, home.y);
        RECT cell{LVIR_BOUNDS, 1, 0, 0};
        ASSERT_TRUE(send(kList, LVM_GETSUBITEMRECT, 0, &cell));
        EXPECT_EQ(cell.left, cellHome.left - step.shift);
        RECT row{LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(send(kList, LVM_GETITEMRECT, 0, &row));
        EXPECT_EQ(row.left, home.x - step.shift);
        // The column under a client point is the one scrolled there: columns span 0..90, 90..150
        // and 150..550 of the list's content.
        LVHITTESTINFO hit{};
        hit.pt = POINT{home.x + 100, (cell.top + cell.bottom) / 2};
        EXPECT_EQ(send(kList, LVM_SUBITEMHITTEST, 0, &hit), 0);
        // The point is 100 pixels into the view, so the shift is added to get its place in the
        // content. A shift of 50 gives 150, the first pixel of column 2; shifts of 30, 0 and 40
        // give 130, 100 and 140, all in column 1.
        int content = 100 + step.shift;
        EXPECT_EQ(hit.iSubItem, content < 90 ? 0 : content < 150 ? 1 : 2);
        EXPECT_EQ(send(kList, LVM_GETTOPINDEX, 0, 0), 0);  // every row is shown: nothing scrolls down
    }
}

TEST_F(CommonControls, TickingARowChangesItsStateImageFromOneToTwo)
{
    fillList({u"Office", u"Lab", u"Hall"});
    HWND list = item(kList);
    // With tick boxes on, state image 1 is the empty box and 2 the ticked one. The index sits in
    // the state from bit 12 up, so the two read 0x1000 and 0x2000.
    EXPECT_EQ(send(kList, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));

    ASSERT_TRUE(test::tick(list, 2, true));
    // One change and no more: a click on the box alters the tick without also selecting the row.
    ASSERT_EQ(g_seen.changes.size(), 1u);
    const NMLISTVIEW& n = g_seen.changes[0];
    EXPECT_EQ(n.hdr.idFrom, static_cast<UINT_PTR>(kList));
    EXPECT_EQ(n.iItem, 2);
    EXPECT_EQ(n.uChanged, LVIF_STATE);
    EXPECT_EQ(n.uOldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(n.uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    // The notification carries the row's own value, 100 + 2, so a parent can find its data without
    // asking the list.
    EXPECT_EQ(n.lParam, 102);
    EXPECT_TRUE(test::isTicked(list, 2));
    EXPECT_FALSE(test::isTicked(list, 1));

    // Ticking a ticked row does nothing; unticking goes back from 2 to 1.
    ASSERT_TRUE(test::tick(list, 2, true));
    // tick finds the state already as wanted and sends no click, so the count stays at one.
    EXPECT_EQ(g_seen.changes.size(), 1u);
    ASSERT_TRUE(test::tick(list, 2, false));
    ASSERT_EQ(g_seen.changes.size(), 2u);
    EXPECT_EQ(g_seen.changes[1].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));

    // A parent that refuses LVN_ITEMCHANGING keeps the tick as it was, and hears of no change.
    g_seen.refuseChanges = true;
    // The click is delivered, but tick reads the state back and reports that it did not change.
    EXPECT_FALSE(test::tick(list, 0, true));
    EXPECT_FALSE(test::isTicked(list, 0));
    EXPECT_EQ(g_seen.changes.size(), 2u);

    // The program's own change notifies the same way.
    g_seen.refuseChanges = false;
    ListView_SetCheckState(list, 1, TRUE);
    ASSERT_EQ(g_seen.changes.size(), 3u);
    EXPECT_EQ(g_seen.changes[2].iItem, 1);
}

TEST_F(CommonControls, ClicksSelectRowsAndTellTheParentWhere)
{
    fillList({u"Office", u"Lab", u"Hall"});
    HWND list = item(kList);
    ASSERT_TRUE(test::select(list, 1));
    EXPECT_EQ(send(kList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    // The search starts after the given row, so -1 from row 1 shows that no later row is selected.
    // Starting at -1 above searches from the first row.
    EXPECT_EQ(send(kList, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
    ASSERT_EQ(g_seen.clicks.size(), 1u);
    EXPECT_EQ(g_seen.clicks[0].hdr.code, NM_CLICK);
    EXPECT_EQ(g_seen.clicks[0].iItem, 1);
    EXPECT_FALSE(test::isTicked(list, 1)) << "a click on the label is no tick";

    // Choosing another row takes the selection from the first: its loss comes before the gain.
    g_seen.changes.clear();
    ASSERT_TRUE(test::select(list, u"Hall"));
    // The parent hears once per row: row 1 without LVIS_SELECTED, then row 2 with it.
    ASSERT_EQ(g_seen.changes.size(), 2u);
    EXPECT_EQ(g_seen.changes[0].iItem, 1);
    EXPECT_EQ(g_seen.changes[0].uNewState & LVIS_SELECTED, 0u);
    EXPECT_EQ(g_seen.changes[1].iItem, 2);
    EXPECT_EQ(g_seen.changes[1].uNewState & LVIS_SELECTED, static_cast<UINT>(LVIS_SELECTED));

    // Space ticks the focused row.
    test::key("Space");
    // The click on Hall gave row 2 the focus as well as the selection, so Space acts there.
    EXPECT_TRUE(test::isTicked(list, 2));
    // Row 7 does not exist, so select returns false without clicking.
    EXPECT_FALSE(test::select(list, 7));
}

TEST_F(CommonControls, CustomDrawAsksPerRowOnlyWhenTheParentWantsIt)
{
    fillList({u"Office", u"Lab"});
    struct Case {
        LRESULT answer;
        std::vector<DWORD> stages;
    };
    // Each row pairs the parent's answer with the stages that must follow for two list rows. The
    // item request adds one stage per row, the post-paint request one closing stage, and the other
    // two nothing beyond the first.
    const Case cases[] = {
        {CDRF_DODEFAULT, {CDDS_PREPAINT}},
        {CDRF_NOTIFYITEMDRAW, {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT}},
        {CDRF_NOTIFYPOSTPAINT, {CDDS_PREPAINT, CDDS_POSTPAINT}},
        {CDRF_SKIPDEFAULT, {CDDS_PREPAINT}},
    };
    for (const Case& c : cases) {
        g_seen.customDrawAnswer = c.answer;
        g_seen.drawStages.clear();
        InvalidateRect(item(kList), nullptr, TRUE);
        // UpdateWindow paints at once instead of waiting for the queue, so the stages are complete
        // when the loop below reads them.
        UpdateWindow(item(kList));
        // Sub-items are asked for as well when the item answer asks (CDRF_NOTIFYSUBITEMDRAW is the same bit).
        std::vector<DWORD> items;
        for (DWORD s : g_seen.drawStages)
            if (!(s & CDDS_SUBITEM)) items.push_back(s);
        EXPECT_EQ(items, c.stages) << "answer " << c.answer;
    }
}

TEST_F(CommonControls, OwnerDrawnListLeavesEveryRowToItsParent)
{
    fillList({u"Office", u"Lab"}, LVS_EX_FULLROWSELECT);
    HWND list = item(kList);
    // The style is switched on after the rows are in, so the list has to look at it when it paints
    // and not just when it is created.
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_OWNERDRAWFIXED);
    LVITEMW selected{};
    // stateMask names the bits to change, so the row's other state bits are left as they are.
    selected.stateMask = LVIS_SELECTED;
    selected.state = LVIS_SELECTED;
    ASSERT_TRUE(send(kList, LVM_SETITEMSTATE, 1, &selected));
    // Both logs are cleared so that they hold this one repaint: two rows drawn by the parent and
    // no custom-draw stage.
    g_seen.drawStages.clear();
    g_seen.drawnRows.clear();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);

    ASSERT_EQ(g_seen.drawnRows.size(), 2u);
    for (UINT row = 0; row < 2; ++row) {
        const DRAWITEMSTRUCT& d = g_seen.drawnRows[row];
        EXPECT_EQ(d.CtlType, ODT_LISTVIEW);
        EXPECT_EQ(d.CtlID, static_cast<UINT>(kList));
        EXPECT_EQ(d.itemID, row);
        EXPECT_EQ(d.itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ(d.itemState, row == 1 ? ODS_SELECTED : 0u);  // LVS_SHOWSELALWAYS: shown without the focus
        EXPECT_EQ(d.hwndItem, list);
        EXPECT_NE(d.hDC, nullptr);
        EXPECT_EQ(d.itemData, 100u + row);
        RECT bounds{LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(send(kList, LVM_GETITEMRECT, row, &bounds));
        // The whole row, across every column.
        EXPECT_EQ(d.rcItem.left, bounds.left);
        EXPECT_EQ(d.rcItem.top, bounds.top);
        EXPECT_EQ(d.rcItem.right, bounds.right);
        EXPECT_EQ(d.rcItem.bottom, bounds.bottom);
    }
    EXPECT_TRUE(g_seen.drawStages.empty());  // no custom drawing of an owner-drawn list
}

TEST_F(CommonControls, TooltipShowsTheCallbackTextAfterItsInitialDelay)
{
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               dialog_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // The tool is identified by its window handle and the tooltip watches that window's mouse
    // messages itself, so no events need relaying. The callback text makes it ask the dialog, and
    // controlsProc answers with g_seen.tip.
    TTTOOLINFOW tool{sizeof(TTTOOLINFOW), TTF_IDISHWND | TTF_SUBCLASS, dialog_, reinterpret_cast<UINT_PTR>(item(kHelp)), {}, nullptr,
                     LPSTR_TEXTCALLBACKW, 0, nullptr};
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);

    test::hover(item(kHelp));
    // One millisecond short of the 500 ms delay nothing may show yet; the single millisecond after
    // it completes the delay.
    test::advance(499);
    EXPECT_EQ(test::tooltipText(), u"");
    test::advance(1);
    EXPECT_EQ(test::tooltipText(), u"Opens the help");
    EXPECT_EQ(g_seen.tipCodes, std::vector<UINT>{TTN_SHOW});

    // It pops after the auto-pop delay, ten times the initial one.
    test::advance(5000);
    EXPECT_EQ(test::tooltipText(), u"");
    EXPECT_EQ(g_seen.tipCodes, (std::vector<UINT>{TTN_SHOW, TTN_POP}));

    // Switched off, resting on the tool shows nothing; switched on again, the new delay holds.
    SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    // The pointer is still on the help control, so it first leaves for the list. The hover that
    // follows then enters the tool anew and starts a new wait.
    test::move(item(kList), POINT{5, 5});
    test::hover(item(kHelp));
    // Twice the initial delay, so a tooltip that ignored being switched off would be showing by
    // now.
    test::advance(1000);
    EXPECT_EQ(test::tooltipText(), u"");
    SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 200);
    g_seen.tip = u"Second text";
    test::move(item(kList), POINT{5, 5});
    test::hover(item(kHelp));
    // 200 ms is enough for the new delay but not for the old 500, so this also proves that the
    // setting took effect.
    test::advance(200);
    EXPECT_EQ(test::tooltipText(), u"Second text");

    // A click withdraws it.
    test::click(item(kHelp));
    EXPECT_EQ(test::tooltipText(), u"");
    DestroyWindow(tip);
}

TEST_F(CommonControls, TooltipFedByRelayEventsShowsItsOwnText)
{
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, dialog_, nullptr, nullptr, nullptr);
    RECT area{0, 0, 40, 40};
    // With no flags the tool is an area of the dialog's client coordinates under id 7, and the
    // tooltip knows of the pointer only what is relayed to it.
    TTTOOLINFOW tool{sizeof(TTTOOLINFOW), 0, dialog_, 7, area, nullptr, const_cast<LPWSTR>(u"Corner"), 0, nullptr};
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    tool.lpszText = const_cast<LPWSTR>(u"Top left corner");
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));

    MSG outside{dialog_, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100), 0, {}, 0};
    MSG inside{dialog_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {}, 0};
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&outside));
    // The point 100, 100 lies outside the 40 by 40 area. 600 ms is longer than the delay, so a
    // wait wrongly started there would show.
    test::advance(600);
    EXPECT_EQ(test::tooltipText(), u"");
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&inside));
    test::advance(500);
    EXPECT_EQ(test::tooltipText(), u"Top left corner");
    // Leaving the area hides the tooltip at once: the clock is not advanced before the check.
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&outside));
    EXPECT_EQ(test::tooltipText(), u"");

    WCHAR buffer[8];
    TTTOOLINFOW ask{sizeof(TTTOOLINFOW), 0, dialog_, 7, {}, nullptr, buffer, 0, nullptr};
    // wParam is the buffer size with the terminator, so 8 places give 7 characters of the text,
    // "Top lef".
    EXPECT_EQ(SendMessageW(tip, TTM_GETTEXTW, 8, reinterpret_cast<LPARAM>(&ask)), 7);
    EXPECT_EQ(std::u16string(buffer), u"Top lef");
    DestroyWindow(tip);
}

TEST_F(CommonControls, LinkControlShowsTheTextAndReportsTheClickedLink)
{
    HWND link = item(kLink);
    // The markup is the window text; the links are read from it.
    EXPECT_EQ(test::text(link), u"Read the <a href=\"https://example.org/licence\" id=\"lic\">licence</a> or <a>privacy</a>");
    // mask says which fields to fill, and iLink picks the link, counted from 0. The text has two
    // links, so index 2 below is refused.
    LITEM first{};
    first.mask = LIF_ITEMINDEX | LIF_URL | LIF_ITEMID;
    first.iLink = 0;
    ASSERT_TRUE(send(kLink, LM_GETITEM, 0, &first));
    EXPECT_EQ(std::u16string(first.szUrl), u"https://example.org/licence");
    EXPECT_EQ(std::u16string(first.szID), u"lic");
    LITEM third{};
    third.mask = LIF_ITEMINDEX;
    third.iLink = 2;
    EXPECT_FALSE(send(kLink, LM_GETITEM, 0, &third));

    // The second link is clicked first, so the recorded order 1, 0 shows that each click reported
    // its own link and not just the first one.
    ASSERT_TRUE(test::clickLink(link, 1));
    ASSERT_TRUE(test::clickLink(link, 0));
    ASSERT_EQ(g_seen.links.size(), 2u);
    EXPECT_EQ(g_seen.links[0].hdr.code, NM_CLICK);
    EXPECT_EQ(g_seen.links[0].item.iLink, 1);
    // The second link has no href in the markup, so its address is empty.
    EXPECT_EQ(std::u16string(g_seen.links[0].item.szUrl), u"");
    EXPECT_EQ(g_seen.links[1].item.iLink, 0);
    EXPECT_EQ(std::u16string(g_seen.links[1].item.szUrl), u"https://example.org/licence");
    EXPECT_FALSE(test::clickLink(link, 2));

    // A click on plain text is no link click; the driver's click aims at the first link.
    RECT client;
    GetClientRect(link, &client);
    // One pixel from the left edge is within the word "Read", ahead of the first link.
    test::press(link, POINT{1, client.bottom / 2});
    test::release(link, POINT{1, client.bottom / 2});
    EXPECT_EQ(g_seen.links.size(), 2u);
    test::click(link);
    EXPECT_EQ(g_seen.links.size(), 3u);

    SetWindowTextW(link, u"no links at all");
    EXPECT_FALSE(test::clickLink(link, 0));
}

namespace {

// A stream callback over a byte string, handing out at most `chunk` bytes a call.
struct Source {
    std::string bytes;
    size_t at = 0;
    LONG chunk = 7;
    DWORD failAfter = 0;  // non-zero: answer this error once `at` passed half the bytes
};

// Hands out the smallest of the room asked for, the chunk and what is left. 17 bytes in chunks of
// 7 go out as 7, 7 and 3; the next call gives 0 bytes with result 0, which ends the stream without
// an error.
DWORD readSource(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* s = reinterpret_cast<Source*>(cookie);
    // Twice the position is compared, so no half byte is lost for an odd length.
    if (s->failAfter && s->at * 2 >= s->bytes.size()) return s->failAfter;
    auto n = static_cast<LONG>(std::min<size_t>({static_cast<size_t>(size), static_cast<size_t>(s->chunk), s->bytes.size() - s->at}));
    std::copy_n(s->bytes.data() + s->at, n, buffer);
    s->at += static_cast<size_t>(n);
    *done = n;
    return 0;
}

// Takes all it is offered and reports the full size, since a smaller count would tell the control
// that not everything was written.
DWORD writeSink(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *done = size;
    return 0;
}

}  // namespace

TEST_F(CommonControls, RichEditStreamsOutWhatStreamsBackIn)
{
    // The umlauts, braces, backslash and line break all need escaping or a control word in RTF, so
    // a slip in either direction changes the text read back.
    SetDlgItemTextW(dialog_, kRich, u"Grüße {braces} \\ and\r\nlines");
    std::string text, rtf;
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(&text), 0, writeSink};
    send(kRich, EM_STREAMOUT, SF_TEXT, &out);
    EXPECT_EQ(text, ps::to_utf8(u"Grüße {braces} \\ and\r\nlines"));
    out.dwCookie = reinterpret_cast<DWORD_PTR>(&rtf);
    send(kRich, EM_STREAMOUT, SF_RTF, &out);
    // Emptied first, so the text compared at the end can have come from the stream alone.
    SetDlgItemTextW(dialog_, kRich, u"");
    Source back{rtf};
    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&back), 0, readSource};
    send(kRich, EM_STREAMIN, SF_RTF, &in);
    EXPECT_EQ(in.dwError, 0u) << rtf;
    EXPECT_EQ(test::text(item(kRich)), u"Grüße {braces} \\ and\r\nlines");
}

TEST_F(CommonControls, RichEditStreamsInRtfAndPlainText)
{
    struct Case {
        const char* name;
        WPARAM format;
        std::string bytes;
        // The result of EM_STREAMIN, in characters, where a line break counts as one. "Licence"
        // and "Terms apply." are 7 + 12, and two breaks make 21, though WM_GETTEXT writes each as
        // two characters and gives 23.
        LRESULT read;
        std::u16string text;  // WM_GETTEXT
        DWORD error;
    };
    // After \b0 the first space ends the control word and the second is text, hence "Terms apply."
    // with its space. The UTF-16 case gives its length because the string holds zero bytes.
    const Case cases[] = {
        {"rtf paragraphs", SF_RTF, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Licence\\par \\b Terms\\b0  apply.\\par}", 21,
         u"Licence\r\nTerms apply.\r\n", 0},
        {"plain text", SF_TEXT, "line one\r\nline two", 17, u"line one\r\nline two", 0},
        {"utf-16 text", SF_TEXT | SF_UNICODE, std::string("h\0i\0", 4), 2, u"hi", 0},
        {"rtf that is not rtf is text", SF_RTF, "just words", 10, u"just words", 0},
        {"broken rtf is refused", SF_RTF, "{\\rtf1 bad \\'zz}", 0, u"kept", ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        // A known text beforehand shows that a refused stream leaves the old contents, while the
        // others replace them.
        SetDlgItemTextW(dialog_, kRich, u"kept");
        Source source{c.bytes};
        EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, readSource};
        EXPECT_EQ(send(kRich, EM_STREAMIN, c.format, &stream), c.read) << c.name;
        EXPECT_EQ(stream.dwError, c.error) << c.name;
        EXPECT_EQ(test::text(item(kRich)), c.text) << c.name;
    }

    // The callback's error stops the stream and comes back in dwError.
    Source failing{"{\\rtf1 abcdefghijklmnopqrstuvwxyz}", 0, 4, 1234};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&failing), 0, readSource};
    send(kRich, EM_STREAMIN, SF_RTF, &stream);
    // The source is 34 bytes, handed out 4 at a time. The call at 16 still delivers, as 32 is
    // below 34; the one at 20 answers 1234, which must come back unchanged.
    EXPECT_EQ(stream.dwError, 1234u);
}

TEST_F(CommonControls, RichEditTextExCallsCountAndCopyAsAsked)
{
    SETTEXTEX set{ST_DEFAULT, CP_UNICODE};
    ASSERT_EQ(send(kRich, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(u"Grüße\r\nzwei")), 1);
    // "Grüße", a break and "zwei" are 5 + 1 + 4 = 10 characters. Counting the break as two makes
    // 11, and in UTF-8 ü and ß take one byte more each, which makes 13.
    struct Length {
        DWORD flags;
        UINT codepage;
        LRESULT expected;
    };
    for (Length l : {Length{GTL_DEFAULT, CP_UNICODE, 10}, Length{GTL_USECRLF, CP_UNICODE, 11}, Length{GTL_NUMBYTES | GTL_USECRLF, CP_UTF8, 13}}) {
        GETTEXTLENGTHEX how{l.flags, l.codepage};
        EXPECT_EQ(send(kRich, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0), l.expected) << l.flags;
    }
    WCHAR wide[7];
    // The size is given in bytes: 14 bytes are 7 wide characters, 6 of them text. The cut
    // therefore falls between the two characters of the line break.
    GETTEXTEX get{sizeof wide, GT_USECRLF, CP_UNICODE, nullptr, nullptr};
    EXPECT_EQ(send(kRich, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(wide)), 6);
    EXPECT_EQ(std::u16string(wide), u"Grüße\r");
    char narrow[4];
    GETTEXTEX bytes{sizeof narrow, GT_DEFAULT, CP_UTF8, nullptr, nullptr};
    // "Grü" is four bytes in UTF-8: the cut falls before the split character.
    EXPECT_EQ(send(kRich, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&bytes), reinterpret_cast<LPARAM>(narrow)), 2);
    EXPECT_EQ(std::string(narrow), "Gr");

    // RTF through EM_SETTEXTEX replaces the text; with ST_SELECTION only the selection.
    ASSERT_EQ(send(kRich, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(u"{\\rtf1 caf\\'e9 \\u8364?}")), 1);
    EXPECT_EQ(test::text(item(kRich)), u"café €");
    // Positions 0 to 4 cover "café" with the end excluded, so the space and the euro sign stay
    // behind the new word.
    CHARRANGE range{0, 4};
    send(kRich, EM_EXSETSEL, 0, &range);
    SETTEXTEX selection{ST_SELECTION, CP_UNICODE};
    send(kRich, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&selection), reinterpret_cast<LPARAM>(u"tea"));
    EXPECT_EQ(test::text(item(kRich)), u"tea €");
}

TEST_F(CommonControls, RichEditNotifiesOnlyWhatItsEventMaskAsks)
{
    HWND rich = item(kRich);
    test::Spy spy(dialog_);
    SetWindowTextW(rich, u"first");
    EXPECT_TRUE(spy.of(WM_COMMAND).empty()) << "no EN_CHANGE without ENM_CHANGE";
    // Returns the mask that was set before, so 0 shows that the control starts out with no events
    // asked for. ENM_LINK is needed for the EN_LINK checks further down.
    EXPECT_EQ(send(kRich, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_LINK), 0);
    SetWindowTextW(rich, u"second");
    auto commands = spy.of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, EN_CHANGE);

    // Read-only refuses typing; EM_SETREADONLY lifts it.
    test::type(rich, u"x");
    EXPECT_EQ(test::text(rich), u"second");
    send(kRich, EM_SETREADONLY, FALSE, 0);
    // From 0 to -1 selects everything, so the typed character replaces "second" instead of being
    // added to it.
    send(kRich, EM_SETSEL, 0, -1);
    test::type(rich, u"x");
    EXPECT_EQ(test::text(rich), u"x");

    // A detected URL reports EN_LINK with its range; without detection the same click says nothing.
    SetWindowTextW(rich, u"www.example.org");
    test::click(rich);
    EXPECT_TRUE(g_seen.richLinks.empty());
    send(kRich, EM_AUTOURLDETECT, AURL_ENABLEURL, 0);
    // Detection was switched on after the text was set, so this press also shows that text already
    // in the control is scanned.
    test::press(rich, POINT{6, 6});
    ASSERT_FALSE(g_seen.richLinks.empty());
    EXPECT_EQ(g_seen.richLinks.back().msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_seen.richLinks.back().chrg.cpMin, 0);
    // The range ends after the last character: the whole text is one address of 15 characters.
    EXPECT_EQ(g_seen.richLinks.back().chrg.cpMax, 15);
    test::release(rich, POINT{6, 6});

    // A HYPERLINK field is a link by itself.
    g_seen.richLinks.clear();
    send(kRich, EM_AUTOURLDETECT, 0, 0);
    SetWindowTextW(rich, u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt Privacy}}}");
    // The window text holds the field's visible result alone; the instruction with the address is
    // left out.
    EXPECT_EQ(test::text(rich), u"Privacy");
    test::press(rich, POINT{6, 6});
    // The pointer over a link reports WM_SETCURSOR too, before the press.
    ASSERT_EQ(g_seen.richLinks.size(), 2u);
    EXPECT_EQ(g_seen.richLinks[0].msg, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(g_seen.richLinks[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    // "Privacy" has 7 characters, so the link covers all of the text.
    EXPECT_EQ(g_seen.richLinks[1].chrg.cpMax, 7);
    test::release(rich, POINT{6, 6});

    // The message returns the colour it replaces. The first call shows the system window colour
    // and sets its own; the second goes back to the system colour and gets the first call's RGB(1,
    // 2, 3).
    EXPECT_EQ(send(kRich, EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3)), static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(send(kRich, EM_SETBKGNDCOLOR, 1, 0), static_cast<LRESULT>(RGB(1, 2, 3)));
}
