// The paper page's dialog procedure: start-up, commands, notifications, tooltips, pictures and help.
#include <string>

#include "base/message_box.h"
#include "driverui/commit_devmode.h"
#include "driverui/custom_paper_dialog.h"
#include "driverui/general_page.h"
#include "driverui/paper_lists.h"
#include "driverui/paper_page.h"
#include "driverui/paper_rules.h"
#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "driverui/settings_file.h"
#include "gdi/devmode.h"
#include "ui/common_controls.h"
#include "ui/images.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/propsheet.h"
#include "ui/window.h"
#include "paper_page_steps.h"

namespace driverui {

namespace {

// Drives the paper page of a property sheet. PaperPageProc fetches the page state and the window's
// context, then hands commands, notifications and drawing to the helpers above it. At start-up the
// controls are bound to the state first, then filled, then refreshed from the settings. Later
// selections go to the handlers declared in the steps header. The state is tied to one window at a
// time, so messages for a window it does not name are dropped. ctx->activePage tells whether the
// page was already current when it is activated.
constexpr int kPaperHelpContext = 512;

constexpr ControlNumber kLabels[] = {{1401, 1329}, {1400, 1001}, {1028, 1008}, {1402, 1330}, {1403, 1328}, {1030, 1003},
                                     {1240, 305},  {1125, 306},  {1407, 406},  {1520, 6548}, {1064, 1011}};
// Several controls can share one help topic: 1404, 1009 and 1407 lead to 1157.
constexpr ControlNumber kHelp[] = {{1404, 1157}, {1009, 1157}, {1407, 1157}, {1393, 1158},
                                   {1240, 1158}, {1125, 1158}, {1064, 2002}};
// Row data runs from 1 to 3 while rows count from 0, so a PrintModeType of 2 is found in row 1.
constexpr ComboItemDef kPrintModes[] = {{6545, 0, 1}, {6546, 0, 2}, {6547, 0, 3}};

void show(HWND page, int id, bool visible)
{
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void InitPaperPage(HWND page, PaperPageState* state, UiContext* ctx)
{
    // Set before the refresh, which is given nothing but the state. PaperPageProc also compares
    // this handle with the window of each later message.
    state->page = page;
    state->paperList.Attach(page, kPaperSizeList);
    state->mediaList.Attach(page, kMediaTypeList);
    state->sourceList.Attach(page, kPaperSourceList);
    state->printModeList.Attach(page, kPrintModeList);
    FillPaperSizeList(state);
    SendMessageW(state->mediaList.window, CB_RESETCONTENT, 0, 0);
    for (const MediaEntry& media : kMediaList) {
        std::u16string text = LoadResText(ctx, media.stringId, 256);
        LRESULT at = SendMessageW(state->mediaList.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The type is attached at the index CB_ADDSTRING returned, not at the loop position,
        // because a sorted combo box may insert the text elsewhere.
        SendMessageW(state->mediaList.window, CB_SETITEMDATA, static_cast<WPARAM>(at), media.mediaType);
    }
    SendMessageW(state->sourceList.window, CB_RESETCONTENT, 0, 0);
    for (const SourceEntry& source : kSourceList) {
        std::u16string text = LoadResText(ctx, source.stringId, 256);
        LRESULT at = SendMessageW(state->sourceList.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(state->sourceList.window, CB_SETITEMDATA, static_cast<WPARAM>(at), source.choice);
    }
    // A page opened again on this thread binds the same records afresh.
    state->feedGroup = CheckList();
    for (int i = 0; i < 2; ++i) {
        state->feedButtons[i] = RadioList();
        state->feedButtons[i].Attach(page, i == 0 ? kFeedOrient1 : kFeedOrient2);
    }
    state->feedGroup.Attach(page, kFeedOrient1);
    for (RadioList& button : state->feedButtons) AddMember(state->feedGroup, &button);
    // The group starts on the first orientation and disabled. These are starting values, set
    // before the refresh at the end of this function.
    state->feedGroup.Select(kFeedOrient1);
    state->feedGroup.Enable(false);
    for (int id : {kFeedOrient1, kFeedOrient2, 1318, 1315, 1030}) show(page, id, true);
    // Stays -1 when no row carries the stored mode, so the combo box is then filled without a
    // matching row to select.
    int printMode = -1;
    for (int i = 0; i < 3; ++i)
        if (kPrintModes[i].data == ctx->settings.dmPrivate.PrintModeType) printMode = i;
    FillComboFromTable(page, kPrintModeList, 3, kPrintModes, printMode);
    show(page, kPrintModeList, false);
    show(page, kPrintModeLabel, false);
    const int icons[3] = {kMediaIcon, kSourceIcon, kFeedIcon};
    // The order media, source, feed is a contract: tooltipText tells the icons apart by their
    // index in tooltips, and the WM_MOUSEMOVE case pairs the same ids with the same indexes.
    for (int i = 0; i < 3; ++i) {
        ShowInfoIcon(page, icons[i]);
        state->tooltips[i] = CreateControlTooltip(page, icons[i]);
    }
    // Comes last because the lists, feed buttons and tooltips must be bound and filled before the
    // page is refreshed.
    RefreshPaperPage(state);
}

void PaperPageInitDialog(HWND page, PaperPageState* state, UiContext* ctx)
{
    if (std::u16string title = LoadResText(ctx, 1117, 512); !title.empty()) SetWindowTextW(page, title.c_str());
    SetControlTexts(page, ResourcesOf(ctx), kLabels);
    // A failure ends start-up before InitPaperPage runs, so the window is not bound to the state
    // and its lists are not filled here.
    if (!ResetSettingsFile()) {
        MessageBoxW(page, u"Initialize paper error.", u"Paper", BoxFlags(MB_ICONERROR));
        return;
    }
    // This changes the window class rather than one window, so it affects other windows of the
    // same class too.
    SetClassLongPtrW(page, GCL_HCURSOR, 0);
    // Marks the page as current before its first PSN_SETACTIVE, which therefore skips a second
    // refresh right after start-up.
    ctx->activePage = 2;
    InitPaperPage(page, state, ctx);
}

// The reasons an information icon shows, as its tooltip's text.
std::u16string tooltipText(const PaperPageState* state, UiContext* ctx, HWND tooltip)
{
    const DEVMODEW& dm = ctx->settings.dmPublic;
    // The comparison with 1 matters: the method answers -1 for an unrestricted or unknown paper,
    // and -1 would count as true in a plain test.
    const bool restricted = PaperRules(ctx).IsSourceRestricted(dm.dmPaperSize) == 1;
    if (tooltip == state->tooltips[0]) {
        // The media icon has a reason to show while 1240 or 1241 is checked; with both clear the
        // tooltip text is empty.
        if (IsDlgButtonChecked(state->page, 1240) == BST_CHECKED || IsDlgButtonChecked(state->page, 1241) == BST_CHECKED)
            return LoadResText(ctx, ctx->settings.dmPrivate.BookletPrint == 1 ? 6424 : 5030, 512);
        return {};
    }
    if (tooltip == state->tooltips[1]) {
        const DWORD media = dm.dmMediaType;
        // Media 1, 256 and 264 give no reason of their own, so the paper's restriction alone
        // decides. Another type, say 257, starts with text 5033, and a restricted paper adds 408
        // and 5050 behind it.
        if (media == 1 || media == 256 || media == 264) return restricted ? LoadResText(ctx, 5050, 512) : std::u16string();
        std::u16string text = LoadResText(ctx, 5033, 512);
        if (restricted) text += LoadResText(ctx, 408, 512) + LoadResText(ctx, 5050, 512);
        // Joined texts can exceed one resource string, so the result is cut to 511 characters.
        return text.substr(0, 511);
    }
    if (tooltip == state->tooltips[2] && dm.dmPaperSize != 11) return LoadResText(ctx, 2069, 512);
    return {};
}

LRESULT PaperPageNotify(HWND page, PaperPageState* state, UiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        // Returning from another page refreshes the controls, since settings may have changed
        // there. If the page is already current, the refresh is skipped.
        if (ctx->activePage != 2) {
            RefreshPaperPage(state);
            ctx->activePage = 2;
        }
        return 0;
    case PSN_APPLY: return CommitDevMode(page, ctx);
    case PSN_RESET: ctx->committed = 0; return 0;
    case PSN_HELP: ShowContextHelp(page, kPaperHelpContext, ctx->driverName); return 1;
    case TTN_GETDISPINFOW: {
        // The text must outlive the notification: the tooltip copies it after the handler returned.
        thread_local std::u16string text;
        text = tooltipText(state, ctx, header->hwndFrom);
        // The pointer stays good until the next request on this thread replaces the string.
        reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = text.data();
        return 0;
    }
    default: return 0;
    }
}

void PaperPageDrawItem(UiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlType == ODT_COMBOBOX) return;
    // 1315 and 1318 have two pictures each: with DMCOLOR_COLOR, 1315 draws 1086, otherwise 119.
    // 1387 has the same picture in both cases.
    const bool colour = ctx->settings.dmPublic.dmColor == DMCOLOR_COLOR;
    int id = 0;
    switch (item->CtlID) {
    case 1315: id = colour ? 1086 : 119; break;
    case 1318: id = colour ? 1087 : 120; break;
    case 1387: id = 901; break;
    default: return;
    }
    DrawCornerBitmap(item->hDC, ctx->bitmapLibrary, id, item->rcItem);
}

void OnCustomPaper(PaperPageState* state, UiContext* ctx)
{
    // The call returns once the dialog is closed, so the size list is rebuilt from the papers that
    // exist by then, and the page is refreshed against the new list.
    RunModalDialog(ctx->resourceLibrary, kCustomPaperTemplate, state->page, CustomPaperDlgProc, reinterpret_cast<LPARAM>(ctx));
    FillPaperSizeList(state);
    RefreshPaperPage(state);
    TellSheetChanged(state->page);
}

void PaperPageCommand(PaperPageState* state, UiContext* ctx, int id, UINT code)
{
    // Combo boxes also report focus and drop-down events, so the lists act on CBN_SELCHANGE alone.
    // The buttons are handled whatever their notification code is.
    switch (id) {
    case kPaperSizeList:
        if (code == CBN_SELCHANGE) OnPaperSizeChange(state, ctx);
        break;
    case kMediaTypeList:
        if (code == CBN_SELCHANGE) OnMediaTypeChange(state);
        break;
    case kPaperSourceList:
        if (code == CBN_SELCHANGE) OnPaperSourceChange(state, ctx);
        break;
    case kPrintModeList:
        if (code == CBN_SELCHANGE) OnPrintModeChange(state, ctx);
        break;
    case kFeedOrient1: OnFeedOrient(state, ctx, 1); break;
    case kFeedOrient2: OnFeedOrient(state, ctx, 2); break;
    case kPaperDefaults: OnPaperDefaults(state, ctx); break;
    case kCustomPaperButton: OnCustomPaper(state, ctx); break;
    default: break;
    }
}

}  // namespace

INT_PTR PaperPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    PaperPageState* state = GetPaperPageState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        UiContext* ctx = AttachPageContext(page, lParam);
        if (!ctx) return 0;
        PaperPageInitDialog(page, state, ctx);
        // Returning 0 from WM_INITDIALOG tells the system not to set the default keyboard focus.
        return 0;
    }
    UiContext* ctx = ContextOfDialog(page);
    // Messages can arrive before WM_INITDIALOG has attached a context, and the state may still
    // name a different window; both cases end here.
    if (!ctx || state->page != page) return 0;
    switch (message) {
    case WM_COMMAND: PaperPageCommand(state, ctx, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return PaperPageNotify(page, state, ctx, reinterpret_cast<NMHDR*>(lParam));
    case WM_DRAWITEM: PaperPageDrawItem(ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_SHOWWINDOW:
        // Without permission the defaults button is disabled whenever the page is shown or hidden,
        // after start-up has already set up the controls.
        if (ctx->noPermission)
            if (HWND defaults = GetDlgItem(page, kPaperDefaults)) EnableWindow(defaults, FALSE);
        return 0;
    case WM_HELP: ShowControlHelp(page, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName); return 0;
    case WM_MOUSEMOVE: {
        const int icons[3] = {kMediaIcon, kSourceIcon, kFeedIcon};
        for (int i = 0; i < 3; ++i) ResetTooltip(page, state->tooltips[i], 0, static_cast<SHORT>(icons[i]));
        return 0;
    }
    default: return 0;
    }
}

}  // namespace driverui
