// The quality page's colour balance dialog (1070) and detail dialog (1073). Both write the context's
// settings at OK; the detail mode takes effect as soon as it is chosen.
#include <string>

#include "base/message_box.h"
#include "driverui/general_page.h"
#include "driverui/page_utilities.h"
#include "driverui/quality_page.h"
#include "ui/common_controls.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace driverui {

namespace {

// Edits the colour balance and the detail settings in two modal dialogs. At WM_INITDIALOG each
// procedure keeps the caller's parameter record in its state and the context in the window, then
// loads the controls from the private settings; afterwards it handles commands alone. Loading and
// storing share balanceField or detailField, so control i and setting i must stay paired.
// EndDialog reports 1 for OK and 0 for Cancel.
struct Pair {
    int control;
    UINT value;
};
constexpr Pair kBalanceLabels[] = {{1, 1115},    {2, 1116},    {9, 1041},    {10, 6524},   {1507, 6528},
                                   {1475, 6508}, {1492, 6541}, {1493, 6542}, {1494, 6543}, {1495, 6544},
                                   {1508, 6520}, {1509, 6521}, {1510, 6522}, {1511, 6523}};
// In this table and the three below, the row data equals the row's index. That is why
// storeSelection can save the row number itself; inserting or reordering rows would change the
// meaning of stored values.
constexpr ComboItemDef kSwitchRows[] = {{6028, 0, 0}, {6031, 0, 1}};
constexpr ComboItemDef kModeRows[] = {{6418, 0, 0}, {6031, 0, 1}, {6032, 0, 2}};
constexpr ComboItemDef kLevelRows[] = {{6033, 0, 0}, {6034, 0, 1}, {6035, 0, 2}, {6036, 0, 3}, {6417, 0, 4}, {6032, 0, 5}};
constexpr ComboItemDef kChoiceRows[] = {{6419, 0, 0}, {6420, 0, 1}, {6421, 0, 2}, {6032, 0, 3}};
// The order is cyan, magenta, yellow, black, the same as in balanceField.
constexpr int kSliderIds[4] = {1496, 1359, 1360, 1497};
constexpr int kBalanceSwitch = 1505;
constexpr int kBalanceEnabled[] = {1496, 1359, 1360, 1497, 1492, 1493, 1495, 1494, 1508, 1509,
                                   1511, 1510, 1498, 1500, 1504, 1502, 1499, 1501, 1506, 1503};
constexpr int kDetailDependents[] = {1010, 1011, 1012, 1013, 1014, 1015, 1490, 1219, 1491, 1510, 1509, 1508};

void show(HWND dialog, int id, bool visible)
{
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void enable(HWND dialog, int id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

// CB_GETCURSEL gives -1 when nothing is selected, and callers rely on that.
int selectedRow(const DlgCtrl& list) { return static_cast<int>(SendMessageW(list.window, CB_GETCURSEL, 0, 0)); }

// A list without a selection leaves its field as it was.
void storeSelection(const DlgCtrl& list, SHORT& field)
{
    const int row = selectedRow(list);
    if (row >= 0) field = static_cast<SHORT>(row);
}

void setTexts(HWND dialog, UiContext* ctx, UINT titleId, const Pair* labels, size_t count)
{
    // A title that is empty or contains " missing!" is not used, so the dialog keeps the caption
    // it already has.
    if (std::u16string title = LoadResText(ResourcesOf(ctx), titleId, 512); !title.empty() && title.find(u" missing!") == std::u16string::npos)
        SetWindowTextW(dialog, title.c_str());
    for (size_t i = 0; i < count; ++i) {
        std::u16string text = LoadResText(ResourcesOf(ctx), labels[i].value, 512);
        if (HWND control = GetDlgItem(dialog, labels[i].control); control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
}

// The index must be 0 to 3; it is not checked. Callers read and write the setting through the
// returned pointer.
SHORT* balanceField(OEMDEV& oem, int i)
{
    SHORT* fields[4] = {&oem.QualityBlCyan, &oem.QualityBlMagenta, &oem.QualityBlYellow, &oem.QualityBlBlack};
    return fields[i];
}

// Index 0 is the mode, 1 to 3 are the levels and 4 to 6 the choices. The matching list is control
// 1009 + i, so DetailChoice1 (4) belongs to 1013. The index is not checked.
SHORT* detailField(OEMDEV& oem, int i)
{
    SHORT* fields[7] = {&oem.DetailMode,    &oem.DetailLevel1,  &oem.DetailLevel2, &oem.DetailLevel3,
                        &oem.DetailChoice1, &oem.DetailChoice2, &oem.DetailChoice3};
    return fields[i];
}

// The switch and control 1507 are hidden, and the remaining controls are enabled whatever the
// switch is set to.
void UpdateBalanceControls(HWND dialog)
{
    show(dialog, kBalanceSwitch, false);
    show(dialog, 1507, false);
    for (int id : kBalanceEnabled) enable(dialog, id, true);
}

void InitBalanceDlg(BalanceDlgState* state, HWND dialog, UiContext* ctx)
{
    setTexts(dialog, ctx, 6025, kBalanceLabels, std::size(kBalanceLabels));
    state->dialog = dialog;
    state->balanceSwitch.Attach(dialog, kBalanceSwitch);
    for (int i = 0; i < 4; ++i) {
        // A fresh record drops what the slider object held from an earlier showing before it is
        // bound to this window.
        state->sliders[i] = SliderCtrl();
        state->sliders[i].Attach(dialog, kSliderIds[i]);
    }
    OEMDEV& oem = ctx->settings.dmPrivate;
    FillComboFromTable(dialog, kBalanceSwitch, 2, kSwitchRows, oem.QualityBalance);
    // The range comes before the positions, because a trackbar keeps its position within its
    // current range.
    for (SliderCtrl& slider : state->sliders) slider.SetRange(1, 5);
    SendMessageW(state->balanceSwitch.window, CB_SETCURSEL, static_cast<WPARAM>(oem.QualityBalance), 0);
    for (int i = 0; i < 4; ++i) state->sliders[i].SetPos(*balanceField(oem, i));
    UpdateBalanceControls(dialog);
}

SHORT sliderPos(const SliderCtrl& slider) { return static_cast<SHORT>(SendMessageW(slider.window, TBM_GETPOS, 0, 0)); }

void BalanceDlgCommand(BalanceDlgState* state, HWND dialog, UiContext* ctx, int id)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    switch (id) {
    case IDOK:
        storeSelection(state->balanceSwitch, oem.QualityBalance);
        for (int i = 0; i < 4; ++i) *balanceField(oem, i) = sliderPos(state->sliders[i]);
        EndDialog(dialog, 1);
        break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    case 9: ShowContextHelp(dialog, 9101, ctx->driverName); break;
    case 10:
        // Moves the sliders to 3, the middle of 1 to 5. The settings keep their old values until
        // OK stores the positions.
        for (SliderCtrl& slider : state->sliders) slider.SetPos(3);
        break;
    case kBalanceSwitch:
        // Choosing row 1 stores the sliders at once, and a later Cancel does not take them back.
        // The changed mark goes to the caller through the parameter record, which
        // AfterQualityDialog examines.
        if (selectedRow(state->balanceSwitch) == 1) {
            for (int i = 0; i < 4; ++i) *balanceField(oem, i) = sliderPos(state->sliders[i]);
            if (state->param) state->param->changed = 1;
        }
        UpdateBalanceControls(dialog);
        break;
    default: break;
    }
}

void UpdateDetailControls(DetailDlgState* state)
{
    // Row 1 alone enables the dependent controls; rows 0 and 2, or no selection, disable them.
    const bool on = selectedRow(state->lists[0]) == 1;
    for (int id : kDetailDependents) enable(state->dialog, id, on);
}

void InitDetailDlg(DetailDlgState* state, HWND dialog, UiContext* ctx)
{
    constexpr Pair labels[] = {{1, 1115}, {2, 1116}};
    setTexts(dialog, ctx, 6026, labels, std::size(labels));
    state->dialog = dialog;
    for (int i = 0; i < 7; ++i) state->lists[i].Attach(dialog, 1009 + i);
    OEMDEV& oem = ctx->settings.dmPrivate;
    // Levels and choices use different tables, so the seven lists are filled in groups: 1010 to
    // 1012 with six rows, 1013 to 1015 with four.
    for (int i = 1; i <= 3; ++i) FillComboFromTable(dialog, 1009 + i, 6, kLevelRows, *detailField(oem, i));
    for (int i = 4; i <= 6; ++i) FillComboFromTable(dialog, 1009 + i, 4, kChoiceRows, *detailField(oem, i));
    FillComboFromTable(dialog, 1009, 3, kModeRows, 0);
    // The mode list was filled with row 0 as its selection, so this is where it moves to the
    // stored mode.
    for (int i = 0; i <= 3; ++i)
        SendMessageW(state->lists[i].window, CB_SETCURSEL, static_cast<WPARAM>(*detailField(oem, i)), 0);
    // Must follow the selection above, since it reads the mode list rather than the setting.
    UpdateDetailControls(state);
}

void DetailDlgCommand(DetailDlgState* state, HWND dialog, UiContext* ctx, int id)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    switch (id) {
    case IDOK:
        for (int i = 0; i < 7; ++i) storeSelection(state->lists[i], *detailField(oem, i));
        EndDialog(dialog, 1);
        break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    // No notification code is checked, so focus or drop-down events of the list get here too;
    // storing the same row again changes nothing.
    case 1009:
        storeSelection(state->lists[0], oem.DetailMode);
        UpdateDetailControls(state);
        break;
    default: break;
    }
}

// The window keeps the context, as every page and dialog does for the shared services; the state keeps
// the parameter record.
template <class State>
UiContext* bindParam(State* state, HWND dialog, LPARAM lParam)
{
    // The record belongs to the caller and must outlive the dialog, because commands still write
    // through it. A null record gives a null context, and then both the start-up and the later
    // commands are skipped.
    state->param = reinterpret_cast<QualityDlgParam*>(lParam);
    UiContext* ctx = state->param ? state->param->ctx : nullptr;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    return ctx;
}

}  // namespace

BalanceDlgState* GetBalanceDlgState() { return PageStateOf<BalanceDlgState>(PageCell::Dialog1070); }
DetailDlgState* GetDetailDlgState() { return PageStateOf<DetailDlgState>(PageCell::Dialog1073); }

INT_PTR Dlg1070Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    BalanceDlgState* state = GetBalanceDlgState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        if (UiContext* ctx = bindParam(state, dialog, lParam)) InitBalanceDlg(state, dialog, ctx);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    // The context is null until WM_INITDIALOG has run, and the state must name this window, so
    // early or foreign commands are ignored.
    if (message == WM_COMMAND && ctx && state->dialog == dialog) BalanceDlgCommand(state, dialog, ctx, LOWORD(wParam));
    return 0;
}

INT_PTR Dlg1073Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DetailDlgState* state = GetDetailDlgState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        if (UiContext* ctx = bindParam(state, dialog, lParam)) InitDetailDlg(state, dialog, ctx);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(dialog);
    if (message == WM_COMMAND && ctx && state->dialog == dialog) DetailDlgCommand(state, dialog, ctx, LOWORD(wParam));
    return 0;
}

}  // namespace driverui
