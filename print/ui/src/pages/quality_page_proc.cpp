// The quality page's dialog procedure: start-up, commands, scrolling, notifications, tooltips and help.
#include <string>

#include "driverui/commit_devmode.h"
#include "driverui/general_page.h"
#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "driverui/quality_page.h"
#include "ui/common_controls.h"
#include "ui/message_queue.h"
#include "ui/propsheet.h"
#include "ui/window.h"
#include "quality_page_steps.h"

namespace driverui {

namespace {

constexpr int kQualityHelpContext = 520;

// Each pair holds a control of the page and the string resource for its caption: {1064, 1011} puts
// string 1011 on control 1064. Controls may share a string, as 1437 and 1458 share 6536.
constexpr ControlNumber kLabels[] = {{1064, 1011}, {1414, 1316}, {1437, 6536}, {1458, 6536}, {1439, 165},  {1468, 166},
                                     {1440, 6029}, {1463, 1463}, {1464, 1465}, {1470, 6509}, {1469, 6537}, {1388, 6508},
                                     {1465, 6700}, {1389, 6701}, {1471, 6526}, {1472, 6527}, {1473, 6525}, {1443, 1123},
                                     {1441, 413},  {1445, 417},  {1573, 1316}};
constexpr ControlNumber kHelp[] = {{1463, 9001}, {1464, 9002}, {1388, 9003}, {1064, 9006}, {1458, 9004}, {1470, 9005}};
// Runs parallel to the tooltips of the state: entry i goes with tooltips[i] when WM_MOUSEMOVE
// resets them, so both must keep the same order.
constexpr int kIcons[3] = {kLockIcon, kMonochromeIcon, kDensityLockIcon};

void QualityPageInitDialog(HWND page, QualityPageState* state, UiContext* ctx)
{
    if (std::u16string title = LoadResText(ctx, 1079, 256); !title.empty()) SetWindowTextW(page, title.c_str());
    for (const ControlNumber& label : kLabels) {
        std::u16string text = LoadResText(ctx, label.value, 256);
        // A missing control or an empty string is passed over, which leaves the caption from the
        // dialog template in place.
        if (HWND control = GetDlgItem(page, label.control); control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
    InitQualityPage(state, page);
}

// Tells the tooltips apart by window handle. The result is empty for a handle that is none of the
// three and when the setting behind the tooltip is off.
std::u16string tooltipText(const QualityPageState* state, UiContext* ctx, HWND tooltip)
{
    const OEMDEV& oem = ctx->settings.dmPrivate;
    std::u16string text;
    if (tooltip == state->tooltips[0] || tooltip == state->tooltips[2]) {
        if (oem.TraceTextSwitch == 1) text = LoadResText(ctx, tooltip == state->tooltips[0] ? 6795 : 6879, 1024);
    } else if (tooltip == state->tooltips[1]) {
        if (oem.BlackText == 1) text = LoadResText(ctx, 6794, 1024);
        // Tested last so that it wins: with BlackText 1 and dmColor 1 (monochrome) the text is
        // 6793, not 6794.
        if (ctx->settings.dmPublic.dmColor == 1) text = LoadResText(ctx, 6793, 1024);
    }
    return text;
}

LRESULT QualityPageNotify(HWND page, QualityPageState* state, UiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        // The layout page shares the marker: switching between the two does not refresh this page.
        if (ctx->activePage != 3) {
            RefreshQualityPage(state);
            // While the marker stays 3, the next activation skips the refresh; something else has
            // to change it before this page refreshes again.
            ctx->activePage = 3;
        }
        return 0;
    case PSN_APPLY: return CommitDevMode(page, ctx);
    case PSN_RESET: ctx->committed = 0; return 0;
    case PSN_HELP: ShowContextHelp(page, kQualityHelpContext, ctx->driverName); return 1;
    case TTN_GETDISPINFOW: {
        // The text must outlive the notification: the tooltip copies it after the handler returned.
        thread_local std::u16string text;
        text = tooltipText(state, ctx, header->hwndFrom);
        // An empty text still gives a pointer to a terminator, so the tooltip receives an empty
        // string and not null.
        reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = text.data();
        return 0;
    }
    default: return 0;
    }
}

// The parameter lives on this stack frame, which is enough because the dialog is modal. The dialog
// reports back through it, as the test chart does by setting changed, and AfterQualityDialog gets
// it together with the dialog's result.
void RunQualityDialog(HWND page, UiContext* ctx, int templateId, DLGPROC proc)
{
    QualityDlgParam param{0, ctx, 0};
    const INT_PTR result = RunModalDialog(ctx->resourceLibrary, templateId, page, proc, reinterpret_cast<LPARAM>(&param));
    AfterQualityDialog(page, ctx, result, param);
}

// The notification code is not passed on, so a list handler runs for whatever the list reports,
// not just for a new selection. Handlers must cope with being called when nothing has changed.
void QualityPageCommand(HWND page, QualityPageState* state, UiContext* ctx, int id)
{
    switch (id) {
    case kDensityModeList: OnDensityModeChange(state, ctx); break;
    case kTonerSavingList: OnTonerSavingChange(state, ctx); break;
    case kMonochromeBox:
    case kBlackTextBox: OnColourRestriction(state, ctx, id); break;
    case kColourPickBox: OnColourPickClick(state, ctx); break;
    case kColourModeList: OnColourModeChange(state, ctx); break;
    case kQualityHiddenList: OnHiddenListChange(state, ctx); break;
    case kQualityDefaults:
        ResetQualityDefaults(state);
        if (HWND button = GetDlgItem(page, kQualityDefaults)) SetFocus(button);
        break;
    case kBalanceButton: RunQualityDialog(page, ctx, kBalanceTemplate, Dlg1070Proc); break;
    case kDetailButton: RunQualityDialog(page, ctx, kDetailTemplate, Dlg1073Proc); break;
    case kTestChartButton: RunQualityDialog(page, ctx, kTestChartTemplate, TestChartDlgProc); break;
    default: break;
    }
}

}  // namespace

// WM_INITDIALOG is handled ahead of the context lookup because it is the message that attaches the
// context. Messages that arrive without a context, or for a window other than the one the state
// belongs to, are left to the system.
INT_PTR QualityPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    QualityPageState* state = GetQualityPageState();
    if (!state) return 0;
    if (message == WM_INITDIALOG) {
        UiContext* ctx = AttachPageContext(page, lParam);
        if (!ctx) return 0;
        QualityPageInitDialog(page, state, ctx);
        return 0;
    }
    UiContext* ctx = ContextOfDialog(page);
    if (!ctx || state->page != page) return 0;
    switch (message) {
    case WM_COMMAND:
        QualityPageCommand(page, state, ctx, LOWORD(wParam));
        return 0;
    case WM_NOTIFY: return QualityPageNotify(page, state, ctx, reinterpret_cast<NMHDR*>(lParam));
    case WM_HSCROLL: {
        // For a slider lParam is the control's window, which gives the id; the low word of wParam
        // is the scroll code.
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        const int code = LOWORD(wParam);
        // The high word carries a position just for the two thumb codes, 4 and 5. It is read as a
        // signed word and handed over with the code, so the handler can decide whether to use it.
        if (id == kDensitySlider && code >= 0 && code <= 10)
            OnDensityLevelScroll(state, ctx, code, static_cast<SHORT>(HIWORD(wParam)));
        else if (id == 1355 || id == 1356 || id == 1357)
            OnColourSliderScroll(state, ctx);
        return 0;
    }
    case WM_SHOWWINDOW:
        // This block disables controls and nothing here enables them again. Running when the page
        // is shown puts it after the set-up done in WM_INITDIALOG.
        if (ctx->noPermission)
            for (int id : {1015, 1043, 1047, 1044, 1025, 1064, 1443})
                if (HWND control = GetDlgItem(page, id)) EnableWindow(control, FALSE);
        return 0;
    case WM_HELP: ShowControlHelp(page, reinterpret_cast<const HELPINFO*>(lParam), kHelp, ctx->driverName); return 0;
    case WM_MOUSEMOVE:
        for (int i = 0; i < 3; ++i) ResetTooltip(page, state->tooltips[i], 0, static_cast<SHORT>(kIcons[i]));
        return 0;
    default: return 0;
    }
}

}  // namespace driverui
