// The About page: the driver's name and installed version, the maker's web page, and its own help file.
#include <string>

#include "driverui/device_page.h"
#include "driverui/page_utilities.h"
#include "driverui/property_sheets.h"
#include "process/shell.h"
#include "spool/winspool.h"
#include "ui/common_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/propsheet.h"
#include "ui/window.h"

namespace driverui {

namespace {

// Shows the driver's name and version on a page and answers its buttons and help requests.
// WM_INITDIALOG attaches the context that each later message looks up again; where there is none,
// the message is left unhandled. Help takes two ways: PSN_HELP opens a topic chosen with the
// driver's name, while WM_HELP and a right click go through showAboutHelp to one fixed file in the
// driver folder.
constexpr CaptionPair kCaptions[] = {{1, 1115}, {1249, 1172}, {1255, 1087}, {1252, 1174}, {1444, 1122}};
constexpr DWORD kPageHelpContext = 9106;

// The About page's help file is fixed, whatever the driver's language.
void showAboutHelp(HWND owner, int control)
{
    // Two controls have a topic: 1 gives 105 and 1255 gives 5201. Any other control gives 0, and
    // the function ends before the folder is looked up.
    const DWORD context = control == 1 ? 105 : control == 1255 ? 5201 : 0;
    if (context == 0) return;
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
        folder[0] = u'\0';
    // The cut leaves room for the terminator within MAX_PATH.
    std::u16string path = (std::u16string(folder) + u"\\3\\" + kAboutHelpFile).substr(0, MAX_PATH - 1);
    HtmlHelpW(owner, path.c_str(), HH_HELP_CONTEXT, context);
}

}  // namespace

INT_PTR AboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        UiContext* ctx = AttachPageContext(page, lParam);
        if (!ctx) return 0;
        SetCaptions(page, ctx, kCaptions);
        for (int id : {1312, 1417, 1066, 1112}) ShowControl(page, id, false);
        SetDlgItemTextW(page, 1248, ctx->driverName);
        SetDlgItemTextW(page, 1448, GetDriverVersion(ctx->driverName).c_str());
        return 1;
    }
    UiContext* ctx = ContextOfDialog(page);
    if (!ctx) return 0;
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1255:
            // With no address nothing is opened, but the click still counts as handled.
            if (std::u16string url = MakerWebPage(ctx->driverName); !url.empty())
                ShellExecuteW(page, u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return 1;
        case IDOK:
        case IDCANCEL: EndDialog(page, LOWORD(wParam)); return 1;
        default: return 0;
        }
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_HELP) {
            ShowContextHelp(page, kPageHelpContext, ctx->driverName);
            return 1;
        }
        return 0;
    case WM_HELP: {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        if (help) showAboutHelp(page, help->iCtrlId);
        return 1;
    }
    case WM_CONTEXTMENU: {
        auto control = reinterpret_cast<HWND>(wParam);
        // A right click on the page's own background arrives with the page as the window; it is
        // passed over, since it belongs to no control.
        if (control && control != page && IsWindowVisible(control)) showAboutHelp(nullptr, GetDlgCtrlID(control));
        return 1;
    }
    default: return 0;
    }
}

}  // namespace driverui
