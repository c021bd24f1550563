// The booklet settings dialog (template 1071): binding, whether a cover is printed and on which of its
// sides, the cover's media type and paper source. It edits a copy of the settings; OK writes it back.
#include <cstring>
#include <string>

#include "base/message_box.h"
#include "driverui/general_page.h"
#include "driverui/layout_page.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_lists.h"
#include "driverui/paper_rules.h"
#include "ui/common_controls.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace driverui {

namespace {

// Runs a modal dialog on a LayoutView kept in the dialog's state. WM_INITDIALOG stores the
// parameter and the context, reads the view from the settings, fills the lists and calls
// RefreshBookletDlg to show it. The command handlers then change the view, and the rules for paper
// and media may turn a choice down or force another. SaveBookletDlg copies the view into the
// private settings and flags the change; Cancel closes without that step.
constexpr ControlNumber kLabels[] = {{1, 1115},    {2, 1116},    {1394, 1166}, {1395, 1167}, {1396, 1169}, {1397, 1170},
                                     {1398, 1173}, {1028, 1008}, {1403, 1328}, {1478, 1162}, {1480, 1165}, {1064, 1011},
                                     {1112, 1041}};
constexpr ControlNumber kHelp[] = {{1, 105},     {2, 101},     {1478, 1501}, {1479, 1501}, {1480, 1502}, {1394, 1502},
                                   {1395, 1504}, {1396, 1505}, {1397, 1506}, {1398, 1507}, {1028, 1157}, {1009, 1157},
                                   {1393, 1158}, {1403, 1158}, {1112, 102}};
// The order of the rows matters: RefreshBookletDlg uses the binding value itself as the row
// number, so value 0 has to stay first and 1 second.
constexpr ComboItemDef kBindingRows[] = {{1163, 0, 0}, {1164, 0, 1}};
// sourceRow repeats this order by hand: 0, 1 and 5 stand in rows 0, 1 and 2. A change here has to
// be made there too.
constexpr ComboItemDef kCoverSourceRows[] = {{307, 0, 0}, {6416, 0, 1}, {6415, 0, 5}};
constexpr ComboItemDef kCoverTypeRows[] = {{127, 0, 1}, {6888, 0, 256}};
// The cover switch comes first, then its four sides, in the same order as the checks array in
// RefreshBookletDlg, which is matched to the boxes by index.
constexpr int kBoxIds[5] = {1394, 1395, 1396, 1397, 1398};
constexpr int kCoverTypeList = 1009;
constexpr int kCoverSourceList = 1393;
constexpr int kBindingList = 1479;
constexpr int kCoverTypeIcon = 1446;
constexpr int kCoverSourceIcon = 1450;

UiContext* contextOf(HWND dialog) { return ContextOfDialog(dialog); }

void show(HWND dialog, int id, bool visible)
{
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void enable(HWND dialog, int id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

// Turns a cover source value into its list row; a value without a row of its own falls back to row
// 0.
int sourceRow(SHORT choice) { return choice == 1 ? 1 : choice == 5 ? 2 : 0; }

// Gives the place in the view that a side's check box edits, or null for any other control. The
// pointer leads into the caller's view, so writing through it changes the dialog's state directly.
SHORT* sideOf(LayoutView& view, int id)
{
    switch (id) {
    case 1395: return &view.coverOutside;
    case 1396: return &view.coverInside;
    case 1397: return &view.backCoverOutside;
    case 1398: return &view.backCoverInside;
    default: return nullptr;
    }
}

// Follows the cover switch alone and knows nothing of paper or media rules. Box 1394 is left out
// of the list, since otherwise the cover could not be switched on again.
void EnableCoverControls(BookletDlgState* state)
{
    const bool on = state->view.printCover != 0;
    for (int id : {kCoverSourceList, kCoverTypeList, 1395, 1396, 1397, 1398, 1028, 1403}) enable(state->dialog, id, on);
}

// Brings the controls into line with the view, but also corrects the view: where the rules allow
// no free choice, coverSource becomes 1, and that value is what OK saves.
void RefreshBookletDlg(BookletDlgState* state)
{
    UiContext* ctx = contextOf(state->dialog);
    if (!ctx) return;
    PaperRules rules(ctx);
    LayoutView& view = state->view;
    HWND dialog = state->dialog;
    SendMessageW(state->bindingList.window, CB_SETCURSEL, static_cast<WPARAM>(view.binding), 0);
    const SHORT checks[5] = {view.printCover, view.coverOutside, view.coverInside, view.backCoverOutside, view.backCoverInside};
    for (int i = 0; i < 5; ++i) state->boxes[i].SetChecked(checks[i] != 0);
    // Has to come before the source rules below, which may switch the source list off again;
    // called later, it would undo that.
    EnableCoverControls(state);
    // A restricted paper size fixes the source at 1, in row 1, and shows the information icon
    // beside it.
    if (rules.IsSourceRestricted(view.paperSize) == 1) {
        SendMessageW(state->coverSourceList.window, CB_SETCURSEL, 1, 0);
        view.coverSource = 1;
        show(dialog, kCoverSourceIcon, true);
    } else if (view.coverType != 1 && view.coverType != 256 && view.coverType != 264) {
        // Cover types other than 1, 256 and 264 also fix the source at 1, and here the list is
        // disabled as well. Type 257, for example, turns a source of 5 into 1.
        view.coverSource = 1;
        SendMessageW(state->coverSourceList.window, CB_SETCURSEL, 1, 0);
        show(dialog, kCoverSourceIcon, true);
        enable(dialog, kCoverSourceList, false);
    } else {
        // Neither rule applies, so the view's own source is shown and the icon hidden. The list is
        // enabled only while a cover is printed.
        if (view.printCover != 0) enable(dialog, kCoverSourceList, true);
        SendMessageW(state->coverSourceList.window, CB_SETCURSEL, static_cast<WPARAM>(sourceRow(view.coverSource)), 0);
        show(dialog, kCoverSourceIcon, false);
    }
    // A type without a row gives -1, and the list's selection is then left alone.
    const int typeRow = FindItemByData(state->coverTypeList, view.coverType);
    if (typeRow >= 0) SendMessageW(state->coverTypeList.window, CB_SETCURSEL, static_cast<WPARAM>(typeRow), 0);
    if (view.printCover != 0) enable(dialog, kCoverTypeList, true);
    show(dialog, kCoverTypeIcon, false);
}

// Reads the view and fills the lists before the refresh, which needs both: rows can be selected or
// searched by their data only once they exist.
void InitBookletDlg(BookletDlgState* state, HWND dialog)
{
    state->dialog = dialog;
    ReadLayoutView(contextOf(dialog), &state->view);
    for (int i = 0; i < 5; ++i) {
        // The state is fetched from a page cell and not made here, so a fresh object clears what a
        // box may still hold from before.
        state->boxes[i] = RadioList();
        state->boxes[i].Attach(dialog, kBoxIds[i]);
    }
    state->bindingList.Attach(dialog, kBindingList);
    state->coverTypeList.Attach(dialog, kCoverTypeList);
    state->coverSourceList.Attach(dialog, kCoverSourceList);
    FillComboFromTable(dialog, kBindingList, 2, kBindingRows, -1);
    FillComboFromTable(dialog, kCoverSourceList, 3, kCoverSourceRows, -1);
    FillComboFromTable(dialog, kCoverTypeList, 2, kCoverTypeRows, -1);
    ShowInfoIcon(dialog, kCoverTypeIcon);
    // The index ties each tooltip to its icon, 0 for the cover type and 1 for the source;
    // tooltipText and WM_MOUSEMOVE count on the same order.
    state->tooltips[0] = CreateControlTooltip(dialog, kCoverTypeIcon);
    ShowInfoIcon(dialog, kCoverSourceIcon);
    state->tooltips[1] = CreateControlTooltip(dialog, kCoverSourceIcon);
    RefreshBookletDlg(state);
}

void BookletDlgInitDialog(BookletDlgState* state, HWND dialog)
{
    const UiResources* library = ProcessUiResources();
    if (std::u16string title = LoadResText(library, 1078, 512); !title.empty()) SetWindowTextW(dialog, title.c_str());
    SetControlTexts(dialog, library, kLabels);
    InitBookletDlg(state, dialog);
}

// Takes a new cover type only if the view's duplex setting allows it. On a refusal it warns,
// selects the old row again and switches the list off. CB_SETCURSEL sends no CBN_SELCHANGE, so
// restoring the row does not call this handler again.
void OnCoverTypeChange(BookletDlgState* state)
{
    const int row = static_cast<int>(SendMessageW(state->coverTypeList.window, CB_GETCURSEL, 0, 0));
    if (row < 0) return;
    const auto chosen = static_cast<SHORT>(SendMessageW(state->coverTypeList.window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    LayoutView& view = state->view;
    const int previous = FindItemByData(state->coverTypeList, view.coverType);
    if (chosen == view.coverType || previous < 0) return;
    if (!IsDuplexAllowedForMedia(view.duplexIndex, chosen)) {
        if (UiContext* ctx = contextOf(state->dialog)) PaperRules(ctx).WarnMediaDuplex(state->dialog, chosen);
        SendMessageW(state->coverTypeList.window, CB_SETCURSEL, static_cast<WPARAM>(previous), 0);
        enable(state->dialog, kCoverTypeList, false);
        return;
    }
    view.coverType = chosen;
    // The new type may fix or free the paper source, so all controls are brought up to date.
    RefreshBookletDlg(state);
}

// Tests the chosen source against the paper table first and the media table second, and warns for
// the first that forbids it. A paper, media type or source the tables do not know has a negative
// index, and that test is then skipped.
void OnCoverSourceChange(BookletDlgState* state)
{
    UiContext* ctx = contextOf(state->dialog);
    if (!ctx) return;
    const int row = static_cast<int>(SendMessageW(state->coverSourceList.window, CB_GETCURSEL, 0, 0));
    if (row < 0) return;
    const auto chosen = static_cast<SHORT>(SendMessageW(state->coverSourceList.window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    const SHORT old = state->view.coverSource;
    if (chosen == old) return;
    PaperRules rules(ctx);
    const int column = rules.SourceColumn(chosen);
    const int paperRow = rules.PaperRow(ctx->settings.dmPublic.dmPaperSize);
    const int mediaRow = rules.MediaRow(static_cast<LONG>(ctx->settings.dmPublic.dmMediaType));
    if (paperRow >= 0 && column >= 0 && !kPaperSourceTable[static_cast<size_t>(paperRow)][static_cast<size_t>(column)]) {
        rules.WarnSource(state->dialog, 1, 0);
    } else if (mediaRow >= 0 && column >= 0 && !kMediaSourceTable[static_cast<size_t>(mediaRow)][static_cast<size_t>(column)]) {
        rules.WarnSource(state->dialog, 0, state->view.coverType);
    } else {
        state->view.coverSource = chosen;
        return;
    }
    // Reached only after a warning. The view still holds the old source, so the list goes back to
    // it: an old value of 5 selects row 2.
    SendMessageW(state->coverSourceList.window, CB_SETCURSEL, static_cast<WPARAM>(sourceRow(old)), 0);
}

// Without a parameter or a context nothing is written, yet the dialog still closes with 1.
// Otherwise the changed flag tells the caller that the settings were edited.
void SaveBookletDlg(BookletDlgState* state)
{
    BookletDlgParam* param = state->param;
    if (param && param->ctx) {
        OEMDEV& oem = param->ctx->settings.dmPrivate;
        const LayoutView& view = state->view;
        oem.BookletBinding = view.binding;
        oem.BookletCoverType = view.coverType;
        // The stored bin is compared with the choice's bin, so that a change between two trays is kept.
        const SHORT bin = CoverSourceBin(view.coverSource);
        if (oem.BookletCoverSource != bin) oem.BookletCoverSource = bin;
        oem.BookletPrintCover = view.printCover;
        // The cover sides by their places: their names in the field table are cut alike.
        auto* bytes = reinterpret_cast<BYTE*>(&oem);
        const std::pair<size_t, SHORT> sides[4] = {{kBookletPrintOnCoverOutsideOffset, view.coverOutside},
                                                   {kBookletPrintOnCoverInsideOffset, view.coverInside},
                                                   {kBookletPrintOnBackCoverOutsideOffset, view.backCoverOutside},
                                                   {kBookletPrintOnBackCoverInsideOffset, view.backCoverInside}};
        // Copying the bytes of each SHORT to its offset needs neither a member name nor an aligned
        // address.
        for (const auto& [offset, value] : sides) std::memcpy(bytes + offset, &value, sizeof value);
        param->changed = 1;
    }
    EndDialog(state->dialog, 1);
}

void BookletDlgCommand(BookletDlgState* state, HWND dialog, int id, UINT code)
{
    UiContext* ctx = contextOf(dialog);
    switch (id) {
    case IDOK: SaveBookletDlg(state); break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    case kCoverTypeList:
        if (code == CBN_SELCHANGE) OnCoverTypeChange(state);
        break;
    case kCoverSourceList:
        if (code == CBN_SELCHANGE) OnCoverSourceChange(state);
        break;
    case kBindingList:
        if (code == CBN_SELCHANGE) {
            const LRESULT row = SendMessageW(state->bindingList.window, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives -1 when no row is selected; the binding then keeps its value.
            if (row >= 0)
                state->view.binding = static_cast<SHORT>(SendMessageW(state->bindingList.window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
        }
        break;
    case 1394:
        state->view.printCover = IsDlgButtonChecked(dialog, 1394) == BST_CHECKED ? 1 : 0;
        EnableCoverControls(state);
        break;
    case 1395:
    case 1396:
    case 1397:
    case 1398:
        if (SHORT* side = sideOf(state->view, id)) *side = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
        break;
    case 1112:
        if (ctx) ShowContextHelp(dialog, 506, ctx->driverName);
        break;
    default: break;
    }
}

// The cover type's tooltip has one fixed text. The source's text gives the reasons that apply: for
// cover types other than 1, 256 and 264 it starts with 5033, and for a listed paper size 408 and
// 5050 follow. Such a cover on paper 20 gets all three, on paper 9 just 5033. An unknown tooltip
// gets an empty text.
std::u16string tooltipText(const BookletDlgState* state, UiContext* ctx, HWND tooltip)
{
    if (tooltip == state->tooltips[0]) return LoadResText(ctx, 5030, 512);
    if (tooltip != state->tooltips[1]) return {};
    const SHORT paper = ctx->settings.dmPublic.dmPaperSize;
    auto oneOf = [paper](std::initializer_list<SHORT> codes) {
        for (SHORT code : codes)
            if (code == paper) return true;
        return false;
    };
    const SHORT cover = ctx->settings.dmPrivate.BookletCoverType;
    if (cover == 1 || cover == 256 || cover == 264)
        return oneOf({20, 27, 28, 31, 37, 43, 241, 242, 276, 277, 278, 279, 280}) ? LoadResText(ctx, 5050, 512) : std::u16string();
    std::u16string text = LoadResText(ctx, 5033, 512);
    if (oneOf({20, 27, 28, 31, 37, 43, 242, 276, 277, 278, 279, 280})) text += LoadResText(ctx, 408, 10) + LoadResText(ctx, 5050, 512);
    return text.substr(0, 511);
}

}  // namespace

BookletDlgState* GetBookletDlgState() { return PageStateOf<BookletDlgState>(PageCell::BookletPosterDialog); }

INT_PTR BookletPosterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    BookletDlgState* state = GetBookletDlgState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        // The window keeps the context, as every page and dialog does for the shared services; the
        // state keeps the parameter record.
        state->param = reinterpret_cast<BookletDlgParam*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state->param ? state->param->ctx : nullptr));
        BookletDlgInitDialog(state, dialog);
        return 0;
    }
    // Until WM_INITDIALOG has stored the window, messages stop here, because the state does not
    // yet belong to this dialog.
    if (state->dialog != dialog) return 0;
    UiContext* ctx = contextOf(dialog);
    switch (message) {
    case WM_COMMAND: BookletDlgCommand(state, dialog, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (ctx && header && header->code == TTN_GETDISPINFOW) {
            // The tooltip reads the text through lpszText after this procedure has returned, so
            // the string has to outlive the call; a plain local would leave a dangling pointer.
            thread_local std::u16string text;
            text = tooltipText(state, ctx, header->hwndFrom);
            reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = text.data();
        }
        return 0;
    }
    case WM_HELP:
        if (ctx) ShowControlHelp(dialog, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName);
        return 0;
    case WM_MOUSEMOVE:
        ResetTooltip(dialog, state->tooltips[0], 0, kCoverTypeIcon);
        ResetTooltip(dialog, state->tooltips[1], 0, kCoverSourceIcon);
        return 0;
    default: return 0;
    }
}

}  // namespace driverui
