// Combo boxes from a dialog template: a drop-down combo stands as tall as its selection field, and
// the template's height is the height it has with its list dropped; a simple combo keeps it.
#include <gtest/gtest.h>

#include <vector>

#include "base/errors.h"
#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

constexpr int kSimple = 7001, kDropDown = 7002, kDropList = 7003;

// TRUE for WM_INITDIALOG lets the dialog set the initial focus; FALSE for the rest leaves them to
// the default handling.
INT_PTR plainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// The height of the font's cell as the control draws with it.
int fontCell(HWND control)
{
    HDC dc = GetDC(control);
    // A fresh DC has the system font, so the control's font is selected before measuring. The old
    // font goes back in before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return tm.tmHeight;
}

RECT windowRect(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT droppedRect(HWND combo)
{
    RECT r{};
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r)));
    return r;
}

// Shows template 700 modeless, so that the test body goes on running, with the same three items in
// each combo: Letter at index 0, A4 at 1 and Legal at 2.
class ComboBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog_ = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(700), nullptr, plainProc, 0);
        ASSERT_NE(dialog_, nullptr) << GetLastError();
        ShowWindow(dialog_, SW_SHOW);
        // Every combo is 60 dialog units tall in the template.
        RECT units{0, 0, 80, 60};
        // Turns dialog units into pixels by the dialog's font, so the expected height holds
        // whatever font the template names.
        MapDialogRect(dialog_, &units);
        templateHeight_ = units.bottom;
        for (int id : {kSimple, kDropDown, kDropList})
            for (auto* item : {u"Letter", u"A4", u"Legal"}) SendDlgItemMessageW(dialog_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        test::pump();
    }
    void TearDown() override
    {
        // A test may have destroyed the dialog itself, as the font test does.
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
        test::pump();
    }
    HWND item(int id) { return GetDlgItem(dialog_, id); }
    // The visible drop-down list of the process, or null.
    static HWND shownList()
    {
        HWND list = FindWindowW(u"ComboLBox", nullptr);
        return list && IsWindowVisible(list) ? list : nullptr;
    }

    ps::fs::ScopedTestRoot root_;
    HWND dialog_ = nullptr;
    int templateHeight_ = 0;
};

}  // namespace

TEST_F(ComboBoxes, DropDownsStandAsTallAsTheirFieldAndDropToTheTemplateHeight)
{
    struct Case {
        int id;
        bool dropsDown;
    };
    // The simple combo is as tall as its dropped rectangle, while the other two show just the
    // field. With a font cell of 13 the field is 15 and a drop-down combo stands 21 tall.
    for (Case c : {Case{kSimple, false}, Case{kDropDown, true}, Case{kDropList, true}}) {
        SCOPED_TRACE(c.id);
        HWND combo = item(c.id);
        RECT window = windowRect(combo);
        RECT dropped = droppedRect(combo);
        // Item index -1 asks for the height of the selection field; indexes from 0 ask for list
        // rows.
        int field = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        EXPECT_EQ(field, fontCell(combo) + 2) << "the field is a font cell and a pixel above and below";
        EXPECT_EQ(dropped.left, window.left);
        EXPECT_EQ(dropped.top, window.top);
        EXPECT_EQ(dropped.right, window.right);
        EXPECT_EQ(dropped.bottom - dropped.top, templateHeight_);
        if (c.dropsDown) EXPECT_EQ(window.bottom - window.top, field + 6) << "the field within its sunken edge";
        else EXPECT_EQ(window.bottom - window.top, templateHeight_);
    }
}

TEST_F(ComboBoxes, ShowDropDownShowsTheListBelowTheFieldDownToTheDroppedHeight)
{
    for (int id : {kDropDown, kDropList}) {
        SCOPED_TRACE(id);
        HWND combo = item(id);
        // The combo notifies its parent, so the dialog is the window to watch. A new spy per combo
        // keeps the codes of one round out of the next.
        test::Spy spy(dialog_);
        ASSERT_TRUE(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0));
        HWND list = shownList();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        RECT window = windowRect(combo), listRect = windowRect(list);
        EXPECT_EQ(listRect.left, window.left);
        EXPECT_EQ(listRect.right, window.right);
        EXPECT_EQ(listRect.top, window.bottom);
        // The dropped height counts from the top of the combo, field included. With a template
        // height of 98 and a combo 21 tall, the list itself gets 77.
        EXPECT_EQ(listRect.bottom, window.top + templateHeight_);
        ASSERT_TRUE(SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0));
        EXPECT_EQ(shownList(), nullptr);
        std::vector<UINT> codes;
        for (auto& s : spy.of(WM_COMMAND))
            if (s.id == id) codes.push_back(s.code);
        // Closing by message without a choice gives these two codes and no selection code.
        EXPECT_EQ(codes, (std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP}));
    }
    // A simple combo's list is always there: nothing drops.
    ASSERT_TRUE(SendMessageW(item(kSimple), CB_SHOWDROPDOWN, TRUE, 0));
    EXPECT_EQ(shownList(), nullptr);
    EXPECT_FALSE(SendMessageW(item(kSimple), CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxes, AClickOnARowOfTheDroppedListChoosesIt)
{
    HWND combo = item(kDropList);
    test::click(combo);
    HWND list = shownList();
    ASSERT_NE(list, nullptr) << "a click on the field drops the list";
    // Created after the click that opened the list, so CBN_DROPDOWN is not among the codes
    // compared below.
    test::Spy spy(dialog_);
    int row = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Aims at the middle of the third row. With rows 16 tall y is 2 * 16 + 8 = 40, inside 32..48,
    // which is index 2, Legal.
    test::press(list, POINT{10, 2 * row + row / 2});
    test::release(list, POINT{10, 2 * row + row / 2});
    test::pump();
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(test::text(combo), u"Legal");
    EXPECT_EQ(shownList(), nullptr) << "the choice closes the list";
    std::vector<UINT> codes;
    for (auto& s : spy.of(WM_COMMAND))
        if (s.id == kDropList) codes.push_back(s.code);
    EXPECT_EQ(codes, (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST_F(ComboBoxes, ANewFontOrSizeKeepsTheDroppedHeight)
{
    HWND combo = item(kDropDown);
    LOGFONTW lf{};
    // A negative height asks for the character height, not the cell height, so the expected size
    // is taken from the measured cell and not from 24.
    lf.lfHeight = -24;
    HFONT big = CreateFontIndirectW(&lf);
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    // The 8 is the 2 pixels the field adds to the font cell plus the 6 of its edge.
    EXPECT_EQ(windowRect(combo).bottom - windowRect(combo).top, fontCell(combo) + 8) << "the field grows with the font";
    EXPECT_EQ(droppedRect(combo).bottom - droppedRect(combo).top, templateHeight_);

    // A size asked for later is the new dropped height; the field keeps its own.
    RECT before = windowRect(combo);
    POINT at{before.left, before.top};
    // MoveWindow places a child in its parent's client coordinates, while windowRect returns
    // screen ones.
    ScreenToClient(dialog_, &at);
    ASSERT_TRUE(MoveWindow(combo, at.x, at.y, 120, 200, TRUE));
    RECT after = windowRect(combo);
    EXPECT_EQ(after.right - after.left, 120);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(droppedRect(combo).bottom - droppedRect(combo).top, 200);
    // The combo still uses the font, so the dialog goes first and the font is deleted after it.
    DestroyWindow(dialog_);
    DeleteObject(big);
}
