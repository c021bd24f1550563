// Windows: creation and destruction, window data (Get/SetWindowLongPtrW) and window text.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "core_private.h"
#include "system_classes.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "window_link.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

// Creates, destroys and queries windows, whose records live in the shared State under uiLock.
// CreateWindowExW links a record under the lock, then sends WM_NCCREATE and WM_CREATE without it.
// DestroyWindow takes down owned windows, then children, and drops the record through unlinkWindow
// after WM_NCDESTROY. Window procedures may call back into these functions, so the lock is
// released around them and a Window pointer is looked up again afterwards. The data accessors work
// on the record, while the text of the process's own windows goes through messages. Title, class
// and thread queries on foreign handles are answered from link records.
std::atomic<WindowThreadHook> windowThreadHook{nullptr};

// Where CW_USEDEFAULT puts the next overlapped window: cascaded from the work area's corner.
POINT defaultPosition()
{
    static int cascade = 0;
    // Eight positions from 40 to 222 in steps of 26, then round again: the ninth window lands on
    // 40,40 like the first. The counter has no lock of its own; CreateWindowExW calls this with
    // uiLock held.
    int step = (cascade++ % 8) * 26;
    return POINT{40 + step, 40 + step};
}

// Removes what refers to the window and then its record. Call with the lock held.
void unlinkWindow(State& s, Window& w)
{
    if (Window* parent = find(w.parent)) std::erase(parent->children, w.hwnd);
    std::erase(s.topLevel, w.hwnd);
    if (s.foreground == w.hwnd) s.foreground = nullptr;
    // Other windows refer to this one by handle, so all of them are searched for an owner or last
    // popup that would go stale.
    for (auto& [hwnd, other] : s.windows) {
        if (other->owner == w.hwnd) other->owner = nullptr;
        if (other->lastActivePopup == w.hwnd) other->lastActivePopup = nullptr;
    }
    if (w.cls) --w.cls->windows;
    // Must come last: the map may hold the final reference, and w is then gone.
    s.windows.erase(w.hwnd);
}

}  // namespace

// The hook is run at the start of each CreateWindowExW, on the calling thread; null switches it
// off.
void ps::ui::detail::setWindowThreadHook(WindowThreadHook hook) { windowThreadHook.store(hook); }

extern "C" HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // The test driver, when loaded, takes part on every thread that makes windows.
    if (WindowThreadHook hook = windowThreadHook.load()) hook();
    HWND hwnd = nullptr;
    bool topLevel = false;
    // Remembered here and kept out of the record, so the window is still hidden during WM_NCCREATE
    // and WM_CREATE and is shown only once both have succeeded.
    bool show = (style & WS_VISIBLE) != 0;
    CREATESTRUCTW cs{};
    // Lives outside the locked block because cs points into it while the creation messages run.
    std::u16string classCopy;
    {
        Lock lock(uiLock());
        auto& s = state();
        auto cls = findClass(className);
        if (!cls) return ps::fail<HWND>(nullptr, ERROR_CANNOT_FIND_WND_CLASS);
        // A message-only window is created as an ordinary one without a parent; with WS_CHILD it
        // is therefore refused below.
        if (parent == HWND_MESSAGE) parent = nullptr;
        Window* parentWindow = nullptr;
        if (parent) {
            if (isForeign(parent)) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
            parentWindow = find(parent);
            if (!parentWindow) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
        } else if (style & WS_CHILD) {
            return ps::fail<HWND>(nullptr, ERROR_TLW_WITH_WSCHILD);
        }
        auto& queue = currentQueue();
        auto w = std::make_shared<Window>();
        w->hwnd = hwnd = makeHandle();
        w->cls = cls;
        w->proc = cls->proc;
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->instance = instance;
        // Extra bytes start at zero, so a procedure reading its slot before setting it gets 0.
        w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
        // The creating thread owns the window; DestroyWindow refuses any other.
        w->tid = queue.tid;
        w->queue = currentQueueShared();
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        w->created = static_cast<ULONGLONG>(now.tv_sec) * 1'000'000'000ull + static_cast<ULONGLONG>(now.tv_nsec);
        if (style & WS_CHILD) {
            w->parent = parent;
            // For a child the menu argument carries its control id.
            w->id = reinterpret_cast<LONG_PTR>(menu);
            // Mirroring passes to children unless they opt out.
            if ((parentWindow->exStyle & WS_EX_LAYOUTRTL) && !(parentWindow->exStyle & WS_EX_NOINHERITLAYOUT))
                w->exStyle |= WS_EX_LAYOUTRTL;
            parentWindow->children.push_back(hwnd);
        } else {
            topLevel = true;
            // The owner of a top-level window is always a top-level window.
            HWND owner = parent;
            // Climbs from a child to its top-level ancestor: given a button inside a dialog, the
            // dialog becomes the owner. A null parent ends the loop at once.
            while (Window* o = find(owner)) {
                if (!o->parent) break;
                owner = o->parent;
            }
            w->owner = owner;
            w->id = reinterpret_cast<LONG_PTR>(menu);
            s.topLevel.insert(s.topLevel.begin(), hwnd);
            // Neither child nor popup means an overlapped window, which gets a caption even if the
            // caller did not ask for one.
            if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
        }
        // Only x is tested, and y is replaced with it, so a y passed beside CW_USEDEFAULT is
        // ignored. Width and height are paired the same way below.
        if (x == CW_USEDEFAULT) {
            POINT p = topLevel ? defaultPosition() : POINT{0, 0};
            x = p.x;
            y = p.y;
        }
        if (width == CW_USEDEFAULT) {
            width = topLevel ? 800 : 0;
            height = topLevel ? 600 : 0;
        }
        // Negative sizes become zero, so the rectangle is never inverted.
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->normalRect = w->rect;
        ++cls->windows;
        // The record has to be in the map before the first message, since the procedure may
        // already use the handle.
        s.windows[hwnd] = w;
        classCopy = cls->name;
        // CREATESTRUCTW lists height before width and y before x. The position and size are the
        // resolved ones, but the style is the caller's, WS_VISIBLE included.
        cs = CREATESTRUCTW{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                           IS_INTRESOURCE(className) ? className : classCopy.c_str(), exStyle};
    }
    // A zero answer refuses the window. As nccreated is still false, DestroyWindow then leaves out
    // WM_DESTROY but still sends WM_NCDESTROY.
    if (!callProcedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return ps::fail<HWND>(nullptr, ERROR_INVALID_PARAMETER);
    }
    {
        Lock lock(uiLock());
        if (Window* w = find(hwnd)) w->nccreated = true;
    }
    if (callProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        // Set after DestroyWindow, whose own calls may change the last error.
        return ps::fail<HWND>(nullptr, ERROR_INVALID_PARAMETER);
    }
    // The procedure may have destroyed its own window during WM_CREATE and still returned success.
    if (!IsWindow(hwnd)) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    sendSizeAndMove(hwnd);
    // The parent gets WM_CREATE in the low word and the child's id, cut to 16 bits, in the high
    // word.
    if (parent && (style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(menu))),
                     reinterpret_cast<LPARAM>(hwnd));
    if (show) ShowWindow(hwnd, SW_SHOW);
    if (topLevel) link::topLevelChanged();
    return hwnd;
}

extern "C" HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                              HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

extern "C" BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> owned;
    std::vector<HWND> children;
    bool topLevel = false;
    bool wasVisible = false;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        if (w->tid != currentQueue().tid) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
        // A second call while the first is running, for instance from a WM_DESTROY handler,
        // succeeds without repeating the sequence.
        if (w->destroying) return TRUE;
        w->destroying = true;
        topLevel = !w->parent;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        // Handles are collected first because destroying a window erases it from this map, which
        // must not happen during the walk.
        for (auto& [other, ow] : state().windows)
            if (ow->owner == hwnd && !ow->destroying) owned.push_back(other);
    }
    // Owned windows go first, as they would otherwise be left without an owner.
    for (HWND o : owned) DestroyWindow(o);
    if (wasVisible && topLevel) {
        Lock lock(uiLock());
        if (Window* w = find(hwnd)) w->style &= ~WS_VISIBLE;
    }
    forgetWindowInput(hwnd);
    bool nccreated = false;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        nccreated = w && w->nccreated;
    }
    if (nccreated) callProcedure(hwnd, WM_DESTROY, 0, 0);
    {
        Lock lock(uiLock());
        // Read after WM_DESTROY, so the parent's handler still finds its children and may add or
        // remove some. The copy is needed because each child erases itself from the original list.
        if (Window* w = find(hwnd)) children = w->children;
    }
    for (HWND child : children) DestroyWindow(child);
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return TRUE;
        // Timers and posted messages go before the last message, so those pending are not
        // delivered to a dead handle.
        killWindowTimers(*w->queue, hwnd);
        std::erase_if(w->queue->posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    }
    // The record still exists here, so the procedure can fetch its user data or extra bytes and
    // free what they point to.
    callProcedure(hwnd, WM_NCDESTROY, 0, 0);
    {
        Lock lock(uiLock());
        if (Window* w = find(hwnd)) unlinkWindow(state(), *w);
    }
    if (topLevel) link::topLevelChanged();
    return TRUE;
}

extern "C" BOOL IsWindow(HWND hwnd)
{
    if (!hwnd) return FALSE;
    // A handle of another process counts as a window as long as link has a record for it.
    if (isForeign(hwnd)) return link::describe(hwnd) ? TRUE : FALSE;
    Lock lock(uiLock());
    Window* w = find(hwnd);
    return w != nullptr;
}

extern "C" LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc) return DefWindowProcW(hwnd, message, wParam, lParam);
    return proc(hwnd, message, wParam, lParam);
}

extern "C" LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<LONG_PTR>(0, ERROR_INVALID_WINDOW_HANDLE);
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // A child reports its parent, a top-level window its owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Widened through the signed LONG, so a style with the top bit set, such as WS_POPUP, comes
    // back sign-extended.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default:
        // The whole value has to fit: 16 extra bytes allow indexes 0 to 8. It is copied bytewise,
        // as the index need not be aligned.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR value;
            std::memcpy(&value, w->extra.data() + index, sizeof value);
            return value;
        }
        return ps::fail<LONG_PTR>(0, ERROR_INVALID_INDEX);
    }
}

extern "C" LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    bool topLevelChanged = false;
    LONG_PTR old = 0;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail<LONG_PTR>(0, ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(ERROR_SUCCESS);  // a previous value of 0 is told from failure by the last error
        switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            break;
        case GWLP_HWNDPARENT:
            // For a top-level window this sets the owner, as on the platform.
            old = reinterpret_cast<LONG_PTR>(w->owner);
            if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
            break;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            // The exclusive or leaves only changed bits, so a top-level window is announced when
            // it is shown, hidden, minimised or restored, but not for a new border.
            topLevelChanged = !w->parent && ((w->style ^ static_cast<DWORD>(value)) & (WS_VISIBLE | WS_MINIMIZE));
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default:
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                std::memcpy(&old, w->extra.data() + index, sizeof old);
                std::memcpy(w->extra.data() + index, &value, sizeof value);
                break;
            }
            return ps::fail<LONG_PTR>(0, ERROR_INVALID_INDEX);
        }
    }
    // Called after the lock is released, as in creation and destruction.
    if (topLevelChanged) link::topLevelChanged();
    return old;
}

extern "C" LONG GetWindowLongW(HWND hwnd, int index)
{
    if (index >= 0) {
        // 32-bit slots of the extra bytes (a window class may keep DWORDs there).
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail<LONG>(0, ERROR_INVALID_WINDOW_HANDLE);
        // Needs room for four bytes only: with 16 extra bytes index 12 is valid here, though not
        // for the pointer-sized call.
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return ps::fail<LONG>(0, ERROR_INVALID_INDEX);
        LONG value;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    // Negative indexes take the pointer-sized path and are cut to 32 bits, which suits styles;
    // pointers need GetWindowLongPtrW.
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

extern "C" LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    if (index >= 0) {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail<LONG>(0, ERROR_INVALID_WINDOW_HANDLE);
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return ps::fail<LONG>(0, ERROR_INVALID_INDEX);
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

extern "C" int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Terminated first, so a failure below leaves an empty string in the buffer.
    buffer[0] = 0;
    if (isForeign(hwnd)) {
        // Another process's window: its title as its record shows it, without a message.
        auto record = link::describe(hwnd);
        if (!record) return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
        ps::copyTruncated(buffer, static_cast<size_t>(size), record->title);
        // Counts the characters that fit without the terminator: a title of 20 with a size of 10
        // gives 9.
        return static_cast<int>(std::min<size_t>(record->title.size(), static_cast<size_t>(size) - 1));
    }
    if (!IsWindow(hwnd)) return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

extern "C" int GetWindowTextLengthW(HWND hwnd)
{
    if (isForeign(hwnd)) {
        auto record = link::describe(hwnd);
        return record ? static_cast<int>(record->title.size()) : ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
    }
    if (!IsWindow(hwnd)) return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    // IsWindow also accepts handles of other processes, so these are refused separately.
    if (!IsWindow(hwnd) || isForeign(hwnd)) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

extern "C" int GetClassNameW(HWND hwnd, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0) return ps::fail(0, ERROR_INSUFFICIENT_BUFFER);
    std::u16string name;
    if (isForeign(hwnd)) {
        auto record = link::describe(hwnd);
        if (!record) return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
        name = record->className;
    } else {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
        // Copied under the lock, so the class may change or go before the text reaches the
        // caller's buffer.
        name = w->cls->name;
    }
    ps::copyTruncated(buffer, static_cast<size_t>(size), name);
    return static_cast<int>(std::min<size_t>(name.size(), static_cast<size_t>(size) - 1));
}

extern "C" DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    if (isForeign(hwnd)) {
        auto record = link::describe(hwnd);
        if (!record) return ps::fail<DWORD>(0, ERROR_INVALID_WINDOW_HANDLE);
        if (processId) *processId = record->pid;
        return record->tid;
    }
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<DWORD>(0, ERROR_INVALID_WINDOW_HANDLE);
    if (processId) *processId = processOf(hwnd);
    return w->tid;
}
