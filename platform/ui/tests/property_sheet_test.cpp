// Property sheets with the pages 201 and 202: Apply, changing pages, refusals, OK and Cancel, each
// page's notifications and callbacks in order.
#include <gtest/gtest.h>

#include <vector>

#include "base/message_box.h"
#include "fs/test_root.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/propsheet.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// Runs a two-page property sheet and compares the exact sequence of notifications and page
// callbacks with what is expected. The page procedure and the callback append to global lists, and
// global answers let a test make a page refuse to be left, applied or cancelled. A test queues a
// step with onDialog first and then calls PropertySheetW, which runs the step while the sheet is
// open and returns after it closes. Pages are numbered 0 and 1 here, for the templates 201 and
// 202.
struct Note {
    int page;
    UINT code;
    LPARAM lParam;
    bool operator==(const Note&) const = default;
};

std::vector<Note> g_notes;
std::vector<std::pair<int, UINT>> g_callbacks;
// Indexed by page. TRUE from PSN_KILLACTIVE refuses to leave the page.
LRESULT g_killAnswer[2] = {0, 0};
LRESULT g_applyAnswer[2] = {0, 0};
LRESULT g_queryCancelAnswer = 0;

INT_PTR pageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // WM_INITDIALOG passes the page's own record, whose lParam holds the index. Keeping it in
        // DWLP_USER lets later notifications, and the tests, tell which page a window is.
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
        return TRUE;
    }
    if (message != WM_NOTIFY) return FALSE;
    auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
    int index = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
    g_notes.push_back({index, n->hdr.code, n->lParam});
    LRESULT answer = 0;
    if (n->hdr.code == PSN_KILLACTIVE) answer = g_killAnswer[index];
    if (n->hdr.code == PSN_APPLY) answer = g_applyAnswer[index];
    if (n->hdr.code == PSN_QUERYCANCEL) answer = g_queryCancelAnswer;
    // A dialog procedure's return value says only that the message was handled; the sheet reads
    // the actual answer from DWLP_MSGRESULT, so it is set for each notification, 0 included.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
    return TRUE;
}

UINT pageCallback(HWND, UINT message, PROPSHEETPAGEW* page)
{
    g_callbacks.emplace_back(static_cast<int>(page->lParam), message);
    // For PSPCB_CREATE a nonzero result allows the page to be created; 0 would prevent it.
    return 1;
}

class PropertySheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_notes.clear();
        g_callbacks.clear();
        for (int i = 0; i < 2; ++i) g_killAnswer[i] = g_applyAnswer[i] = 0;
        g_queryCancelAnswer = 0;
        for (int i = 0; i < 2; ++i) {
            PROPSHEETPAGEW& p = pages_[i];
            p = PROPSHEETPAGEW{};
            p.dwSize = sizeof p;
            p.dwFlags = PSP_USECALLBACK;
            p.pszTemplate = MAKEINTRESOURCEW(201 + i);
            p.pfnDlgProc = pageProc;
            p.lParam = i;
            p.pfnCallback = pageCallback;
        }
        header_ = PROPSHEETHEADERW{};
        header_.dwSize = sizeof header_;
        // This flag makes the sheet read the page records through ppsp; without it the header is
        // taken to hold page handles in phpage.
        header_.dwFlags = PSH_PROPSHEETPAGE;
        header_.pszCaption = u"Printer";
        header_.nPages = 2;
        header_.ppsp = pages_;
    }
    // Drops steps a test left unused, so they cannot act on a dialog of the next test.
    void TearDown() override { test::clearSteps(); }

    std::vector<Note> notesSince(size_t from) { return std::vector<Note>(g_notes.begin() + static_cast<std::ptrdiff_t>(from), g_notes.end()); }

    ps::fs::ScopedTestRoot root_;
    PROPSHEETPAGEW pages_[2];
    PROPSHEETHEADERW header_;
};

}  // namespace

TEST_F(PropertySheets, ApplyChangePagesRefusalsAndOk)
{
    // Shows that the step really ran; otherwise its checks could be skipped unnoticed.
    bool ran = false;
    test::onDialog(u"#32770", [&](HWND sheet) {
        ran = true;
        HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
        EXPECT_FALSE(IsWindowEnabled(apply)) << "Apply starts disabled";
        HWND page1 = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // PSM_CHANGED names the page by its window, and it is what enables Apply.
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page1), 0);
        EXPECT_TRUE(IsWindowEnabled(apply));

        size_t mark = g_notes.size();
        test::click(apply);
        // Page 1 has not been shown yet, so only page 0 is asked. The lParam of 0 in PSN_APPLY
        // marks the Apply button; OK sends 1.
        EXPECT_EQ(notesSince(mark), (std::vector<Note>{{0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, 0}}));
        EXPECT_FALSE(IsWindowEnabled(apply));

        mark = g_notes.size();
        EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
        EXPECT_EQ(notesSince(mark), (std::vector<Note>{{0, PSN_KILLACTIVE, 0}, {1, PSN_SETACTIVE, 0}}));

        g_killAnswer[1] = TRUE;  // page 2 refuses to be left
        SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
        HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(GetWindowLongPtrW(current, DWLP_USER), 1);
        // Must be taken back before OK is clicked, because OK also begins with PSN_KILLACTIVE for
        // the current page.
        g_killAnswer[1] = FALSE;

        g_applyAnswer[0] = PSNRET_INVALID;  // page 1 refuses OK: it becomes current and the sheet stays
        test::click(GetDlgItem(sheet, IDOK));
        current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(GetWindowLongPtrW(current, DWLP_USER), 0);
        EXPECT_TRUE(IsWindowVisible(sheet));

        g_applyAnswer[0] = PSNRET_NOERROR;
        mark = g_notes.size();
        test::click(GetDlgItem(sheet, IDOK));
        auto last = notesSince(mark);
        // The refused OK made page 0 current, so it alone gets PSN_KILLACTIVE. Both pages have
        // been shown by now, and each gets PSN_APPLY in page order.
        EXPECT_EQ(last, (std::vector<Note>{{0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, 1}, {1, PSN_APPLY, 1}}));
    });
    EXPECT_EQ(PropertySheetW(&header_), 1);
    EXPECT_TRUE(ran);
    // Each page's callbacks: ADDREF, CREATE when first shown, RELEASE when the sheet ends.
    std::vector<std::pair<int, UINT>> expected{{0, PSPCB_ADDREF}, {1, PSPCB_ADDREF}, {0, PSPCB_CREATE},
                                               {1, PSPCB_CREATE}, {0, PSPCB_RELEASE}, {1, PSPCB_RELEASE}};
    EXPECT_EQ(g_callbacks, expected);
}

TEST_F(PropertySheets, CancelWithoutApplyQueriesResetsAndReturnsZero)
{
    test::onDialog(u"#32770", [&](HWND sheet) {
        g_queryCancelAnswer = TRUE;
        // The first query is answered TRUE and the sheet stays open; the later click on Cancel
        // asks again, which explains the two PSN_QUERYCANCEL entries expected below.
        test::key("Escape");
        EXPECT_TRUE(IsWindowVisible(sheet)) << "PSN_QUERYCANCEL answered TRUE keeps the sheet";
        g_queryCancelAnswer = FALSE;
        test::click(GetDlgItem(sheet, IDCANCEL));
    });
    EXPECT_EQ(PropertySheetW(&header_), 0);
    std::vector<Note> expected{{0, PSN_SETACTIVE, 0}, {0, PSN_QUERYCANCEL, 0}, {0, PSN_QUERYCANCEL, 0}, {0, PSN_RESET, 0}};
    EXPECT_EQ(g_notes, expected);
    // Page 1 is never shown, so it has no CREATE, but its ADDREF is still matched by a RELEASE.
    std::vector<std::pair<int, UINT>> callbacks{{0, PSPCB_ADDREF}, {1, PSPCB_ADDREF}, {0, PSPCB_CREATE}, {0, PSPCB_RELEASE},
                                                {1, PSPCB_RELEASE}};
    EXPECT_EQ(g_callbacks, callbacks);
}

TEST_F(PropertySheets, BadHeadersFailWithMinusOne)
{
    PROPSHEETHEADERW bad = header_;
    bad.nPages = 0;
    EXPECT_EQ(PropertySheetW(&bad), -1);
    // Starts again from the good header, so each call fails for one reason only.
    bad = header_;
    bad.dwSize = 16;
    EXPECT_EQ(PropertySheetW(&bad), -1);
    EXPECT_EQ(PropertySheetW(nullptr), -1);
}

TEST_F(PropertySheets, PagesKeepTheirTitleAfterTheCallersBufferIsGone)
{
    std::u16string title = u"Paper";
    pages_[0].dwFlags |= PSP_USETITLE;
    pages_[0].pszTitle = title.c_str();
    // The titles have to be copied here, at page creation, for the change to the string on the
    // next line to go unseen.
    HPROPSHEETPAGE handles[2] = {CreatePropertySheetPageW(&pages_[0]), CreatePropertySheetPageW(&pages_[1])};
    // The same five-letter length fits the existing storage, so a page that kept only the pointer
    // would show the X's.
    title.assign(u"XXXXX");
    // Without PSH_PROPSHEETPAGE the sheet uses the handles; nPages is still 2 from SetUp and
    // matches the array.
    header_.dwFlags = 0;
    header_.phpage = handles;
    std::u16string shown;
    test::onDialog(u"#32770", [&](HWND sheet) {
        WCHAR text[32] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 32;
        // Item 0 of the tab control is the first page. The text lands in the local buffer, so it
        // is copied to shown before the step ends.
        SendMessageW(GetDlgItem(sheet, 0x3020), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        shown = text;
        test::click(GetDlgItem(sheet, IDCANCEL));
    });
    PropertySheetW(&header_);
    // If the step had not run, shown would still be empty and this check would fail.
    EXPECT_EQ(shown, u"Paper");
}
