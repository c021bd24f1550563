// The settings sheet: page procedures that mark the sheet changed on an edit and report each
// notification, and the page callbacks' order.
#include "settings_sheet.h"

#include "afx/app.h"
#include "ids.h"
#include "report.h"
#include "ui/propsheet.h"

namespace uidemo {

namespace {

// Runs a modal two-page property sheet and prints what happens to its pages. Both pages share one
// dialog procedure and one callback, which tell them apart by the id in the page's lParam, the
// same number as its template. An edit makes the page tell the sheet that it changed; a
// notification with a name here is printed and accepted, and others go unhandled.
const char* notificationName(UINT code)
{
    switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_QUERYCANCEL: return "querycancel";
    case PSN_HELP: return "help";
    default: return nullptr;
    }
}

INT_PTR pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        // WM_NOTIFY does not carry the PROPSHEETPAGEW, so the page id is kept in the window for
        // the reports made there.
        SetWindowLongPtrW(page, DWLP_USER, sheetPage->lParam);
        if (sheetPage->lParam == kPaperPage) {
            for (unsigned i = 0; i < 3; ++i) {
                CString paper;
                paper.LoadString(kFirstPaper + i);
                SendDlgItemMessageW(page, kPagePaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.GetString()));
            }
            // Index 1 is the second entry. CB_SETCURSEL sends no CBN_SELCHANGE, so this initial
            // choice does not mark the sheet changed.
            SendDlgItemMessageW(page, kPagePaper, CB_SETCURSEL, 1, 0);
        }
        report("page %lld init", static_cast<long long>(sheetPage->lParam));
        return TRUE;
    }
    case WM_COMMAND: {
        WORD code = HIWORD(wParam);
        if (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE)
            SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        return FALSE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (const char* name = notificationName(header->code)) {
            auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
            report("page %lld %s lparam=%lld", static_cast<long long>(GetWindowLongPtrW(page, DWLP_USER)), name,
                   static_cast<long long>(notify->lParam));
            // A dialog procedure answers a notification through DWLP_MSGRESULT and must then
            // return TRUE for that answer to count. PSNRET_NOERROR is zero, which lets the page
            // switch, apply or cancel go ahead.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

UINT pageCallback(HWND, UINT message, PROPSHEETPAGEW* page)
{
    static constexpr const char* kNames[] = {"addref", "release", "create"};
    if (message < 3) report("page %lld callback %s", static_cast<long long>(page->lParam), kNames[message]);
    // For the create message, zero would keep the page from being made.
    return 1;
}

}  // namespace

INT_PTR runSettingsSheet(HWND owner)
{
    PROPSHEETPAGEW pages[2]{};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        // Without this flag the sheet ignores pfnCallback.
        pages[i].dwFlags = PSP_USECALLBACK;
        pages[i].hInstance = AfxGetResourceHandle();
        pages[i].pszTemplate = MAKEINTRESOURCEW(i == 0 ? kGeneralPage : kPaperPage);
        pages[i].pfnDlgProc = pageProc;
        pages[i].lParam = i == 0 ? kGeneralPage : kPaperPage;
        pages[i].pfnCallback = pageCallback;
    }
    CString caption;
    caption.LoadString(kAppName);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    // This flag makes the sheet read ppsp as an array of page structures, not of page handles.
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hwndParent = owner;
    header.hInstance = AfxGetResourceHandle();
    header.pszCaption = caption;
    header.nPages = 2;
    header.ppsp = pages;
    INT_PTR result = PropertySheetW(&header);
    report("sheet result=%lld", static_cast<long long>(result));
    return result;
}

}  // namespace uidemo
