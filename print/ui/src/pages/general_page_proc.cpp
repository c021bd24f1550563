// The general page's dialog procedure: its commands, notifications, tooltips, pictures and help.
#include <string>

#include "base/message_box.h"
#include "driverui/commit_devmode.h"
#include "base/errors.h"
#include "driverui/favourites.h"
#include "driverui/field_access.h"
#include "driverui/general_page.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_lists.h"
#include "driverui/paper_rules.h"
#include "driverui/property_sheets.h"
#include "driverui/special_model.h"
#include "gdi/devmode.h"
#include "ui/common_controls.h"
#include "ui/images.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/propsheet.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

// Turns the messages of one property sheet page into changes of the print settings in UiContext,
// and shows those settings in the page's controls. GeneralPageProc needs the page state first;
// WM_INITDIALOG then attaches the context, repairs the settings and sets up the controls, in that
// order. Later messages go on to OnCommand, OnNotify or OnDrawItem while the state still belongs
// to this dialog. The handlers write dmPublic or dmPrivate, mark the settings modified where
// needed and tell the sheet. Activation brings in changes from the page shown before, and
// PSN_APPLY hands the result to CommitDevMode.
void SetDuplexPicture(GeneralPageState* state, SHORT duplex);
void InitGeneralPage(HWND page, GeneralPageState* state, UiContext* ctx);

namespace {

// Pairs passed to ShowControlHelp on WM_HELP. Several controls share one number: 1009, 1181 and
// 1182 all lead to 3091.
constexpr ControlNumber kHelp[] = {
    {1009, 3091}, {1181, 3091}, {1182, 3091}, {1240, 1109}, {1125, 1109}, {1241, 1109}, {1414, 1109},
    {1019, 1154}, {1008, 1154}, {1394, 1154}, {1242, 1155}, {1243, 1155}, {1244, 1155}, {1422, 1155},
    {1463, 1156}, {1464, 1157}, {1064, 2001},
};

void show(HWND page, int id, bool visible)
{
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void repaint(HWND page, int id)
{
    // The null test matters: InvalidateRect with a null window would redraw every window on the
    // desktop. For an owner-drawn control the new picture comes later, through WM_DRAWITEM and
    // OnDrawItem.
    if (HWND control = GetDlgItem(page, id)) InvalidateRect(control, nullptr, TRUE);
}

// The settings consistency step at initialisation, before any control is set up.
void MakeSettingsConsistent(UiContext* ctx)
{
    DEVMODEW& dm = ctx->settings.dmPublic;
    OEMDEV& oem = ctx->settings.dmPrivate;
    // The value is taken once, so the tests below use the duplex setting as it was on entry, even
    // though the paper rule at the end may set dmDuplex back to 1.
    const SHORT duplex = dm.dmDuplex;
    // Booklet printing is kept only together with duplex value 3.
    if (duplex != 3) oem.BookletPrint = 0;
    // Two-sided printing excludes reverse order and posters, and accepts media types 1 and 256
    // only; another type becomes 1.
    if (duplex != 1) {
        oem.ReversePrint = 0;
        if (dm.dmMediaType != 1 && dm.dmMediaType != 256) dm.dmMediaType = 1;
        oem.PosterPrint = 0;
        oem.PosterType = 0;
    }
    const SHORT paper = dm.dmPaperSize;
    // Just these five paper sizes keep two-sided printing. With paper 8 and duplex 3, for example,
    // the block above clears the poster fields and this one then drops the booklet and returns to
    // one-sided.
    if (paper != 9 && paper != 1 && paper != 5 && paper != 14 && paper != 243) {
        oem.BookletPrint = 0;
        dm.dmDuplex = 1;
    }
}

// The reasons why two-sided printing, reverse order or collation is not offered.
std::u16string tooltipText(GeneralPageState* state, UiContext* ctx, HWND tooltip)
{
    const DEVMODEW& dm = ctx->settings.dmPublic;
    const OEMDEV& oem = ctx->settings.dmPrivate;
    // The first tooltip gathers every reason that applies at the moment, not just the first one
    // found.
    if (tooltip == state->tooltips[0]) {
        std::u16string text;
        const std::u16string separator = LoadResText(ctx, 408, 10);
        // The separator goes in front of a reason only when text is already there, so a single
        // reason appears without one.
        auto reason = [&](bool applies, UINT id) {
            if (!applies) return;
            if (!text.empty()) text += separator;
            text += LoadResText(ctx, id, 1024);
        };
        int row = MediaRowOf(dm.dmMediaType);
        // A negative row means the media type is not in the table; it gives no reason, and the
        // test must come before the table is indexed.
        reason(row >= 0 && kMediaDuplexTable[row][1] == 0, 5031);
        // A result of -1 from CheckPaperDuplex means that the paper does not stand in the way.
        reason(PaperRules(ctx).CheckPaperDuplex(dm.dmPaperSize, 2) != -1, 5034);
        reason(oem.PosterPrint != 0, 5049);
        reason(oem.BookletPrint != 0, 5054);
        reason(oem.ReversePrint != 0, 5040);
        return text.substr(0, 1023);
    }
    // Reverse order needs no explanation while printing is one-sided, so the text is then empty;
    // otherwise the booklet has its own wording.
    if (tooltip == state->tooltips[1]) {
        if (dm.dmDuplex == 1) return {};
        return LoadResText(ctx, oem.BookletPrint ? 5046 : 5039, 1024);
    }
    if (tooltip == state->tooltips[2]) return LoadResText(ctx, 6423, 1024);
    return {};
}

// Leaving the page: an empty copies edit keeps the page with a warning.
LRESULT OnKillActive(HWND page, GeneralPageState* state, UiContext* ctx)
{
    if (state->holder) state->holder->pageTag = 0;
    DEVMODEW& dm = ctx->settings.dmPublic;
    WCHAR text[256] = {};
    GetWindowTextW(state->copiesEdit.window, text, 256);
    // The stored count goes back into the edit before the warning appears, so the user returns to
    // a valid number.
    if (!text[0]) {
        state->copiesEdit.SetValue(static_cast<WORD>(dm.dmCopies));
        std::u16string message = LoadResText(ctx, 2001, 512), caption = LoadResText(ctx, 2000, 100);
        MessageBoxW(page, message.c_str(), caption.c_str(), BoxFlags(MB_ICONWARNING));
        // The property sheet reads the answer to PSN_KILLACTIVE from DWLP_MSGRESULT; TRUE there
        // keeps this page active.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    BOOL whole = FALSE;
    int value = static_cast<int>(GetDlgItemInt(page, kCopiesEdit, &whole, TRUE));
    // GetDlgItemInt reports failure when the text is not entirely a number, and LeadingInteger
    // then takes over.
    if (!whole) value = LeadingInteger(text);
    if (value >= 1 && value <= 999) {
        if (value != dm.dmCopies) {
            state->copiesEdit.SetValue(value);
            dm.dmCopies = static_cast<SHORT>(value);
            TellSheetChanged(page);
        }
        return 0;
    }
    // A count outside 1 to 999 is replaced in the edit by the stored one, and the settings stay as
    // they were.
    state->copiesEdit.SetValue(dm.dmCopies);
    return TRUE;
}

// Takes the typed count when the edit loses the focus. Unreadable text counts as 0, and anything
// below 1 becomes 1, so an empty edit ends as one copy.
void OnCopiesTyped(GeneralPageState* state, UiContext* ctx)
{
    WCHAR text[260] = {};
    GetWindowTextW(state->copiesEdit.window, text, 260);
    int value = 0;
    if (state->copiesEdit.GetValue(&value, text) != 1) value = 0;
    state->copiesEdit.SetValue(value);
    if (value <= 0) {
        state->copiesEdit.SetValue(1);
        value = 1;
    }
    if (value > 999) value = 999;   // the edit holds three digits; a pasted longer number is the maximum
    DEVMODEW& dm = ctx->settings.dmPublic;
    if (value == dm.dmCopies) return;
    // Keeps the spin control's position equal to the number that was typed.
    SendMessageW(state->copiesSpin.window, UDM_SETPOS, 0, value);
    dm.dmCopies = static_cast<SHORT>(value);
    state->button(kCollate).Enable(true);
    MarkSettingsModified(state);
    TellSheetChanged(state->page);
}

// Handles one click on the spin arrows. Step receives the direction, and the new count is then
// read back from the edit instead of being worked out from iDelta.
void OnCopiesStepped(GeneralPageState* state, UiContext* ctx, const NMUPDOWN* change)
{
    if (!state->copiesSpin.Step(change->iDelta < 0)) return;
    MarkSettingsModified(state);
    WCHAR text[260] = {};
    GetWindowTextW(state->copiesEdit.window, text, 260);
    int value = 0;
    if (state->copiesEdit.GetValue(&value, text) != 1) value = 0;
    ctx->settings.dmPublic.dmCopies = static_cast<SHORT>(value);
    TellSheetChanged(state->page);
}

// Flips box and setting together, but only when they agree beforehand. If dmCollate is 1 while the
// box is unchecked, nothing changes and the sheet is not told.
void OnCollate(GeneralPageState* state, UiContext* ctx)
{
    RadioList& box = state->button(kCollate);
    DEVMODEW& dm = ctx->settings.dmPublic;
    const bool checked = box.IsChecked();
    if (dm.dmCollate == 1 && checked) {
        box.SetChecked(false);
        dm.dmCollate = 0;
    } else if (dm.dmCollate != 1 && !checked) {
        box.SetChecked(true);
        dm.dmCollate = 1;
    } else {
        return;
    }
    MarkSettingsModified(state);
    TellSheetChanged(state->page);
}

// The wanted state is the opposite of what the box shows, and the call ends if ReversePrint
// already has it. Turning it on locks the duplex choices, because the two exclude each other.
void OnReverseOrder(GeneralPageState* state, UiContext* ctx)
{
    RadioList& box = state->button(kReverseOrder);
    const bool turningOn = !box.IsChecked();
    OEMDEV& oem = ctx->settings.dmPrivate;
    if ((oem.ReversePrint != 0) == turningOn) return;
    if (turningOn) box.Choose(kReverseOrder);
    oem.ReversePrint = turningOn ? 1 : 0;
    if (!turningOn) {
        // ReversePrint is already 0 here, so the refresh works from the new value.
        RefreshGeneralPage(state);
    } else {
        state->duplexGroup.Enable(false);
        show(state->page, kDuplexIcon, !IsSpecialModel(ctx->driverName));
    }
    MarkSettingsModified(state);
    TellSheetChanged(state->page);
}

// Stores 0, 1 or 2 for the chosen button and sets both resolutions to 600. These fields are
// written even if the button is already checked; only the selection and the notices are then
// skipped.
void OnPrintMode(GeneralPageState* state, UiContext* ctx, int id)
{
    DEVMODEW& dm = ctx->settings.dmPublic;
    dm.dmPrintQuality = 600;
    dm.dmYResolution = 600;
    ctx->settings.dmPrivate.PrintMode = static_cast<SHORT>(id == kPrintMode0 ? 0 : id == kPrintMode1 ? 1 : 2);
    if (state->button(id).IsChecked()) return;
    state->printModeGroup.Select(id);
    MarkSettingsModified(state);
    TellSheetChanged(state->page);
}

void OnDuplexChoice(GeneralPageState* state, UiContext* ctx, int id)
{
    DEVMODEW& dm = ctx->settings.dmPublic;
    PaperPageState* paper = GetPaperPageState();
    // Used when a two-sided choice is refused: the group and dmDuplex both return to one-sided, so
    // that they cannot disagree.
    auto fallBackToOneSided = [&] {
        state->duplexGroup.Select(kOneSided);
        dm.dmDuplex = 1;
        MarkSettingsModified(state);
    };
    if (id == kOneSided) {
        if (dm.dmDuplex == 1) return;
        state->duplexGroup.Select(kOneSided);
        dm.dmDuplex = 1;
        MarkSettingsModified(state);
        TellSheetChanged(state->page);
        // The paper page may have no state yet, hence the test. The flag is 1 for one-sided
        // printing and 0 for two-sided, where media types are limited.
        if (paper) paper->allMediaTypes = 1;
        state->button(kReverseOrder).Enable(true);
        show(state->page, kReverseIcon, false);
        SetDuplexPicture(state, 1);
        return;
    }
    const SHORT target = id == kLongEdge ? 2 : 3;
    if (dm.dmDuplex == target) return;
    PaperRules rules(ctx);
    int row = rules.PaperRow(dm.dmPaperSize);
    // The columns follow the duplex value less one: the short edge, value 3, looks in column 2.
    // Paper without a row is not refused here.
    if (row >= 0 && kPaperDuplexTable[row][target - 1] == 0) {
        rules.WarnPaperDuplex(state->page, dm.dmPaperSize);
        fallBackToOneSided();
        return;
    }
    // The same media rule as in MakeSettingsConsistent, applied here when the user picks two-sided
    // printing.
    if (dm.dmMediaType != 1 && dm.dmMediaType != 256) dm.dmMediaType = 1;
    if (paper) paper->allMediaTypes = 0;
    MarkSettingsModified(state);
    // A poster cannot be two-sided. The warning depends on the resources being present, but the
    // refusal does not.
    if (ctx->settings.dmPrivate.PosterPrint) {
        if (ResourcesOf(ctx)) WarnText5032(state->page);
        fallBackToOneSided();
        return;
    }
    state->button(kReverseOrder).Enable(false);
    show(state->page, kReverseIcon, true);
    state->duplexGroup.Select(id);
    dm.dmDuplex = target;
    MarkSettingsModified(state);
    SetDuplexPicture(state, target);
    TellSheetChanged(state->page);
}

// While booklet printing is on, the defaults are not restored and the user gets a warning at most.
// The focus returns to the button in both cases.
void OnDefaults(GeneralPageState* state, UiContext* ctx)
{
    if (ctx->settings.dmPrivate.BookletPrint) {
        if (ResourcesOf(ctx)) WarnText5088(state->page);
    } else {
        RestoreDefaultSettings(state);
        repaint(state->page, kCollatePicture);
        TellSheetChanged(state->page);
    }
    SetFocus(GetDlgItem(state->page, kDefaults));
}

void OnCommand(GeneralPageState* state, UiContext* ctx, int id, UINT code)
{
    switch (id) {
    // The collate picture depends on both collation and reverse order, so either command repaints
    // it.
    case kCollate: OnCollate(state, ctx); repaint(state->page, kCollatePicture); break;
    case kFavouritesBox: OnFavouritesBox(state, code); break;
    case kCopiesEdit:
        // Typing only filters the text; the count is stored when the edit loses the focus, so
        // half-typed numbers do not reach the settings.
        if (code == EN_KILLFOCUS) OnCopiesTyped(state, ctx);
        else if (code == EN_CHANGE) state->copiesEdit.Filter();
        break;
    case kDefaults: OnDefaults(state, ctx); break;
    case kOneSided:
    case kLongEdge:
    case kShortEdge: OnDuplexChoice(state, ctx, id); break;
    case kSaveFavourite: SaveFavourite(state); break;
    case kDeleteFavourite: DeleteFavourite(state); break;
    case kPrintMode0:
    case kPrintMode1:
    case kPrintMode2: OnPrintMode(state, ctx, id); break;
    case kReverseOrder: OnReverseOrder(state, ctx); repaint(state->page, kCollatePicture); break;
    default: break;
    }
}

void OnActivate(GeneralPageState* state, UiContext* ctx)
{
    if (ctx->activePage == 1 || !state->holder) return;
    state->holder->pageTag = 1;
    // Sync must still see the previous page number, so activePage becomes 1 only afterwards. The
    // model is reloaded just when Sync returns 1.
    if (OptionModel::Sync(state->holder.get(), ctx->activePage, ctx) == 1 && state->holder->model) {
        MarkSettingsModified(state);
        state->holder->model->Reload(ctx);
    }
    ctx->activePage = 1;
    RefreshGeneralPage(state);
}

LRESULT OnNotify(HWND page, GeneralPageState* state, UiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE: OnActivate(state, ctx); return 0;
    case PSN_KILLACTIVE: return OnKillActive(page, state, ctx);
    case PSN_APPLY: return CommitDevMode(page, ctx);
    case PSN_RESET: ctx->committed = 0; return 0;
    case PSN_HELP: ShowContextHelp(page, 500, ctx->driverName); return 1;
    case TTN_GETDISPINFOW: {
        // The text must outlive the notification: the tooltip copies it after the handler returned.
        thread_local std::u16string text;
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        // Gives the tooltip a valid empty string before the real text is built.
        info->lpszText = const_cast<WCHAR*>(u"");
        text = tooltipText(state, ctx, header->hwndFrom);
        info->lpszText = text.data();
        return 0;
    }
    case UDN_DELTAPOS:
        if (header->idFrom == kCopiesSpin) OnCopiesStepped(state, ctx, reinterpret_cast<const NMUPDOWN*>(header));
        return 0;
    default: return 0;
    }
}

// Picks one of four pictures: 425 for neither option, 426 for collation alone, 5021 for reverse
// order alone and 5008 for both. A failed read counts as not collated.
int collatePictureId(UiContext* ctx)
{
    SHORT collate = 0;
    if (FAILED(GetPublicField(ctx, DM_COLLATE, &collate))) collate = 0;
    const bool reverse = ctx->settings.dmPrivate.ReversePrint != 0;
    if (collate == 0 && !reverse) return 425;
    if (collate == 0 && reverse) return 5021;
    if (collate == 1 && reverse) return 5008;
    return 426;
}

void OnDrawItem(UiContext* ctx, const DRAWITEMSTRUCT* item)
{
    int id = 0;
    HMODULE library = ctx->bitmapLibrary;
    switch (item->CtlID) {
    case 1022: id = 115; library = ctx->resourceLibrary; break;
    case 1032: {
        SHORT feed = ctx->settings.dmPrivate.FeedOrient;
        id = (feed == 0 || feed == 1) ? 120 : 119;
        // Colour printing uses a parallel set of pictures 967 higher, so 120 becomes 1087 and 119
        // becomes 1086.
        if (ctx->settings.dmPublic.dmColor == DMCOLOR_COLOR) id += 967;
        break;
    }
    case 1033: id = 905; break;
    case 1066: id = 901; break;
    case 1174: id = 631; break;
    case kCollatePicture: id = collatePictureId(ctx); break;
    case 1387: id = 902; break;
    default: return;
    }
    DrawCentredBitmap(item->hDC, library, id, item->rcItem);
}

// Without permission the listed controls are locked when the page is shown, after initialisation
// has set them up. Deleting a favourite stays possible.
void OnShowWindow(HWND page, UiContext* ctx)
{
    if (!ctx->noPermission) return;
    for (int id : {1181, 1018, 1008, 1400, 1028, 1255, 1404, 1009, 1064})
        if (HWND control = GetDlgItem(page, id)) EnableWindow(control, FALSE);
    if (HWND control = GetDlgItem(page, kDeleteFavourite)) EnableWindow(control, TRUE);
}

}  // namespace

INT_PTR GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without its state record the page answers nothing and changes nothing.
    GeneralPageState* state = GetGeneralPageState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        UiContext* ctx = AttachPageContext(page, lParam);
        if (!ctx) return 0;
        MakeSettingsConsistent(ctx);
        InitGeneralPage(page, state, ctx);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(page);
    // The state may by now be bound to another dialog window; messages for this one are then
    // ignored.
    if (!ctx || state->page != page) return 0;
    switch (message) {
    case WM_COMMAND: OnCommand(state, ctx, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return OnNotify(page, state, ctx, reinterpret_cast<NMHDR*>(lParam));
    case WM_DRAWITEM: OnDrawItem(ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item && (item->CtlID == kFavouritesBox || item->CtlID == 1404)) MeasureListItem(page, item);
        return 0;
    }
    case WM_HELP: ShowControlHelp(page, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName); return 0;
    case WM_MOUSEMOVE:
        // Relies on the three icons having consecutive control numbers from kDuplexIcon, in the
        // order of the tooltip slots.
        for (int i = 0; i < 3; ++i) ResetTooltip(page, state->tooltips[i], 0, static_cast<SHORT>(kDuplexIcon + i));
        return 0;
    case WM_SHOWWINDOW: OnShowWindow(page, ctx); return 0;
    default: return 0;
    }
}

}  // namespace driverui
