// Small wrappers that the pages' state records keep for their controls: a base for any dialog item,
// edits that hold a number within limits and keep their last valid text, spin buttons that step such an
// edit, a trackbar, and groups that enable, check and uncheck buttons together with the controls that
// depend on them. Groups never own their members: members live in the same state record.
#pragma once

#include <vector>

#include "base/types.h"
#include "driverui/numeric_text.h"

namespace driverui {

class DlgCtrl {
public:
    virtual ~DlgCtrl() = default;
    // Keeps id and parent and looks the item up; its window, or null when the dialog has no such item.
    virtual HWND Attach(HWND parent, int id);
    // The previous disabled state as EnableWindow reports it.
    virtual BOOL Enable(bool enable);

    int id = -1;
    HWND window = nullptr;
    HWND parent = nullptr;
};

// An edit holding an integer.
class IntEdit : public DlgCtrl {
public:
    void SetValue(int value);
    // Reads `text` (trimmed in place): 1 and the value, or -1 for a blank inside, a text that is no
    // integer of the edit's form, or more decimals than allowed.
    int GetValue(int* out, WCHAR* text) const;
    // On leaving the edit: 1, or -1 when the text was refused (the edit keeps the focus).
    virtual int Validate();
    // On every change of the text: 1, or -1 when the text was refused and replaced.
    int Filter();
    virtual int Finish() { return 1; }

    ValueRange<float> range;
    int negativeAllowed = 0;   // 1: a leading minus may be typed; also the decimals GetValue accepts
    int maxLength = 0;
    WCHAR lastValid[260] = {};
};

// An edit holding a decimal number, shown with a decimal comma under the language's flag.
class NumEdit : public DlgCtrl {
public:
    void SetValue(float value);
    // 1 and the number read plus 0.00001, or -1 (the focus moves to the edit for a refused number).
    int GetValue(float* out) const;
    // The strict form: 1 inside the range, 0 after replacing an outside value by the nearer limit,
    // -1 for a refused text.
    virtual int Validate();
    int Filter();
    virtual int Finish() { return 1; }

    ValueRange<float> range;
    int decimals = 0;
    int maxLength = 0;
    WCHAR lastValid[260] = {};

protected:
    // The trimmed text with a decimal point, as the number checks read it; false when unreadable.
    bool readNumberText(WCHAR (&text)[260]) const;
};

// The custom paper dialog's edit: an out-of-range value is clamped and accepted.
class ClampingNumEdit : public NumEdit {
public:
    int Validate() override;
};

class SliderCtrl : public DlgCtrl {
public:
    void SetRange(int minimum, int maximum);
    // `pos` after moving the thumb there; 0 and no change outside the range.
    int SetPos(int pos);

    ValueRange<int> range;
};

// A group of controls enabled and disabled together.
class CtrlIdList : public DlgCtrl {
public:
    // Enables or disables every member in order; the group's own window is not touched.
    BOOL Enable(bool enable) override;
    void AddMember(DlgCtrl* member);
    const std::vector<DlgCtrl*>& members() const { return members_; }

protected:
    std::vector<DlgCtrl*> members_;
};

// One radio button or check box and the controls that depend on it.
class RadioList : public DlgCtrl {
public:
    // Checks or unchecks the button; when that changes its state the dependents follow it.
    void SetChecked(bool checked);
    // TRUE when `id` is this button's: it is checked. The dependents are enabled exactly when chosen;
    // the button is never unchecked here.
    virtual bool Choose(int id);
    BOOL Enable(bool enable) override;
    void AddMember(DlgCtrl* dependent);
    bool IsChecked() const;

private:
    std::vector<DlgCtrl*> dependents_;
};

// A group of buttons of which Select leaves one checked.
class CheckList : public CtrlIdList {
public:
    void AddMember(RadioList* button);
    // Checks the member whose id is `id` and unchecks every other (all of them for an unknown id).
    virtual void Select(int id);

private:
    std::vector<RadioList*> buttons_;
};

// An up-down control stepping its buddy edit.
class SpinCtrl : public DlgCtrl {
public:
    // As DlgCtrl::Attach, then the acceleration table: one entry {200 seconds, increment 1}, so the
    // control never speeds up.
    HWND Attach(HWND parent, int id) override;
    void ResetAccel();
    // For UDN_DELTAPOS: true when the buddy's value moved one step.
    virtual bool Step(bool up) = 0;
};

// A spin stepping a decimal edit; the derived spins choose the step and where the caret goes.
class DecimalSpin : public SpinCtrl {
public:
    NumEdit* buddy = nullptr;
    float step = 0;

protected:
    // Moves the buddy's value one step when it stays in the buddy's range, then sets the selection.
    bool stepBuddy(bool up, WPARAM selStart, LPARAM selEnd);
};

// Steps a decimal edit by 10^-decimals and leaves the caret at the end.
class FloatSpin : public DecimalSpin {
public:
    void SetBuddy(NumEdit* edit);
    bool Step(bool up) override;
};

// Steps a decimal edit by 0.1 and removes the selection.
class TenthSpin : public DecimalSpin {
public:
    void SetBuddy(NumEdit* edit);
    bool Step(bool up) override;
};

// Steps an integer edit by 1 and leaves the caret at the end.
class IntSpin : public SpinCtrl {
public:
    void SetBuddy(IntEdit* edit);
    bool Step(bool up) override;

    IntEdit* buddy = nullptr;
    int step = 0;
};

// Group membership; a null member is ignored.
void AddMember(CtrlIdList& group, DlgCtrl* member);
void AddMember(CheckList& group, RadioList* member);
void AddMember(RadioList& button, DlgCtrl* dependent);

// The index of the first item of a combo box whose item data equals `value`, or -1.
int FindItemByData(const DlgCtrl& combo, int value);
// The selected item's text (at most capacity - 1 characters): its length, or -1 without a selection.
int GetSelectedText(const DlgCtrl& combo, WCHAR* out, int capacity);

}  // namespace driverui
