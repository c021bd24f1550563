// The quality page: its state, start-up, refresh and the handlers of its controls.
#include "driverui/quality_page.h"

#include <string>

#include "driverui/general_page.h"
#include "driverui/page_utilities.h"
#include "ui/common_controls.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "quality_page_steps.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Shows and edits the quality settings. InitQualityPage binds the controls to the page state,
// fills the lists and refreshes the page. After that data flows two ways: the handlers copy a
// control's value into the settings, adjust dependent controls and tell the sheet, while
// RefreshQualityPage copies settings to controls and works out what is enabled. The page handle in
// the state leads to the context, so it must be set before a refresh. Resetting to defaults and
// finishing a quality dialog are handled at the end.
constexpr ComboItemDef kDensityModeRows[] = {{6028, 0, 0}, {6031, 0, 1}};
// The row data differs from the row index: rows 0, 1 and 2 hold 3, 1 and 0. Handlers must
// therefore go through rowData, and RefreshQualityPage holds the reverse mapping.
constexpr ComboItemDef kTonerSavingRows[] = {{6028, 0, 3}, {6883, 0, 1}, {6032, 0, 0}};
constexpr ComboItemDef kColourModeRows[] = {{6028, 0, 0}, {6031, 0, 1}};
constexpr ComboItemDef kHiddenRows[] = {{6028, 0, 0}, {6029, 0, 1}, {6030, 0, 2}};
constexpr int kDensityGroup[] = {kDensitySlider, 1439, 1440, 1468, 1441, 1445, 1469};
constexpr int kColourGroup[] = {1471, 1355, 1442, 1472, 1357, 1443, 1473, 1356, 1444};
// The order is brightness, contrast, saturation, matching kFieldIds and colourValue. The ids are
// deliberately not ascending here, so sorting them would connect sliders to the wrong settings.
constexpr int kSliderIds[3] = {1356, 1355, 1357};
constexpr int kFieldIds[3] = {1444, 1442, 1443};

// Null for a missing state as well as for a window without a context, so callers need one test.
UiContext* contextOf(const QualityPageState* state) { return state ? ContextOfDialog(state->page) : nullptr; }

void show(HWND page, int id, bool visible)
{
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void enable(HWND page, int id, bool on)
{
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, on ? TRUE : FALSE);
}

template <size_t N>
void enableAll(HWND page, const int (&ids)[N], bool on)
{
    for (int id : ids) enable(page, id, on);
}

int selectedRow(const DlgCtrl& list) { return static_cast<int>(SendMessageW(list.window, CB_GETCURSEL, 0, 0)); }

// An index of -1 clears the selection. Setting it from code sends no CBN_SELCHANGE, so the change
// handlers do not run.
void selectRow(const DlgCtrl& list, int index) { SendMessageW(list.window, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

LONG rowData(const DlgCtrl& list, int index)
{
    return static_cast<LONG>(SendMessageW(list.window, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// The index must be 0 to 2; it is not checked.
SHORT* colourValue(OEMDEV& oem, int i)
{
    SHORT* values[3] = {&oem.QualityRGBBright, &oem.QualityRGBContrast, &oem.QualityRGBSaturation};
    return values[i];
}

// The colour pick and the test chart give way to monochrome printing and to black text.
void ShowColourPickAvailability(QualityPageState* state, bool available)
{
    enable(state->page, kColourPickBox, available);
    enable(state->page, kTestChartButton, available);
    // The icon appears exactly when the pick is withdrawn, so that its tooltip can be reached
    // then.
    show(state->page, kMonochromeIcon, !available);
}

void ShowColourValues(QualityPageState* state, const OEMDEV& oem)
{
    for (int i = 0; i < 3; ++i) {
        // The cast is needed because colourValue hands out writable pointers; the value is merely
        // read here.
        const SHORT value = *colourValue(const_cast<OEMDEV&>(oem), i);
        state->colourSliders[i].SetPos(value);
        SetDlgItemInt(state->page, kFieldIds[i], static_cast<UINT>(value), TRUE);
    }
}

}  // namespace

QualityPageState* GetQualityPageState() { return PageStateOf<QualityPageState>(PageCell::Quality); }

void RefreshQualityPage(QualityPageState* state)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    const OEMDEV& oem = ctx->settings.dmPrivate;
    HWND page = state->page;
    selectRow(state->densityModeList, oem.QualityDensityMode);
    // A negative thickness leaves the slider where it is, for example on the 2 that
    // InitQualityPage sets.
    if (oem.Thickness >= 0) state->densitySlider.SetPos(oem.Thickness);
    const SHORT toner = oem.TonerSavingMode;
    // Turns the stored value back into its row: 0 is row 2, 1 is row 1, 3 is row 0, and another
    // value clears the selection.
    selectRow(state->tonerSavingList, toner == 0 ? 2 : toner == 1 ? 1 : toner == 3 ? 0 : -1);
    // The density controls need mode 1 and a toner value other than 1. The lock below can still
    // disable them, so it has to come later.
    enableAll(page, kDensityGroup, toner != 1 && oem.QualityDensityMode == 1);

    selectRow(state->colourModeList, oem.QualityRGB);
    ShowColourValues(state, oem);
    // Reads the list back after selecting the row. While the list has no rows the selection fails,
    // and the group is disabled.
    enableAll(page, kColourGroup, selectedRow(state->colourModeList) == 1);

    state->blackTextBox.SetChecked(oem.BlackText != 0);
    // A dmColor other than 2 counts as monochrome.
    state->monochromeBox.SetChecked(ctx->settings.dmPublic.dmColor != 2);
    state->colourPickBox.SetChecked(oem.QualityChinaRed > 0);

    const bool locked = oem.TraceTextSwitch == 1;
    enable(page, kMonochromeBox, !locked);
    enable(page, kQualityHiddenBox, !locked);
    show(page, kLockIcon, locked);
    show(page, kDensityLockIcon, locked);
    // The lock wins over the density state computed above, so the group is disabled even when the
    // mode is 1.
    if (locked) {
        enable(page, kDensityModeList, false);
        enable(page, 1437, false);
        enableAll(page, kDensityGroup, false);
    } else {
        enable(page, kDensityModeList, toner == 0);
        enable(page, 1437, toner == 0);
    }
    // Comes after both boxes have been set, because it asks the boxes and not the settings. The
    // colour pick is offered when neither is checked.
    ShowColourPickAvailability(state, !state->monochromeBox.IsChecked() && !state->blackTextBox.IsChecked());
}

void InitColourAdjust(QualityPageState* state, const OEMDEV& oem)
{
    FillComboFromTable(state->page, kColourModeList, 2, kColourModeRows, oem.QualityRGB);
    // The range has to be in place before ShowColourValues sets the positions.
    for (int i = 0; i < 3; ++i) state->colourSliders[i].SetRange(1, 5);
    ShowColourValues(state, oem);
    show(state->page, kColourModeList, false);
}

void InitQualityPage(QualityPageState* state, HWND page)
{
    UiContext* ctx = ContextOfDialog(page);
    if (!ctx) return;
    // Needed before the first refresh, which finds its context through this handle.
    state->page = page;
    // A page opened again on this thread binds the same records afresh.
    state->densityModeList.Attach(page, kDensityModeList);
    state->tonerSavingList.Attach(page, kTonerSavingList);
    state->densitySlider = SliderCtrl();
    state->densitySlider.Attach(page, kDensitySlider);
    // Boxes and ids are paired by position, so the two arrays must keep the same order.
    RadioList* boxes[4] = {&state->hiddenBox, &state->monochromeBox, &state->blackTextBox, &state->colourPickBox};
    const int boxIds[4] = {kQualityHiddenBox, kMonochromeBox, kBlackTextBox, kColourPickBox};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = RadioList();
        boxes[i]->Attach(page, boxIds[i]);
    }
    state->hiddenList.Attach(page, kQualityHiddenList);
    state->colourModeList.Attach(page, kColourModeList);
    for (int i = 0; i < 3; ++i) {
        state->colourSliders[i] = SliderCtrl();
        state->colourSliders[i].Attach(page, kSliderIds[i]);
        state->colourFields[i] = IntEdit();
        state->colourFields[i].Attach(page, kFieldIds[i]);
    }
    for (int id : {kQualityHiddenBox, kDetailButton, kQualityHiddenList, 1474}) show(page, id, false);

    const int icons[3] = {kLockIcon, kMonochromeIcon, kDensityLockIcon};
    for (int i = 0; i < 3; ++i) {
        ShowInfoIcon(page, icons[i]);
        state->tooltips[i] = CreateControlTooltip(page, icons[i]);
    }
    state->densitySlider.SetRange(0, 4);
    // 2 is the middle of the range 0 to 4 and remains when the stored thickness is negative.
    state->densitySlider.SetPos(2);
    const OEMDEV& oem = ctx->settings.dmPrivate;
    FillComboFromTable(page, kDensityModeList, 2, kDensityModeRows, oem.QualityDensityMode);
    RefreshQualityPage(state);
    // Filled without a selection; the final refresh picks the row from the stored value.
    FillComboFromTable(page, kTonerSavingList, 3, kTonerSavingRows, -1);
    FillComboFromTable(page, kQualityHiddenList, 3, kHiddenRows, oem.Choice2192);
    InitColourAdjust(state, oem);
    // The second refresh is needed: the first ran before the toner and colour mode lists were
    // filled here, so their rows could not yet be selected, and the colour group depends on such a
    // selection.
    RefreshQualityPage(state);
}

void OnDensityModeChange(QualityPageState* state, UiContext* ctx)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    const int row = selectedRow(state->densityModeList);
    // The row can be compared with the stored mode because row and data agree in kDensityModeRows.
    // Choosing the same row again leaves the sheet unmarked.
    if (row < 0 || row == oem.QualityDensityMode) return;
    oem.QualityDensityMode = static_cast<SHORT>(rowData(state->densityModeList, row));
    enableAll(state->page, kDensityGroup, oem.QualityDensityMode == 1);
    TellSheetChanged(state->page);
    MarkCustomSettings(ctx);
}

void OnTonerSavingChange(QualityPageState* state, UiContext* ctx)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    const int row = selectedRow(state->tonerSavingList);
    if (row < 0) return;
    const auto value = static_cast<SHORT>(rowData(state->tonerSavingList, row));
    // The item data is compared, not the row: choosing row 0 means value 3.
    if (value == oem.TonerSavingMode) return;
    oem.TonerSavingMode = value;
    HWND page = state->page;
    // Toner value 1 excludes density adjustment, so the mode goes back to 0 and its controls are
    // disabled. The list is set by hand, as OnDensityModeChange will not be triggered by it.
    if (value == 1) {
        oem.QualityDensityMode = 0;
        enableAll(page, kDensityGroup, false);
        enable(page, kDensityModeList, false);
        enable(page, 1437, false);
        selectRow(state->densityModeList, 0);
        MarkCustomSettings(ctx);
    } else {
        // The mode list becomes usable again, but the sliders and labels follow only when the mode
        // is 1. After toner value 1 the mode is 0, so they stay disabled until it is chosen again.
        if (oem.QualityDensityMode == 1) enableAll(page, kDensityGroup, true);
        enable(page, kDensityModeList, true);
        enable(page, 1437, true);
    }
    TellSheetChanged(page);
}

// Monochrome (1463) and black text (1464): either one withdraws the colour pick and the test chart.
void OnColourRestriction(QualityPageState* state, UiContext* ctx, int id)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    RadioList& box = id == kMonochromeBox ? state->monochromeBox : state->blackTextBox;
    RadioList& other = id == kMonochromeBox ? state->blackTextBox : state->monochromeBox;
    const bool checked = box.IsChecked();
    if (id == kMonochromeBox) ctx->settings.dmPublic.dmColor = checked ? 1 : 2;
    else oem.BlackText = checked ? 1 : 0;
    // Checking a box also clears the colour pick, in the control and in the settings. Unchecking
    // does not bring the pick back; it merely makes it available again, provided the other box is
    // clear.
    if (checked) {
        oem.Value5112 = 0;
        state->colourPickBox.SetChecked(false);
        oem.QualityChinaRed = 0;
        ShowColourPickAvailability(state, false);
    } else {
        ShowColourPickAvailability(state, !other.IsChecked());
    }
    MarkCustomSettings(ctx);
    TellSheetChanged(state->page);
}

void OnColourPickClick(QualityPageState* state, UiContext* ctx)
{
    ctx->settings.dmPrivate.QualityChinaRed = state->colourPickBox.IsChecked() ? 1 : 0;
    MarkCustomSettings(ctx);
    TellSheetChanged(state->page);
}

void OnColourModeChange(QualityPageState* state, UiContext* ctx)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    const int row = selectedRow(state->colourModeList);
    if (row < 0 || row == oem.QualityRGB) return;
    oem.QualityRGB = static_cast<SHORT>(row);
    // The slider positions are stored before RefreshQualityPage runs, because the refresh sets the
    // sliders from the settings and would otherwise move them back to the older values.
    if (row == 1)
        for (int i = 0; i < 3; ++i)
            *colourValue(oem, i) = static_cast<SHORT>(SendMessageW(state->colourSliders[i].window, TBM_GETPOS, 0, 0));
    MarkCustomSettings(ctx);
    RefreshQualityPage(state);
    TellSheetChanged(state->page);
}

void OnHiddenListChange(QualityPageState* state, UiContext* ctx)
{
    ctx->settings.dmPrivate.Choice2192 = static_cast<SHORT>(selectedRow(state->hiddenList));
    TellSheetChanged(state->page);
}

void OnDensityLevelScroll(QualityPageState* state, UiContext* ctx, int code, int position)
{
    if (code < 0 || code > 10) return;
    SHORT& thickness = ctx->settings.dmPrivate.Thickness;
    // Codes 0 to 3 ask the slider for its position, while 4 and 5 use the position passed in.
    // Codes 6 to 10 leave the thickness alone but still mark the sheet as changed.
    if (code <= 3) thickness = static_cast<SHORT>(SendMessageW(state->densitySlider.window, TBM_GETPOS, 0, 0));
    else if ((code == 4 || code == 5) && thickness != position) thickness = static_cast<SHORT>(position);
    TellSheetChanged(state->page);
}

void OnColourSliderScroll(QualityPageState* state, UiContext* ctx)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    // The three sliders are read together, so the handler need not know which one moved.
    for (int i = 0; i < 3; ++i) {
        const auto value = static_cast<SHORT>(SendMessageW(state->colourSliders[i].window, TBM_GETPOS, 0, 0));
        *colourValue(oem, i) = value;
        SetDlgItemInt(state->page, kFieldIds[i], static_cast<UINT>(value), TRUE);
    }
    TellSheetChanged(state->page);
}

void ShowQualityValues(QualityPageState* state, const OEMDEV& oem)
{
    ShowColourValues(state, oem);
    selectRow(state->hiddenList, oem.Choice2192);
    selectRow(state->colourModeList, oem.QualityRGB);
    state->densitySlider.SetPos(oem.Thickness);
    // Runs last to bring the enabled state and the locks into line with the values just shown.
    RefreshQualityPage(state);
}

BOOL ResetQualityDefaults(QualityPageState* state)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return FALSE;
    OEMDEV& oem = ctx->settings.dmPrivate;
    bool changed = false;
    // The default is converted to the field's own type before the comparison, just as it is when
    // stored. One differing field is enough to set changed, and it stays set for the rest of the
    // list.
    auto reset = [&changed](auto& field, auto value) {
        if (field != static_cast<std::remove_reference_t<decltype(field)>>(value)) {
            field = static_cast<std::remove_reference_t<decltype(field)>>(value);
            changed = true;
        }
    };
    reset(oem.BlackText, 0);
    // 3 is the middle of the sliders' range of 1 to 5, just as the thickness default of 2 is the
    // middle of 0 to 4.
    reset(oem.QualityRGBBright, 3);
    reset(oem.QualityRGBContrast, 3);
    reset(oem.QualityRGBSaturation, 3);
    reset(oem.QualityRGB, 1);
    reset(oem.Thickness, 2);
    reset(oem.TonerSavingMode, 0);
    reset(oem.QualityDensityMode, 0);
    reset(oem.QualityBalance, 1);
    reset(oem.QualityBlCyan, 3);
    reset(oem.QualityBlMagenta, 3);
    reset(oem.QualityBlYellow, 3);
    reset(oem.QualityBlBlack, 3);
    reset(oem.QualityChinaRed, 0);
    reset(oem.RedTargetColor, 255);
    reset(oem.RedSecondColor, 255);
    reset(oem.RedLevelValue, 255);
    reset(oem.RedLevel, 60);
    reset(ctx->settings.dmPublic.dmColor, 2);
    // Controls are redrawn only after a real change. The sheet is not told here; the return value
    // lets the caller react.
    if (changed) ShowQualityValues(state, oem);
    return changed ? TRUE : FALSE;
}

void AfterQualityDialog(HWND page, UiContext* ctx, INT_PTR result, const QualityDlgParam& param)
{
    // A cancelled dialog, or one that never set the changed mark, skips the naming step and just
    // tells the sheet.
    if (result == 0 || !param.changed) {
        TellSheetChanged(page);
        return;
    }
    WCHAR name[MAX_PATH] = {};
    // Without a usable name the function ends here and FavoriteName keeps its value.
    if (GetCustomSettingsName(ctx, name) <= 0 || !name[0]) return;
    // The field holds 256 characters: a longer name is cut rather than written over the fields after it.
    copyWide(ctx->settings.dmPrivate.FavoriteName, 256, std::u16string_view(name));
    TellSheetChanged(page);
    TellSheetChanged(page);
}

}  // namespace driverui
