// The start-of-job notice of the trace-source mark: a small topmost dialog in the middle of the screen,
// shown modally from the resource library when the settings ask for it.
#include "base/text.h"
#include "document_events.h"
#include "driverui/page_services.h"
#include "driverui/resource_library.h"
#include "driverui/settings.h"
#include "driverui/ui_context.h"
#include "module/library.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace driverui {

namespace {

constexpr WORD kNoticeTemplate = 6876;
constexpr UINT kTitleString = 6819, kTextString = 6811, kButtonString = 1115;
constexpr int kTextControl = 1574, kButtonControl = 1573;

// A string of the context's library into a control, only when both are there.
void setText(HWND dialog, const UiContext& ctx, int control, UINT id)
{
    if (!ctx.resources) return;
    std::optional<std::u16string> text = ctx.resources->loadString(id);
    if (!text) return;
    if (control == 0) SetWindowTextW(dialog, text->c_str());
    else if (HWND item = GetDlgItem(dialog, control)) SetWindowTextW(item, text->c_str());
}

}  // namespace

INT_PTR TraceNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* ctx = reinterpret_cast<const UiContext*>(lParam);
        RECT box{};
        GetWindowRect(dialog, &box);
        int x = (GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left)) / 2;
        int y = (GetSystemMetrics(SM_CYSCREEN) - (box.bottom - box.top)) / 2;
        SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);
        if (ctx) {
            setText(dialog, *ctx, 0, kTitleString);
            setText(dialog, *ctx, kTextControl, kTextString);
            setText(dialog, *ctx, kButtonControl, kButtonString);
        }
        return 0;
    }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonControl) EndDialog(dialog, 0);
        return 0;
    default:
        return 0;
    }
}

void ShowTraceNotice(HANDLE printer)
{
    std::unique_ptr<UiContext> ctx = GetUiContext(printer, nullptr);
    if (!ctx) return;
    DialogBoxParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(kNoticeTemplate), nullptr, TraceNoticeDlgProc,
                    reinterpret_cast<LPARAM>(ctx.get()));
    ReleaseUiContext(std::move(ctx));
}

}  // namespace driverui
