// Property sheets: a dialog with a tab control and OK, Cancel, Apply and Help, whose pages are child
// dialogs made when first shown; changing pages, applying and cancelling run through the pages'
// PSN_ notifications and their DWLP_MSGRESULT answers.
#include "ui/propsheet.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "core/dialog_internal.h"
#include "core/window_state.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/window.h"

// Builds and runs a tabbed dialog from caller-supplied page records. CreatePropertySheetPageW
// copies a record into a heap handle, and PropertySheetW collects the handles in a Sheet, builds a
// dialog template large enough for them and creates the window. sheetProc receives the Sheet with
// WM_INITDIALOG and registers it by window, which is how later messages find it. That must happen
// before setCurrent, because createPage needs the sheet's window and display area. Buttons and
// PSM_ messages share applyAll, cancel and setCurrent. After a modal run the pages are released
// and deleted.
struct _PSP {
    // The caller's record as it gave it (dwSize bytes), so the page sees its own tail too.
    std::vector<unsigned char> bytes;
    // Copies of a named template and a title: callers build them in storage of their own that may be
    // gone by the time the sheet shows the page.
    std::u16string templateName, title;
    bool released = false;
    // Callbacks and the page's WM_INITDIALOG receive the address of this record, so bytes must not
    // be resized once the handle has been filled.
    PROPSHEETPAGEW& page() { return *reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace {

using ps::ui::detail::Lock;
using ps::ui::detail::uiLock;

constexpr int kTabId = 0x3020;

struct SheetPage {
    HPROPSHEETPAGE handle = nullptr;
    HWND window = nullptr;
    bool dropped = false;  // its PSPCB_CREATE said no
};

struct Sheet {
    DWORD flags = 0;
    HWND window = nullptr;
    HWND tab = nullptr;
    std::vector<SheetPage> pages;
    // Index into pages, or -1 until a first page has been shown; currentPage turns -1 into a null
    // window.
    int current = -1;
    // Pages that reported PSM_CHANGED and have not taken it back. As a set it counts a page once
    // however often it reports, so a single PSM_UNCHANGED clears it.
    std::set<HWND> changed;
    bool applied = false;
    PFNPROPSHEETCALLBACK callback = nullptr;
    std::u16string caption;
    INT_PTR result = 0;
    RECT area{};  // the pages' display area, in the sheet's client coordinates
};

std::map<HWND, Sheet*>& sheets()
{
    // Allocated once and not destroyed, so a window closing during static destruction still finds
    // a valid map.
    static auto* map = new std::map<HWND, Sheet*>;
    return *map;
}

Sheet* sheetOf(HWND hwnd)
{
    // The lock covers just the lookup. It is not held while the message is handled, when page
    // procedures and callbacks run.
    Lock lock(uiLock());
    auto it = sheets().find(hwnd);
    return it == sheets().end() ? nullptr : it->second;
}

void pageCallback(HPROPSHEETPAGE handle, UINT message)
{
    PROPSHEETPAGEW& p = handle->page();
    if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback) p.pfnCallback(nullptr, message, &p);
}

LRESULT notifyPage(Sheet& s, HWND page, UINT code, LPARAM lParam)
{
    // No page means no objection: callers read 0 as consent.
    if (!page) return 0;
    PSHNOTIFY n{{s.window, 0, code}, lParam};
    // A dialog answers through DWLP_MSGRESULT. Clearing it first stops a page that handles the
    // notification without setting an answer from returning the one left by an earlier
    // notification.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Also used before the page has a window: sheetTemplate reads the size from it and sheetProc the
// fallback tab title. An empty result makes createPage drop the page.
std::optional<ps::ui::DialogTemplate> pageTemplate(const PROPSHEETPAGEW& p)
{
    if (p.dwFlags & PSP_DLGINDIRECT) {
        if (!p.pResource) return std::nullopt;
        return ps::ui::parseDialogTemplate(std::string_view(static_cast<const char*>(p.pResource), 1u << 20));
    }
    return ps::ui::detail::templateFrom(p.hInstance, p.pszTemplate);
}

// A page is made when first shown: PSPCB_CREATE may refuse it; then its dialog, in the display area.
bool createPage(Sheet& s, int index)
{
    SheetPage& sp = s.pages[static_cast<size_t>(index)];
    // Both outcomes are remembered: an existing window is reused, and a page that failed once is
    // not tried again, so PSPCB_CREATE is not repeated.
    if (sp.window) return true;
    if (sp.dropped) return false;
    PROPSHEETPAGEW& p = sp.handle->page();
    if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback && !p.pfnCallback(nullptr, PSPCB_CREATE, &p)) {
        sp.dropped = true;
        return false;
    }
    auto t = pageTemplate(p);
    if (!t) {
        sp.dropped = true;
        return false;
    }
    // Turns any dialog template into an embeddable child. Removing WS_VISIBLE keeps the page
    // hidden until it has had PSN_SETACTIVE, and DS_CONTROL lets the Tab key move between the
    // page's controls and the sheet's buttons.
    t->style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE | WS_THICKFRAME)) | WS_CHILD | DS_CONTROL;
    t->x = 0;
    t->y = 0;
    // WM_INITDIALOG gets the page's record; its lParam is the page's own parameter.
    // A page named by ordinal keeps its template id, so the test driver finds it like any dialog.
    int id = !(p.dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(p.pszTemplate) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(p.pszTemplate)) : 0;
    sp.window = ps::ui::detail::createFromTemplate(p.hInstance, *t, s.window, p.pfnDlgProc, reinterpret_cast<LPARAM>(&p), id);
    if (!sp.window) {
        sp.dropped = true;
        return false;
    }
    // The tab control is a sibling that covers the same area, so the page must be above it in the
    // Z order.
    SetWindowPos(sp.window, HWND_TOP, s.area.left, s.area.top, s.area.right - s.area.left, s.area.bottom - s.area.top,
                 SWP_NOACTIVATE);
    return true;
}

HWND currentPage(Sheet& s)
{
    return s.current >= 0 ? s.pages[static_cast<size_t>(s.current)].window : nullptr;
}

// Leaves the current page (PSN_KILLACTIVE: TRUE keeps it) and shows another (PSN_SETACTIVE).
bool setCurrent(Sheet& s, int index)
{
    if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
    // Selecting the page already shown succeeds without sending it any notification.
    if (index == s.current && currentPage(s)) return true;
    if (HWND old = currentPage(s))
        if (notifyPage(s, old, PSN_KILLACTIVE, 0)) return false;
    // The new page is created before the old one is hidden, so a failure leaves the old page
    // visible and s.current unchanged.
    if (!createPage(s, index)) return false;
    // Must run before s.current changes, because currentPage reads that index.
    if (HWND old = currentPage(s)) ShowWindow(old, SW_HIDE);
    s.current = index;
    HWND page = currentPage(s);
    // Sent while the page is still hidden, so it can update its controls before they appear.
    notifyPage(s, page, PSN_SETACTIVE, 0);
    ShowWindow(page, SW_SHOW);
    // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so this does not lead back into the
    // tab handling in sheetProc.
    SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    return true;
}

void enableApply(Sheet& s, bool on)
{
    if (HWND apply = GetDlgItem(s.window, ID_APPLY_NOW)) EnableWindow(apply, on ? TRUE : FALSE);
}

// Apply and OK: the current page may refuse to be left, then every created page applies in order.
bool applyAll(Sheet& s, bool closing)
{
    if (HWND page = currentPage(s))
        if (notifyPage(s, page, PSN_KILLACTIVE, 0)) return false;
    for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) {
        HWND page = s.pages[static_cast<size_t>(i)].window;
        // A page that was never shown has no window and so nothing to apply.
        if (!page) continue;
        // lParam tells the page whether the sheet is closing (OK) or staying open (Apply).
        LRESULT answer = notifyPage(s, page, PSN_APPLY, closing ? TRUE : FALSE);
        if (answer == PSNRET_INVALID) {
            if (i != s.current) {
                // The refusing page becomes current (its kill-active was already answered above).
                if (HWND old = currentPage(s)) ShowWindow(old, SW_HIDE);
                s.current = i;
                notifyPage(s, page, PSN_SETACTIVE, 0);
                ShowWindow(page, SW_SHOW);
                SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
            }
            return false;
        }
        // Unlike PSNRET_INVALID, this answer stops the apply without switching to the refusing
        // page.
        if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    s.applied = true;
    s.changed.clear();
    enableApply(s, false);
    return true;
}

void finish(Sheet& s, INT_PTR result)
{
    s.result = result;
    EndDialog(s.window, result);
}

bool cancel(Sheet& s)
{
    // Only the current page is asked and a nonzero answer keeps the sheet open; after that every
    // created page is told to discard its edits.
    if (notifyPage(s, currentPage(s), PSN_QUERYCANCEL, 0)) return false;
    for (auto& p : s.pages)
        if (p.window) notifyPage(s, p.window, PSN_RESET, 0);
    // Cancel after a successful Apply returns 1, because changes have already been made; Cancel
    // alone returns 0.
    finish(s, s.applied ? 1 : 0);
    return true;
}

void pressButton(Sheet& s, int button)
{
    switch (button) {
    case PSBTN_OK:
        if (applyAll(s, true)) finish(s, 1);
        break;
    case PSBTN_APPLYNOW:
        // A disabled or absent Apply button makes this a no-op, whereas PSM_APPLY calls applyAll
        // whatever the button's state.
        if (HWND apply = GetDlgItem(s.window, ID_APPLY_NOW); apply && IsWindowEnabled(apply)) applyAll(s, false);
        break;
    case PSBTN_CANCEL: cancel(s); break;
    case PSBTN_HELP: notifyPage(s, currentPage(s), PSN_HELP, 0); break;
    default: break;
    }
}

INT_PTR sheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the lookup below, since this message is what brings the Sheet and puts it in
    // the map.
    if (message == WM_INITDIALOG) {
        auto* s = reinterpret_cast<Sheet*>(lParam);
        s->window = hwnd;
        {
            Lock lock(uiLock());
            sheets()[hwnd] = s;
        }
        s->tab = GetDlgItem(hwnd, kTabId);
        for (auto& p : s->pages) {
            PROPSHEETPAGEW& page = p.handle->page();
            std::u16string title = (page.dwFlags & PSP_USETITLE) && page.pszTitle && !IS_INTRESOURCE(page.pszTitle)
                                       ? std::u16string(page.pszTitle)
                                       : std::u16string();
            // Without a usable title string in the record, the tab takes the caption of the page's
            // own dialog template.
            if (title.empty())
                if (auto t = pageTemplate(page)) title = t->title;
            TCITEMW item{TCIF_TEXT, 0, 0, title.data(), 0, 0, 0};
            SendMessageW(s->tab, TCM_INSERTITEMW, static_cast<WPARAM>(&p - s->pages.data()), reinterpret_cast<LPARAM>(&item));
        }
        RECT tabRect;
        GetWindowRect(s->tab, &tabRect);
        // A RECT is passed as two points, converted here from screen to sheet client coordinates.
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&tabRect), 2);
        // With FALSE the message shrinks the control's rectangle to the area below the tabs, where
        // createPage puts the pages.
        SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&tabRect));
        s->area = tabRect;
        enableApply(*s, false);
        if (s->callback) s->callback(hwnd, PSCB_INITIALIZED, 0);
        return TRUE;
    }
    Sheet* s = sheetOf(hwnd);
    // Messages that arrive before WM_INITDIALOG or after WM_DESTROY have no Sheet and get the
    // default handling.
    if (!s) return FALSE;
    // A dialog procedure's return value says only whether it handled the message; the sender gets
    // its result from DWLP_MSGRESULT.
    auto answer = [&](LRESULT value) {
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
        return TRUE;
    };
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: pressButton(*s, PSBTN_OK); return TRUE;
        case IDCANCEL: pressButton(*s, PSBTN_CANCEL); return TRUE;
        case ID_APPLY_NOW: pressButton(*s, PSBTN_APPLYNOW); return TRUE;
        case IDHELP: pressButton(*s, PSBTN_HELP); return TRUE;
        default: return FALSE;
        }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom != s->tab) return FALSE;
        if (header->code == TCN_SELCHANGING) {
            // The old page may refuse to be left: then the tab stays.
            HWND page = currentPage(*s);
            // TRUE forbids the tab change. PSN_KILLACTIVE is dealt with here, so the TCN_SELCHANGE
            // branch goes straight to creating and showing the new page.
            return answer(page && notifyPage(*s, page, PSN_KILLACTIVE, 0) ? TRUE : FALSE);
        }
        if (header->code == TCN_SELCHANGE) {
            int index = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
            if (createPage(*s, index)) {
                if (HWND old = currentPage(*s)) ShowWindow(old, SW_HIDE);
                s->current = index;
                notifyPage(*s, currentPage(*s), PSN_SETACTIVE, 0);
                ShowWindow(currentPage(*s), SW_SHOW);
            }
            return TRUE;
        }
        return FALSE;
    }
    case PSM_CHANGED:
        s->changed.insert(reinterpret_cast<HWND>(wParam));
        enableApply(*s, true);
        return TRUE;
    case PSM_UNCHANGED:
        s->changed.erase(reinterpret_cast<HWND>(wParam));
        // Apply stays enabled while any other page still has unsaved changes.
        if (s->changed.empty()) enableApply(*s, false);
        return TRUE;
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // A page handle in lParam takes precedence over the index in wParam; if no page matches
        // it, the index is used.
        if (lParam)
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) index = static_cast<int>(i);
        return answer(setCurrent(*s, index) ? TRUE : FALSE);
    }
    case PSM_PRESSBUTTON: pressButton(*s, static_cast<int>(wParam)); return TRUE;
    case PSM_APPLY: return answer(applyAll(*s, false) ? TRUE : FALSE);
    case PSM_QUERYSIBLINGS:
        // Asks the created pages in tab order and stops at the first nonzero answer.
        for (auto& p : s->pages)
            if (p.window)
                if (LRESULT r = SendMessageW(p.window, PSM_QUERYSIBLINGS, wParam, lParam)) return answer(r);
        return answer(0);
    case PSM_CANCELTOCLOSE:
        if (HWND cancelButton = GetDlgItem(hwnd, IDCANCEL)) EnableWindow(cancelButton, FALSE);
        SetDlgItemTextW(hwnd, IDOK, u"Close");
        return TRUE;
    case PSM_SETTITLEW: {
        auto title = reinterpret_cast<LPCWSTR>(lParam);
        std::u16string text = title && !IS_INTRESOURCE(title) ? std::u16string(title) : std::u16string();
        if (wParam & PSH_PROPTITLE) text = u"Properties for " + text;
        SetWindowTextW(hwnd, text.c_str());
        return TRUE;
    }
    case PSM_GETCURRENTPAGEHWND: return answer(reinterpret_cast<LRESULT>(currentPage(*s)));
    case PSM_GETTABCONTROL: return answer(reinterpret_cast<LRESULT>(s->tab));
    case PSM_INDEXTOHWND:
        // wParam is unsigned, so an index of -1 also fails the range test and gives 0. A page not
        // yet created gives 0 as well.
        return answer(wParam < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wParam].window) : 0);
    case PSM_ISDIALOGMESSAGE: return answer(IsDialogMessageW(hwnd, reinterpret_cast<LPMSG>(lParam)));
    case WM_DESTROY: {
        Lock lock(uiLock());
        sheets().erase(hwnd);
        return FALSE;
    }
    default: return FALSE;
    }
}

// The sheet's own template: the tab control over the largest page, the buttons in a row below.
std::string sheetTemplate(const Sheet& s, const PROPSHEETHEADERW& header, bool help)
{
    // Smallest page area, in dialog units; larger page templates widen or heighten it
    // independently.
    SHORT width = 212, height = 188;
    for (auto& p : s.pages)
        if (auto t = pageTemplate(p.handle->page())) {
            width = std::max(width, t->cx);
            height = std::max(height, t->cy);
        }
    ps::ui::DialogTemplate t;
    t.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CONTEXTHELP;
    t.exStyle = (header.dwFlags & PSH_RTLREADING) ? WS_EX_LAYOUTRTL : 0;
    t.cx = static_cast<SHORT>(width + 14);
    // For a height of 188 this gives 233: the tab control spans 7 to 212, the buttons 212 to 226,
    // and 7 units remain below.
    t.cy = static_cast<SHORT>(height + 17 + 7 + 14 + 7);
    std::u16string caption = header.pszCaption && !IS_INTRESOURCE(header.pszCaption) ? std::u16string(header.pszCaption) : u"";
    if (header.dwFlags & PSH_PROPTITLE) caption = u"Properties for " + caption;
    t.title = caption;
    t.hasFont = true;
    t.pointSize = 8;
    t.weight = 400;
    t.charset = 1;
    t.face = u"MS Shell Dlg";
    auto add = [&](std::u16string cls, int id, std::u16string text, SHORT x, SHORT y, SHORT cx, SHORT cy, DWORD style) {
        ps::ui::DialogItemTemplate item;
        // A class with a predefined ordinal is stored by that number, any other by its name.
        item.cls = ps::ui::TemplateName{true, ps::ui::predefinedClassOrdinal(cls), ps::ui::predefinedClassOrdinal(cls) ? u"" : cls};
        item.title = text.empty() ? ps::ui::TemplateName{} : ps::ui::TemplateName{true, 0, text};
        item.id = static_cast<DWORD>(id);
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.style = WS_CHILD | WS_VISIBLE | style;
        t.items.push_back(item);
    };
    add(u"SysTabControl32", kTabId, u"", 7, 7, static_cast<SHORT>(width), static_cast<SHORT>(height + 17), WS_TABSTOP);
    SHORT y = static_cast<SHORT>(t.cy - 7 - 14);
    // Starts at the rightmost button and moves left 54 units each time, a 50-unit button and a gap
    // of 4: a sheet 226 wide places them at 169, 115 and so on.
    SHORT x = static_cast<SHORT>(t.cx - 7 - 50);
    std::vector<std::pair<int, std::u16string>> buttons;
    if (help) buttons.emplace_back(IDHELP, u"Help");
    if (!(header.dwFlags & PSH_NOAPPLYNOW)) buttons.emplace_back(ID_APPLY_NOW, u"&Apply");
    buttons.emplace_back(IDCANCEL, u"Cancel");
    buttons.emplace_back(IDOK, u"OK");
    for (auto& [id, text] : buttons) {
        add(u"Button", id, text, x, y, 50, 14, WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
        x = static_cast<SHORT>(x - 54);
    }
    // Buttons were added right to left; the tab order runs left to right.
    std::reverse(t.items.begin() + 1, t.items.end());
    return ps::ui::buildDialogTemplate(t);
}

}  // namespace

extern "C" HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page)
{
    if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > 64 * 1024)
        return ps::fail<HPROPSHEETPAGE>(nullptr, ERROR_INVALID_PARAMETER);
    auto* handle = new _PSP;
    // The buffer holds at least a full current record, zero-filled, so fields missing from a
    // shorter, older one read as zero.
    handle->bytes.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(handle->bytes.data(), page, page->dwSize);
    PROPSHEETPAGEW& copy = handle->page();
    // Values up to 0xFFFF are resource ordinals, not pointers, and must not be read as strings.
    auto named = [](LPCWSTR s) { return s && reinterpret_cast<uintptr_t>(s) > 0xFFFF; };
    if (!(copy.dwFlags & PSP_DLGINDIRECT) && named(copy.pszTemplate)) {
        handle->templateName = ps::wview(copy.pszTemplate);
        // The record now points into the handle's own string, so templateName must stay unchanged
        // as long as the handle lives.
        copy.pszTemplate = handle->templateName.c_str();
    }
    if ((copy.dwFlags & PSP_USETITLE) && named(copy.pszTitle)) {
        handle->title = ps::wview(copy.pszTitle);
        copy.pszTitle = handle->title.c_str();
    }
    // Comes after the copying, so the callback receives the sheet's copy of the record rather than
    // the caller's.
    pageCallback(handle, PSPCB_ADDREF);
    return handle;
}

extern "C" BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    if (!page) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!page->released) pageCallback(page, PSPCB_RELEASE);
    delete page;
    return TRUE;
}

extern "C" INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header)
{
    if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE || header->nPages == 0 || header->nPages > 256 ||
        (!header->ppsp && !header->phpage))
        return ps::fail<INT_PTR>(-1, ERROR_INVALID_PARAMETER);
    auto sheet = std::make_unique<Sheet>();
    sheet->flags = header->dwFlags;
    if ((header->dwFlags & PSH_USECALLBACK) && header->dwSize >= PROPSHEETHEADERW_V1_SIZE) sheet->callback = header->pfnCallback;
    bool help = (header->dwFlags & PSH_HASHELP) != 0;
    for (UINT i = 0; i < header->nPages; ++i) {
        HPROPSHEETPAGE handle;
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            // Records of the caller's size follow one another.
            auto* bytes = reinterpret_cast<const unsigned char*>(header->ppsp);
            size_t offset = 0;
            // Records may differ in size, so the offset is the sum of the earlier dwSize values:
            // after records of 104 and 120 bytes the third starts at 224. Those sizes were checked
            // when the earlier pages were created.
            for (UINT j = 0; j < i; ++j) offset += reinterpret_cast<const PROPSHEETPAGEW*>(bytes + offset)->dwSize;
            handle = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(bytes + offset));
        } else {
            handle = header->phpage[i];
        }
        if (!handle) {
            for (auto& p : sheet->pages) DestroyPropertySheetPage(p.handle);
            return ps::fail<INT_PTR>(-1, ERROR_INVALID_PARAMETER);
        }
        // One page with PSP_HASHELP is enough to give the whole sheet a Help button.
        help |= (handle->page().dwFlags & PSP_HASHELP) != 0;
        sheet->pages.push_back(SheetPage{handle, nullptr, false});
    }
    std::string bytes = sheetTemplate(*sheet, *header, help);
    // The callback may edit the template bytes in place, so it has to run before they are parsed.
    if (sheet->callback) sheet->callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(bytes.data()));
    auto t = ps::ui::parseDialogTemplate(bytes);
    HWND window = ps::ui::detail::createFromTemplate(header->hInstance, *t, header->hwndParent, sheetProc,
                                                     reinterpret_cast<LPARAM>(sheet.get()), 0);
    if (!window) return -1;
    int start = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : static_cast<int>(header->nStartPage);
    if (start < 0 || start >= static_cast<int>(sheet->pages.size())) start = 0;
    // A page whose PSPCB_CREATE refuses is dropped: the next one is shown instead.
    while (start < static_cast<int>(sheet->pages.size()) && !setCurrent(*sheet, start)) ++start;
    if (header->dwFlags & PSH_MODELESS) {
        sheet.release();  // lives as long as the sheet window; modeless sheets are ended by their owner
        return reinterpret_cast<INT_PTR>(window);
    }
    INT_PTR result = ps::ui::detail::runModal(window, header->hwndParent);
    for (auto& p : sheet->pages) {
        // The release callback gets the page's record, so it must run before the handle is
        // deleted.
        pageCallback(p.handle, PSPCB_RELEASE);
        p.handle->released = true;
        delete p.handle;  // the sheet owns its pages, those it was handed included
    }
    return result < 0 ? -1 : result;
}
