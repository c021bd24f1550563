// The link list: activating a link cell opens it once through the shell and marks it visited, plain
// cells open nothing, change mask 4 is left to the parent, and the column under the pointer is found
// in a list scrolled sideways.
#include "uicontrols/list_ctrl_link.h"

#include <gtest/gtest.h>

#include "base/debug.h"
#include "fs/test_root.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// Exercises a link list inside a real dialog, by clicks at cell positions and by notifications
// built by hand. What the list opened is read back from the debug text, where a launch leaves a
// "ShellExecute:" line. The fixture gives every test one row: a text in column 0, a link in column
// 1 and a cell with an empty link in column 2.
INT_PTR linkPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

class LinkList : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog_ = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(500), nullptr, linkPageProc, 0);
        ASSERT_NE(dialog_, nullptr);
        parent_.SubclassWindow(dialog_);  // a window of the class layer reflects the list's notices to it
        ASSERT_TRUE(list_.SubclassDlgItem(5001, CWnd::FromHandle(dialog_)));
        for (int c = 0; c < 3; ++c)
            list_.InsertColumn(c, u"Column", LVCFMT_LEFT, 80);
        ShowWindow(dialog_, SW_SHOW);
        ASSERT_EQ(list_.AddLinkItem(0, u"Printer"), 0);
        ASSERT_TRUE(list_.InsertLinkItem(u"http://192.0.2.1/", 0, 1, u"192.0.2.1"));
        ASSERT_TRUE(list_.InsertLinkItem(u"", 0, 2, u"plain"));
        list_.InitLinkList();
        test::pump();
        // Drops whatever the setup logged, so a test counts only its own launches.
        ps::debug::clear();
    }
    void TearDown() override
    {
        // The list goes first, because destroying the dialog would destroy its child windows too.
        list_.DestroyWindow();
        parent_.DestroyWindow();
    }
    // A client point near the left edge of a cell of row 0 (so inside the list when scrolled).
    POINT cellPoint(int column)
    {
        // LVM_GETSUBITEMRECT reads its input from the rectangle it fills: the column in top and
        // the wanted part in left.
        RECT r{};
        r.top = column;
        r.left = LVIR_BOUNDS;
        list_.SendMessage(LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        if (column == 0)
            r.right = r.left + 80;
        return POINT{r.left + 10, (r.top + r.bottom) / 2};
    }
    void clickCell(int column)
    {
        test::press(list_.m_hWnd, cellPoint(column));
        test::release(list_.m_hWnd, cellPoint(column));
        test::pump();
    }
    size_t shellLines() const
    {
        std::string sink = ps::debug::contents();
        size_t count = 0;
        // Searching on from at + 1 keeps the same match from being counted twice.
        for (size_t at = sink.find("ShellExecute:"); at != std::string::npos; at = sink.find("ShellExecute:", at + 1))
            ++count;
        return count;
    }

    ps::fs::ScopedTestRoot root_;
    HWND dialog_ = nullptr;
    CWnd parent_;
    CListCtrlLink list_;
};

TEST_F(LinkList, ActivatingALinkCellOpensItOnceAndMarksItVisited)
{
    // Equal only if each of the three bits is set; other extended styles are ignored.
    EXPECT_EQ(list_.GetExtendedStyle() & 0x64, 0x64u);
    COLORREF colour = 0;
    HFONT font = nullptr;
    ASSERT_TRUE(list_.GetCellLook(0, 1, &colour, &font));
    // A COLORREF is 0x00BBGGRR, so this is pure blue, not red.
    EXPECT_EQ(colour, 0xFF0000u);
    EXPECT_EQ(font, static_cast<HFONT>(list_.m_LinkFont));

    clickCell(1);
    EXPECT_EQ(ps::debug::contents(), "ShellExecute: open \"http://192.0.2.1/\": recorded, nothing started (show 1)\n");
    EXPECT_TRUE(list_.GetLinkItem(0, 1)->m_bVisited);
    ASSERT_TRUE(list_.GetCellLook(0, 1, &colour, &font));
    EXPECT_EQ(colour, 0x800080u);

    // Without this the launch from column 1 would still be counted below.
    ps::debug::clear();
    clickCell(2);  // a plain cell
    clickCell(0);
    EXPECT_EQ(shellLines(), 0u);
    ASSERT_TRUE(list_.GetCellLook(0, 2, &colour, &font));
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(font, static_cast<HFONT>(list_.m_PlainFont));
}

TEST_F(LinkList, ChangeMaskFourIsLeftToTheParent)
{
    NMITEMACTIVATE n{};
    n.hdr.hwndFrom = list_.m_hWnd;
    n.hdr.idFrom = 5001;
    n.hdr.code = LVN_ITEMACTIVATE;
    n.iSubItem = 1;
    n.ptAction = cellPoint(1);
    // The same notification is sent twice and differs only in this field, so the launch on the
    // second send shows that the mask alone held back the first.
    n.uChanged = 4;
    EXPECT_EQ(SendMessageW(dialog_, WM_NOTIFY, 5001, reinterpret_cast<LPARAM>(&n)), 0);
    EXPECT_EQ(shellLines(), 0u);
    n.uChanged = 0;
    SendMessageW(dialog_, WM_NOTIFY, 5001, reinterpret_cast<LPARAM>(&n));
    EXPECT_EQ(shellLines(), 1u);
}

TEST_F(LinkList, AbsentCellsAreNullAndReplacingAnItemDropsTheOld)
{
    EXPECT_EQ(list_.GetLinkItem(3, 1), nullptr);
    EXPECT_EQ(CListCtrlLink::CellKey(3, 1), CString(u"3 x 1"));
    auto item = std::make_unique<CLinkItem>();
    item->SetLink(u"C:\\Guide\\index.htm");
    // The list takes ownership of the new item, so it is read back through GetLinkItem and not
    // through the moved pointer.
    list_.SetLinkItem(0, 1, std::move(item));
    EXPECT_EQ(CString(list_.GetLinkItem(0, 1)->GetLink()), CString(u"C:\\Guide\\index.htm"));
}

TEST_F(LinkList, TheColumnUnderThePointerIsFoundWhenScrolled)
{
    struct Case {
        int scroll;
        int column;
    };
    for (Case c : {Case{0, 1}, Case{50, 1}, Case{50, 2}, Case{0, 0}}) {
        // Scroll is relative, so each case first returns to the left end and c.scroll then counts
        // from there. With 80-pixel columns, column 1 is aimed at x 90 unscrolled and at x 40
        // after a scroll of 50, where an unscrolled list would have column 0.
        list_.Scroll(SIZE{-1000, 0});
        list_.Scroll(SIZE{c.scroll, 0});
        POINT p = cellPoint(c.column);
        // HitTestColumn is given just the row and finds the column from the pointer, which is set
        // in screen coordinates.
        ClientToScreen(list_.m_hWnd, &p);
        SetCursorPos(p.x, p.y);
        POINT origin{};
        list_.GetItemPosition(0, &origin);
        EXPECT_EQ(list_.HitTestColumn(0), list_.GetLinkItem(0, c.column))
            << c.scroll << " " << c.column << " at " << p.x << "," << p.y << " row 0 at " << origin.x;
    }
    POINT scrolled{};
    list_.GetItemPosition(0, &scrolled);
    EXPECT_EQ(scrolled.x, list_.m_ptOrigin.x);
    // With the pointer off the list, no cell may be reported.
    SetCursorPos(-500, -500);
    EXPECT_EQ(list_.HitTestColumn(0), nullptr);
}

}  // namespace
