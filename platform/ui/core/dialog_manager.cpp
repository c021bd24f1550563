// The dialog manager: dialogs built from templates (dialog units through the template font's base
// units), DefDlgProcW, modal runs, and the keyboard interface of IsDialogMessageW.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "base/errors.h"
#include "base/format.h"
#include "base/message_box.h"
#include "base/text.h"
#include "core_private.h"
#include "dialog_internal.h"
#include "gdi/gdi.h"
#include "module/resources.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/message_loop.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

// Builds dialogs from templates, runs them modally and handles their keys. The DialogBox calls
// build a dialog with createFromTemplate and hand it to runModal, which pumps messages until
// EndDialog marks the DialogState ended, the state is gone or WM_QUIT arrives. DefDlgProcW offers
// a message to the dialog procedure first and supplies the default where that answers 0;
// IsDialogMessageW turns keys into focus moves and WM_COMMAND. The states live in one map under
// uiLock(), which is released before messages are sent, and WM_NCDESTROY removes the entry.
struct DialogState {
    HFONT font = nullptr;
    // True while this state must delete the font; cleared when WM_SETFONT brings in a different
    // one, which stays with whoever sent it.
    bool ownsFont = false;
    SIZE baseUnits{6, 13};
    bool ended = false;
    INT_PTR result = 0;
    // 0 means no default was set, and DM_GETDEFID then looks for a default push button.
    WORD defaultId = 0;
    // Where the focus returns: set after WM_INITDIALOG and when the dialog is deactivated. The
    // control may have been destroyed since, so readers check IsWindow first.
    HWND savedFocus = nullptr;
    int templateId = 0;
};

// Guarded by the window lock.
std::map<HWND, DialogState>& dialogs()
{
    static auto* map = new std::map<HWND, DialogState>;
    return *map;
}

// Call with the lock held, and drop the pointer with it: WM_NCDESTROY may erase the entry once the
// lock is free.
DialogState* stateOf(HWND hwnd)
{
    auto it = dialogs().find(hwnd);
    return it == dialogs().end() ? nullptr : &it->second;
}

// Rounds to the nearest whole number, halves away from zero: 7 * 6 / 4 is 10.5 and gives 11.
// Working in double keeps the product from overflowing int.
int mulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

HFONT makeDialogFont(const ps::ui::DialogTemplate& t)
{
    LOGFONTW lf{};
    int points = t.hasFont ? t.pointSize : 8;
    // A negative height asks for character height rather than cell height: 8 points at 96 dpi is 8
    // * 96 / 72 = 10.67, so -11.
    lf.lfHeight = -mulDiv(points, ps::ui::screen().dpi, 72);
    lf.lfWeight = t.hasFont && t.weight ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.hasFont ? t.charset : DEFAULT_CHARSET;
    std::u16string face = t.hasFont && !t.face.empty() ? t.face : u"MS Shell Dlg";
    ps::copyTruncated(lf.lfFaceName, 32, face);
    return CreateFontIndirectW(&lf);
}

// The platform's measure: the average width of "A".."Z" and "a".."z" rounded up, and the height.
SIZE baseUnitsOf(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    static const char16_t* kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32W(dc, kAlphabet, 52, &extent);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The font must leave the DC before it can be deleted later.
    SelectObject(dc, old);
    DeleteDC(dc);
    // Adding 26, half of 52, makes the division round to the nearest: an extent of 330 gives 6,
    // one of 340 gives 7.
    return SIZE{(extent.cx + 26) / 52, tm.tmHeight ? tm.tmHeight : 13};
}

// Converts the far edges rather than the size, so that neighbours meet without gap or overlap.
// With a base width of 6, x 5 and cx 5 give 8 to 15, and an item at x 10 starts at 15 too.
RECT toPixels(SIZE units, int x, int y, int cx, int cy)
{
    return RECT{mulDiv(x, units.cx, 4), mulDiv(y, units.cy, 8), mulDiv(x + cx, units.cx, 4), mulDiv(y + cy, units.cy, 8)};
}

bool isTabStop(HWND hwnd)
{
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool usable(HWND hwnd)
{
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::vector<HWND> controlsOf(HWND dialog)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

HWND firstTabStop(HWND dialog)
{
    for (HWND c : controlsOf(dialog))
        if (isTabStop(c)) return c;
    return nullptr;
}

// Messages whose dialog-procedure answer is the result itself rather than DWLP_MSGRESULT.
bool answersDirectly(UINT message)
{
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_INITDIALOG ||
           message == WM_QUERYDRAGICON || message == 0x0039 /* WM_COMPAREITEM */ || message == 0x002E /* WM_VKEYTOITEM */ ||
           message == 0x002F /* WM_CHARTOITEM */;
}

// A dialog named by a string has no number and counts as 0, like one built from memory.
int idOf(LPCWSTR name) { return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0; }

std::optional<ps::ui::DialogTemplate> templateAt(const void* bytes)
{
    if (!bytes) return ps::fail<std::optional<ps::ui::DialogTemplate>>(std::nullopt, ERROR_INVALID_PARAMETER);
    // An in-memory template has no size beside it; its own counts bound the read (callers build it).
    auto parsed = ps::ui::parseDialogTemplate(std::string_view(static_cast<const char*>(bytes), 1u << 20));
    if (!parsed) return ps::fail<std::optional<ps::ui::DialogTemplate>>(std::nullopt, ERROR_INVALID_PARAMETER);
    return parsed;
}

}  // namespace

namespace ps::ui::detail {

std::optional<ps::ui::DialogTemplate> templateFrom(HINSTANCE module, LPCWSTR name)
{
    HRSRC resource = FindResourceW(module, name, RT_DIALOG);
    if (!resource) return ps::fail<std::optional<ps::ui::DialogTemplate>>(std::nullopt, ERROR_RESOURCE_NAME_NOT_FOUND);
    std::string_view bytes(static_cast<const char*>(LockResource(LoadResource(module, resource))), SizeofResource(module, resource));
    auto parsed = ps::ui::parseDialogTemplate(bytes);
    // A template that is found but cannot be parsed gets a different error from a missing one.
    if (!parsed) return ps::fail<std::optional<ps::ui::DialogTemplate>>(std::nullopt, ERROR_RESOURCE_DATA_NOT_FOUND);
    return parsed;
}

// Creates the window hidden, then its state, the font, the controls in template order, and last
// WM_INITDIALOG, so the dialog procedure finds its controls in place there. Null means that
// creation failed or that the dialog was destroyed during WM_INITDIALOG.
HWND createFromTemplate(HINSTANCE module, const ps::ui::DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param,
                        int templateId)
{
    HFONT font = makeDialogFont(t);
    SIZE units = baseUnitsOf(font);
    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL) {
        // A dialog inside another (a property page): a child without frame or caption.
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    RECT client = toPixels(units, t.x, t.y, t.cx, t.cy);
    RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
    // The template gives the client size; this grows it by frame and caption. Left and top may
    // turn negative, so only the differences between the edges are used below.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int x = client.left, y = client.top;
    // Template positions count from the owner's client area, while a top-level window is placed in
    // screen coordinates. A child is already placed relative to its parent.
    if (owner && !(style & WS_CHILD)) {
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        x += origin.x;
        y += origin.y;
    }
    std::u16string className = t.cls.present ? (t.cls.isOrdinal() ? std::u16string() : t.cls.text) : u"#32770";
    LPCWSTR cls = t.cls.isOrdinal() ? MAKEINTATOM(t.cls.ordinal) : className.c_str();
    // WS_VISIBLE is held back so that the dialog is not seen half built; the end of this function
    // shows it.
    HWND hwnd = CreateWindowExW(exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, frame.right - frame.left,
                                frame.bottom - frame.top, owner, nullptr, module, nullptr);
    if (!hwnd) {
        // No state owns the font yet, so it has to be freed here; once the block below has run,
        // WM_NCDESTROY does that.
        DeleteObject(font);
        return nullptr;
    }
    {
        Lock lock(uiLock());
        DialogState& s = dialogs()[hwnd];
        s.font = font;
        s.ownsFont = true;
        s.baseUnits = units;
        s.templateId = templateId;
    }
    // Set only now, so messages sent during CreateWindowExW do not reach proc; WM_SETFONT is the
    // first one sent to it here.
    SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const auto& item : t.items) {
        std::u16string itemClass =
            item.cls.isOrdinal() ? std::u16string(ps::ui::predefinedClassName(item.cls.ordinal)) : item.cls.text;
        // An image static names its image by ordinal: it gets "#N" and loads it from the module.
        std::u16string text = item.title.isOrdinal() ? u"#" + ps::to_utf16(std::to_string(item.title.ordinal)) : item.title.text;
        if (!item.title.present) text.clear();
        RECT r = toPixels(units, item.x, item.y, item.cx, item.cy);
        // For a child window the menu argument holds the control id. It is cut to 16 bits, so a
        // template id of -1 becomes 0xFFFF.
        HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), text.c_str(),
                                       item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                       reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id & 0xFFFF)), module,
                                       item.creationData.empty() ? nullptr : const_cast<char*>(item.creationData.data()));
        if (!control) {
            // DS_NOFAILCREATE accepts a dialog with gaps. Otherwise one control that cannot be
            // made ends the whole dialog.
            if (t.style & DS_NOFAILCREATE) continue;
            DestroyWindow(hwnd);
            return ps::fail<HWND>(nullptr, ERROR_CANNOT_FIND_WND_CLASS);
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HWND focus = firstTabStop(hwnd);
    // A non-zero answer accepts the proposed control; zero means the procedure placed the focus
    // itself, so nothing is remembered. The control may also have been destroyed during the call,
    // hence IsWindow.
    if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && focus && IsWindow(focus)) {
        Lock lock(uiLock());
        if (DialogState* s = stateOf(hwnd)) s->savedFocus = focus;
    }
    if (!IsWindow(hwnd)) return nullptr;
    if ((style & DS_CENTER) && !(style & WS_CHILD)) {
        RECT r, work = ps::ui::workArea();
        GetWindowRect(hwnd, &r);
        int w = r.right - r.left, h = r.bottom - r.top;
        // On a work area 1920 wide that starts at 0, a dialog 400 wide lands at (1920 - 400) / 2 =
        // 760.
        SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // SW_SHOWNA keeps a child page from taking the activation.
    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOWNORMAL);
    return hwnd;
}

INT_PTR runModal(HWND dialog, HWND owner)
{
    // Remembered so that an owner which was already disabled, perhaps by an outer modal run, is
    // not enabled at the end.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOWNORMAL);
    {
        HWND saved;
        {
            Lock lock(uiLock());
            DialogState* s = stateOf(dialog);
            saved = s ? s->savedFocus : nullptr;
        }
        if (saved && IsWindow(saved)) SetFocus(saved);
    }
    MSG msg{};
    bool quit = false;
    ps::ui::ModalScope scope(dialog);
    // A missing state counts as ended, so the loop also stops when the dialog is destroyed without
    // EndDialog.
    auto ended = [&] {
        Lock lock(uiLock());
        DialogState* s = stateOf(dialog);
        return !s || s->ended;
    };
    for (;;) {
        if (ended()) break;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Idle: the thread's idle work may end the dialog (it may also take the messages it
            // causes), so the flag is looked at again before waiting.
            ps::ui::detail::runThreadIdleHooks();
            if (ended()) break;
            // Waits only on an empty queue: a message that the idle work posted is picked up on
            // the next turn instead.
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT) {
            quit = true;
            break;
        }
        if (ps::ui::preTranslate(msg)) continue;
        // IsDialogMessageW dispatches what it accepts, so only messages for windows outside the
        // dialog are dispatched here.
        if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    INT_PTR result = -1;
    {
        Lock lock(uiLock());
        // Read before DestroyWindow, because WM_NCDESTROY erases the state. The -1 stays when the
        // state is already gone.
        if (DialogState* s = stateOf(dialog)) result = s->result;
    }
    // The owner is enabled again before the dialog goes, so activation passes back to it.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));  // a WM_QUIT met in the loop is for the loop outside
    return result;
}

bool isDialog(HWND hwnd)
{
    Lock lock(uiLock());
    return stateOf(hwnd) != nullptr;
}

int dialogTemplate(HWND hwnd)
{
    Lock lock(uiLock());
    DialogState* s = stateOf(hwnd);
    return s ? s->templateId : 0;
}

}  // namespace ps::ui::detail

extern "C" HWND CreateDialogIndirectParamW(HINSTANCE module, const void* dialogTemplate, HWND owner, DLGPROC proc, LPARAM param)
{
    auto t = templateAt(dialogTemplate);
    return t ? createFromTemplate(module, *t, owner, proc, param, 0) : nullptr;
}

extern "C" HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    auto t = templateFrom(module, name);
    return t ? createFromTemplate(module, *t, owner, proc, param, idOf(name)) : nullptr;
}

extern "C" INT_PTR DialogBoxIndirectParamW(HINSTANCE module, const void* dialogTemplate, HWND owner, DLGPROC proc, LPARAM param)
{
    auto t = templateAt(dialogTemplate);
    if (!t) return -1;
    t->style &= ~WS_VISIBLE;  // shown by the modal run, after WM_INITDIALOG
    HWND dialog = createFromTemplate(module, *t, owner, proc, param, 0);
    return dialog ? runModal(dialog, owner) : -1;
}

extern "C" INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    auto t = templateFrom(module, name);
    if (!t) return -1;
    t->style &= ~WS_VISIBLE;
    HWND dialog = createFromTemplate(module, *t, owner, proc, param, idOf(name));
    return dialog ? runModal(dialog, owner) : -1;
}

// Only marks the dialog, stores the result and hides it; runModal destroys it after its loop sees
// the mark. The mark is therefore set before the message that wakes the loop, and the dialog
// procedure may go on using the window after this call. Called during WM_INITDIALOG, it makes
// runModal leave before its first message.
extern "C" BOOL EndDialog(HWND dialog, INT_PTR result)
{
    {
        Lock lock(uiLock());
        DialogState* s = stateOf(dialog);
        if (!s) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        s->ended = true;
        s->result = result;
    }
    ShowWindow(dialog, SW_HIDE);
    PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

extern "C" LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc) {
        INT_PTR answer = proc(dialog, message, wParam, lParam);
        // Non-zero means the procedure handled the message. The result is then what it stored in
        // DWLP_MSGRESULT, except for the messages in answersDirectly, where the answer itself (a
        // brush, say) is the result. Zero goes on to the defaults below.
        if (answer) return answersDirectly(message) ? answer : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    }
    switch (message) {
    case WM_ERASEBKGND: {
        auto dc = reinterpret_cast<HDC>(wParam);
        // The dialog asks itself, so the dialog procedure can supply a brush; if it does not, the
        // WM_CTLCOLORDLG case below answers with the face colour.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT r;
        GetClientRect(dialog, &r);
        FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
        return 1;
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Closing acts as a press on Cancel: a disabled Cancel blocks it, while a dialog without
        // one still gets the command, with a null control handle.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_SETFONT: {
        Lock lock(uiLock());
        if (DialogState* s = stateOf(dialog)) {
            // createFromTemplate sends the very font the state already owns; comparing the handles
            // keeps that one alive and still owned.
            if (s->ownsFont && s->font != reinterpret_cast<HFONT>(wParam)) {
                DeleteObject(s->font);
                s->ownsFont = false;
            }
            s->font = reinterpret_cast<HFONT>(wParam);
        }
        return 0;
    }
    case WM_GETFONT: {
        Lock lock(uiLock());
        DialogState* s = stateOf(dialog);
        return s ? reinterpret_cast<LRESULT>(s->font) : 0;
    }
    case DM_GETDEFID: {
        WORD id = 0;
        {
            Lock lock(uiLock());
            if (DialogState* s = stateOf(dialog)) id = s->defaultId;
        }
        // No id was set, so the controls are asked which of them is the default button. The lock
        // is already released, since SendMessageW runs other procedures.
        if (!id)
            for (HWND c : controlsOf(dialog))
                if ((SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
                    id = static_cast<WORD>(GetDlgCtrlID(c));
                    break;
                }
        // The high word marks a valid id. A plain 0 makes the Enter key fall back to IDOK.
        return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        {
            Lock lock(uiLock());
            if (DialogState* s = stateOf(dialog)) s->defaultId = static_cast<WORD>(wParam);
        }
        for (HWND c : controlsOf(dialog)) {
            LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
            // Only push buttons report either code, so other controls keep their style. All of
            // them are restyled, which takes the default look from the old button as it gives it
            // to the new one.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                bool isDefault = GetDlgCtrlID(c) == static_cast<int>(wParam);
                SendMessageW(c, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
            }
        }
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // A focus outside the dialog is not remembered, so the last control inside it stays
            // the one to return to.
            if (focus && IsChild(dialog, focus)) {
                Lock lock(uiLock());
                if (DialogState* s = stateOf(dialog)) s->savedFocus = focus;
            }
        } else {
            HWND saved;
            {
                Lock lock(uiLock());
                DialogState* s = stateOf(dialog);
                saved = s ? s->savedFocus : nullptr;
            }
            if (!saved || !IsWindow(saved)) saved = firstTabStop(dialog);
            // Without a saved control or a tab stop the dialog itself takes the focus, so that
            // keys still reach it.
            SetFocus(saved ? saved : dialog);
        }
        return 0;
    case WM_NCDESTROY: {
        Lock lock(uiLock());
        // From here on isDialog answers false and a modal loop for this dialog sees it as ended.
        if (DialogState* s = stateOf(dialog)) {
            if (s->ownsFont) DeleteObject(s->font);
            dialogs().erase(dialog);
        }
        return 0;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// Turns dialog units into pixels in place, with the units measured from the font the dialog was
// built with. With base units 6 by 13, a right edge of 50 becomes 75 and a bottom of 14 becomes
// 22.75, rounded to 23.
extern "C" BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    SIZE units;
    {
        Lock lock(uiLock());
        DialogState* s = stateOf(dialog);
        if (!s) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        units = s->baseUnits;
    }
    *rect = RECT{mulDiv(rect->left, units.cx, 4), mulDiv(rect->top, units.cy, 8), mulDiv(rect->right, units.cx, 4),
                 mulDiv(rect->bottom, units.cy, 8)};
    return TRUE;
}

extern "C" LONG GetDialogBaseUnits()
{
    // Measured once, on the first call, then kept. The width goes in the low word, the height in
    // the high word.
    static LONG units = [] {
        ps::ui::DialogTemplate system;
        HFONT font = makeDialogFont(system);
        SIZE s = baseUnitsOf(font);
        DeleteObject(font);
        return static_cast<LONG>(MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy)));
    }();
    return units;
}

// Walks the dialog's direct children in window order and wraps round; going back is the same walk
// over the reversed list. With three tab stops and the last as control, start is 2 and (2 + 1) % 3
// picks the first. If none qualifies, control is returned.
extern "C" HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    auto all = controlsOf(dialog);
    if (all.empty()) return nullptr;
    if (previous) std::reverse(all.begin(), all.end());
    auto at = std::find(all.begin(), all.end(), control);
    // An unknown or null control starts at the last place, so the first step lands on the first
    // child of the walk.
    size_t start = at == all.end() ? all.size() - 1 : static_cast<size_t>(at - all.begin());
    for (size_t step = 1; step <= all.size(); ++step) {
        HWND c = all[(start + step) % all.size()];
        if (isTabStop(c)) return c;
    }
    return control;
}

extern "C" HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    auto all = controlsOf(dialog);
    auto at = std::find(all.begin(), all.end(), control);
    if (at == all.end()) return firstTabStop(dialog);
    // The group runs from the item with WS_GROUP at or before the control to the next one.
    size_t index = static_cast<size_t>(at - all.begin());
    // The walk stops at the first child even if it lacks WS_GROUP, so leading controls form a
    // group of their own.
    size_t first = index;
    while (first > 0 && !(GetWindowLongPtrW(all[first], GWL_STYLE) & WS_GROUP)) --first;
    size_t last = index;
    while (last + 1 < all.size() && !(GetWindowLongPtrW(all[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
    size_t count = last - first + 1;
    for (size_t step = 1; step <= count; ++step) {
        // Wraps inside the group. With first 2, last 4 and the control at 4, next is 2 + (2 + 1) %
        // 3 = 2; backwards from 2 it is 2 + (0 + 3 - 1) % 3 = 4. Adding count first keeps the
        // unsigned value from dropping below zero.
        size_t i = previous ? first + (index - first + count - step) % count : first + (index - first + step) % count;
        if (usable(all[i])) return all[i];
    }
    return control;
}

// TRUE means the message is done with, whether it was used as a dialog key or dispatched at the
// end, so the caller must not dispatch it again. FALSE leaves a message for some other window to
// the caller.
extern "C" BOOL IsDialogMessageW(HWND dialog, LPMSG msg)
{
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        HWND focus = GetFocus();
        HWND target = focus && (focus == dialog || IsChild(dialog, focus)) ? focus : msg->hwnd;
        // The control is asked which keys it wants before the dialog uses them. It gets the
        // message too, so its answer can depend on the key. A break below hands the key to the
        // control through the normal dispatch.
        LRESULT code = SendMessageW(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        switch (msg->wParam) {
        case VK_TAB:
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
            if (HWND next = GetNextDlgTabItem(dialog, target, (GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
                // Into a group of radio buttons, the tab lands on the checked one.
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                    for (HWND r = next;;) {
                        // Goes round the group once. If no button is checked the walk comes back
                        // to next, which then keeps the focus.
                        if (SendMessageW(r, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                            next = r;
                            break;
                        }
                        r = GetNextDlgGroupItem(dialog, r, FALSE);
                        if (!r || r == next) break;
                    }
                SetFocus(next);
                // Text fields are selected whole, so typing replaces the old content.
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
            if (HWND next = GetNextDlgGroupItem(dialog, target, msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
                SetFocus(next);
                // Arrow keys choose as well as move among radio buttons: the click makes the
                // button act as if pressed.
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        case VK_RETURN: {
            if (code & DLGC_WANTALLKEYS) break;
            int id = IDOK;
            HWND button = nullptr;
            // Enter presses the push button that has the focus; from other controls it presses the
            // dialog's default.
            if (code & DLGC_DEFPUSHBUTTON || code & DLGC_UNDEFPUSHBUTTON) {
                button = target;
                id = GetDlgCtrlID(target);
            } else {
                LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID) id = LOWORD(static_cast<DWORD_PTR>(def));
                button = GetDlgItem(dialog, id);
            }
            // The key is swallowed when the button is disabled. With no such button the command is
            // still sent, so a dialog without an OK button hears IDOK.
            if (button && !IsWindowEnabled(button)) return TRUE;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE: {
            if (code & DLGC_WANTALLKEYS) break;
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) return TRUE;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default: break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

extern "C" UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    // Emptied first, so the caller has a terminated string even when the control does not exist.
    if (buffer && size > 0) buffer[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    return static_cast<UINT>(GetWindowTextW(item, buffer, size));
}

extern "C" UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    int length = GetWindowTextLengthW(item);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(item, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    ps::copyTruncated(buffer, static_cast<size_t>(size), ps::to_utf8(text));
    // The count is in bytes of UTF-8, not characters: an accented letter such as é counts as 2.
    return static_cast<UINT>(std::strlen(buffer));
}

extern "C" BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

// Reads a decimal number, with blanks around it and, when isSigned, one leading sign. Since 0 is
// also a valid value, only translated tells it from a failure; it stays FALSE until the whole text
// has passed.
extern "C" UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated) *translated = FALSE;
    WCHAR text[64];
    if (!GetDlgItemTextW(dialog, id, text, 64) && !GetDlgItem(dialog, id)) return 0;
    std::u16string_view s(text);
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    bool negative = false;
    if (isSigned && !s.empty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    if (s.empty()) return 0;
    unsigned long long value = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The signed limit is one above the largest int, to let -2147483648 through.
        if (value > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    }
    // The same magnitude without a minus sign does not fit an int: 2147483648 is refused here.
    if (isSigned && !negative && value > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    // Negating in unsigned arithmetic is defined for the whole range: 5 becomes 0xFFFFFFFB, which
    // the caller reads as -5.
    return static_cast<UINT>(negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value));
}

extern "C" BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits give different text: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
    std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    std::u16string wide = ps::to_utf16(text);
    return SetDlgItemTextW(dialog, id, wide.c_str());
}

extern "C" BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

extern "C" UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, the same as BST_UNCHECKED.
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Sets every existing control from first to last, so exactly the one with the id check ends up
// asked to be checked. Gaps in the ids are skipped, and a check outside the range clears them all.
extern "C" BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id)) SendMessageW(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

// 0 for a missing control looks the same as a control that answered 0.
extern "C" LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}
