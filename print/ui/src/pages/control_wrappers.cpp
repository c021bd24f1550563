// The control wrappers: base, numeric edits with their filters, spins, trackbar and button groups.
#include "driverui/control_wrappers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/strings.h"
#include "base/text.h"
#include "driverui/ui_language.h"
#include "ui/message_queue.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/window.h"

namespace driverui {

namespace {

// Wraps dialog controls in small objects that are bound to a window by Attach, which has to come
// before their other calls. The edits test their text in stages: Filter judges text still being
// typed and falls back on lastValid, Validate forces a finished entry into the range, and GetValue
// hands out the number. In these methods 1 means accepted and -1 refused. Spins read and write
// through the edit set as their buddy, and button groups pass their enabled state on to the
// controls added to them.
constexpr int kTextCapacity = 260;

// Returns the number of characters read, 0 for a missing window. The text is terminated in either
// case, so callers may trim it without a test.
int readText(HWND edit, WCHAR (&text)[kTextCapacity])
{
    text[0] = u'\0';
    return edit ? GetWindowTextW(edit, text, kTextCapacity) : 0;
}

// Moving the pointer to where it already is makes the window under it set its cursor again, so the
// I-beam comes back after the text was replaced under it.
void refreshPointer()
{
    POINT at{};
    if (GetCursorPos(&at)) SetCursorPos(at.x, at.y);
}

void undo(HWND edit)
{
    SetFocus(edit);
    SendMessageW(edit, EM_UNDO, 0, 0);
}

void showText(HWND edit, const WCHAR* text) { SetWindowTextW(edit, text); }

void showInteger(HWND edit, long long value) { SetWindowTextW(edit, ps::to_utf16(std::to_string(value)).c_str()); }

// A text longer than the edit's maximum length: the last valid text comes back, or the edit undoes the
// change when there is none yet.
int refuseOverlong(HWND edit, const WCHAR* lastValid)
{
    SetFocus(edit);
    if (lastValid[0]) {
        showText(edit, lastValid);
        refreshPointer();
    } else {
        SendMessageW(edit, EM_UNDO, 0, 0);
    }
    return -1;
}

// The integer-edit form check: a signed integer when negatives are allowed, else digits and minus.
bool integerForm(const WCHAR* text, int negativeAllowed)
{
    return negativeAllowed ? IsSignedInteger(text) : IsDigitsOrMinus(text);
}

// Expects a decimal point, so a comma has to be replaced beforehand. A character outside ASCII
// becomes '?', at which strtod stops; a text without a leading number gives 0.
double readDouble(const WCHAR* text)
{
    std::string narrow;
    for (const WCHAR* c = text; *c; ++c) narrow += static_cast<char>(*c < 0x80 ? *c : '?');
    return std::strtod(narrow.c_str(), nullptr);
}

// Counts digits without the sign: 0 has one, 200 and -200 have three.
int decimalDigits(long long value)
{
    int digits = 1;
    for (value = std::llabs(value); value >= 10; value /= 10) ++digits;
    return digits;
}

}  // namespace

// ---- DlgCtrl

HWND DlgCtrl::Attach(HWND dialog, int controlId)
{
    id = controlId;
    parent = dialog;
    window = GetDlgItem(dialog, controlId);
    return window;
}

BOOL DlgCtrl::Enable(bool enable) { return EnableWindow(window, enable ? TRUE : FALSE); }

// ---- IntEdit

void IntEdit::SetValue(int value) { showInteger(window, value); }

// Parses the text handed in and does not read the window; IntSpin::Step reads it first. The
// caller's buffer is trimmed in place, and out is written only on success.
int IntEdit::GetValue(int* out, WCHAR* text) const
{
    TrimBlanks(text);
    if (HasBlank(text)) return -1;
    if (!integerForm(text, negativeAllowed)) return -1;
    if (DecimalPlaces(text) > negativeAllowed) return -1;
    *out = LeadingInteger(text);
    return 1;
}

// An empty or overlong text is undone and refused. One of blanks alone is replaced by the last
// valid text, and a number outside the range by the nearer limit; both count as accepted.
int IntEdit::Validate()
{
    WCHAR text[kTextCapacity];
    int n = readText(window, text);
    if (n == 0 || n > maxLength) {
        undo(window);
        return -1;
    }
    TrimBlanks(text);
    if (!text[0]) {
        showText(window, lastValid);
        return 1;
    }
    if (!integerForm(text, negativeAllowed)) {
        SetFocus(window);
        return -1;
    }
    int value = LeadingInteger(text);
    // The cast drops the fraction, so the small addition keeps a minimum held as 2.99999 from
    // being shown as 2.
    if (value < range.minimum) showInteger(window, static_cast<long long>(range.minimum + 0.0001f));
    else if (value > range.maximum) showInteger(window, static_cast<long long>(range.maximum));
    return 1;
}

int IntEdit::Filter()
{
    WCHAR text[kTextCapacity];
    int n = readText(window, text);
    if (n == 0) return -1;
    if (n > maxLength) return refuseOverlong(window, lastValid);
    TrimBlanks(text);
    if (!text[0]) return -1;
    // A lone minus is the start of a negative number. It may stand, but is not remembered as valid
    // text.
    if (negativeAllowed && text[0] == u'-' && !text[1]) return 1;
    if (!integerForm(text, negativeAllowed)) {
        showText(window, lastValid);
        SetFocus(window);
        SendMessageW(window, EM_SETSEL, 0, -1);
        refreshPointer();
        return -1;
    }
    int value = LeadingInteger(text);
    // Zero passes here even outside the range; Validate still corrects it. With a range of 10 to
    // 200, "5" has fewer digits than 200 and may stay, while "300" is replaced by 200.
    if ((value < range.minimum || value > range.maximum) && value != 0) {
        long long maximum = static_cast<long long>(range.maximum + 0.0001f);
        // A text shorter than the maximum's digits may still grow into the range.
        if (range.minimum > 0 && lstrlenW(text) < decimalDigits(maximum)) return 1;
        // The tiny step away from zero, downwards for a negative minimum, keeps the cast from
        // losing a whole unit: -4.999995 would otherwise be shown as -4.
        if (value >= range.maximum) showInteger(window, static_cast<long long>(range.maximum));
        else showInteger(window, static_cast<long long>(range.minimum + (range.minimum < 0 ? -0.00001f : 0.00001f)));
        // What the edit shows now is the valid text, not what was typed.
        readText(window, text);
        TrimBlanks(text);
    }
    lstrcpynW(lastValid, text, kTextCapacity);
    return 1;
}

// ---- NumEdit

void NumEdit::SetValue(float value)
{
    char narrow[64];
    // Writes a fixed number of decimals, so 2.5 with two becomes "2.50", or "2,50" where the
    // interface uses a decimal comma.
    std::snprintf(narrow, sizeof narrow, "%.*f", decimals, static_cast<double>(value));
    std::u16string text = ps::to_utf16(narrow);
    if (DecimalComma()) PointToComma(text.data());
    showText(window, text.c_str());
}

// Reads the text in the one form the number checks work on, trimmed and with a decimal point.
// False means only that there is no window; an empty text still gives true.
bool NumEdit::readNumberText(WCHAR (&text)[kTextCapacity]) const
{
    if (!window) return false;
    readText(window, text);
    TrimBlanks(text);
    if (DecimalComma()) CommaToPoint(text);
    return true;
}

// Refuses a text with inner blanks, a wrong form or too many decimals and leaves out unwritten. In
// the last two cases the focus goes back to the edit.
int NumEdit::GetValue(float* out) const
{
    WCHAR text[kTextCapacity];
    if (!readNumberText(text) || HasBlank(text)) return -1;
    if (!IsDecimalNumber(text) || DecimalPlaces(text) > decimals) {
        SetFocus(window);
        return -1;
    }
    *out = static_cast<float>(readDouble(text) + 0.00001);
    return 1;
}

// Gives 1 for a number within the range, 0 when a limit was put in its place and -1 when the text
// was refused.
int NumEdit::Validate()
{
    WCHAR text[kTextCapacity];
    if (!readNumberText(text)) return -1;
    if (HasBlank(text) || !IsDecimalNumber(text)) {
        undo(window);
        return -1;
    }
    if (DecimalPlaces(text) > decimals) {
        SetFocus(window);
        return -1;
    }
    double value = readDouble(text);
    // The limits are floats, so the number is compared as one. As a double, 0.1 is slightly less
    // than 0.1f and would fail against a minimum of 0.1f.
    float narrowed = static_cast<float>(value);
    if (narrowed >= range.minimum && narrowed <= range.maximum) return 1;
    SetValue(value >= range.maximum ? range.maximum : range.minimum);
    return 0;
}

// Differs from the base class in two results: an empty text is undone and accepted, and a number
// replaced by a limit returns 1, not 0.
int ClampingNumEdit::Validate()
{
    WCHAR text[kTextCapacity];
    if (!readNumberText(text)) return -1;
    if (!text[0]) {
        SendMessageW(window, EM_UNDO, 0, 0);
        return 1;
    }
    if (HasBlank(text) || !IsDecimalNumber(text)) {
        undo(window);
        return -1;
    }
    if (DecimalPlaces(text) > decimals) {
        SetFocus(window);
        return -1;
    }
    double value = readDouble(text);
    float narrowed = static_cast<float>(value);
    if (narrowed < range.minimum || narrowed > range.maximum) SetValue(value >= range.maximum ? range.maximum : range.minimum);
    return 1;
}

// Tests form and number of decimals but not the range, which is left to Validate. A refused text
// is replaced by lastValid and selected, so that the next key overwrites it.
int NumEdit::Filter()
{
    WCHAR text[kTextCapacity];
    auto refuse = [&] {
        showText(window, lastValid);
        SetFocus(window);
        SendMessageW(window, EM_SETSEL, 0, -1);
        return -1;
    };
    if (!window) return -1;
    int n = readText(window, text);
    if (n > maxLength) return refuseOverlong(window, lastValid);
    TrimBlanks(text);
    if (HasBlank(text)) return refuse();
    const bool comma = DecimalComma();
    if (comma) {
        // Where the comma is the decimal sign, a typed point has to be caught before the
        // conversion; afterwards the two could not be told apart.
        if (wcschr(text, u'.')) return refuse();
        CommaToPoint(text);
    }
    if (!IsDecimalNumber(text) || DecimalPlaces(text) > decimals) return refuse();
    // lastValid is shown again as it stands, so it is kept with the user's decimal sign.
    if (comma) PointToComma(text);
    lstrcpynW(lastValid, text, kTextCapacity);
    return 1;
}

// ---- SliderCtrl

void SliderCtrl::SetRange(int minimum, int maximum)
{
    range = {maximum, minimum};
    // The message packs both limits into one parameter, 16 bits each, so larger values would be
    // cut.
    SendMessageW(window, TBM_SETRANGE, TRUE,
                 static_cast<LPARAM>(MAKELONG(static_cast<WORD>(minimum), static_cast<WORD>(maximum))));
}

// A position outside the range is refused, not moved to a limit. The result is then 0, the same as
// for a slider set to 0.
int SliderCtrl::SetPos(int pos)
{
    if (pos < range.minimum || pos > range.maximum) return 0;
    SendMessageW(window, TBM_SETPOS, TRUE, pos);
    return pos;
}

// ---- Groups

BOOL CtrlIdList::Enable(bool enable)
{
    for (DlgCtrl* member : members_) member->Enable(enable);
    return FALSE;
}

void CtrlIdList::AddMember(DlgCtrl* member)
{
    if (member) members_.push_back(member);
}

void CheckList::AddMember(RadioList* button)
{
    if (!button) return;
    CtrlIdList::AddMember(button);
    // The button goes into two lists: the base class's serves Enable, this one serves Select. Both
    // keep the bare pointer, so the button has to live as long as the group is used.
    buttons_.push_back(button);
}

// Checks the button with the given id and unchecks the others; through SetChecked the dependent
// controls follow.
void CheckList::Select(int selected)
{
    for (RadioList* button : buttons_) button->SetChecked(button->id == selected);
}

bool RadioList::IsChecked() const { return SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void RadioList::SetChecked(bool checked)
{
    // A button already in the wanted state is left alone, and so are its dependents.
    if (IsChecked() == checked) return;
    SendMessageW(window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    for (DlgCtrl* dependent : dependents_) dependent->Enable(checked);
}

// Sets the dependents itself, because SetChecked skips them when the button is already checked. A
// button that was not chosen has its dependents disabled but keeps its check mark.
bool RadioList::Choose(int chosenId)
{
    bool chosen = chosenId == id;
    if (chosen) SetChecked(true);
    for (DlgCtrl* dependent : dependents_) dependent->Enable(chosen);
    return chosen;
}

BOOL RadioList::Enable(bool enable)
{
    for (DlgCtrl* dependent : dependents_) dependent->Enable(enable);
    return DlgCtrl::Enable(enable);
}

void RadioList::AddMember(DlgCtrl* dependent)
{
    if (dependent) dependents_.push_back(dependent);
}

void AddMember(CtrlIdList& group, DlgCtrl* member) { group.AddMember(member); }
void AddMember(CheckList& group, RadioList* member) { group.AddMember(member); }
void AddMember(RadioList& button, DlgCtrl* dependent) { button.AddMember(dependent); }

// ---- Spins

HWND SpinCtrl::Attach(HWND dialog, int controlId)
{
    HWND hwnd = DlgCtrl::Attach(dialog, controlId);
    // Needs the window that the base class has just found.
    ResetAccel();
    return hwnd;
}

void SpinCtrl::ResetAccel()
{
    // A single entry with an increment of 1 replaces the control's own table, so the steps do not
    // grow while an arrow is held down.
    UDACCEL accel{200, 1};
    SendMessageW(window, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

// Moves the buddy's number by one step, or returns false and leaves the text alone if it is not
// valid or the step would leave the range. With a maximum of 1 and a step of 0.1, 0.95 stays and
// is not raised to 1.
bool DecimalSpin::stepBuddy(bool up, WPARAM selStart, LPARAM selEnd)
{
    float value = 0;
    if (!buddy || buddy->GetValue(&value) != 1) return false;
    value += up ? step : -step;
    if (value < buddy->range.minimum || value > buddy->range.maximum) return false;
    buddy->SetValue(value);
    SendMessageW(buddy->window, EM_SETSEL, selStart, selEnd);
    return true;
}

void FloatSpin::SetBuddy(NumEdit* edit)
{
    buddy = edit;
    step = 1.0f;
    // The step is one unit of the last decimal shown: two decimals give about 0.01, none gives 1.
    for (int i = 0; edit && i < edit->decimals; ++i) step *= 0.1f;
}

// A start beyond the end of the text puts the caret behind the last character.
bool FloatSpin::Step(bool up) { return stepBuddy(up, 999, -1); }

void TenthSpin::SetBuddy(NumEdit* edit)
{
    buddy = edit;
    step = 0.1f;
}

// A start of -1 just removes the selection.
bool TenthSpin::Step(bool up) { return stepBuddy(up, static_cast<WPARAM>(-1), 0); }

void IntSpin::SetBuddy(IntEdit* edit)
{
    buddy = edit;
    step = 1;
}

bool IntSpin::Step(bool up)
{
    if (!buddy) return false;
    WCHAR text[kTextCapacity];
    readText(buddy->window, text);
    int value = 0;
    if (buddy->GetValue(&value, text) != 1) return false;
    // Added in 64 bits, so a value near the limit of int cannot overflow before the range test.
    long long next = static_cast<long long>(value) + (up ? step : -step);
    if (next < buddy->range.minimum || next > buddy->range.maximum) return false;
    buddy->SetValue(static_cast<int>(next));
    SendMessageW(buddy->window, EM_SETSEL, 999, -1);
    return true;
}

// ---- Combo helpers

int FindItemByData(const DlgCtrl& combo, int value)
{
    // An empty list, or an error result of -1, skips the loop and gives -1. If several rows carry
    // the value, the first is returned.
    LRESULT count = SendMessageW(combo.window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (static_cast<int>(SendMessageW(combo.window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) return static_cast<int>(i);
    return -1;
}

int GetSelectedText(const DlgCtrl& combo, WCHAR* out, int capacity)
{
    if (!out || capacity <= 0) return -1;
    // Emptied before the first call that can fail, so after -1 the caller still finds a terminated
    // text.
    out[0] = u'\0';
    LRESULT selected = SendMessageW(combo.window, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return -1;
    LRESULT needed = SendMessageW(combo.window, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (needed == CB_ERR) return -1;
    // CB_GETLBTEXT takes no buffer size, so the item is first read whole, with one place for the
    // terminator, and then cut to the caller's capacity. The result is the length after the cut.
    std::u16string text(static_cast<size_t>(needed) + 1, u'\0');
    SendMessageW(combo.window, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    lstrcpynW(out, text.c_str(), capacity);
    return lstrlenW(out);
}

}  // namespace driverui
