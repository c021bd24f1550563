// The layout page's dialog procedure: start-up, commands, notifications, tooltips, pictures and help.
#include <string>

#include "base/errors.h"
#include "driverui/commit_devmode.h"
#include "driverui/field_access.h"
#include "driverui/general_page.h"
#include "driverui/layout_page.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_lists.h"
#include "driverui/paper_rules.h"
#include "driverui/property_sheets.h"
#include "gdi/devmode.h"
#include "ui/common_controls.h"
#include "ui/images.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/propsheet.h"
#include "ui/window.h"
#include "layout_page_steps.h"
#include "wide_text.h"

namespace driverui {

namespace {

// Runs the layout page from start-up until it is left, applied or reset. LayoutPageProc attaches
// the UiContext at WM_INITDIALOG, looks it up again for each later message and passes the message
// to a handler below. The handlers work on two shared things: the one LayoutPageState, and the
// settings inside the context, which the preview and the tooltips read afresh whenever they are
// needed. A handler that changes a setting itself therefore has to invalidate the preview and tell
// the sheet. PSN_KILLACTIVE checks the scaling before the page may be left, and PSN_APPLY hands
// over to CommitDevMode.
constexpr int kLayoutHelpContext = 506;

constexpr ControlNumber kLabels[] = {{1043, 1204}, {1047, 1015}, {1064, 1011}, {1125, 310}, {1240, 311}, {1389, 1074},
                                     {1409, 1332}, {1408, 1331}, {1410, 1333}, {1411, 1057}, {1443, 1123}, {1415, 1317},
                                     {1416, 1073}, {1417, 6887}, {1477, 1075}, {1478, 1076}, {1479, 1077}};
// Several controls may share one help number, as the first four do with 1172.
constexpr ControlNumber kHelp[] = {{1044, 1172}, {1393, 1172}, {1046, 1172}, {1025, 1172}, {1240, 1165}, {1125, 1165},
                                   {1479, 9008}, {1414, 1736}, {1415, 1702}, {1478, 9009}, {1355, 1456}, {1469, 1456},
                                   {1064, 2004}};
// Entry i belongs to state->tooltips[i], which WM_MOUSEMOVE pairs by index. tooltipText picks its
// reasons by the same index, so a change of order has to be made in both places.
constexpr int kIcons[4] = {kTraceMarkIcon, kScalingIcon, kPosterIcon, kBookletIcon};

void LayoutPageInitDialog(HWND page, LayoutPageState* state, UiContext* ctx)
{
    // An empty string leaves the title the dialog already has.
    if (std::u16string title = LoadResText(ctx, 1092, 512); !title.empty()) SetWindowTextW(page, title.c_str());
    SetControlTexts(page, ResourcesOf(ctx), kLabels);
    InitLayoutPage(state, page);
}

// A tooltip's text: "set" replaces it, "add" joins a reason to the ones before with string 408.
class Reasons {
public:
    explicit Reasons(UiContext* ctx) : ctx_(ctx) {}
    void set(UINT id) { text_ = LoadResText(ctx_, id, 260); }
    void add(UINT id)
    {
        // The separator goes in only when a reason is already there, so an add after a skipped set
        // starts the text cleanly.
        if (!text_.empty()) text_ += LoadResText(ctx_, 408, 5);
        text_ += LoadResText(ctx_, id, 260);
        if (text_.size() > 1023) text_.resize(1023);
    }
    std::u16string text() const { return text_; }

private:
    UiContext* ctx_;
    std::u16string text_;
};

// Finds the tooltip by its window handle and gathers the reasons that hold now; with none, or with
// an unknown handle, the text is empty. With MultipleUp 4 and QROpen 1, tooltip 1 shows string
// 5043, the separator 408 and string 6847. In each branch set comes first, because it would wipe
// out reasons added earlier.
std::u16string tooltipText(const LayoutPageState* state, UiContext* ctx, HWND tooltip)
{
    const OEMDEV& oem = ctx->settings.dmPrivate;
    SHORT duplex = 1;
    // An unreadable duplex field counts as 1, which neither duplex test below takes as a reason.
    if (FAILED(GetPublicField(ctx, DM_DUPLEX, &duplex))) duplex = 1;
    const WatermarkData& w = oem.WatermarkData;
    Reasons reasons(ctx);
    if (tooltip == state->tooltips[0]) {
        if (oem.QROpen == 1) reasons.set(6844);
    } else if (tooltip == state->tooltips[1]) {
        if (oem.MultipleUp > 1 || oem.PosterPrint != 0) reasons.set(5043);
        if (oem.QROpen == 1) reasons.add(6847);
        if (oem.BookletPrint != 0) reasons.add(5089);
    } else if (tooltip == state->tooltips[3]) {
        if (duplex == 2) reasons.set(5085);
        if (oem.QROpen == 1) reasons.add(6849);
        const int row = MediaRowOf(static_cast<LONG>(ctx->settings.dmPublic.dmMediaType));
        // The row is tested first because a media type without a table row gives a negative index.
        if (row >= 0 && kMediaDuplexTable[static_cast<size_t>(row)][2] == 0) reasons.add(5055);
        if (PaperRules(ctx).CheckPaperDuplex(ctx->settings.dmPublic.dmPaperSize, 3) != -1) reasons.add(5038);
        if (w.PageWMFlag > 0 && w.AutoText != 0 && w.StampPageNumber != 0) reasons.add(5086);
        if (oem.ReversePrint != 0) reasons.add(5087);
    } else if (tooltip == state->tooltips[2]) {
        if (duplex > 1) reasons.set(5032);
        if (oem.QROpen == 1) reasons.add(6848);
        if (w.PageWMFlag > 0) reasons.add(2068);
    }
    return reasons.text();
}

// Leaving the page: with one page per sheet and "ScaleFlag" 2 the scaling must read 25 to 400.
LRESULT OnKillActive(HWND page, UiContext* ctx)
{
    OEMDEV& oem = ctx->settings.dmPrivate;
    if (oem.MultipleUp > 1 || oem.ScaleFlag != 2) return 0;
    BOOL whole = FALSE;
    int value = static_cast<int>(GetDlgItemInt(page, kScaleEdit, &whole, TRUE));
    WCHAR text[20] = {};
    GetDlgItemTextW(page, kScaleEdit, text, 20);
    // When the text as a whole could not be translated, the number at its start is used, so "150%"
    // still reads as 150.
    if (!whole) value = LeadingInteger(text);
    if (value < 25 || value > 400 || !text[0]) {
        // The property sheet reads its answer to PSN_KILLACTIVE from DWLP_MSGRESULT, where 1 keeps
        // the page active. Returning 1 from the procedure makes that stored answer count.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
        return 1;
    }
    // An unchanged value is not written back, so merely leaving the page does not mark the sheet
    // as changed.
    if (oem.ScaleRadio != value) {
        oem.ScaleRadio = value;
        TellSheetChanged(page);
        SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(value), FALSE);
    }
    return 0;
}

LRESULT LayoutPageNotify(HWND page, LayoutPageState* state, UiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        // The refresh runs when activePage held another page's number; activating this page again
        // without a switch keeps the controls as they are.
        if (ctx->activePage != 3) {
            RefreshLayoutPage(state);
            ctx->activePage = 3;
        }
        return 0;
    case PSN_KILLACTIVE: return OnKillActive(page, ctx);
    case PSN_APPLY: return CommitDevMode(page, ctx);
    case PSN_RESET: ctx->committed = 0; return 0;
    case PSN_HELP: ShowContextHelp(page, kLayoutHelpContext, ctx->driverName); return 1;
    case TTN_GETDISPINFOW: {
        // The text must outlive the notification: the tooltip copies it after the handler returned.
        thread_local std::u16string text;
        text = tooltipText(state, ctx, header->hwndFrom);
        reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = text.data();
        return 0;
    }
    default: return 0;
    }
}

void LayoutPageDrawItem(HWND page, UiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlType == ODT_COMBOBOX) return;
    if (item->CtlID == kLayoutPreview) {
        LayoutView view{};
        // The view is read from the settings at every paint, which is why invalidating the control
        // is enough to show a changed setting.
        if (SUCCEEDED(ReadLayoutView(ctx, &view))) DrawLayoutPreview(page, ctx, item, &view);
        return;
    }
    if (item->CtlID == 1388) DrawCentredBitmap(item->hDC, ctx->bitmapLibrary, 901, item->rcItem);
}

void OnBookletSettings(HWND page, UiContext* ctx)
{
    // The dialog procedure receives this local through its LPARAM and can report a change in it.
    // That works because the dialog is modal and ends before the function returns.
    BookletDlgParam param{0, ctx};
    const INT_PTR result =
        RunModalDialog(ctx->resourceLibrary, kBookletTemplate, page, BookletPosterDlgProc, reinterpret_cast<LPARAM>(&param));
    // RunModalDialog gives -1 when the activation context cannot be entered, so the result must be
    // positive and not merely non-zero.
    if (result > 0 && param.changed) {
        WCHAR name[MAX_PATH] = {};
        if (GetCustomSettingsName(ctx, name) <= 0 || !name[0]) return;
        copyWide(ctx->settings.dmPrivate.FavoriteName, 256, std::u16string_view(name));
    }
    TellSheetChanged(page);
}

void LayoutPageCommand(HWND page, LayoutPageState* state, UiContext* ctx, int id, UINT code)
{
    switch (id) {
    case kScaleEdit:
        if (code == EN_CHANGE) OnScaleEdited(state);
        else if (code == EN_KILLFOCUS) OnScaleCommitted(state);
        break;
    case kNupList:
        // A combo box sends other codes through WM_COMMAND too, such as those for focus and
        // drop-down; the handler must run for a new selection alone.
        if (code == CBN_SELCHANGE) OnNupChange(state);
        break;
    case kPageOrderList:
        if (code == CBN_SELCHANGE) OnPageOrderChange(state);
        break;
    case kPosterTypeList:
        if (code == CBN_SELCHANGE) OnPosterTypeChange(state);
        break;
    case kPageBorderList:
        if (code == CBN_SELCHANGE) OnPageBorderChange(state);
        break;
    case kLayoutDefaults:
        ResetLayoutDefaults(page);
        if (HWND preview = GetDlgItem(page, kLayoutPreview)) InvalidateRect(preview, nullptr, TRUE);
        TellSheetChanged(page);
        if (HWND button = GetDlgItem(page, kLayoutDefaults)) SetFocus(button);
        break;
    case kLayoutPortrait: OnOrientation(state, 1); break;
    case kLayoutLandscape: OnOrientation(state, 2); break;
    case kBookletSettings: OnBookletSettings(page, ctx); break;
    case kRotate180Box: {
        // A reference into the settings, so the toggle takes effect at once. Any non-zero value
        // becomes 0, and the repaint then passes the new value to ComposePreview as its turn.
        SHORT& turn = ctx->settings.dmPrivate.Rotate180;
        turn = turn == 0 ? 1 : 0;
        if (HWND preview = GetDlgItem(page, kLayoutPreview)) InvalidateRect(preview, nullptr, TRUE);
        TellSheetChanged(page);
        break;
    }
    case kCropMarksBox: OnCheckBox(state, kCropMarksBox, "CropMarks"); break;
    case kZeroMarginBox: OnCheckBox(state, kZeroMarginBox, "ZeroMargin"); break;
    case kLayoutNormal:
        // While QROpen is 1 a click on the normal layout is ignored, whereas poster and booklet
        // are passed on regardless.
        if (ctx->settings.dmPrivate.QROpen != 1) OnLayoutKindChange(state, kLayoutNormal);
        break;
    case kLayoutPoster:
    case kLayoutBooklet: OnLayoutKindChange(state, id); break;
    default: break;
    }
}

}  // namespace

INT_PTR LayoutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    LayoutPageState* state = GetLayoutPageState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        // The context must be attached before anything else, since ContextOfDialog relies on it
        // for all later messages.
        UiContext* ctx = AttachPageContext(page, lParam);
        if (!ctx) return 0;
        LayoutPageInitDialog(page, state, ctx);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(page);
    // Messages that arrive before WM_INITDIALOG find no context and get the default handling. The
    // second test turns away a window that the shared state does not currently describe.
    if (!ctx || state->page != page) return 0;
    switch (message) {
    case WM_SHOWWINDOW: RefreshLayoutPage(state); return 0;
    case WM_DRAWITEM: LayoutPageDrawItem(page, ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item && (item->CtlID == kNupList || item->CtlID == kPageOrderList)) MeasureListItem(page, item);
        return 0;
    }
    case WM_NOTIFY: return LayoutPageNotify(page, state, ctx, reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND: LayoutPageCommand(page, state, ctx, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_HELP: ShowControlHelp(page, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName); return 0;
    case WM_MOUSEMOVE:
        for (int i = 0; i < 4; ++i) ResetTooltip(page, state->tooltips[i], 0, static_cast<SHORT>(kIcons[i]));
        return 0;
    default: return 0;
    }
}

}  // namespace driverui
