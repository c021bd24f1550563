// The layout page: its state, start-up, refresh, the availability of poster and booklet printing and
// the handlers of its controls.
#include "driverui/layout_page.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "base/errors.h"
#include "driverui/field_access.h"
#include "driverui/general_page.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_lists.h"
#include "driverui/paper_page.h"
#include "driverui/paper_rules.h"
#include "driverui/special_model.h"
#include "gdi/devmode.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "layout_page_steps.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Keeps the layout settings and the controls that show them in step, above all the choice between
// normal, poster and booklet printing. InitLayoutPage must run first, because it stores the dialog
// window through which the handlers find their UiContext. RefreshLayoutPage then fills the
// controls from the settings. A handler goes the other way: it reads its control, writes the field
// if the value is new, repaints the preview where it is affected and tells the sheet. Poster and
// booklet printing rule out several pages per sheet, so OnLayoutKindChange writes these three
// fields together and ApplyLayoutKindEnabling locks the controls that no longer apply.
constexpr ComboItemDef kNupRows[] = {{195, 0, 1}, {143, 0, 2}, {144, 0, 4}, {167, 0, 8}, {168, 0, 16}};
// Both rows end in 0, so for two pages per sheet it is the row position that gives the page order,
// as OnPageOrderChange expects.
constexpr ComboItemDef kOrderTwoPortrait[] = {{154, 0, 0}, {155, 0, 0}};
constexpr ComboItemDef kOrderTwoLandscape[] = {{410, 0, 0}, {412, 0, 0}};
// The last numbers run from 2 to 5 while the rows run from 0 to 3, so a row position must not be
// stored as the page order here.
constexpr ComboItemDef kOrderMany[] = {{150, 0, 2}, {151, 0, 3}, {152, 0, 4}, {153, 0, 5}};
// In this table and the next the last number equals the row position, which lets the handlers
// store the selected row directly.
constexpr ComboItemDef kBorderRows[] = {{312, 0, 0}, {313, 0, 1}};
constexpr ComboItemDef kPosterRows[] = {{147, 0, 0}, {174, 0, 1}, {177, 0, 2}};

// A null state gives a null context, so callers need only the one test.
UiContext* contextOf(const LayoutPageState* state) { return state ? ContextOfDialog(state->page) : nullptr; }

void show(HWND page, int id, bool visible)
{
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void enable(HWND page, int id, bool on)
{
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, on ? TRUE : FALSE);
}

void repaint(HWND page, int id)
{
    if (HWND control = GetDlgItem(page, id)) InvalidateRect(control, nullptr, TRUE);
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so selecting a row from code does not run the change
// handlers.
void selectRow(const DlgCtrl& list, int index) { SendMessageW(list.window, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// Gives CB_ERR, which is -1, when no row is selected.
int selectedRow(const DlgCtrl& list) { return static_cast<int>(SendMessageW(list.window, CB_GETCURSEL, 0, 0)); }

// A public field as GetPublicField repairs it; `fallback` when it cannot be read.
SHORT publicField(UiContext* ctx, DWORD bit, SHORT fallback)
{
    SHORT value = fallback;
    if (FAILED(GetPublicField(ctx, bit, &value))) value = fallback;
    return value;
}

// True only when the field was written; callers use this to stop before they announce a change.
bool setField(UiContext* ctx, const char* name, SHORT value) { return SUCCEEDED(SetOemDevField(ctx, name, &value, sizeof value)); }

// A text watermark that prints the page number among its run-time items.
bool stampsPageNumber(const WatermarkData& w) { return w.PageWMFlag > 0 && w.AutoText != 0 && w.StampPageNumber != 0; }

// Switches the scale edit on or off. While it is off it shows 100 and the information icon appears
// beside it.
void EnableScaling(LayoutPageState* state, bool on)
{
    show(state->page, kScalingIcon, !on);
    if (!on) SetDlgItemInt(state->page, kScaleEdit, 100, FALSE);
    SendMessageW(state->scaleEdit.window, EM_SETREADONLY, on ? FALSE : TRUE, 0);
    state->scaleEdit.Enable(on);
}

// Locks or frees the controls for a layout given by its three values. They are parameters, so a
// handler can pass what it has just chosen. Lists that do not apply also go back to their first
// row.
void ApplyLayoutKindEnabling(LayoutPageState* state, SHORT n, SHORT booklet, SHORT poster)
{
    HWND page = state->page;
    if (booklet != 0 || poster != 0) {
        enable(page, kNupList, false);
        enable(page, 1043, false);
        selectRow(state->nupList, 0);
        enable(page, kPageOrderList, false);
        enable(page, 1047, false);
        enable(page, kPageBorderList, false);
        enable(page, 1409, false);
        selectRow(state->borderList, 0);
        // In this branch one of the two kinds is on, so no booklet means a poster: its type and
        // crop marks open up, or else the booklet settings do.
        enable(page, kPosterTypeList, booklet == 0);
        enable(page, kCropMarksBox, booklet == 0);
        enable(page, kBookletSettings, booklet != 0);
        EnableScaling(state, false);
        return;
    }
    enable(page, kNupList, true);
    enable(page, 1043, true);
    enable(page, kPosterTypeList, false);
    enable(page, kCropMarksBox, false);
    enable(page, kBookletSettings, false);
    // Order and border have a meaning only with several pages per sheet, and scaling only with
    // one. With n at 4 the order and border lists open and scaling is locked; with n at 1 it is
    // the other way round.
    if (n > 1) {
        for (int id : {1047, kPageOrderList, kPageBorderList, 1409}) enable(page, id, true);
        EnableScaling(state, false);
    } else {
        enable(page, kPageOrderList, false);
        enable(page, 1047, false);
        selectRow(state->orderList, 0);
        enable(page, kPageBorderList, false);
        enable(page, 1409, false);
        selectRow(state->borderList, 0);
        EnableScaling(state, true);
    }
}

// A single obstacle is enough to close the booklet choice: a stamped page number, long-edge
// duplex, the media type, the paper or reverse order. The result is kept in bookletAvailable and
// shown by the button and its icon.
void UpdateBookletAvailability(LayoutPageState* state, UiContext* ctx)
{
    const OEMDEV& oem = ctx->settings.dmPrivate;
    const SHORT media = publicField(ctx, DM_MEDIATYPE, 1);
    const int mediaRow = MediaRowOf(media);
    bool available = true;
    if (oem.WatermarkData.PageWMFlag > 0 && oem.WatermarkData.StampPageNumber != 0) available = false;
    if (publicField(ctx, DM_DUPLEX, 1) == 2) available = false;
    // A media type without a row is no obstacle, and the sign must be tested before the cast to
    // size_t.
    if (mediaRow >= 0 && kMediaDuplexTable[static_cast<size_t>(mediaRow)][2] == 0) available = false;
    // Asks about duplex value 3, the one a booklet prints with; -1 means there is no objection.
    if (PaperRules(ctx).CheckPaperDuplex(ctx->settings.dmPublic.dmPaperSize, 3) != -1) available = false;
    if (oem.ReversePrint != 0) available = false;
    state->bookletAvailable = available ? 1 : 0;
    enable(state->page, kLayoutBooklet, available);
    // For a special model the icon is left alone here, since InitLayoutPage has hidden it along
    // with the other booklet controls.
    if (available) show(state->page, kBookletIcon, false);
    else if (!IsSpecialModel(ctx->driverName)) show(state->page, kBookletIcon, true);
}

// Fills the list at start-up. Two pages per sheet have their own wording for portrait and
// landscape; other counts share one table.
void FillPageOrderList(LayoutPageState* state, UiContext* ctx)
{
    const OEMDEV& oem = ctx->settings.dmPrivate;
    if (oem.MultipleUp == 2) {
        const bool portrait = publicField(ctx, DM_ORIENTATION, 1) == 1;
        FillComboFromTable(state->page, kPageOrderList, 2, portrait ? kOrderTwoPortrait : kOrderTwoLandscape, oem.PageOrder);
    } else {
        FillComboFromTable(state->page, kPageOrderList, 4, kOrderMany, -1);
    }
}

// Rebuilds the list after the page count or the orientation has changed, so it starts again at the
// first row instead of the stored order.
void RefillPageOrderList(LayoutPageState* state, UiContext* ctx, SHORT n)
{
    if (n == 2) {
        const bool landscape = publicField(ctx, DM_ORIENTATION, 1) == 2;
        FillComboFromTable(state->page, kPageOrderList, 2, landscape ? kOrderTwoLandscape : kOrderTwoPortrait, 0);
    } else {
        FillComboFromTable(state->page, kPageOrderList, 4, kOrderMany, 0);
        // The first row of this table stands for order 2, so that value is stored to match the row
        // shown. A caller that resets PageOrder to 0 has to do so before this call, as OnNupChange
        // does.
        if (n == 4 || n == 8 || n == 16) setField(ctx, "PageOrder", 2);
    }
    show(state->page, kPageOrderList, true);
}

// If no row carries the value, the present selection stays.
void selectByData(const DlgCtrl& list, int value)
{
    const int index = FindItemByData(list, value);
    if (index >= 0) selectRow(list, index);
}

}  // namespace

LayoutPageState* GetLayoutPageState() { return PageStateOf<LayoutPageState>(PageCell::Layout); }

// Brings the whole page in line with the settings. Values come first, then what is available, then
// the locks, since later steps override earlier ones. Does nothing without a state or context.
void RefreshLayoutPage(LayoutPageState* state)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    const OEMDEV& oem = ctx->settings.dmPrivate;
    HWND page = state->page;
    // If both fields are set, the poster wins.
    state->kindGroup.Select(oem.PosterPrint != 0 ? kLayoutPoster : oem.BookletPrint != 0 ? kLayoutBooklet : kLayoutNormal);
    state->zeroMarginBox.SetChecked(oem.ZeroMargin != 0);
    const SHORT n = oem.MultipleUp;
    selectByData(state->nupList, n);
    selectByData(state->orderList, oem.PageOrder);
    selectByData(state->borderList, oem.PageBorder);
    // Row 0 is one page per sheet and a missing value gives a negative row, so both leave the
    // order and border lists locked.
    const int nupRow = FindItemByData(state->nupList, n);
    enable(page, kPageOrderList, nupRow > 0);
    enable(page, kPageBorderList, nupRow > 0);
    selectRow(state->posterList, oem.PosterType);
    state->cropMarksBox.SetChecked(oem.CropMarks != 0);
    SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(oem.ScaleRadio), FALSE);
    state->orientGroup.Select(publicField(ctx, DM_ORIENTATION, 1) == 2 ? kLayoutLandscape : kLayoutPortrait);
    state->rotateBox.SetChecked(oem.Rotate180 != 0);

    const SHORT duplex = publicField(ctx, DM_DUPLEX, 1);
    // The whole condition before the question mark decides. Duplex 2 without a booklet gives 0;
    // duplex 3 with a booklet and no watermark gives 1, because choosing the poster then ends the
    // booklet and its duplex as well.
    state->posterAvailable = (duplex > 1 && oem.BookletPrint == 0) || oem.WatermarkData.PageWMFlag > 0 ? 0 : 1;
    show(page, kPosterIcon, !state->posterAvailable);
    enable(page, kLayoutPoster, state->posterAvailable);
    UpdateBookletAvailability(state, ctx);
    // While the trace mark is printed the normal button does nothing; the icon beside it says why.
    show(page, kTraceMarkIcon, oem.QROpen == 1);
    EnableScaling(state, n <= 1 && oem.Negative == 0);
    // Must follow the selections above, because it puts lists that do not apply back to their
    // first row.
    ApplyLayoutKindEnabling(state, n, oem.BookletPrint, oem.PosterPrint);
    // Comes last, since the steps above would enable some of these controls again.
    if (ctx->noPermission)
        for (int id : {1015, 1043, 1047, 1044, 1025, 1064, 1443, 1477, 1478, 1479, 1416, 1389, 1417}) enable(page, id, false);
}

// Binds the controls to the page state, fills the lists and creates the tooltips. It does not
// select the stored rows in every list; RefreshLayoutPage does that.
void InitLayoutPage(LayoutPageState* state, HWND page)
{
    UiContext* ctx = ContextOfDialog(page);
    if (!ctx) return;
    state->page = page;
    // A page opened again on this thread binds the same records afresh.
    state->kindGroup = CheckList();
    state->orientGroup = CheckList();
    const int kinds[3] = {kLayoutNormal, kLayoutPoster, kLayoutBooklet};
    for (int i = 0; i < 3; ++i) {
        state->kindButtons[i] = RadioList();
        state->kindButtons[i].Attach(page, kinds[i]);
    }
    state->kindGroup.Attach(page, kLayoutNormal);
    // The members point to buttons kept in the page state, so they stay valid as long as the state
    // does.
    for (RadioList& button : state->kindButtons) AddMember(state->kindGroup, &button);
    state->nupList.Attach(page, kNupList);
    state->borderList.Attach(page, kPageBorderList);
    state->orderList.Attach(page, kPageOrderList);
    state->posterList.Attach(page, kPosterTypeList);
    const int orients[2] = {kLayoutLandscape, kLayoutPortrait};
    for (int i = 0; i < 2; ++i) {
        state->orientButtons[i] = RadioList();
        state->orientButtons[i].Attach(page, orients[i]);
    }
    state->orientGroup.Attach(page, kLayoutPortrait);
    for (RadioList& button : state->orientButtons) AddMember(state->orientGroup, &button);
    state->scaleEdit = IntEdit();
    state->scaleEdit.Attach(page, kScaleEdit);
    state->rotateBox = RadioList();
    state->rotateBox.Attach(page, kRotate180Box);
    state->cropMarksBox = RadioList();
    state->cropMarksBox.Attach(page, kCropMarksBox);
    state->zeroMarginBox = RadioList();
    state->zeroMarginBox.Attach(page, kZeroMarginBox);
    state->orientGroup.Select(kLayoutPortrait);

    // The upper bound comes first. The lower one lies just under 25, the smallest scale that
    // scaleText lets through.
    state->scaleEdit.range = {400.0f, 24.99999f};
    state->scaleEdit.negativeAllowed = 0;
    state->scaleEdit.maxLength = 3;
    // Three digits are enough for the largest scale, 400.
    SendMessageW(state->scaleEdit.window, EM_LIMITTEXT, 3, 0);

    if (IsSpecialModel(ctx->driverName))
        for (int id : {kLayoutBooklet, kBookletSettings, kBookletIcon}) show(page, id, false);

    const OEMDEV& oem = ctx->settings.dmPrivate;
    FillComboFromTable(page, kNupList, 5, kNupRows, -1);
    FillPageOrderList(state, ctx);
    FillComboFromTable(page, kPageBorderList, 2, kBorderRows, -1);
    FillComboFromTable(page, kPosterTypeList, 3, kPosterRows, -1);

    SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(oem.ScaleRadio), FALSE);
    state->orientGroup.Select(publicField(ctx, DM_ORIENTATION, 1) == 2 ? kLayoutLandscape : kLayoutPortrait);

    ShowInfoIcon(page, kScalingIcon);
    state->tooltips[1] = CreateControlTooltip(page, kScalingIcon);
    state->scaleEdit.Enable(oem.MultipleUp <= 1 && oem.Negative == 0);
    const int icons[3] = {kPosterIcon, kBookletIcon, kTraceMarkIcon};
    // Tooltip slots for the icons in the array above: poster 2, booklet 3 and trace mark 0. Slot 1
    // already belongs to the scaling icon.
    const int slots[3] = {2, 3, 0};
    for (int i = 0; i < 3; ++i) {
        ShowInfoIcon(page, icons[i]);
        state->tooltips[slots[i]] = CreateControlTooltip(page, icons[i]);
    }
    state->zeroMarginBox.SetChecked(oem.ZeroMargin != 0);
}

// Works on copies of the three fields and writes them only at the end. A refused choice therefore
// leaves them untouched and just moves the selection back.
void OnLayoutKindChange(LayoutPageState* state, int controlId)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    const OEMDEV& oem = ctx->settings.dmPrivate;
    SHORT p = oem.PosterPrint, n = oem.MultipleUp, b = oem.BookletPrint;
    const WatermarkData& w = oem.WatermarkData;
    const SHORT d = publicField(ctx, DM_DUPLEX, 1);
    HWND page = state->page;
    if (controlId == kLayoutNormal) {
        // A button that is not checked has not been chosen, so its message is ignored; the other
        // two kinds test the same.
        if (IsDlgButtonChecked(page, kLayoutNormal) != BST_CHECKED) return;
        b = 0;
        p = 0;
    } else if (controlId == kLayoutBooklet) {
        if (IsDlgButtonChecked(page, kLayoutBooklet) != BST_CHECKED) return;
        if (PaperPageState* paper = GetPaperPageState()) paper->allMediaTypes = 0;
        bool refused = false;
        // A booklet needs short-edge duplex. One-sided printing is switched to it without asking,
        // while long-edge duplex is refused with a warning.
        if (d == 1) {
            SHORT shortEdge = 3;
            SetPublicField(ctx, DM_DUPLEX, &shortEdge);
        } else if (d == 2) {
            if (stampsPageNumber(w)) WarnText5048(page);
            else WarnText5085(page);
            refused = true;
        } else if (stampsPageNumber(w)) {
            WarnText5086(page);
            refused = true;
        }
        // The selection returns to what the unchanged fields say.
        if (refused) {
            state->kindGroup.Select(p != 0 ? kLayoutPoster : kLayoutNormal);
            return;
        }
        n = 1;
        b = 1;
        p = 0;
    } else if (controlId == kLayoutPoster) {
        if (IsDlgButtonChecked(page, kLayoutPoster) != BST_CHECKED) return;
        // Two-sided printing rules out a poster unless it comes from a booklet; in that case it is
        // set back to one-sided further down.
        if ((d == 2 || d == 3) && b == 0) {
            if (w.PageWMFlag > 0) WarnText5047(page);
            else WarnText5032(page);
            state->kindGroup.Select(kLayoutNormal);
            return;
        }
        // Poster and watermark exclude each other, so the poster is refused and the earlier kind
        // is selected again.
        if (w.PageWMFlag > 0) {
            WCHAR text[MAX_PATH] = {};
            WarnPosterOrWatermark(page, 1, text);
            state->kindGroup.Select(b != 0 ? kLayoutBooklet : kLayoutNormal);
            return;
        }
        if (b != 0) {
            SHORT simplex = 1;
            SetPublicField(ctx, DM_DUPLEX, &simplex);
        }
        n = 1;
        b = 0;
        p = 1;
    } else {
        return;
    }
    // The first failed write stops the rest, and the page is then neither refreshed nor reported
    // as changed.
    if (setField(ctx, "PosterPrint", p) && setField(ctx, "MultipleUp", n) && setField(ctx, "BookletPrint", b)) {
        RefreshLayoutPage(state);
        ApplyLayoutKindEnabling(state, n, b, p);
        MarkCustomSettings(ctx);
        repaint(page, kLayoutPreview);
        TellSheetChanged(page);
    }
    // Duplex may have been changed above even if a later write failed, so the general page is
    // refreshed in either case, provided it has a state.
    if (GeneralPageState* general = GetGeneralPageState()) RefreshGeneralPage(general);
}

void OnNupChange(LayoutPageState* state)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    static constexpr SHORT kValues[5] = {1, 2, 4, 8, 16};
    const int index = selectedRow(state->nupList);
    // Row 0, no selection and rows beyond the table all mean one page. Row 3, for example, gives
    // 8.
    const SHORT value = index >= 1 && index <= 4 ? kValues[index] : 1;
    if (ctx->settings.dmPrivate.MultipleUp == value) return;
    if (!setField(ctx, "MultipleUp", value)) return;
    // A border belongs to several pages per sheet, so it is cleared when one page is chosen.
    if (value == 1) {
        setField(ctx, "PageBorder", 0);
        selectRow(state->borderList, 0);
    }
    // Must come before the refill, which stores order 2 for 4, 8 or 16 pages; afterwards it would
    // overwrite that value.
    setField(ctx, "PageOrder", 0);
    RefillPageOrderList(state, ctx, value);
    // Zeros can be passed for booklet and poster because the page count list is locked while
    // either of them is on.
    ApplyLayoutKindEnabling(state, value, 0, 0);
    selectRow(state->orderList, 0);
    MarkCustomSettings(ctx);
    repaint(state->page, kPageOrderList);
    repaint(state->page, kLayoutPreview);
    TellSheetChanged(state->page);
}

// "PageOrder", "PageBorder" or "PosterType" from its list.
void OnListValueChange(LayoutPageState* state, const char* name, SHORT value)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    SHORT old = 0;
    // An unreadable or unchanged field ends the call, so choosing the same row again does not mark
    // the settings as changed.
    if (FAILED(GetOemDevField(ctx, name, &old, sizeof old)) || old == value) return;
    if (!setField(ctx, name, value)) return;
    MarkCustomSettings(ctx);
    repaint(state->page, kLayoutPreview);
    TellSheetChanged(state->page);
}

void OnPageOrderChange(LayoutPageState* state)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    const int index = selectedRow(state->orderList);
    SHORT value = static_cast<SHORT>(index);
    // With two pages per sheet the row itself is the order, 0 or 1. Otherwise the value is
    // attached to the row, so row 1 gives 3.
    if (ctx->settings.dmPrivate.MultipleUp != 2)
        value = static_cast<SHORT>(SendMessageW(state->orderList.window, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    OnListValueChange(state, "PageOrder", value);
}

void OnPageBorderChange(LayoutPageState* state)
{
    OnListValueChange(state, "PageBorder", static_cast<SHORT>(selectedRow(state->borderList)));
}

void OnPosterTypeChange(LayoutPageState* state)
{
    OnListValueChange(state, "PosterType", static_cast<SHORT>(selectedRow(state->posterList)));
}

// Crop marks (1416) and zero margin (1417): the field follows the box.
void OnCheckBox(LayoutPageState* state, int id, const char* name)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    // The button state is reduced to 0 or 1 so that it can be compared with the stored field.
    const SHORT box = IsDlgButtonChecked(state->page, id) == BST_CHECKED ? 1 : 0;
    SHORT old = 0;
    if (SUCCEEDED(GetOemDevField(ctx, name, &old, sizeof old)) && old != box && setField(ctx, name, box)) {
        MarkCustomSettings(ctx);
        TellSheetChanged(state->page);
    }
    if (id == kCropMarksBox) TellSheetChanged(state->page);
}

void OnOrientation(LayoutPageState* state, SHORT orientation)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    SHORT old = 0;
    if (FAILED(GetPublicField(ctx, DM_ORIENTATION, &old)) || old == orientation) return;
    // Has to be written before the order list is refilled, because the refill reads the
    // orientation to choose its table.
    SetPublicField(ctx, DM_ORIENTATION, &orientation);
    MarkCustomSettings(ctx);
    // Only the two-page list is worded by orientation. Its old choice may not fit the new wording,
    // so the order starts again at 0.
    if (ctx->settings.dmPrivate.MultipleUp == 2) {
        RefillPageOrderList(state, ctx, 2);
        selectRow(state->orderList, 0);
        setField(ctx, "PageOrder", 0);
    }
    repaint(state->page, kPageOrderList);
    repaint(state->page, kNupList);
    repaint(state->page, kLayoutPreview);
    TellSheetChanged(state->page);
}

namespace {

// Reads the scale and holds it between 25 and 400: 7 becomes 25 and 900 becomes 400.
int scaleText(const LayoutPageState* state)
{
    WCHAR text[20] = {};
    GetWindowTextW(state->scaleEdit.window, text, 20);
    int value = LeadingInteger(text);
    return value < 25 ? 25 : value > 400 ? 400 : value;
}

}  // namespace

// Follows the typing. The setting gets the limited value, but the text is left alone so the user
// can go on: on the way to 150, the digits 1 and 15 both store 25. Text that Filter does not
// accept with 1 is skipped.
void OnScaleEdited(LayoutPageState* state)
{
    UiContext* ctx = contextOf(state);
    if (!ctx || state->scaleEdit.Filter() != 1) return;
    const int value = scaleText(state);
    if (value != ctx->settings.dmPrivate.ScaleRadio) {
        ctx->settings.dmPrivate.ScaleRadio = value;
        repaint(state->page, kLayoutPreview);
        TellSheetChanged(state->page);
    }
}

void OnScaleCommitted(LayoutPageState* state)
{
    UiContext* ctx = contextOf(state);
    if (!ctx) return;
    const int value = scaleText(state);
    if (value != ctx->settings.dmPrivate.ScaleRadio) {
        ctx->settings.dmPrivate.ScaleRadio = value;
        TellSheetChanged(state->page);
        MarkCustomSettings(ctx);
        repaint(state->page, kLayoutPreview);
    }
    // Writes the limited value back even if the setting did not change, so a typed 7 now shows as
    // 25.
    SetDlgItemInt(state->page, kScaleEdit, static_cast<UINT>(value), FALSE);
}

// Puts the layout and booklet fields back to their starting values, directly in the settings. The
// page is refreshed only if something really changed.
void ResetLayoutDefaults(HWND page)
{
    UiContext* ctx = ContextOfDialog(page);
    if (!ctx) return;
    OEMDEV& oem = ctx->settings.dmPrivate;
    bool changed = false;
    // Writes a field only when it differs and remembers that it did. The cast lets one helper
    // serve fields of different integer types.
    auto put = [&](auto& field, auto value) {
        if (field != value) {
            field = static_cast<std::remove_reference_t<decltype(field)>>(value);
            changed = true;
        }
    };
    put(oem.MultipleUp, 1);
    put(oem.PageOrder, 0);
    put(oem.PageBorder, 0);
    put(oem.PosterPrint, 0);
    put(oem.PosterType, 0);
    put(oem.CropMarks, 0);
    put(oem.BookletPrint, 0);
    put(oem.ScaleRadio, 100);
    put(oem.Rotate180, 0);
    put(oem.ZeroMargin, 0);
    put(ctx->settings.dmPublic.dmOrientation, 1);
    put(oem.BookletBinding, 0);
    put(oem.BookletCoverType, 1);
    put(oem.BookletCoverSource, 0);
    put(oem.BookletPrintCover, 0);
    // The cover sides by their places: their names in the field table are cut alike.
    auto* bytes = reinterpret_cast<BYTE*>(&oem);
    for (size_t offset : {kBookletPrintOnCoverOutsideOffset, kBookletPrintOnBackCoverOutsideOffset,
                          kBookletPrintOnCoverInsideOffset, kBookletPrintOnBackCoverInsideOffset}) {
        SHORT side = 0;
        // Copied byte by byte because only an offset is known, which makes no demand on alignment.
        std::memcpy(&side, bytes + offset, sizeof side);
        if (side != 0) {
            side = 0;
            std::memcpy(bytes + offset, &side, sizeof side);
            changed = true;
        }
    }
    // The state may be missing or belong to another dialog; the settings are reset all the same,
    // but only a matching page is refreshed.
    if (changed)
        if (LayoutPageState* state = GetLayoutPageState(); state && state->page == page) RefreshLayoutPage(state);
}

}  // namespace driverui
