// The window tree and window state: parents and owners, enumeration and search, visibility, enabling,
// activation and the keyboard focus.
#include <algorithm>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "core_private.h"
#include "sync/thread.h"
#include "system_classes.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "window_link.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace ps::ui::detail {

namespace {

// Keeps the links between windows and decides which one is visible, active, focused or in front.
// Parent links, child lists and the top-level z-order live in the shared State, while active
// window, focus and capture belong to each thread's queue; both are touched only under uiLock().
// That lock is a plain mutex, so functions here gather what they need in a short locked block,
// release it before sending messages or running callbacks, and look the handle up again
// afterwards, as a procedure may have destroyed the window. ShowWindow, SetForegroundWindow and
// SetFocus all activate through SetActiveWindow.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<intptr_t>(0x10010));

// Returns a copy, so callers can run callbacks while the tree changes. An unknown parent gives an
// empty list, just like a window without children.
std::vector<HWND> childrenOf(HWND parent)
{
    Lock lock(uiLock());
    Window* w = find(parent);
    return w ? w->children : std::vector<HWND>{};
}

// A null pattern matches any text; an empty one is still compared, so it is no wildcard.
bool textMatches(LPCWSTR wanted, std::u16string_view actual)
{
    return !wanted || ps::equalNoCase(ps::wview(wanted), actual);
}

// Accepts null (any class), an atom or a name. The atom branch takes uiLock(), so callers must not
// hold it.
bool classMatches(LPCWSTR wanted, const std::u16string& actual)
{
    if (!wanted) return true;
    if (IS_INTRESOURCE(wanted)) {
        Lock lock(uiLock());
        auto cls = findClass(wanted);
        return cls && ps::equalNoCase(cls->name, actual);
    }
    return ps::equalNoCase(ps::wview(wanted), actual);
}

// Whether the window and all its ancestors are visible. Call with the lock held.
bool visibleLocked(HWND hwnd)
{
    Window* w = find(hwnd);
    // Without this check an unknown handle would skip the loop and count as visible.
    if (!w) return false;
    // Only parents are followed, not owners: a visible button in a hidden dialog is not visible,
    // but a popup does not depend on its owner here.
    for (; w; w = find(w->parent))
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

}  // namespace

// Takes capture, focus and activation away from a window, then offers activation to its owner.
// Call without the lock.
void forgetWindowInput(HWND hwnd)
{
    HWND activateOwner = nullptr;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return;
        ThreadQueue& queue = *w->queue;
        // The capture or focus may sit on a child, so the whole subtree under the window is
        // checked.
        if (queue.capture && isSelfOrDescendant(hwnd, queue.capture)) queue.capture = nullptr;
        if (queue.focus && isSelfOrDescendant(hwnd, queue.focus)) queue.focus = nullptr;
        if (queue.active == hwnd) {
            // Cleared before SetActiveWindow runs, so that call finds no old active window and
            // sends this one no deactivation messages.
            queue.active = nullptr;
            // A disabled owner, or one that belongs to another thread, is passed over, and the
            // queue is left with no active window.
            if (Window* owner = find(w->owner); owner && !(owner->style & WS_DISABLED) && owner->tid == queue.tid)
                activateOwner = owner->hwnd;
        }
    }
    if (activateOwner) SetActiveWindow(activateOwner);
}

bool isVisible(HWND hwnd)
{
    Lock lock(uiLock());
    return visibleLocked(hwnd);
}

}  // namespace ps::ui::detail

extern "C" HWND GetDesktopWindow() { return kDesktop; }

extern "C" HWND GetParent(HWND hwnd)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    if (w->parent) return w->parent;
    // A popup answers its owner, as on the platform; an overlapped window has no parent.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Moves a window between parents, or to the top level when newParent is null. The old parent is
// returned, with the desktop handle standing for none, so null means failure.
extern "C" HWND SetParent(HWND child, HWND newParent)
{
    Lock lock(uiLock());
    Window* w = find(child);
    if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    // Putting a window below itself or its own descendant would close a loop, and every walk up
    // the parent links would then never end.
    if (newParent && (!find(newParent) || isSelfOrDescendant(child, newParent)))
        return ps::fail<HWND>(nullptr, ERROR_INVALID_PARAMETER);
    HWND old = w->parent ? w->parent : kDesktop;
    auto& s = state();
    if (Window* p = find(w->parent)) std::erase(p->children, child);
    // The child may be in the old parent's list or in the top-level one; erasing it where it is
    // absent does nothing.
    std::erase(s.topLevel, child);
    if (newParent) {
        // Lists run top first, so a new child joins at the bottom of the z-order, while a window
        // made top-level below goes in at the top.
        find(newParent)->children.push_back(child);
        w->parent = newParent;
        w->style = (w->style & ~WS_POPUP) | WS_CHILD;
    } else {
        w->parent = nullptr;
        w->style &= ~WS_CHILD;
        s.topLevel.insert(s.topLevel.begin(), child);
    }
    return old;
}

extern "C" HWND GetAncestor(HWND hwnd, UINT flags)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : kDesktop;
    case GA_ROOT:
        while (w->parent) w = find(w->parent);
        return w->hwnd;
    // Climbs to the root, then along the owners. For a button in dialog D owned by frame F,
    // GA_ROOT answers D and GA_ROOTOWNER answers F.
    case GA_ROOTOWNER:
        while (w->parent) w = find(w->parent);
        while (Window* owner = find(w->owner)) w = owner;
        return w->hwnd;
    default: return ps::fail<HWND>(nullptr, ERROR_INVALID_PARAMETER);
    }
}

extern "C" HWND GetWindow(HWND hwnd, UINT command)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    // A reference into the shared state, valid only while the lock is held.
    const std::vector<HWND>& siblings = w->parent ? find(w->parent)->children : state().topLevel;
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (command) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT: return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
    case GW_OWNER: return w->parent ? nullptr : w->owner;
    // Walks the z-order from the top, so with several candidates the topmost visible, enabled
    // window owned directly by hwnd wins.
    case GW_ENABLEDPOPUP:
        for (HWND top : state().topLevel) {
            Window* t = find(top);
            if (t && t->owner == hwnd && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return top;
        }
        return nullptr;
    default: return ps::fail<HWND>(nullptr, ERROR_INVALID_PARAMETER);
    }
}

extern "C" HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd) {
        // Locked only inside this branch, because GetWindow below takes the same mutex.
        Lock lock(uiLock());
        return state().topLevel.empty() ? nullptr : state().topLevel.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

extern "C" BOOL IsChild(HWND parent, HWND hwnd)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w || hwnd == parent) return FALSE;
    // The walk starts at the parent; a top-level window has a null one, which finds nothing and
    // gives FALSE.
    return isSelfOrDescendant(parent, w->parent) ? TRUE : FALSE;
}

// Covers all live processes of the root, newest first rather than in z-order. It walks a returned
// list without the lock, so the callback may create or destroy windows.
extern "C" BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    for (auto& record : link::allWindows())
        if (!proc(record.hwnd, lParam)) return FALSE;
    return TRUE;
}

extern "C" BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Handles are collected first and the callbacks run after the lock is released. A thread
    // without top-level windows gives TRUE with no calls.
    std::vector<HWND> windows;
    {
        Lock lock(uiLock());
        for (HWND top : state().topLevel)
            if (find(top)->tid == threadId) windows.push_back(top);
    }
    for (HWND hwnd : windows)
        if (!proc(hwnd, lParam)) return FALSE;
    return TRUE;
}

namespace {

// Depth first, each child before its own children, as the platform enumerates.
bool enumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    for (HWND child : childrenOf(parent)) {
        // An earlier callback may have destroyed this child after the list was copied.
        if (!IsWindow(child)) continue;
        if (!proc(child, lParam)) return false;
        // If the callback just destroyed the child, its list comes back empty and the walk goes
        // on. With A holding A1, followed by B, the order is A, A1, B.
        if (!enumChildren(child, proc, lParam)) return false;
    }
    return true;
}

}  // namespace

extern "C" BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!parent) return EnumWindows(proc, lParam);
    return enumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

// Searches top-level windows of all processes when parent is null or HWND_MESSAGE, otherwise the
// direct children of parent in z-order.
extern "C" HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName)
{
    if (!parent || parent == HWND_MESSAGE) {
        bool started = childAfter == nullptr;
        for (auto& record : link::allWindows()) {
            // Skips up to and including childAfter: with A, B, C and childAfter B, only C is
            // tested. A childAfter that is not listed skips everything, so the search ends as not
            // found.
            if (!started) {
                started = record.hwnd == childAfter;
                continue;
            }
            if (classMatches(className, record.className) && textMatches(windowName, record.title)) return record.hwnd;
        }
        return ps::fail<HWND>(nullptr, ERROR_FILE_NOT_FOUND);
    }
    std::vector<HWND> children = childrenOf(parent);
    auto it = children.begin();
    if (childAfter) {
        it = std::find(children.begin(), children.end(), childAfter);
        if (it == children.end()) return ps::fail<HWND>(nullptr, ERROR_INVALID_PARAMETER);
        ++it;
    }
    for (; it != children.end(); ++it) {
        // Class name and text are copied out under the lock and compared after its release,
        // because classMatches may lock again.
        std::u16string cls, text;
        {
            Lock lock(uiLock());
            Window* w = find(*it);
            if (!w) continue;
            cls = w->cls->name;
            text = w->text;
        }
        if (classMatches(className, cls) && textMatches(windowName, text)) return *it;
    }
    return ps::fail<HWND>(nullptr, ERROR_FILE_NOT_FOUND);
}

// As top-level records come newest first, the newest match is the one returned.
extern "C" HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

extern "C" HWND GetDlgItem(HWND dialog, int id)
{
    Lock lock(uiLock());
    Window* w = find(dialog);
    if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    // Looks at direct children only; with duplicate ids the one highest in the z-order wins.
    for (HWND child : w->children)
        if (static_cast<int>(find(child)->id) == id) return child;
    return ps::fail<HWND>(nullptr, ERROR_CONTROL_ID_NOT_FOUND);
}

extern "C" int GetDlgCtrlID(HWND hwnd)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
    // For a top-level window the id field holds the menu handle, so 0 is answered instead.
    return w->parent ? static_cast<int>(w->id) : 0;
}

extern "C" BOOL IsWindowVisible(HWND hwnd)
{
    if (isForeign(hwnd)) {
        // The other process's record already carries the combined answer; a window that is gone
        // counts as not visible.
        auto record = link::describe(hwnd);
        return record && record->visible;
    }
    return isVisible(hwnd) ? TRUE : FALSE;
}

extern "C" BOOL IsIconic(HWND hwnd)
{
    if (isForeign(hwnd)) {
        auto record = link::describe(hwnd);
        return record && record->iconic;
    }
    return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE;
}

// ShowWindow clears WS_MAXIMIZE when it minimises, so a maximised window that is then minimised is
// no longer zoomed.
extern "C" BOOL IsZoomed(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE; }

// Returns whether the window was visible before, not whether the call succeeded.
extern "C" BOOL ShowWindow(HWND hwnd, int command)
{
    if (isForeign(hwnd)) return static_cast<BOOL>(link::request(hwnd, link::Operation::Show, command).value_or(0));
    bool wasVisible, topLevel, minimized, maximized;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        wasVisible = (w->style & WS_VISIBLE) != 0;
        topLevel = !w->parent;
        minimized = (w->style & WS_MINIMIZE) != 0;
        maximized = (w->style & WS_MAXIMIZE) != 0;
    }
    bool show = command != SW_HIDE;
    // Sent only on a real change and before the style bit flips, so the procedure still sees the
    // old visibility.
    if (show != wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    bool sized = false;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return wasVisible;
        if (show) w->style |= WS_VISIBLE;
        else w->style &= ~WS_VISIBLE;
        switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (!minimized) {
                // A maximised window's rect is not its normal one, so the rectangle saved on
                // maximising is kept. Going normal, maximised, minimised, restored therefore ends
                // at the original rectangle.
                if (!maximized) w->normalRect = w->rect;
                w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
                RECT r = w->rect;
                // Shrinks to 160 by 28 at the same top left: 100,50,500,350 becomes 100,50,260,78.
                w->rect = RECT{r.left, r.top, r.left + 160, r.top + 28};
                sized = true;
            }
            break;
        case SW_SHOWMAXIMIZED:
            if (!maximized) {
                if (!minimized) w->normalRect = w->rect;
                w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
                // A child has no work area to fill: it gets the style but keeps its rectangle.
                w->rect = topLevel ? ps::ui::workArea() : w->rect;
                sized = true;
            }
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            if (minimized || maximized) {
                // Both bits go together, so a window minimised from maximised returns to its
                // normal rectangle, not to the maximised one.
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                w->rect = w->normalRect;
                sized = true;
            }
            break;
        default: break;
        }
    }
    if (sized) sendSizeAndMove(hwnd);
    if (show) invalidateWindow(hwnd, true);
    else {
        // Hiding a child uncovers part of its parent, which must repaint; a top-level window
        // answers the desktop handle, which needs none.
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        if (parent && parent != GetDesktopWindow()) invalidateWindow(parent, true);
    }
    bool activates = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                     command == SW_SHOWMAXIMIZED || command == SW_SHOWDEFAULT;
    if (topLevel && activates && show) SetActiveWindow(hwnd);
    if (!show) {
        // Hiding the focus or the active window takes them away.
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (w) {
            ThreadQueue& queue = *w->queue;
            if (queue.focus && isSelfOrDescendant(hwnd, queue.focus)) queue.focus = nullptr;
            if (queue.active == hwnd) queue.active = nullptr;
        }
    }
    // Other processes see a top-level window's visibility and minimised state in its record.
    if (topLevel && (show != wasVisible || sized)) link::topLevelChanged();
    return wasVisible ? TRUE : FALSE;
}

extern "C" BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Already in the requested state: enabling an enabled window compares false with false and
        // returns without any message.
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        if (!enable) {
            ThreadQueue& queue = *w->queue;
            if (queue.capture && isSelfOrDescendant(hwnd, queue.capture)) queue.capture = nullptr;
        }
    }
    // Runs after the locked block because GetFocus, IsChild and SetFocus each take the lock
    // themselves.
    if (!enable && GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(nullptr);
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    invalidateWindow(hwnd, true);
    return wasDisabled ? TRUE : FALSE;
}

extern "C" BOOL IsWindowEnabled(HWND hwnd)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Only the window's own bit counts; a disabled parent does not make it disabled.
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

// Makes the top-level window above hwnd active for the calling thread and returns the previous
// one; null only deactivates. The old window hears of the change before the queue is updated, the
// new one after.
extern "C" HWND SetActiveWindow(HWND hwnd)
{
    HWND old;
    {
        Lock lock(uiLock());
        auto& queue = currentQueue();
        old = queue.active;
        if (hwnd) {
            Window* w = find(hwnd);
            if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
            while (w->parent) w = find(w->parent);
            hwnd = w->hwnd;
            // Activation is kept per thread, so a window of another thread is refused;
            // SetForegroundWindow hands the call to the owning thread instead.
            if (w->tid != queue.tid) return ps::fail<HWND>(nullptr, ERROR_ACCESS_DENIED);
        }
        if (old == hwnd) return old;
    }
    // A computer-based-training hook sees the activation first and may refuse it.
    if (hwnd && runActivationHook(hwnd)) return nullptr;
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    }
    {
        Lock lock(uiLock());
        auto& queue = currentQueue();
        queue.active = hwnd;
        if (Window* w = find(hwnd)) {
            auto& top = state().topLevel;
            // Activation also raises the window to the front of the z-order.
            std::erase(top, hwnd);
            top.insert(top.begin(), hwnd);
            // If F owns D and D owns M, activating M records M in both D and F. Activating F later
            // records F in itself, so GetLastActivePopup(F) answers F again.
            for (Window* owner = find(w->owner); owner; owner = find(owner->owner)) owner->lastActivePopup = hwnd;
            w->lastActivePopup = hwnd;
        }
    }
    if (hwnd) {
        SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    }
    return old;
}

extern "C" HWND GetActiveWindow()
{
    Lock lock(uiLock());
    return currentQueue().active;
}

extern "C" BOOL SetForegroundWindow(HWND hwnd)
{
    if (isForeign(hwnd)) return static_cast<BOOL>(link::request(hwnd, link::Operation::Foreground, 0).value_or(0));
    DWORD tid;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        while (w->parent) w = find(w->parent);
        hwnd = w->hwnd;
        tid = w->tid;
        // Set before activation, so GetForegroundWindow answers this window even while its thread
        // has yet to run the queued action.
        state().foreground = hwnd;
    }
    if (tid == GetCurrentThreadId()) SetActiveWindow(hwnd);
    else {
        // The window's own thread activates it, as activation belongs to the thread's queue.
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (w) {
            auto sent = std::make_shared<SentMessage>();
            sent->hwnd = hwnd;
            sent->notify = true;
            // Captures the handle rather than the Window pointer, since the window may be gone
            // when the thread gets to it; SetActiveWindow looks it up again.
            sent->action = [hwnd] {
                SetActiveWindow(hwnd);
                return LRESULT{0};
            };
            queueSend(*w->queue, sent);
        }
    }
    return TRUE;
}

extern "C" HWND GetForegroundWindow()
{
    Lock lock(uiLock());
    if (state().foreground && find(state().foreground)) return state().foreground;
    // With no foreground window recorded, or one since destroyed, the calling thread's active
    // window stands in.
    return currentQueue().active;
}

extern "C" HWND GetLastActivePopup(HWND owner)
{
    if (isForeign(owner)) {
        auto answer = link::request(owner, link::Operation::LastActivePopup, 0);
        return answer ? reinterpret_cast<HWND>(*answer) : nullptr;
    }
    Lock lock(uiLock());
    Window* w = find(owner);
    if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    Window* popup = find(w->lastActivePopup);
    // A popup that is hidden, disabled or gone does not count, and the owner itself is answered.
    if (popup && (popup->style & WS_VISIBLE) && !(popup->style & WS_DISABLED)) return popup->hwnd;
    return owner;
}

extern "C" BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Moves the calling thread's focus and returns the window that had it; null takes the focus away
// without giving it to another.
extern "C" HWND SetFocus(HWND hwnd)
{
    HWND old;
    HWND top = nullptr;
    {
        Lock lock(uiLock());
        auto& queue = currentQueue();
        old = queue.focus;
        if (hwnd) {
            Window* w = find(hwnd);
            if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
            if (w->tid != queue.tid) return ps::fail<HWND>(nullptr, ERROR_ACCESS_DENIED);
            Window* t = w;
            while (t->parent) t = find(t->parent);
            top = t->hwnd;
        }
        if (old == hwnd) return old;
    }
    // The root must be active before a window in it gets the focus. This sends messages whose
    // handlers may call SetFocus themselves, so the focus is read again below.
    if (top && GetActiveWindow() != top) SetActiveWindow(top);
    {
        // Activation may have moved the focus already (to the window it activated).
        Lock lock(uiLock());
        old = currentQueue().focus;
        if (old == hwnd) return old;
        // Stored before the messages go out, so GetFocus inside WM_KILLFOCUS already answers the
        // new window.
        currentQueue().focus = hwnd;
    }
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window, hence the second check.
    if (hwnd && IsWindow(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

extern "C" HWND GetFocus()
{
    Lock lock(uiLock());
    // Each thread has its own focus, so this is null while only another thread's window has one.
    return currentQueue().focus;
}
