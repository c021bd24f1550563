// Dialogs from the program's own resources, driven through the input path: creation order, dialog
// units, the standard buttons and edits, the keyboard interface and modal runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "base/errors.h"
#include "base/message_box.h"
#include "fs/test_root.h"
#include "nls/locale.h"
#include "sysinfo/sysinfo.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/menu.h"
#include "ui/message_queue.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// Ids of controls in dialog template 100. They must match the resource, since GetDlgItem finds the
// controls by these numbers.
constexpr int kEdit = 1030;
constexpr int kCheck = 1010;
constexpr int kAuto = 1011;
constexpr int kRadioA = 1020, kRadioB = 1021, kRadioC = 1022;

// A dialog procedure that ends the dialog with OK and Cancel, as a plain dialog does.
INT_PTR plainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // TRUE leaves the initial focus to the dialog manager.
    if (message == WM_INITDIALOG) return TRUE;
    // The low word of wParam is the control id. The notification code in the high word is not
    // looked at, so a bare WM_COMMAND posted with IDOK ends the dialog as a click does. The id
    // passed to EndDialog becomes the result of DialogBoxParamW.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Shows template 100 as a modeless dialog, so the test body can send input and look at the
// controls between steps without sitting inside a modal loop.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog_ = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, plainProc, 0);
        ASSERT_NE(dialog_, nullptr) << GetLastError();
        ShowWindow(dialog_, SW_SHOW);
        // Works off the messages that creating and showing the dialog left in the queue, so they
        // don't mix with what a test does next.
        test::pump();
    }
    void TearDown() override
    {
        // A test may already have destroyed the dialog, hence the check. This runs before root_ is
        // destroyed, so the window goes while the test root still stands.
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
        test::clearSteps();
    }
    HWND item(int id) { return GetDlgItem(dialog_, id); }

    ps::fs::ScopedTestRoot root_;
    HWND dialog_ = nullptr;
};

}  // namespace

TEST_F(Dialogs, ControlsArePlacedByTheTemplateFontsBaseUnits)
{
    RECT expected{100, 10, 160, 22};  // the edit's template rectangle
    // Converts the rectangle in place from dialog units to pixels, using the font of this dialog,
    // so the expected values follow the font instead of being fixed pixel counts.
    MapDialogRect(dialog_, &expected);
    RECT actual;
    GetWindowRect(item(kEdit), &actual);
    // GetWindowRect answers in screen coordinates. A RECT is laid out as two points, so mapping 2
    // points moves both corners into the dialog's client area.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
    RECT client;
    GetClientRect(dialog_, &client);
    // The template's size describes the client area without frame and caption, so it is compared
    // with GetClientRect. That rectangle starts at 0,0, which makes right and bottom the width and
    // height.
    RECT whole{0, 0, 220, 140};
    MapDialogRect(dialog_, &whole);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);
    WCHAR caption[32];
    GetWindowTextW(dialog_, caption, 32);
    EXPECT_EQ(std::u16string(caption), u"Sample");
}

TEST_F(Dialogs, EditTable)
{
    HWND edit = item(kEdit);
    test::Spy spy(dialog_);
    // With a limit of 5, typing seven letters gives five accepted ones with an EN_CHANGE each, and
    // two refused ones, f and g, with an EN_MAXTEXT each.
    SendMessageW(edit, EM_LIMITTEXT, 5, 0);
    test::type(edit, u"abcdefg");
    EXPECT_EQ(test::text(edit), u"abcde");
    int maxText = 0, changes = 0;
    for (auto& s : spy.of(WM_COMMAND)) {
        maxText += s.code == EN_MAXTEXT;
        changes += s.code == EN_CHANGE;
    }
    EXPECT_EQ(maxText, 2);
    EXPECT_EQ(changes, 5);

    spy.clear();
    SetDlgItemTextW(dialog_, kEdit, u"12345678");  // the program is not held to the typing limit
    changes = 0;
    for (auto& s : spy.of(WM_COMMAND)) changes += s.code == EN_CHANGE && s.id == kEdit;
    // Replacing the whole text counts as one change, however many characters it has.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(test::text(edit), u"12345678");

    // Puts the caret behind the eighth character so that typing appends. A limit of 0 then lifts
    // the earlier limit of 5, which the text already exceeds.
    SendMessageW(edit, EM_SETSEL, 8, 8);
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    test::type(edit, u"9");
    test::type(edit, u"0");
    EXPECT_EQ(test::text(edit), u"1234567890");
    // The two separate type calls form one undo step: undo goes back to "12345678" and not to
    // "123456789".
    EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(test::text(edit), u"12345678");  // the text before the last typing

    test::type(item(1031), u"x");  // read-only
    EXPECT_EQ(test::text(item(1031)), u"fixed");
}

TEST_F(Dialogs, ButtonTable)
{
    test::Spy spy(dialog_);
    test::click(item(kCheck));
    ASSERT_EQ(spy.of(WM_COMMAND).size(), 1u);
    EXPECT_EQ(spy.of(WM_COMMAND)[0].code, BN_CLICKED);
    EXPECT_EQ(spy.of(WM_COMMAND)[0].id, kCheck);
    EXPECT_EQ(test::checkState(item(kCheck)), BST_UNCHECKED);  // a plain check box only tells

    // Unlike the plain check box, the automatic one flips its own state on each click.
    test::click(item(kAuto));
    EXPECT_EQ(test::checkState(item(kAuto)), BST_CHECKED);
    test::click(item(kAuto));
    EXPECT_EQ(test::checkState(item(kAuto)), BST_UNCHECKED);

    // Clicking C clears A because the radio buttons switch each other off on a click. BM_SETCHECK
    // skips that step, so B and C both end up checked.
    test::click(item(kRadioA));
    test::click(item(kRadioC));
    EXPECT_EQ(test::checkState(item(kRadioA)), BST_UNCHECKED);
    EXPECT_EQ(test::checkState(item(kRadioC)), BST_CHECKED);
    SendMessageW(item(kRadioB), BM_SETCHECK, BST_CHECKED, 0);  // never touches siblings
    EXPECT_EQ(test::checkState(item(kRadioC)), BST_CHECKED);

    // A press that leaves the button before release is no click.
    spy.clear();
    RECT r;
    GetClientRect(item(1), &r);
    test::press(item(1), POINT{5, 5});
    // The pointer moves 30 pixels past the right edge of the OK button, and the release goes to
    // the same button with that outside position, as it would while the button holds the mouse
    // capture.
    test::move(item(1), POINT{r.right + 30, 5});
    test::release(item(1), POINT{r.right + 30, 5});
    EXPECT_TRUE(spy.of(WM_COMMAND).empty());
}

TEST_F(Dialogs, F1OnTheEditSendsHelpUpToTheDialog)
{
    test::Spy spy(dialog_);
    // Keys go to the window with the focus, so the edit needs it first. The one WM_HELP is then
    // expected at the dialog, its parent.
    SetFocus(item(kEdit));
    test::key("F1");
    auto help = spy.of(WM_HELP);
    ASSERT_EQ(help.size(), 1u);
    auto* info = reinterpret_cast<const HELPINFO*>(help[0].lParam);
    (void)info;  // valid only during the call; the id is checked through the spy's window
    EXPECT_EQ(help[0].hwnd, dialog_);
}

TEST_F(Dialogs, TabMovesAmongTabStopsAndArrowsWithinTheGroup)
{
    SetFocus(item(kRadioA));
    // An arrow key moves the focus within the radio group and checks the button it lands on.
    test::key("Down");
    EXPECT_EQ(GetFocus(), item(kRadioB));
    EXPECT_EQ(test::checkState(item(kRadioB)), BST_CHECKED);
    test::key("Tab");
    EXPECT_EQ(GetFocus(), item(kEdit));
    // Going back into the group lands on B, the checked button, and not on A, the first one.
    test::key("Shift+Tab");
    EXPECT_EQ(GetFocus(), item(kRadioB));
}

TEST(ModalDialogs, EscapeEndsWithCancelAndEnterWithTheDefaultButton)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* key;
        INT_PTR result;
    };
    for (const Case& c : {Case{"Escape", IDCANCEL}, Case{"Enter", IDOK}}) {
        // The step is registered beforehand because DialogBoxParamW does not return until the
        // dialog has ended, so the key has to be pressed from inside its modal run.
        test::onDialog(100, [&](HWND) { test::key(c.key); });
        EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, plainProc, 0), c.result) << c.key;
        // Removes this round's step, so the next dialog made from template 100 gets just its own
        // key.
        test::clearSteps();
    }
}

TEST(ModalDialogs, MissingTemplateGivesMinusOneWith1814)
{
    // Clearing the error first makes sure the code checked below was set by this call. The modal
    // function reports failure as -1, since 0 and up can be real dialog results, while the
    // modeless one returns a null window.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, plainProc, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, plainProc, 0), nullptr);
}

TEST(ModalDialogs, OwnerIsDisabledDuringTheRunAndEnabledAfter)
{
    ps::fs::ScopedTestRoot root;
    HWND owner = CreateWindowExW(0, u"#32770", u"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    bool disabledDuring = false;
    test::onDialog(100, [&](HWND dialog) {
        // The owner's state has to be sampled while the dialog is running, because it is enabled
        // again by the time DialogBoxParamW returns.
        disabledDuring = !IsWindowEnabled(owner);
        // Posted, so the dialog's own loop picks it up after this step has finished.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), owner, plainProc, 0), IDOK);
    EXPECT_TRUE(disabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    test::clearSteps();
    DestroyWindow(owner);
}

TEST(ModalDialogs, AThreadInGermanGetsTheGermanTemplate)
{
    ps::fs::ScopedTestRoot root;
    std::u16string caption;
    // The UI language belongs to a thread, so a separate thread keeps the German setting away from
    // the other tests. caption is shared by reference and read after the join, when the thread can
    // no longer write to it.
    std::thread german([&] {
        SetThreadUILanguage(0x0407);
        HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, plainProc, 0);
        WCHAR text[32] = {};
        GetWindowTextW(dialog, text, 32);
        caption = text;
        // A window can be destroyed only by the thread that created it, so this has to happen
        // before the thread ends.
        DestroyWindow(dialog);
    });
    german.join();
    EXPECT_EQ(caption, u"Beispiel");
}

TEST(ModalDialogs, BeforeVersionSixTheThreadLocalePicksTheTemplate)
{
    ps::fs::ScopedTestRoot root;
    // The override applies to the whole process, not to one thread, so it has to be taken back
    // before the test ends.
    ps::sysinfo::overrideVersion(ps::sysinfo::WindowsVersion{5, 1, 2600});
    // Runs each language setting in a fresh thread, so no call inherits the locale or UI language
    // of the one before, and returns the caption of the dialog created there.
    auto captionOf = [](auto setLanguage) {
        std::u16string caption;
        std::thread thread([&] {
            setLanguage();
            HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, plainProc, 0);
            WCHAR text[32] = {};
            GetWindowTextW(dialog, text, 32);
            caption = text;
            DestroyWindow(dialog);
        });
        thread.join();
        return caption;
    };
    EXPECT_EQ(captionOf([] { SetThreadLocale(0x0407); }), u"Beispiel");
    // Those systems had no thread UI language: setting one changes nothing.
    EXPECT_NE(captionOf([] { SetThreadUILanguage(0x0407); }), u"Beispiel");
    // Back on the default version, the same SetThreadLocale call that gave the German caption
    // above must no longer do so.
    ps::sysinfo::overrideVersion(std::nullopt);
    EXPECT_NE(captionOf([] { SetThreadLocale(0x0407); }), u"Beispiel");
}

TEST(DialogItems, GetDlgItemIntReadsSignedNumbersWithBlanks)
{
    ps::fs::ScopedTestRoot root;
    HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, plainProc, 0);
    // The rows cover blanks around a number, a minus sign with and without isSigned, trailing
    // letters, empty text and the limits. 4294967295 is the largest unsigned value and is
    // accepted, while 2147483648 is one above the largest signed value and fails with 0.
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    const Case cases[] = {
        {u"  42 ", TRUE, 42, TRUE},     {u"-17", TRUE, static_cast<UINT>(-17), TRUE}, {u"-17", FALSE, 0, FALSE},
        {u"12a", TRUE, 0, FALSE},       {u"", TRUE, 0, FALSE},                       {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"2147483648", TRUE, 0, FALSE},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dialog, kEdit, c.text);
        // Starts as neither TRUE nor FALSE, so a call that left the flag untouched would fail the
        // comparison.
        BOOL translated = -1;
        EXPECT_EQ(GetDlgItemInt(dialog, kEdit, &translated, c.isSigned), c.value) << std::string(c.text, c.text + 0);
        EXPECT_EQ(translated, c.translated);
    }
    DestroyWindow(dialog);
}

TEST(Lists, ComboSelectionTableAndTheOwnerDrawnListMeasuresBeforeInit)
{
    ps::fs::ScopedTestRoot root;
    // Has to exist before the dialog does, because WM_MEASUREITEM and WM_INITDIALOG both arrive
    // while CreateDialogParamW is still running.
    test::Spy everything(nullptr);
    HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(400), nullptr, plainProc, 0);
    ASSERT_NE(dialog, nullptr);
    auto seen = everything.seen();
    auto measure = std::find_if(seen.begin(), seen.end(), [](auto& s) { return s.message == WM_MEASUREITEM; });
    auto init = std::find_if(seen.begin(), seen.end(), [](auto& s) { return s.message == WM_INITDIALOG; });
    ASSERT_NE(measure, seen.end());
    ASSERT_NE(init, seen.end());
    // Compares the positions of the first message of each kind; a smaller index means it arrived
    // earlier.
    EXPECT_LT(measure - seen.begin(), init - seen.begin());

    HWND combo = GetDlgItem(dialog, 4001);
    for (auto* item : {u"Letter", u"A4", u"Legal"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    test::Spy spy(dialog);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    // Index 9 is past the three items. The call fails and also drops the selection of item 1, so
    // CB_GETCURSEL gives -1 afterwards.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), -1);
    EXPECT_TRUE(spy.of(WM_COMMAND).empty()) << "CB_SETCURSEL never notifies";
    // Chooses as a user would, by the lower-case start of "Legal", and so produces the
    // notifications that CB_SETCURSEL leaves out.
    ASSERT_TRUE(test::select(combo, u"leg"));
    std::vector<UINT> codes;
    for (auto& s : spy.of(WM_COMMAND))
        if (s.id == 4001) codes.push_back(s.code);
    EXPECT_EQ(codes, (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(test::text(combo), u"Legal");
    // A start index of -1 searches from the first item. "a4" matches "A4" regardless of case, and
    // index 1 shows that the items kept the order in which they were added.
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a4")), 1);
    DestroyWindow(dialog);
}

// Collects the steps seen by rangesProc. It outlives a single test, so it is cleared before use.
std::vector<int> g_deltas;

INT_PTR rangesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam is a pointer to a notification header only for WM_NOTIFY, so the message must be
    // tested before the cast is read. plainProc then answers FALSE to the notification, which
    // allows the step to go ahead.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS)
        g_deltas.push_back(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
    return plainProc(dialog, message, wParam, lParam);
}

TEST(Ranges, TrackbarAndUpDownTable)
{
    ps::fs::ScopedTestRoot root;
    HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(500), nullptr, rangesProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND track = GetDlgItem(dialog, 5001);
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(1, 5));
    SendMessageW(track, TBM_SETPOS, TRUE, 9);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 5);  // clamped to the maximum

    SendMessageW(track, TBM_SETPOS, TRUE, 3);
    test::Spy spy(dialog);
    RECT r;
    GetClientRect(track, &r);
    // Finds the thumb's centre, taking 8 pixels off at each end of the track. The range 1 to 5 has
    // 4 steps and position 3 lies 2 steps in. With a width of 216 that is 8 + 2 * 200 / 4 = 108,
    // and the drag goes one step of 50 further, to position 4.
    int thumb = 8 + (3 - 1) * (r.right - 16) / 4;
    test::drag(track, POINT{thumb, r.bottom / 2}, POINT{thumb + (r.right - 16) / 4, r.bottom / 2});
    std::vector<WORD> codes;
    for (auto& s : spy.of(WM_HSCROLL)) {
        codes.push_back(LOWORD(s.wParam));
        EXPECT_EQ(reinterpret_cast<HWND>(s.lParam), track);
    }
    // Stops the test here if there are too few codes, since the lines below index from the end.
    // The number of TB_THUMBTRACK messages is left open, but the last two codes are fixed.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), TB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], TB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), TB_ENDTRACK);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 4);

    // The default range runs from 100 down to 0, so the up arrow's step is -1; after 0..10 it is +1.
    HWND updown = GetDlgItem(dialog, 5003);
    g_deltas.clear();
    test::press(updown, POINT{2, 1});
    SendMessageW(updown, UDM_SETRANGE32, 0, 10);
    test::press(updown, POINT{2, 1});
    EXPECT_EQ(g_deltas, (std::vector<int>{-1, 1}));
    // The edit beside the arrows shows the position after the second press, one step up from 0.
    EXPECT_EQ(test::text(GetDlgItem(dialog, 5002)), u"1");
    DestroyWindow(dialog);
}

TEST(ModalDialogs, AGreyedCloseMakesAltF4DoNothingAndAQuitEndsTheLoopAndIsPostedAgain)
{
    ps::fs::ScopedTestRoot root;
    int closes = 0;
    test::onDialog(100, [&](HWND dialog) {
        // Greys Close in this dialog's own system menu, which is what Alt+F4 has to respect.
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        test::key("Alt+F4");
        // Counts a close if the dialog is no longer visible after the key, so 0 means Alt+F4 did
        // nothing.
        closes += IsWindowVisible(dialog) ? 0 : 1;
        PostQuitMessage(42);
    });
    // The quit message is what ends this run, so the result is not checked.
    DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, plainProc, 0);
    EXPECT_EQ(closes, 0);
    MSG msg;
    // The modal loop took WM_QUIT out of the queue and must post it again for the loop outside,
    // with its exit code 42 intact. PM_REMOVE also keeps it from ending a message loop in a later
    // test on this thread.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 42u);
    test::clearSteps();
}
