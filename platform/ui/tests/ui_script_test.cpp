// UI scripts: what the reader accepts and refuses, a modal dialog driven by one, and the exit code of
// a script whose check fails or whose wait runs out.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/message_box.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/images.h"
#include "ui/message_queue.h"
#include "ui/ui_script.h"
#include "ui/window.h"

namespace script = ps::ui::script;

namespace {

constexpr ps::clock::FileTime kStart = 133'631'183'700'000'000ULL;

// What the dialog held when OK was pressed. The defaults stay if the dialog is cancelled or was
// given no Seen.
struct Seen {
    std::u16string edit;
    UINT autoCheck = 0;
    int answer = 0;
};

// Ends with OK and Cancel; on OK it keeps what the script left in the edit and the automatic check box,
// and asks a question whose answer the script queued.
INT_PTR recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null before WM_INITDIALOG and for tests that pass 0 as the parameter; the IDOK branch checks
    // for it and then skips both the recording and the question.
    auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        if (seen && LOWORD(wParam) == IDOK) {
            // Room for 63 characters and the terminator; longer text would be cut.
            WCHAR text[64]{};
            GetDlgItemTextW(dialog, 1030, text, 64);
            seen->edit = text;
            seen->autoCheck = IsDlgButtonChecked(dialog, 1011);
            // Runs while the script's click on OK is still being handled, so the script has to
            // queue its answer before that click.
            seen->answer = MessageBoxW(dialog, u"Keep?", u"Sample", MB_YESNO);
        }
        // The button's id becomes the result of DialogBoxParamW, which is how the tests see
        // whether OK or Cancel ended the dialog.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

TEST(UiScriptReader, StepsAndTheirFields)
{
    std::string error;
    auto steps = script::parse("# a comment\n"
                               "wait dialog 100\n"
                               "wait KRM7300StatusMonitor \"Office \\u{263A}\"\n"
                               "\n"
                               "type 1030 \"a\\\"b\"   # trailing comment\n"
                               "select 4001 2\n"
                               "select 4001 \"Let\"\n"
                               "tick 0x3e9 2 1\n"
                               "answer IDNO\n"
                               "answer \"C:\\\\out.txt\"\n"
                               "answer cancel\n"
                               "expect-check 1011 1\n"
                               "key Shift+Tab\n"
                               "close\n",
                               "s.txt", &error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 12u);
    auto& s = *steps;
    EXPECT_EQ(s[0].action, script::Action::WaitDialog);
    EXPECT_EQ(s[0].id, 100);
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].action, script::Action::WaitWindow);
    EXPECT_EQ(s[1].text, u"KRM7300StatusMonitor");
    EXPECT_EQ(s[1].title, std::u16string(u"Office \u263A"));
    EXPECT_EQ(s[2].text, u"a\"b");
    EXPECT_EQ(s[2].line, 5);
    // select takes either an index, kept in number, or a quoted text; hasText tells the two forms
    // apart.
    EXPECT_FALSE(s[3].hasText);
    EXPECT_EQ(s[3].number, 2);
    EXPECT_TRUE(s[4].hasText);
    // Ids may be written in hex: 0x3e9 is 1001. The tick step keeps its second field in number and
    // its last one as the text "1".
    EXPECT_EQ(s[5].id, 1001);
    EXPECT_EQ(s[5].number, 2);
    EXPECT_EQ(s[5].text, u"1");
    EXPECT_EQ(s[6].number, IDNO);
    EXPECT_EQ(s[7].text, u"C:\\out.txt");
    // Cancel is stored as a text that is present but empty, while a button answer such as IDNO
    // goes into number.
    EXPECT_TRUE(s[8].hasText);
    EXPECT_EQ(s[8].text, u"");
    EXPECT_EQ(s[10].text, u"Shift+Tab");
    EXPECT_EQ(s[11].action, script::Action::Close);
}

TEST(UiScriptReader, StepsThatReadControlsAndTurnPages)
{
    std::string error;
    auto steps = script::parse("state 1009\nset 1019 \"5\"\nleave 1019\nhover 1447\npage 693\n", "p.txt", &error);
    ASSERT_TRUE(steps) << error;
    const script::Action actions[] = {script::Action::State, script::Action::Set, script::Action::Leave, script::Action::Hover,
                                      script::Action::Page};
    const int ids[] = {1009, 1019, 1019, 1447, 693};
    ASSERT_EQ(steps->size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ((*steps)[i].action, actions[i]) << i;
        EXPECT_EQ((*steps)[i].id, ids[i]) << i;
    }
    EXPECT_EQ((*steps)[1].text, u"5");
    // A refused script gives an empty result and fills in the error, which opens with the name
    // passed to parse and the line number.
    EXPECT_FALSE(script::parse("page\n", "p.txt", &error));
    EXPECT_EQ(error, "p.txt:1: usage: page TEMPLATE");
    EXPECT_FALSE(script::parse("set 1019\n", "p.txt", &error));
    EXPECT_EQ(error, "p.txt:1: usage: set ID \"text\"");
}

TEST(UiScriptReader, StepsThatSpinScrollDoubleClickDrawDragAndColourTheDesktop)
{
    std::string error;
    auto steps = script::parse("spin 1020 up\nspin 1020 down\nscroll 1355 -3\ndblclick 1009 2\ndraw 1067 C:\\p.png\n"
                               "drag 1569 -5 1079\ndesktop 1 2 255\n",
                               "d.txt", &error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 7u);
    const auto& s = *steps;
    EXPECT_EQ(s[0].action, script::Action::Spin);
    // The direction is reduced to a number: 1 for up, 0 for down.
    EXPECT_EQ(s[0].number, 1);
    EXPECT_EQ(s[1].number, 0);
    EXPECT_EQ(s[2].action, script::Action::Scroll);
    // A scroll position may be negative, whereas the index of dblclick may not, as the refused
    // cases below show.
    EXPECT_EQ(s[2].number, -3);
    EXPECT_EQ(s[3].action, script::Action::DoubleClick);
    EXPECT_EQ(s[3].number, 2);
    EXPECT_EQ(s[4].action, script::Action::Draw);
    EXPECT_EQ(s[4].id, 1067);
    // The path is a bare word here, so its backslash stands for itself; in a quoted string it
    // would have to be doubled.
    EXPECT_EQ(s[4].text, u"C:\\p.png");
    EXPECT_EQ(s[5].action, script::Action::Drag);
    EXPECT_EQ(s[5].id, 1569);
    EXPECT_EQ(s[5].point.x, -5);
    EXPECT_EQ(s[5].point.y, 1079);
    EXPECT_EQ(s[6].action, script::Action::Desktop);
    // Built as 1 + 2 * 256 + 255 * 65536. Each part must fit a byte, so a blue of 256 is refused
    // below.
    EXPECT_EQ(s[6].number, 0xFF0201);  // a colour reference, red in the low byte
    struct Case {
        const char* text;
        const char* error;
    };
    // The second case shows that the direction must be a bare word: the right word in quotes is
    // still refused.
    for (const Case& c : {Case{"spin 1020 left\n", "d.txt:1: usage: spin ID up|down"},
                          Case{"spin 1020 \"up\"\n", "d.txt:1: usage: spin ID up|down"},
                          Case{"dblclick 1009 -1\n", "d.txt:1: the index is out of range"},
                          Case{"scroll 1355\n", "d.txt:1: usage: scroll ID POS"},
                          Case{"draw 1067\n", "d.txt:1: usage: draw ID WINPATH"},
                          Case{"drag 1569 10\n", "d.txt:1: usage: drag ID X Y"},
                          Case{"desktop 0 0 256\n", "d.txt:1: blue is out of range"}}) {
        EXPECT_FALSE(script::parse(c.text, "d.txt", &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(UiScriptReader, ABadLineIsNamedWithItsNumber)
{
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {
             Case{"click 1\nclick\n", "s.txt:2: usage: click|print ID"},
             Case{"jump 1\n", "s.txt:1: unknown step jump"},
             Case{"type 1030 abc\n", "s.txt:1: the text must be a quoted string"},
             Case{"type 1030 \"abc\n", "s.txt:1: unterminated string"},
             Case{"click 70000\n", "s.txt:1: the control id is out of range"},
             Case{"tick 1 2 3\n", "s.txt:1: the tick is out of range"},
             Case{"answer MAYBE\n", "s.txt:1: unknown answer MAYBE"},
             Case{"expect 1 \"\\u{D800}\"\n", "s.txt:1: \\u{...} is no character"},
             Case{"advance soon\n", "s.txt:1: the time must be a number"},
         }) {
        // Fresh for each case, so a message left by the case before can't satisfy the comparison.
        std::string error;
        EXPECT_FALSE(script::parse(c.text, "s.txt", &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(UiScriptRunner, DrivesAModalDialogAndQueuesTheAnswerOfItsBox)
{
    ps::fs::ScopedTestRoot root;
    // Message box records outlast a single test, so earlier ones are dropped before this script
    // answers a box.
    ps::message_box::clearRecords();
    // Started before the dialog exists: the first step waits for it, and the rest run while
    // DialogBoxParamW is inside its modal loop. The answer stands before the click on OK because
    // that click opens the box.
    ASSERT_TRUE(script::startText("wait dialog 100\n"
                                  "type 1030 \"hello\"\n"
                                  "click 1011\n"
                                  "expect 1030 \"hello\"\n"
                                  "expect-check 1011 1\n"
                                  "answer IDNO\n"
                                  "click 1\n",
                                  "run.txt"));
    EXPECT_FALSE(script::finished());
    Seen seen;
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, recordingProc, reinterpret_cast<LPARAM>(&seen)), IDOK);
    EXPECT_TRUE(script::finished());
    EXPECT_EQ(seen.edit, u"hello");
    // The box starts unchecked, and one click on an automatic check box turns it on without help
    // from the dialog procedure.
    EXPECT_EQ(seen.autoCheck, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(seen.answer, IDNO);
}

TEST(UiScriptRunner, AScriptAlreadyRunningIsLeftAlone)
{
    ps::fs::ScopedTestRoot root;
    ASSERT_TRUE(script::startText("wait dialog 100\nclick 2\n", "first.txt"));
    SetLastError(0);
    // This text is valid in itself, so the refusal can only come from the script that is still
    // waiting.
    EXPECT_FALSE(script::startText("click 1\n", "second.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Ends with Cancel because the first script's click on 2 still runs; had the second replaced
    // it, its click on 1 would have given IDOK.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, recordingProc, 0), IDCANCEL);
    EXPECT_TRUE(script::finished());
    SetLastError(0);
    // No script is running any more, so this refusal comes from the text, a click without its id,
    // and has a different error code.
    EXPECT_FALSE(script::startText("click\n", "bad.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

using UiScriptDeathTest = ::testing::Test;

TEST_F(UiScriptDeathTest, AFailedExpectEndsTheProcessWithThree)
{
    // In this style the child process starts the test program afresh and runs only this test,
    // instead of forking with whatever threads the parent has.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ps::fs::ScopedTestRoot root;
            script::startText("wait dialog 100\ntype 1030 \"abc\"\nexpect 1030 \"abd\"\nclick 1\n", "fail.txt");
            DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, recordingProc, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(script::kFailedExitCode), "fail.txt:3: expected \"abd\" in control 1030, found \"abc\"");
}

TEST_F(UiScriptDeathTest, AWaitPastItsLimitOfClockTimeEndsTheProcessWithThree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The script waits for dialog 999 while only dialog 100 is opened, so the wait can't succeed.
    // The virtual clock is set before the script starts, and in Auto mode it jumps ahead, so the
    // 30000 ms limit passes without a real half minute.
    EXPECT_EXIT(
        {
            ps::fs::ScopedTestRoot root;
            ps::clock::useVirtual(kStart, ps::clock::Mode::Auto);
            script::startText("wait dialog 999\n", "late.txt");
            DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, recordingProc, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(script::kFailedExitCode), "late.txt:1: no dialog 999 within 30000 ms");
}

// The state step names a static's picture by the resource id it was loaded under; the id goes with the
// bitmap, so a handle GDI gives again later never carries it.
TEST(UiScriptState, APackBitmapsIdEndsWithTheBitmap)
{
    HBITMAP loaded = LoadBitmapW(nullptr, MAKEINTRESOURCEW(7));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ps::ui::resourceIdOfImage(loaded), 7);
    DeleteObject(loaded);
    // The deleted handle serves here only as a lookup key; 0 means that no resource id is recorded
    // for it.
    EXPECT_EQ(ps::ui::resourceIdOfImage(loaded), 0);
    // GDI may hand out the same handle value again for this bitmap, which was drawn and not
    // loaded, so it must have no id even then.
    HBITMAP drawn = ps::gdi::createDib32(16, 8);
    EXPECT_EQ(ps::ui::resourceIdOfImage(drawn), 0);
    DeleteObject(drawn);
}
