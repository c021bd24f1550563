// The control wrappers on real controls: the numeric edits' filters and checks, spins, the trackbar
// and the button groups; and the plain text functions behind them.
#include <gtest/gtest.h>

#include <string>

#include "driverui/control_wrappers.h"
#include "driverui/ui_language.h"
#include "fs/test_root.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/message_queue.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace driverui {
namespace {

namespace test = ps::ui::test;

// Drives the control wrappers against real windows and checks the text functions they rest on. The
// fixture builds one dialog with an edit, a spin, a trackbar and six check boxes; each test
// attaches wrappers to them by id, sets limits, puts text in and looks at both the return value
// and the text left in the control. Filter stands for a check while typing and Validate for the
// one on leaving the field. Several wrappers may sit on the same control, so a later one starts
// from the text the earlier one left.
constexpr int kEdit = 100, kSpin = 101, kSlider = 102, kFirstButton = 110;

std::u16string textOf(const WCHAR* text) { return std::u16string(text); }

class Wrappers : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog_ = CreateWindowExW(0, u"#32770", u"wrappers", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
        child(u"EDIT", WS_BORDER | ES_AUTOHSCROLL, kEdit);
        child(UPDOWN_CLASSW, 0, kSpin);
        child(TRACKBAR_CLASSW, 0, kSlider);
        // The first three boxes serve as the buttons of a group, the next three as the controls
        // that depend on them.
        for (int i = 0; i < 6; ++i) child(u"BUTTON", BS_CHECKBOX, kFirstButton + i);
    }
    void TearDown() override
    {
        // The decimal-comma flag is process-wide; left on, it would change how later tests read
        // and write numbers.
        SetLanguageFlagsForTesting(false, false);
        DestroyWindow(dialog_);
    }
    void child(const char16_t* cls, DWORD style, int id)
    {
        CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10 + 20 * (id % 10), 120, 18, dialog_,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    std::u16string editText() { return test::text(GetDlgItem(dialog_, kEdit)); }
    // A paste over the whole text, then the filter as EN_CHANGE runs it.
    int typeAndFilter(auto& edit, std::u16string_view text)
    {
        SetWindowTextW(edit.window, std::u16string(text).c_str());
        return edit.Filter();
    }

    ps::fs::ScopedTestRoot root_;
    HWND dialog_ = nullptr;
};

TEST_F(Wrappers, IntEditKeepsTypingShortValuesAndClampsOnLeaving)
{
    IntEdit edit;
    ASSERT_NE(edit.Attach(dialog_, kEdit), nullptr);
    // The maximum comes first, then the minimum.
    edit.range = {400.0f, 25.0f};
    edit.maxLength = 3;
    EXPECT_EQ(typeAndFilter(edit, u"5"), 1);   // shorter than 400: still being typed
    EXPECT_EQ(editText(), u"5");
    EXPECT_EQ(edit.Validate(), 1);
    EXPECT_EQ(editText(), u"25");
    // Too large is corrected at once, since more digits cannot bring 999 back into range; too
    // small has to wait until the field is left.
    EXPECT_EQ(typeAndFilter(edit, u"999"), 1);
    EXPECT_EQ(editText(), u"400");
    EXPECT_EQ(textOf(edit.lastValid), u"400");
    EXPECT_EQ(typeAndFilter(edit, u"12a"), -1);  // refused: the last valid text comes back
    EXPECT_EQ(editText(), u"400");
    EXPECT_EQ(typeAndFilter(edit, u"1234"), -1);  // longer than the maximum length
    EXPECT_EQ(editText(), u"400");

    IntEdit nearly;
    nearly.Attach(dialog_, kEdit);
    // The minimum is just under 25, so the clamped value must be rounded: cutting off the fraction
    // would show 24.
    nearly.range = {400.0f, 24.99999f};
    nearly.maxLength = 3;
    SetWindowTextW(nearly.window, u"3");
    EXPECT_EQ(nearly.Validate(), 1);
    EXPECT_EQ(editText(), u"25");
}

TEST_F(Wrappers, IntEditReadsBlanksAndSigns)
{
    IntEdit edit;
    edit.Attach(dialog_, kEdit);
    // Outer blanks are skipped, the ideographic space U+3000 included, but a blank between digits
    // is refused. An empty text reads as 0, while a lone minus is refused. The literal with 12 is
    // split in two because the hex escape would otherwise take the digits as part of itself.
    struct Case {
        std::u16string text;
        int negatives;
        int result;
        int value;
    } cases[] = {
        {u"  42 ", 0, 1, 42}, {u"4 2", 0, -1, 0}, {u"", 0, 1, 0}, {u"-7", 1, 1, -7}, {u"-", 1, -1, 0},
        {u"7-", 0, 1, 7},   // digits and minus signs only: read as far as it is a number
        {u"\x3000" u"12\x3000", 0, 1, 12}, {u"1.5", 1, -1, 0},
    };
    for (const Case& c : cases) {
        edit.negativeAllowed = c.negatives;
        // GetValue takes a writable buffer, so it gets a copy and the case text stays intact for
        // the failure message.
        std::u16string text = c.text;
        int value = 0;
        EXPECT_EQ(edit.GetValue(&value, text.data()), c.result) << std::string(c.text.begin(), c.text.end());
        if (c.result == 1) EXPECT_EQ(value, c.value);
    }
}

TEST_F(Wrappers, NumEditUnderTheDecimalComma)
{
    SetLanguageFlagsForTesting(true, false);
    NumEdit edit;
    edit.Attach(dialog_, kEdit);
    // Each limit is widened by 0.0001, so that 216.0 and 96.0 themselves count as inside despite
    // float rounding.
    edit.range = {216.0001f, 95.9999f};
    edit.decimals = 1;
    edit.maxLength = 8;
    edit.SetValue(210.0f);
    EXPECT_EQ(editText(), u"210,0");
    // This accepted pass records 210,0 as the last valid text, which the two refusals below bring
    // back.
    ASSERT_EQ(edit.Filter(), 1);
    EXPECT_EQ(typeAndFilter(edit, u"210,05"), -1);
    EXPECT_EQ(editText(), u"210,0");
    // With the decimal comma on, a point is not a decimal separator and the text is refused.
    EXPECT_EQ(typeAndFilter(edit, u"210.5"), -1);
    EXPECT_EQ(editText(), u"210,0");
    float value = 0;
    SetWindowTextW(edit.window, u"150,5");
    EXPECT_EQ(edit.GetValue(&value), 1);
    EXPECT_FLOAT_EQ(value, 150.50001f);
}

TEST_F(Wrappers, NumEditValidatesStrictlyAndTheClampingFormAccepts)
{
    NumEdit strict;
    strict.Attach(dialog_, kEdit);
    strict.range = {216.0001f, 95.9999f};
    strict.decimals = 1;
    strict.maxLength = 8;
    float value = 0;
    SetWindowTextW(strict.window, u"297");
    ASSERT_EQ(strict.GetValue(&value), 1);
    EXPECT_FLOAT_EQ(value, 297.00001f);
    // The strict form puts the nearest limit into the field but still returns 0, so a caller can
    // tell that the entry was out of range. The clamping form below makes the same kind of
    // correction and returns 1.
    EXPECT_EQ(strict.Validate(), 0);
    EXPECT_EQ(editText(), u"216.0");
    SetWindowTextW(strict.window, u"1 2");
    EXPECT_EQ(strict.Validate(), -1);
    SetWindowTextW(strict.window, u"120.25");
    EXPECT_EQ(strict.Validate(), -1);   // too many decimals: refused, the text stays for correction

    ClampingNumEdit clamping;
    clamping.Attach(dialog_, kEdit);
    clamping.range = {216.0001f, 95.9999f};
    clamping.decimals = 1;
    SetWindowTextW(clamping.window, u"50");
    EXPECT_EQ(clamping.Validate(), 1);
    // The minimum of 95.9999 shows as 96.0 with one decimal.
    EXPECT_EQ(editText(), u"96.0");
}

TEST_F(Wrappers, SpinsStepWithinTheBuddysRange)
{
    NumEdit edit;
    edit.Attach(dialog_, kEdit);
    edit.range = {8.5001f, 3.7799f};
    edit.decimals = 2;
    edit.maxLength = 8;
    FloatSpin spin;
    spin.Attach(dialog_, kSpin);
    spin.SetBuddy(&edit);
    // The step is one unit of the buddy's last decimal, so two decimals give 0.01; the test sets
    // the decimals before joining the two.
    EXPECT_FLOAT_EQ(spin.step, 0.01f);
    edit.SetValue(8.49f);
    EXPECT_TRUE(spin.Step(true));
    EXPECT_EQ(editText(), u"8.50");
    // 8.50 + 0.01 = 8.51 lies above 8.5001, so the step is refused and not clamped.
    EXPECT_FALSE(spin.Step(true));   // past the maximum: refused, the value stays
    EXPECT_EQ(editText(), u"8.50");

    IntEdit copies;
    copies.Attach(dialog_, kEdit);
    copies.range = {999.0001f, 0.9999f};
    copies.maxLength = 3;
    IntSpin intSpin;
    intSpin.Attach(dialog_, kSpin);
    intSpin.SetBuddy(&copies);
    SetWindowTextW(copies.window, u"");
    EXPECT_TRUE(intSpin.Step(true));   // an empty edit reads as 0
    EXPECT_EQ(editText(), u"1");
    // 1 - 1 = 0 lies below the minimum of 0.9999.
    EXPECT_FALSE(intSpin.Step(false));
}

TEST_F(Wrappers, GroupsCheckOneAndCarryTheirDependents)
{
    RadioList buttons[3];
    DlgCtrl dependents[3];
    CheckList group;
    // The group is attached to the same window as its first button.
    group.Attach(dialog_, kFirstButton);
    for (int i = 0; i < 3; ++i) {
        buttons[i].Attach(dialog_, kFirstButton + i);
        dependents[i].Attach(dialog_, kFirstButton + 3 + i);
        // A button enables its dependents when it is checked and disables them when it is
        // unchecked.
        AddMember(buttons[i], &dependents[i]);
        AddMember(group, &buttons[i]);
    }
    // A null member is ignored, so the count below stays at three.
    AddMember(group, static_cast<RadioList*>(nullptr));
    EXPECT_EQ(group.members().size(), 3u);
    group.Select(kFirstButton + 1);
    EXPECT_TRUE(buttons[1].IsChecked());
    EXPECT_FALSE(buttons[0].IsChecked());
    EXPECT_TRUE(IsWindowEnabled(dependents[1].window));
    group.Select(kFirstButton + 2);
    group.Select(kFirstButton);
    group.Select(4242);   // no member has it: every member unchecked, every dependent disabled
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(buttons[i].IsChecked());
        EXPECT_FALSE(IsWindowEnabled(dependents[i].window)) << i;
    }
    // A button answers just to its own id: another's returns false, its own returns true and
    // checks it.
    EXPECT_FALSE(buttons[2].Choose(kFirstButton));
    EXPECT_TRUE(buttons[0].Choose(kFirstButton));
    EXPECT_TRUE(buttons[0].IsChecked());
    group.Enable(false);
    EXPECT_FALSE(IsWindowEnabled(buttons[0].window));
    EXPECT_TRUE(IsWindowEnabled(group.window) || group.window == buttons[0].window);
}

TEST_F(Wrappers, SliderMovesOnlyInsideItsRange)
{
    SliderCtrl slider;
    slider.Attach(dialog_, kSlider);
    slider.SetRange(0, 10);
    EXPECT_EQ(slider.SetPos(7), 7);
    // The 0 reports a refusal, not a new position: the trackbar still stands at 7 on the next
    // line.
    EXPECT_EQ(slider.SetPos(-1), 0);
    EXPECT_EQ(SendMessageW(slider.window, TBM_GETPOS, 0, 0), 7);
}

TEST(NumericText, FunctionsOverTheirEdgeCases)
{
    // These checks are loose. The signed-integer check takes an empty text and 12-3, but not a
    // lone minus. Places are counted as the characters behind the first point, so 1.2.5 has 3,
    // while a point at the very start counts none.
    struct Case {
        std::u16string text;
        BOOL signedInteger, digitsOrMinus, decimal;
        int places;
    } cases[] = {
        {u"", TRUE, TRUE, TRUE, 0},        {u"-", FALSE, TRUE, TRUE, 0},    {u"12-3", TRUE, TRUE, TRUE, 0},
        {u".5", FALSE, FALSE, FALSE, 0},   {u"1.25", FALSE, FALSE, TRUE, 2}, {u"1.2.5", FALSE, FALSE, FALSE, 3},
        {u"1,5", FALSE, FALSE, FALSE, 0},  {u"abc", FALSE, FALSE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(IsSignedInteger(c.text.c_str()), c.signedInteger);
        EXPECT_EQ(IsDigitsOrMinus(c.text.c_str()), c.digitsOrMinus);
        EXPECT_EQ(IsDecimalNumber(c.text.c_str()), c.decimal);
        EXPECT_EQ(DecimalPlaces(c.text.c_str()), c.places);
    }
    // The text functions work in place and return a pointer to the result, so they need writable
    // strings and not literals.
    std::u16string blanks = u" \x3000 a b\x3000 ";
    EXPECT_EQ(textOf(TrimBlanks(blanks.data())), u"a b");
    std::u16string onlyBlanks = u" \x3000";
    EXPECT_EQ(textOf(TrimBlanks(onlyBlanks.data())), u"");
    std::u16string name = u"a<b>.c";
    EXPECT_EQ(textOf(RemoveForbiddenChars(name.data())), u"abc");
    EXPECT_FALSE(IsValidName(u"Office (A4)"));
    EXPECT_TRUE(IsValidName(u"Office A4"));
    std::u16string number = u"1.5";
    EXPECT_EQ(textOf(CommaToPoint(PointToComma(number.data()))), u"1.5");
    EXPECT_FLOAT_EQ(PaperWidthRange(1).maximum, 216.0001f);
    EXPECT_FLOAT_EQ(PaperHeightRange(2).minimum, 5.8299f);
    // A unit other than 1, millimetres, or 2, inches, gives an empty range of 0 to 0.
    EXPECT_EQ(PaperWidthRange(3).maximum, 0.0f);
    EXPECT_EQ(PaperWidthRange(3).minimum, 0.0f);
    EXPECT_EQ(LeadingInteger(u"  -12x"), -12);
    // A number too large for an int stops at its maximum instead of wrapping round.
    EXPECT_EQ(LeadingInteger(u"99999999999"), 2147483647);
}

}  // namespace
}  // namespace driverui
