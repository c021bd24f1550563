// CWnd: the handle map, subclassing, the window procedure that runs message maps, and reflection of
// notifications to the controls that sent them.
#include "afx/wnd.h"

#include <vector>

#include "afx/app.h"
#include "base/errors.h"
#include "handle_maps.h"
#include "ui/common_controls.h"

namespace {

// The arguments of a message as they arrived, kept so that Default can pass them on from inside a
// handler.
struct CurrentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A stack, because a handler can send further messages before it returns; the last element belongs
// to the innermost one. Each thread has its own, as a window's messages are handled on the thread
// that made it.
thread_local std::vector<CurrentMessage> t_messages;
// The object whose window CreateEx is making: it is tied to the window at its first message, so
// WM_NCCREATE and WM_CREATE already reach its table.
thread_local CWnd* t_creating = nullptr;

// Ties the push to the pop, so the outer message is current again however the inner one is left.
struct MessageScope {
    MessageScope(HWND hwnd, UINT message, WPARAM w, LPARAM l) { t_messages.push_back({hwnd, message, w, l}); }
    ~MessageScope() { t_messages.pop_back(); }
};

// The WM_CTLCOLOR messages have consecutive numbers, so two comparisons cover them all.
bool isCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// The control a parent's message is about, when it is one the parent reflects.
HWND reflectedControl(UINT message, WPARAM wParam, LPARAM lParam, HWND parent)
{
    // For a menu or accelerator command lParam is zero, so the result is null and there is no
    // control to ask.
    if (message == WM_COMMAND) return reinterpret_cast<HWND>(lParam);
    if (message == WM_NOTIFY && lParam) return reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    if (isCtlColor(message)) return reinterpret_cast<HWND>(lParam);
    if (message == WM_DRAWITEM && lParam) return reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    // WM_MEASUREITEM carries the control's id but no window, so the window is looked up under the
    // parent. An id of 0 means a menu and gives null.
    if (message == WM_MEASUREITEM && wParam) return ::GetDlgItem(parent, static_cast<int>(wParam));
    return nullptr;
}

}  // namespace

namespace afx::detail {

CWnd* wnd(HWND hwnd) { return CWnd::FromHandle(hwnd); }
CDC* dc(HDC hdc) { return CDC::FromHandle(hdc); }
// Gives 0 when no message is being handled on this thread.
UINT currentMessage() { return t_messages.empty() ? 0 : t_messages.back().message; }

}  // namespace afx::detail

// The root of the chain: it has no entries, and its null base is what ends the walk in FindEntry.
const afx::MessageMap* CCmdTarget::GetThisMessageMap()
{
    static constexpr afx::MessageMap map{nullptr, {}};
    return &map;
}

// Searches the most derived table first and then each base, in table order, and returns the first
// match. That lets a derived class replace a base's entry for the same message. Codes are compared
// only for commands, notifications and their reflected forms, ids only for the two forms the
// parent handles.
const afx::MessageEntry* CCmdTarget::FindEntry(afx::EntryKind kind, UINT message, UINT code, UINT id) const
{
    bool byId = kind == afx::EntryKind::Command || kind == afx::EntryKind::Notify;
    bool byCode = byId || kind == afx::EntryKind::Reflect || kind == afx::EntryKind::ReflectEx ||
                  kind == afx::EntryKind::NotifyReflect || kind == afx::EntryKind::NotifyReflectEx;
    for (const afx::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const auto& e : map->entries) {
            if (e.message != message) continue;
            // A search for a reflected entry also accepts its Ex form. Both are found in one pass,
            // so the more derived table wins whichever form it uses.
            bool reflectPair = (kind == afx::EntryKind::Reflect && e.kind == afx::EntryKind::ReflectEx) ||
                               (kind == afx::EntryKind::NotifyReflect && e.kind == afx::EntryKind::NotifyReflectEx);
            if (e.kind != kind && !reflectPair) continue;
            if (byCode && e.code != code) continue;
            // Entries cover an id range with both ends included; an entry for a single control has
            // the same first and last id.
            if (byId && (id < e.firstId || id > e.lastId)) continue;
            return &e;
        }
    }
    return nullptr;
}

CWnd::~CWnd()
{
    // An object that dies with its window still alive leaves the window to its old procedure.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // A saved procedure means the window was subclassed and must get it back. A window whose
        // class uses AfxWndProc has none, so only the map entry goes, and its later messages fall
        // to DefWindowProcW.
        if (m_pfnSuper) UnsubclassWindow();
        else Detach();
    }
}

// Finds only objects attached to the window; it returns null where FromHandle would supply a
// temporary one.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return afx::handles::permanent(hwnd); }

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd) return nullptr;
    // The attached object comes first, so callers reach the derived class with its tables. A
    // temporary object only stands in for a window that has none.
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    return afx::handles::temporary(hwnd);
}

BOOL CWnd::Attach(HWND hwnd)
{
    // Keeps the pairing one to one: a null handle, an object that already has a window and a
    // window that already has an object are all refused.
    if (!hwnd || m_hWnd || afx::handles::permanent(hwnd)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    m_hWnd = hwnd;
    afx::handles::add(hwnd, this);
    afx::handles::installPreTranslate();
    return TRUE;
}

// Breaks the tie without touching the window or its procedure. The handle is cleared first, so a
// second call finds null and does nothing.
HWND CWnd::Detach()
{
    HWND hwnd = std::exchange(m_hWnd, nullptr);
    if (hwnd) afx::handles::remove(hwnd, this);
    return hwnd;
}

// The object goes into the map before the procedure is replaced, because AfxWndProc finds it there
// for the next message. PreSubclassWindow runs between the two, with m_hWnd set but messages still
// going to the old procedure.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // Keeping AfxWndProc as the saved procedure would make DefWindowProc call back into it without
    // end.
    if (m_pfnSuper == &AfxWndProc) m_pfnSuper = nullptr;  // a class-layer window: its default is DefWindowProcW
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

// Restores the procedure before Detach, which clears the m_hWnd this call needs. The exchange
// empties the saved procedure, so it is not restored twice.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(std::exchange(m_pfnSuper, nullptr)));
    return Detach();
}

// The counterpart of Attach for a window still being created. AfxWndProc calls it at the first
// message, after finding no object for the handle.
void CWnd::attachCreated(HWND hwnd, WNDPROC super)
{
    m_hWnd = hwnd;
    afx::handles::add(hwnd, this);
    afx::handles::installPreTranslate();
    m_pfnSuper = super;
}

// Takes one of two paths. A class that uses AfxWndProc gets its object at the first message,
// through t_creating. Other classes, such as the system's Button, are subclassed once the window
// exists, so their WM_CREATE has passed before the object's table is in place.
BOOL CWnd::CreateEx(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, void* param)
{
    WNDCLASSW info{};
    bool ours = ::GetClassInfoW(AfxGetInstanceHandle(), className, &info) && info.lpfnWndProc == &AfxWndProc;
    // A null instance asks for the system's own classes. A name found in neither place fails here,
    // before any window is made.
    if (!ours && !::GetClassInfoW(nullptr, className, &info)) return ps::fail(FALSE, ERROR_CANNOT_FIND_WND_CLASS);
    // Set to null for a foreign class, so that a window made meanwhile cannot claim an object left
    // waiting by an outer call.
    CWnd* saved = std::exchange(t_creating, ours ? this : nullptr);
    HWND hwnd = ::CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), param);
    // Needed also when creation fails before the first message: the pointer would otherwise stay
    // set, and the next unknown window would be tied to this object.
    t_creating = saved;
    if (!hwnd) return FALSE;
    if (!ours) SubclassWindow(hwnd);
    return TRUE;
}

BOOL CWnd::Create(const WCHAR* className, const WCHAR* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void* param)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// The tables get the message first, and the default runs only if they decline. A handled
// WM_COMMAND returns 0, as OnCommand has no result to fill.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// The saved procedure gives a subclassed control its normal behaviour; without one the system's
// default applies.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the default handling with the arguments the message arrived with, so changes a handler
// made to its own copies have no effect here.
LRESULT CWnd::Default()
{
    if (t_messages.empty()) return 0;
    CurrentMessage m = t_messages.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// True means an entry was found and its handler accepted the message. A handler that declines
// gives false, just like a missing entry, and the caller goes on to the next candidate. The local
// result serves callers that pass null, as OnCommand does.
bool CWnd::dispatch(afx::EntryKind kind, UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const afx::MessageEntry* e = FindEntry(kind, message, code, id);
    if (!e) return false;
    LRESULT ignored = 0;
    return e->call(this, wParam, lParam, result ? result : &ignored);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) return OnCommand(wParam, lParam);
    if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
    if (isCtlColor(message) || message == WM_DRAWITEM || message == WM_MEASUREITEM) {
        // The control answers for itself first (a reflected colour, its own drawing).
        HWND control = reflectedControl(message, wParam, lParam, m_hWnd);
        // Only a control with an attached object can answer for itself; for others the parent's
        // table is asked directly. The window is not treated as its own child.
        CWnd* child = control && control != m_hWnd ? FromHandlePermanent(control) : nullptr;
        if (child && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
        // The separate colour messages are folded into one number, so a single WM_CTLCOLOR entry
        // answers for all of them.
        if (isCtlColor(message)) return dispatch(afx::EntryKind::Message, afx::WM_CTLCOLOR, 0, 0, wParam, lParam, result);
    }
    return dispatch(afx::EntryKind::Message, message, 0, 0, wParam, lParam, result);
}

// The low word of wParam is the id and the high word the code. A click on control 77 is offered to
// that control's object first and, if declined, searched here as id 77 with BN_CLICKED. A menu
// command has no control and goes straight to the table.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (HWND control = reinterpret_cast<HWND>(lParam)) {
        CWnd* child = control != m_hWnd ? FromHandlePermanent(control) : nullptr;
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    return dispatch(afx::EntryKind::Command, WM_COMMAND, code, id, wParam, lParam, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Without a header there is neither sender nor code to search by, so the message is left to
    // the default.
    if (!header) return FALSE;
    CWnd* child = header->hwndFrom && header->hwndFrom != m_hWnd ? FromHandlePermanent(header->hwndFrom) : nullptr;
    if (child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
    UINT id = static_cast<UINT>(header->idFrom);
    // With TTF_IDISHWND idFrom holds a window handle, which would match no entry's id range.
    if (header->code == TTN_GETDISPINFOW && (reinterpret_cast<const NMTTDISPINFOW*>(lParam)->uFlags & TTF_IDISHWND)) {
        // A tool named by its window asks for its text under the control's id, as the class library's tables expect.
        id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
    }
    return dispatch(afx::EntryKind::Notify, WM_NOTIFY, header->code, id, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

// Searches the control's own tables, with id 0 because reflected entries are not matched by id:
// the control is already known. WM_DRAWITEM and WM_MEASUREITEM have no reflected entries here, so
// FALSE passes them to the parent's table.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) return dispatch(afx::EntryKind::Reflect, WM_COMMAND, HIWORD(wParam), 0, wParam, lParam, result);
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        return dispatch(afx::EntryKind::NotifyReflect, WM_NOTIFY, header->code, 0, wParam, lParam, result);
    }
    if (isCtlColor(message)) return dispatch(afx::EntryKind::CtlColorReflect, afx::WM_CTLCOLOR, 0, 0, wParam, lParam, result);
    return FALSE;
}

CString CWnd::GetWindowText() const
{
    CString text;
    int length = ::GetWindowTextLengthW(m_hWnd);
    // The extra unit is for the terminator. The count actually copied sets the final length, since
    // it can be smaller than the length asked for before.
    int got = ::GetWindowTextW(m_hWnd, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer(std::max(got, 0));
    return text;
}

CString CWnd::GetDlgItemText(int id) const
{
    HWND item = ::GetDlgItem(m_hWnd, id);
    // A missing control gives the same empty string as a control without text.
    return item ? FromHandle(item)->GetWindowText() : CString();
}

// Converts the rectangle as two points, which works because left and top lie next to each other in
// RECT, as do right and bottom.
void CWnd::ScreenToClient(RECT* r) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}

void CWnd::ClientToScreen(RECT* r) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    // A null window means the top of the Z order, unless the flags contain SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    CRect area = ps::ui::workArea();
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or missing owner leaves the work area as the frame to centre in.
    if (owner && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &area);
    CRect r;
    // The offset is half the difference in size: a window 200 wide over an owner 1000 wide starts
    // 400 from its left edge. A window larger than the area gets a negative offset and overhangs
    // both sides equally.
    GetWindowRect(&r);
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.Width() - r.Width()) / 2, area.top + (area.Height() - r.Height()) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// A changed style word takes effect with SetWindowPos when the caller asks for a frame change.
BOOL modifyLong(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
    // Bits are removed before others are added, so a bit named in both ends up set.
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, index)), changed = (style & ~remove) | add;
    // FALSE here means that nothing changed, and the window is then not repositioned either.
    if (style == changed) return FALSE;
    ::SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(changed));
    // Size, place, order and activation are held fixed, so only the caller's flags, such as
    // SWP_FRAMECHANGED, have an effect.
    if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return modifyLong(m_hWnd, GWL_STYLE, remove, add, flags); }

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) { return modifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags); }

int CWnd::MessageBox(const WCHAR* text, const WCHAR* caption, UINT type)
{
    // A null caption is replaced by the application's name.
    return ::MessageBoxW(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// Finds the object for the window and runs its WindowProc, with the message recorded for Default.
// Windows that have no object, and for which none is waiting, get the system's default handling.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd && t_creating) {
        // The waiting object is taken by the first window that has none. Clearing the pointer at
        // once keeps windows created from its handlers from taking it as well.
        wnd = std::exchange(t_creating, nullptr);
        wnd->attachCreated(hwnd, nullptr);
    }
    if (!wnd) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    MessageScope scope(hwnd, message, wParam, lParam);
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // WM_NCDESTROY is the last message a window receives, so the tie is cut after its handler has
    // run. PostNcDestroy has to come last, because the object may no longer exist after it.
    if (message == WM_NCDESTROY) {
        // The window is gone: the object lets go of it, and may delete itself.
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return result;
}

// Fills the gaps in the caller's own structure. A name already registered for the instance counts
// as success, and its settings are not compared with the new ones.
BOOL AfxRegisterClass(WNDCLASSW* cls)
{
    if (!cls->lpfnWndProc) cls->lpfnWndProc = &AfxWndProc;
    if (!cls->hInstance) cls->hInstance = AfxGetInstanceHandle();
    WNDCLASSW existing{};
    if (::GetClassInfoW(cls->hInstance, cls->lpszClassName, &existing)) return TRUE;
    return ::RegisterClassW(cls) != 0;
}

// Offers a retrieved message to its window and then to each parent, up to and including stop; the
// first TRUE consumes it. Windows without an attached object are passed over. A message with no
// window, such as one posted to a thread, is offered to nobody. GetParent returns the owner of a
// popup, so the climb can leave a popup for its owner.
BOOL AfxWalkPreTranslate(HWND stop, MSG* msg)
{
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd); wnd && wnd->PreTranslateMessage(msg)) return TRUE;
        if (hwnd == stop) break;
    }
    return FALSE;
}
