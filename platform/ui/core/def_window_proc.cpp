// DefWindowProcW: what a window does with the messages its procedure leaves to the system.
#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "base/debug_channel.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "core_private.h"
#include "gdi/gdi.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "window_link.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

// Supplies the answer for messages a window procedure passes on. DefWindowProcW switches on the
// message; text is kept in the Window record, and several cases turn one message into the next, as
// Alt+F4 becomes SC_CLOSE, then WM_CLOSE, then DestroyWindow. Those follow-ups go out through
// SendMessageW, so the window's own procedure can step in on the way. The helpers that use a
// pointer from find() hold uiLock() meanwhile, and setText and noteUnanswered release it before
// they call out. A message that matches no case gets 0.
bool isChild(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// Stores the text in the window record, null counting as empty, and returns FALSE when find()
// knows no such window. WM_NCCREATE and WM_SETTEXT both come through here.
LRESULT setText(HWND hwnd, LPCWSTR text)
{
    bool topLevel;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return FALSE;
        w->text = text ? std::u16string(ps::wview(text)) : std::u16string();
        topLevel = !w->parent;
    }
    // Runs after the lock's scope has closed, which is why topLevel is copied out: w must not be
    // used once the lock is gone.
    if (topLevel) ps::ui::detail::link::topLevelChanged();
    return TRUE;
}

// Sorts a screen point into outside, client, caption or border, in that order. The point is first
// made relative to the window: with the window at 100,50, the point 110,55 becomes 10,5, and if
// the client area starts at y 20 that is the caption.
LRESULT hitTest(HWND hwnd, POINT p)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return HTNOWHERE;
    RECT r = screenRect(*w);
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return HTNOWHERE;
    RECT client = clientRectInWindow(*w);
    int x = p.x - r.left, y = p.y - r.top;
    if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) return HTCLIENT;
    // WS_CAPTION is two style bits together (border and dialog frame), so both must be set; a test
    // for non-zero would give a merely bordered window a caption.
    if ((w->style & WS_CAPTION) == WS_CAPTION && y < client.top) return HTCAPTION;
    return HTBORDER;
}

constexpr ps::debug::Channel kWin("win");

// The messages whose whole answer from the platform's DefWindowProc is to do nothing and return 0 (or
// whose work this window system does elsewhere: the client area is laid out by geometry, not by
// WM_NCCALCSIZE): leaving them here is no gap.
constexpr UINT kAnsweredByNothing[] = {
    WM_NULL, WM_CREATE, WM_DESTROY, WM_MOVE, WM_SIZE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE, WM_SHOWWINDOW,
    WM_SETTINGCHANGE, WM_ACTIVATEAPP, WM_DRAWITEM, WM_MEASUREITEM, WM_SETFONT, WM_GETFONT, WM_WINDOWPOSCHANGING,
    WM_COPYDATA, WM_NOTIFY, WM_STYLECHANGED, WM_NCCALCSIZE, WM_NCDESTROY, WM_GETDLGCODE, WM_KEYUP, WM_CHAR,
    WM_SYSKEYUP, WM_INITDIALOG, WM_COMMAND, WM_TIMER, WM_HSCROLL, WM_VSCROLL, WM_ENTERIDLE, WM_MOUSEMOVE,
    WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
    WM_MBUTTONUP, WM_PARENTNOTIFY, WM_CAPTURECHANGED, WM_MOUSEHOVER, WM_MOUSELEAVE,
};

// A message that reaches the end of DefWindowProcW unanswered gets 0, as it always has; the first time
// a class leaves a given message there, a fixme line names both, so a control or a program that waits
// for an answer the stand-in does not give shows in the debug output without flooding it.
void noteUnanswered(HWND hwnd, UINT message)
{
    if (std::ranges::find(kAnsweredByNothing, message) != std::end(kAnsweredByNothing)) return;
    if (!kWin.on(ps::debug::MessageClass::Fixme)) return;
    std::u16string className;
    {
        // The class name is copied out under the lock, since the window may be destroyed once it
        // is released.
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w || !w->cls) return;
        className = w->cls->name;
    }
    static std::mutex seenLock;
    static auto* seen = new std::set<std::pair<std::u16string, UINT>>;  // lives as long as any window
    {
        std::lock_guard guard(seenLock);
        // emplace reports false when the pair is already in the set, so a repeat leaves without a
        // line.
        if (!seen->emplace(className, message).second) return;
    }
    kWin.fixme(ps::format("DefWindowProcW: class \"%s\" leaves message 0x%04x unanswered",
                          ps::to_utf8(className).c_str(), message));
}

// Edit and list boxes get the window colour, the others the face colour. Text background and brush
// must match, or the text would stand on patches of a different shade. The brush belongs to the
// system, so the caller does not delete it.
LRESULT controlColour(UINT message, WPARAM wParam)
{
    auto dc = reinterpret_cast<HDC>(wParam);
    bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
}

}  // namespace

extern "C" LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A name that is really an ordinal is no pointer to text and must not be read as one.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setText(hwnd, cs->lpszName);
        return TRUE;
    }
    case WM_SETTEXT: return setText(hwnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return 0;
        ps::copyTruncated(buffer, wParam, w->text);
        // The count leaves out the terminator: five characters asked for with room for 4 return 3.
        return static_cast<LRESULT>(std::min<size_t>(w->text.size(), wParam - 1));
    }
    case WM_GETTEXTLENGTH: {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        // The low four bits carry extra detail and are masked off: the caption press below sends
        // SC_MOVE | HTCAPTION, 0xF012, which must still match SC_MOVE, 0xF010.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // A greyed Close in the system menu turns the close command and Alt+F4 into nothing.
            if (ps::ui::systemCommandEnabled(hwnd, SC_CLOSE)) SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MOVE: moveWithPointer(hwnd); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // An empty paint still has to run, because BeginPaint validates the update region; without
        // it the window would keep asking to be painted.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return eraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_NCHITTEST: return hitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETCURSOR:
        // The parent decides first; then the class cursor in the client area.
        if (isChild(hwnd)) {
            HWND parent = GetParent(hwnd);
            if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        }
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
            auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd, GCLP_HCURSOR));
            if (cursor) SetCursor(cursor);
            return cursor ? TRUE : FALSE;
        }
        return FALSE;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F1)) {
            HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(hwnd), hwnd, 0, {}};
            GetCursorPos(&info.MousePos);
            SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F4)) {
            // The key may arrive at a focused child, while the close command is meant for the
            // top-level window around it.
            HWND top = GetAncestor(hwnd, GA_ROOT);
            SendMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        // The message carries screen coordinates, each cut to 16 bits. Small negative values
        // survive that: -5 travels as 0xFFFB and GET_X_LPARAM reads it back as -5.
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // Both travel up to the parent until someone answers them.
        if (isChild(hwnd)) return SendMessageW(GetParent(hwnd), message, wParam, lParam);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        RECT client;
        GetClientRect(hwnd, &client);
        // WM_SIZE and WM_MOVE come out of this message, so a procedure that keeps
        // WM_WINDOWPOSCHANGED to itself does not get them from here.
        if (!(pos->flags & SWP_NOSIZE))
            SendMessageW(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        if (!(pos->flags & SWP_NOMOVE)) {
            POINT origin{0, 0};
            // GetParent answers the owner for an owned top-level window, so the test is on the
            // true parent: such a window reports its place on the screen, a child its place in the
            // parent's client area.
            MapWindowPoints(hwnd, GetAncestor(hwnd, GA_PARENT) == GetDesktopWindow() ? nullptr : GetParent(hwnd), &origin, 1);
            SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
        }
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return controlColour(message, wParam);
    case WM_QUERYDRAGICON: return static_cast<LRESULT>(GetClassLongPtrW(hwnd, GCLP_HICON));
    case WM_GETICON: return static_cast<LRESULT>(GetClassLongPtrW(hwnd, wParam ? GCLP_HICON : GCLP_HICONSM));
    default:
        noteUnanswered(hwnd, message);
        return 0;
    }
}
