// The watermark page: start-up, the hidden scale group, the commands, notifications, preview and help.
#include "driverui/watermark_page.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "driverui/commit_devmode.h"
#include "driverui/field_access.h"
#include "driverui/general_page.h"
#include "driverui/page_marks.h"
#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "driverui/setting_stores.h"
#include "driverui/settings.h"
#include "driverui/settings_file.h"
#include "driverui/ui_language.h"
#include "gdi/devmode.h"
#include "spool/winspool.h"
#include "driverui/favourites.h"
#include "ui/common_controls.h"
#include "ui/geometry.h"
#include "ui/images.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/propsheet.h"
#include "ui/window.h"
#include "watermark_fonts.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Id of the preview control now on show. ShowWatermarkPreviewChoice sets it from the orientation,
// and repaintPreview and UpdateWatermarkPreview read it, so it has to change together with the
// visibility of the two controls or the wrong picture is invalidated and painted.
std::atomic<int> gPreviewId{kPortraitPreview};
// Answer of QueueAllowsBitmaps from the last page initialisation; the new-bitmap command does
// nothing unless it is 1. It starts at 1, before a queue has been asked.
std::atomic<int> gCanCreateBitmap{1};

constexpr int kWatermarkHelpContext = 513;

// Each pair is a control id and the string resource that replaces its template text.
constexpr ControlNumber kLabels[] = {{1192, 1139}, {kNewTextWatermark, 1140}, {kNewBitmapWatermark, 1143}, {kEditWatermark, 1300},
                                     {kDeleteWatermark, 1044}, {kFirstPageOnlyBox, 1142}, {kWatermarkDefault, 1011}};
constexpr ControlNumber kHiddenLabels[] = {{1453, 1101}, {1454, 1012}, {1455, 1013}, {1394, 1014}, {1456, 1457}, {1220, 1156}, {1221, 1157}};
// Here the second number is for ShowControlHelp on WM_HELP, not a string resource as in the two
// tables above.
constexpr ControlNumber kHelp[] = {{kWatermarkList, 1180}, {kEditWatermark, 1180}, {kDeleteWatermark, 1180}, {kFirstPageOnlyBox, 1737},
                                   {kNewTextWatermark, 1181}, {1454, 1684}, {1455, 1685}, {1394, 1686}, {kWatermarkDefault, 2006}};
constexpr ComboItemDef kFontKindRows[] = {{148, 0, 0}, {149, 0, 1}};
// Percentages in step with string resources 156 to 164: scale row i shows string 156 + i and
// carries this value as its item data, so the two sequences must keep the same order and length.
constexpr int kScaleRows[9] = {80, 90, 95, 100, 105, 110, 120, 140, 160};

void show(HWND page, int id, bool visible)
{
    // A template that lacks the control is tolerated; the call then does nothing.
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void enable(HWND page, int id, bool on)
{
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, on ? TRUE : FALSE);
}

void repaintPreview(HWND page)
{
    if (HWND preview = GetDlgItem(page, gPreviewId.load())) InvalidateRect(preview, nullptr, TRUE);
}

SHORT orientationOf(UiContext* ctx)
{
    SHORT orientation = 1;
    // A failed read falls back to 1, which ShowWatermarkPreviewChoice treats as portrait, so there
    // is an orientation to draw even without the field.
    if (FAILED(GetPublicField(ctx, DM_ORIENTATION, &orientation))) orientation = 1;
    return orientation;
}

// The preview pictures keep their sizes: centred in the template's rectangle, or mirrored from the
// page's right edge under the right-to-left language.
void PlacePreviews(HWND page)
{
    HWND portrait = GetDlgItem(page, kPortraitPreview);
    HWND landscape = GetDlgItem(page, kLandscapePreview);
    if (!portrait || !landscape) return;
    RECT pageRect{}, p{}, l{}, group{};
    GetWindowRect(page, &pageRect);
    GetWindowRect(portrait, &p);
    GetWindowRect(landscape, &l);
    if (RightToLeftUi()) {
        // Both right edges are screen coordinates, so their difference is the gap to the page's
        // right edge, reused as the new left position. With the page ending at 800 and the picture
        // at 790, the picture moves to x = 10.
        MoveWindow(portrait, pageRect.right - p.right, 18, 117, 163, TRUE);
        MoveWindow(landscape, pageRect.right - l.right, 34, 155, 119, TRUE);
        return;
    }
    POINT pTop{p.left, p.top}, lTop{l.left, l.top};
    ScreenToClient(page, &pTop);
    ScreenToClient(page, &lTop);
    int left = pTop.x;
    // The portrait picture lines up with the left edge of control 1192 when that exists, and
    // otherwise keeps its own left edge. The landscape picture keeps its own in either case.
    if (HWND box = GetDlgItem(page, 1192)) {
        GetWindowRect(box, &group);
        POINT g{group.left, group.top};
        ScreenToClient(page, &g);
        left = g.x;
    }
    // The portrait control's template height centres both pictures, so they share one middle line.
    // A height of 183 puts the portrait 10 pixels and the landscape 32 pixels below the top. It is
    // taken from the rectangle read before the controls are moved.
    const int height = p.bottom - p.top;
    MoveWindow(portrait, left, pTop.y + (height - 163) / 2, 117, 163, TRUE);
    MoveWindow(landscape, lTop.x, pTop.y + (height - 119) / 2, 155, 119, TRUE);
}

// Fills the scale and font controls from the private settings, then hides four of them. It runs
// again whenever InitWatermarkPage does, so it must be repeatable; that is why the scale combo is
// emptied before rows are added.
void InitWatermarkScaleGroup(HWND page, UiContext* ctx)
{
    for (const ControlNumber& label : kHiddenLabels) {
        std::u16string text = LoadResText(ctx, label.value, 256);
        if (HWND control = GetDlgItem(page, label.control); control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
    HWND scale = GetDlgItem(page, 1010);
    SendMessageW(scale, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 9; ++i) {
        const std::u16string text = LoadResText(ctx, static_cast<UINT>(156 + i), 256);
        const auto index = SendMessageW(scale, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The item data goes to the index the combo returned, not to i, because a sorted combo may
        // place the row elsewhere. A negative index means the row was not added.
        if (index >= 0) SendMessageW(scale, CB_SETITEMDATA, static_cast<WPARAM>(index), kScaleRows[i]);
    }
    SendMessageW(scale, CB_LIMITTEXT, 4, 0);
    const OEMDEV& oem = ctx->settings.dmPrivate;
    // The scale is stored in tenths of a percent, and 0 selects the first row instead of showing a
    // number.
    const int value = oem.Scale5010;
    if (value == 0) {
        SendMessageW(scale, CB_SETCURSEL, 0, 0);
    } else {
        char text[32];
        // Whole percentages drop the decimal: 1000 shows as "100", while 955 shows as "95.5" or
        // "95,5" depending on the separator UsesDecimalPoint reports for the page.
        if (value % 10 == 0) std::snprintf(text, sizeof text, "%d", value / 10);
        else std::snprintf(text, sizeof text, UsesDecimalPoint(page) ? "%d.%d" : "%d,%d", value / 10, value % 10);
        const std::u16string wide(text, text + std::strlen(text));
        SetWindowTextW(scale, wide.c_str());
    }
    FillComboFromTable(page, 1009, 2, kFontKindRows, oem.Choice5008);
    // 1454 and 1455 show the two states of UseSoftFont, so exactly one of them is checked. 1394
    // depends on 1454 and is enabled only while that is on.
    const bool soft = oem.UseSoftFont != 0;
    CheckDlgButton(page, 1454, soft ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, 1455, soft ? BST_UNCHECKED : BST_CHECKED);
    if (!soft) CheckDlgButton(page, 1394, BST_UNCHECKED);
    enable(page, 1394, soft);
    CheckDlgButton(page, 1394, oem.SoftFontBMP != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Hiding comes last and does not touch the values. WatermarkPageCommand still handles 1454,
    // 1455 and 1394.
    for (int id : {1453, 1454, 1455, 1394}) show(page, id, false);
}

// 1 for a local queue or one whose record cannot be read; 0 for a connection to a print server.
int QueueAllowsBitmaps(HANDLE printer)
{
    DWORD needed = 0;
    // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
    // leaving the size in needed. Any other outcome counts as an unreadable record and allows
    // bitmaps.
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 1;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return 1;
    // Only the presence of a server name matters. The pointer leads into buffer, so it must not be
    // kept after the return.
    return reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pServerName ? 0 : 1;
}

void ShowWatermarkPreviewChoice(HWND page, UiContext* ctx)
{
    // Any orientation other than 1 shows the landscape picture, so one of the two is always
    // chosen.
    const bool portrait = orientationOf(ctx) == 1;
    show(page, kPortraitPreview, portrait);
    show(page, kLandscapePreview, !portrait);
    gPreviewId = portrait ? kPortraitPreview : kLandscapePreview;
}

int storeCount() { return WatermarkSettingStore().GetCount(); }

// Opens an editor; TRUE at OK.
bool RunEditor(HWND page, UiContext* ctx, int templateId, BYTE mode)
{
    // The parameter block lives on this stack frame, which is enough because the modal dialog ends
    // before the function returns. The callers pass mode 1 to edit the selected watermark and 0 to
    // create one.
    WatermarkDlgParam param{mode, ctx};
    const DLGPROC proc = templateId == kTextWatermarkTemplate ? TextWatermarkDlgProc : BitmapWatermarkDlgProc;
    return RunModalDialog(ctx->resourceLibrary, templateId, page, proc, reinterpret_cast<LPARAM>(&param)) > 0;
}

void RefreshAfterEditor(WatermarkPageState* state, UiContext* ctx)
{
    // The id is copied before the list is rebuilt, so the selection and the buttons work from the
    // same value whatever the refill does to the settings.
    const SHORT id = ctx->settings.dmPrivate.WatermarkData.PageWMIndex;
    FillWatermarkList(state);
    SelectStoredWatermark(state, ctx, id);
    UpdateWatermarkButtons(state, id, 0);
    repaintPreview(state->page);
}

int selectedIndex(const WatermarkPageState* state)
{
    // LB_GETCURSEL gives -1 when no row is selected, so callers have to test the result before
    // using it as a row.
    return static_cast<int>(SendMessageW(state->list.window, LB_GETCURSEL, 0, 0));
}

void OnDeleteWatermark(WatermarkPageState* state, UiContext* ctx)
{
    HWND page = state->page;
    // Ids 0 to 3 are the built-in watermarks; the button is enabled only from id 4.
    if (ctx->settings.dmPrivate.WatermarkData.PageWMIndex < 3) return;
    const int index = selectedIndex(state);
    if (index < 0) return;
    WCHAR name[64] = {};
    const auto length = SendMessageW(state->list.window, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first: 63 characters plus the
    // terminator just fit the 64 of name. An empty or longer name stops the deletion before
    // anything has changed.
    if (length <= 0 || length >= 64) return;
    SendMessageW(state->list.window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    // The store is keyed by the name shown in the list, so the text has to be read before the row
    // is removed.
    WatermarkSettingStore().Delete(name);
    SendMessageW(state->list.window, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageW(state->list.window, LB_SETCURSEL, 0, 0);
    const std::vector<WatermarkData> stored = ListStoredWatermarks();
    SetCurrentWatermark(ctx, stored.empty() ? WatermarkPreset(0) : stored.front());
    UpdateWatermarkButtons(state, 0, 0);
    repaintPreview(page);
    // Focus moves to the new-text button so that the keyboard is not left on a delete button that
    // the update above may have disabled.
    if (HWND button = GetDlgItem(page, kNewTextWatermark)) SetFocus(button);
    MarkCustomSettings(ctx);
    TellSheetChanged(page);
}

void OnWatermarkDefault(WatermarkPageState* state, UiContext* ctx)
{
    HWND page = state->page;
    OEMDEV& oem = ctx->settings.dmPrivate;
    oem.FirstPageOnly = 0;
    SetCurrentWatermark(ctx, WatermarkPreset(0));
    RefreshWatermarkSelection(state, ctx);
    repaintPreview(page);
    TellSheetChanged(page);
    // The comparison must come before the two assignments, since afterwards it could never be
    // true. It limits the control updates below to the case where the font settings really differ
    // from 1 and 0.
    const bool changed = oem.UseSoftFont != 1 || oem.SoftFontBMP != 0;
    oem.UseSoftFont = 1;
    oem.SoftFontBMP = 0;
    if (changed) {
        enable(page, 1394, true);
        CheckDlgButton(page, 1454, BST_CHECKED);
        CheckDlgButton(page, 1455, BST_UNCHECKED);
        CheckDlgButton(page, 1394, BST_UNCHECKED);
        repaintPreview(page);
        TellSheetChanged(page);
    }
    if (HWND button = GetDlgItem(page, kWatermarkDefault)) SetFocus(button);
}

void WatermarkPageCommand(WatermarkPageState* state, UiContext* ctx, int id, UINT code)
{
    HWND page = state->page;
    OEMDEV& oem = ctx->settings.dmPrivate;
    // This is a reference into the live settings, not a copy, so it shows the new watermark as
    // soon as a selection or an editor changes it.
    const WatermarkData& current = oem.WatermarkData;
    switch (id) {
    case kWatermarkList:
        if (code == LBN_SELCHANGE) {
            // Copied by value because OnWatermarkListSelect may change the settings that current
            // refers to; the comparison below needs the id from before the click.
            const SHORT before = current.PageWMIndex;
            const int chosen = OnWatermarkListSelect(state, ctx, before);
            // Choosing the same watermark again, or a negative result, must not mark the settings
            // as changed.
            if (chosen != before && chosen >= 0) {
                MarkCustomSettings(ctx);
                UpdateWatermarkButtons(state, static_cast<SHORT>(chosen), 0);
                repaintPreview(page);
                TellSheetChanged(page);
            }
        } else if (code == LBN_DBLCLK) {
            const int index = selectedIndex(state);
            // Row 0 and "no selection" (-1) have no editor.
            if (index <= 0) break;
            if (current.PageWMFlag == 1) {
                // The editor runs before the row test, so rows 1 and 2 open it too, but only an OK
                // on a later row rebuilds the list.
                if (RunEditor(page, ctx, kTextWatermarkTemplate, 1) && index > 2) RefreshAfterEditor(state, ctx);
            } else {
                // This break leaves the whole switch, so rows 1 and 2 without the text flag open
                // nothing and do not notify the sheet.
                if (index <= 2) break;
                if (RunEditor(page, ctx, kBitmapWatermarkTemplate, 1)) RefreshAfterEditor(state, ctx);
            }
            TellSheetChanged(page);
        }
        break;
    case kEditWatermark: {
        if (selectedIndex(state) <= 0) break;
        // PageWMFlag picks the editor: 1 opens the text dialog, any other value the bitmap dialog.
        const int templateId = current.PageWMFlag == 1 ? kTextWatermarkTemplate : kBitmapWatermarkTemplate;
        if (RunEditor(page, ctx, templateId, 1)) {
            RefreshAfterEditor(state, ctx);
            MarkCustomSettings(ctx);
        }
        TellSheetChanged(page);
        break;
    }
    case kNewTextWatermark:
    case kNewBitmapWatermark: {
        // The store takes no new entry from here once it holds 16. The check comes before the
        // editor opens, so the user does not fill in a watermark that cannot be kept.
        if (storeCount() >= 16) {
            MessageRequest request{page, kWatermarkStoreFull};
            ShowWarningBox(&request);
            break;
        }
        // On a connection to a print server the bitmap command is ignored without a message; text
        // watermarks are still allowed.
        if (id == kNewBitmapWatermark && gCanCreateBitmap.load() != 1) break;
        const int templateId = id == kNewTextWatermark ? kTextWatermarkTemplate : kBitmapWatermarkTemplate;
        if (RunEditor(page, ctx, templateId, 0)) {
            RefreshAfterEditor(state, ctx);
            MarkCustomSettings(ctx);
        }
        TellSheetChanged(page);
        break;
    }
    case kDeleteWatermark: OnDeleteWatermark(state, ctx); break;
    case kFirstPageOnlyBox: {
        const SHORT checked = IsDlgButtonChecked(page, kFirstPageOnlyBox) == BST_CHECKED ? 1 : 0;
        // The settings are marked as changed only when the box and the stored value differ.
        if (oem.FirstPageOnly != checked) {
            oem.FirstPageOnly = checked;
            MarkCustomSettings(ctx);
            TellSheetChanged(page);
        }
        break;
    }
    case kWatermarkDefault: OnWatermarkDefault(state, ctx); break;
    case 1454:
        if (oem.UseSoftFont == 0) {
            oem.UseSoftFont = 1;
            enable(page, 1394, true);
            TellSheetChanged(page);
        }
        break;
    case 1455:
        if (oem.UseSoftFont != 0) {
            oem.UseSoftFont = 0;
            // Switching the soft font off also clears its dependent option, in the settings as
            // well as on the page, so SoftFontBMP does not stay set behind a disabled box.
            oem.SoftFontBMP = 0;
            CheckDlgButton(page, 1394, BST_UNCHECKED);
            enable(page, 1394, false);
            TellSheetChanged(page);
        }
        break;
    case 1394: {
        const DWORD checked = IsDlgButtonChecked(page, 1394) == BST_CHECKED ? 1 : 0;
        // The stored value is flipped only when it disagrees with the box: with 1 stored and the
        // box cleared, 0 differs from 1 and the value becomes 0. A repeated notification finds
        // them equal and does nothing.
        if (checked != oem.SoftFontBMP) {
            oem.SoftFontBMP = oem.SoftFontBMP ? 0 : 1;
            TellSheetChanged(page);
        }
        break;
    }
    default: break;
    }
}

LRESULT WatermarkPageNotify(WatermarkPageState* state, UiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case TTN_GETDISPINFOW: {
        // The tooltip receives a pointer to this text and reads it after the handler has returned,
        // so the string must outlive the call; a plain local would leave the pointer dangling.
        thread_local std::u16string text;
        text.clear();
        // The tip has text only for this page's tooltip while poster printing is on. Otherwise the
        // cleared string gives an empty text.
        if (header->hwndFrom == state->tooltip && ctx->settings.dmPrivate.PosterPrint != 0) text = LoadResText(ctx, 2067, 1024);
        reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = text.data();
        return 0;
    }
    // The font list is released as the sheet is being cancelled, and 0 lets the cancellation go
    // ahead.
    case PSN_QUERYCANCEL: ReleaseWatermarkFontList(); return 0;
    case PSN_HELP: ShowContextHelp(state->page, kWatermarkHelpContext, ctx->driverName); return 1;
    case PSN_RESET: ctx->committed = 0; return 0;
    case PSN_APPLY: return CommitDevMode(state->page, ctx);
    case PSN_SETACTIVE:
        // The controls are reloaded when the context records another page as the last active one.
        // WM_INITDIALOG already sets 4, so the first activation does not initialise the page
        // twice.
        if (ctx->activePage != 4) {
            InitWatermarkPage(state, state->page);
            ctx->activePage = 4;
        }
        return 0;
    default: return 0;
    }
}

}  // namespace

WatermarkPageState* GetWatermarkPageState() { return PageStateOf<WatermarkPageState>(PageCell::Watermark); }
int PagePreviewId() { return gPreviewId.load(); }
int CanCreateBitmapWatermark() { return gCanCreateBitmap.load(); }

// Loads the page from the context, both at creation and when the user returns from another page.
// The page handle and the list must be attached before FillWatermarkList and
// SelectStoredWatermark, which reach the list through state.
void InitWatermarkPage(WatermarkPageState* state, HWND page)
{
    UiContext* ctx = ContextOfDialog(page);
    if (!ctx) return;
    if (std::u16string title = LoadResText(ctx, 1118, 256); !title.empty()) SetWindowTextW(page, title.c_str());
    for (const ControlNumber& label : kLabels) {
        std::u16string text = LoadResText(ctx, label.value, 256);
        if (HWND control = GetDlgItem(page, label.control); control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
    state->page = page;
    LocalizeWatermarkPresets(ResourcesOf(ctx));
    state->list.Attach(page, kWatermarkList);
    ShowInfoIcon(page, kPosterWatermarkIcon);
    state->tooltip = CreateControlTooltip(page, kPosterWatermarkIcon);
    ResetSettingsFile();
    ShowWatermarkPreviewChoice(page, ctx);
    OEMDEV& oem = ctx->settings.dmPrivate;
    const SHORT poster = oem.PosterPrint;
    FillWatermarkList(state);
    // If the stored id cannot be selected, the list and the settings both go back to the first
    // entry, so that the page does not show one watermark while another stays stored.
    if (!SelectStoredWatermark(state, ctx, oem.WatermarkData.PageWMIndex)) {
        SendMessageW(state->list.window, LB_SETCURSEL, 0, 0);
        SetCurrentWatermark(ctx, WatermarkPreset(0));
    }
    CheckDlgButton(page, kFirstPageOnlyBox, oem.FirstPageOnly != 0 ? BST_CHECKED : BST_UNCHECKED);
    UpdateWatermarkButtons(state, oem.WatermarkData.PageWMIndex, poster);
    // Asked anew at each initialisation and kept for the new-bitmap command, which then needs no
    // spooler call.
    gCanCreateBitmap = QueueAllowsBitmaps(ctx->printer);
    repaintPreview(page);
    InitWatermarkScaleGroup(page, ctx);
}

void UpdateWatermarkPreview(HWND page, UiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (!item) return;
    const RECT& r = item->rcItem;
    // Only the preview in use is painted here; a draw request for the hidden one matches neither
    // this test nor the table below.
    if (static_cast<int>(item->CtlID) == gPreviewId.load()) {
        WCHAR printer[MAX_PATH] = {};
        GetPrinterName(ctx->printer, printer);
        // dmColor 1 is DMCOLOR_MONOCHROME, so any other value asks for a colour preview.
        PaintWatermarkPreview(item->hDC, r, orientationOf(ctx), ctx->settings.dmPublic.dmColor != 1,
                              ctx->settings.dmPrivate.WatermarkData, printer);
        return;
    }
    // Each row pairs an owner-drawn control with its picture in the bitmap library.
    const int pictures[3][2] = {{1417, 4032}, {1418, 901}, {1419, 4031}};
    for (const auto& row : pictures)
        if (static_cast<int>(item->CtlID) == row[0]) DrawCentredBitmap(item->hDC, ctx->bitmapLibrary, row[1], r);
    (void)page;
}

INT_PTR WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    WatermarkPageState* state = GetWatermarkPageState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        // The context is attached first because InitWatermarkPage looks it up again through
        // ContextOfDialog and returns early without one.
        UiContext* ctx = AttachPageContext(page, lParam);
        if (!ctx) return 0;
        PlacePreviews(page);
        InitWatermarkPage(state, page);
        ctx->activePage = 4;
        return 0;
    }
    UiContext* ctx = ContextOfDialog(page);
    // Messages can arrive before WM_INITDIALOG, when no context is attached yet, and the page
    // state may belong to another window; both are left to default handling.
    if (!ctx || state->page != page) return 0;
    switch (message) {
    case WM_COMMAND: WatermarkPageCommand(state, ctx, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return WatermarkPageNotify(state, ctx, reinterpret_cast<NMHDR*>(lParam));
    case WM_DRAWITEM: UpdateWatermarkPreview(page, ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_MOUSEMOVE: ResetTooltip(page, state->tooltip, 0, kPosterWatermarkIcon); return 0;
    case WM_HELP: ShowControlHelp(page, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName); return 0;
    default: return 0;
    }
}

}  // namespace driverui
