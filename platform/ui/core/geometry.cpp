// Window geometry on the virtual screen: non-client metrics, positions and sizes, z-order, mapping
// between coordinate systems, hit testing by point, and the rectangle helpers.
#include "ui/geometry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/debug.h"
#include "base/errors.h"
#include "core_private.h"
#include "sysinfo/sysinfo.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "window_link.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace ps::ui {

// Answers where windows are and moves them, working from one stored rectangle per window that is
// relative to the parent's client area. Screen positions are worked out on demand by climbing the
// parent chain, and the mapping and hit-test calls build on that same climb. SetWindowPos is the
// route by which MoveWindow and SetWindowPlacement change a rectangle, and it also keeps the
// sibling order that hit testing walks from front to back. The window table is read and changed
// under uiLock, while messages are sent with the lock released. The screen itself is virtual, with
// a size that the environment can override.
Screen screen()
{
    Screen s;
    if (const char* setting = std::getenv("PRINTSUITE_SCREEN")) {
        int w = 0, h = 0, dpi = 0;
        int n = std::sscanf(setting, "%dx%d@%d", &w, &h, &dpi);
        // The size is accepted or refused as a pair, but the dpi is judged separately.
        // "1280x720@120" sets all three, "1280x720" keeps the default dpi, and "100x720@120"
        // leaves every default in place because 100 is below the minimum width.
        if (n >= 2 && w >= 320 && h >= 200 && w <= 16384 && h <= 16384) {
            s.width = w;
            s.height = h;
            if (n == 3 && dpi >= 48 && dpi <= 480) s.dpi = dpi;
        }
    }
    return s;
}

// The bottom 40 pixels are held back from the full screen, so a height of 768 gives a work area
// ending at 728. GetSystemMetrics subtracts the same 40 for its maximized and full-screen heights,
// so the two must change together.
RECT workArea()
{
    Screen s = screen();
    return RECT{0, 0, s.width, s.height - 40};
}

}  // namespace ps::ui

namespace ps::ui::detail {

namespace {

// The platform's metrics at 96 dpi, as one table.
struct Metric {
    int index;
    int value;
};
constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 23}, {SM_CXBORDER, 1}, {SM_CYBORDER, 1},
    {SM_CXFIXEDFRAME, 3}, {SM_CYFIXEDFRAME, 3}, {SM_CYVTHUMB, 17}, {SM_CXHTHUMB, 17}, {SM_CXICON, 32},
    {SM_CYICON, 32}, {SM_CXCURSOR, 32}, {SM_CYCURSOR, 32}, {SM_CYMENU, 20}, {SM_CYVSCROLL, 17},
    {SM_CXHSCROLL, 17}, {SM_SWAPBUTTON, 0}, {SM_CXMIN, 136}, {SM_CYMIN, 39}, {SM_CXSIZE, 36}, {SM_CYSIZE, 22},
    {SM_CXFRAME, 4}, {SM_CYFRAME, 4}, {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXEDGE, 2}, {SM_CYEDGE, 2},
    {SM_CXSMICON, 16}, {SM_CYSMICON, 16}, {SM_CYSMCAPTION, 23}, {SM_CXDRAG, 4}, {SM_CYDRAG, 4}, {SM_CMONITORS, 1},
    {SM_REMOTESESSION, 0},
};

// The padding the platform adds around a sizing frame.
constexpr int kPaddedBorder = 4;

// Edge styles add up, but only one frame style counts, the widest first. A sizing frame with a
// client edge gives 2 + 4 + 4 = 10. WS_CAPTION contains both the WS_DLGFRAME and WS_BORDER bits,
// so the order of the tests gives a captioned window without a sizing frame 3 and not 1.
int frameWidth(DWORD style, DWORD exStyle)
{
    int border = 0;
    if (exStyle & WS_EX_CLIENTEDGE) border += 2;
    if (exStyle & WS_EX_STATICEDGE) border += 1;
    if (style & WS_THICKFRAME)
        border += 4 + kPaddedBorder;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        border += 3;
    else if (style & WS_BORDER)
        border += 1;
    return border;
}

// WS_CAPTION is two bits, so the whole mask is compared. Testing for any overlap would give a
// caption to a window that has only WS_BORDER.
int captionHeight(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION ? 23 : 0; }

}  // namespace

// The result is relative to the window's own top left corner. A 200 x 100 window with a caption
// and no sizing frame has a border of 3 and a caption of 23, which gives {3, 26, 197, 97}; a
// vertical scroll bar then moves the right edge to 180.
RECT clientRectInWindow(const Window& w)
{
    int border = frameWidth(w.style, w.exStyle);
    int caption = captionHeight(w.style);
    int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    RECT r{border, border + caption, width - border, height - border};
    if (w.style & WS_VSCROLL) r.right -= 17;
    if (w.style & WS_HSCROLL) r.bottom -= 17;
    // A window smaller than its own frame would end up with edges that cross, so they are clamped
    // to give a client area of zero size and never a negative one.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Calls itself through clientOrigin, one level for each parent, until find yields no parent; a
// top-level rectangle is then already in screen coordinates. The callers in this file hold uiLock
// throughout, as the climb reads several windows that must agree with each other.
RECT screenRect(const Window& w)
{
    RECT r = w.rect;
    if (Window* parent = find(w.parent)) {
        POINT origin = clientOrigin(*parent);
        r.left += origin.x;
        r.right += origin.x;
        r.top += origin.y;
        r.bottom += origin.y;
    }
    return r;
}

// For a captioned top-level window at (100, 50) with a border of 3, the origin is (103, 76). A
// child stored at (10, 10) therefore appears on the screen at (113, 86).
POINT clientOrigin(const Window& w)
{
    RECT r = screenRect(w);
    RECT client = clientRectInWindow(w);
    return POINT{r.left + client.left, r.top + client.top};
}

// Copies what it needs under the lock and sends afterwards, so that the window procedure doesn't
// run with uiLock held. An unknown handle is ignored without an error.
void sendSizeAndMove(HWND hwnd)
{
    RECT client{}, rect{};
    DWORD style = 0;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return;
        client = clientRectInWindow(*w);
        rect = w->rect;
        style = w->style;
    }
    // Minimized is tested first, so a window carrying both style bits is reported as minimized.
    WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessageW(hwnd, WM_SIZE, kind,
                 MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
    // WM_MOVE carries the client corner in the parent's client coordinates, so the stored
    // rectangle is used and not screenRect. The cast to WORD keeps the low 16 bits: -5 travels as
    // 0xFFFB and has to be read back as a signed short.
    SendMessageW(hwnd, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(rect.left + client.left), static_cast<WORD>(rect.top + client.top)));
}

}  // namespace ps::ui::detail

// Metrics that depend on the virtual screen are computed for each call, and the rest come from a
// linear search of the table. An unlisted index gives 0, which a caller can't tell apart from a
// metric whose value is 0.
extern "C" int GetSystemMetrics(int index)
{
    ps::ui::Screen s = ps::ui::screen();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: return s.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return s.height;
    // The full-screen client height leaves out both the reserved strip and a caption: 768 gives
    // 768 - 40 - 23 = 705.
    case SM_CYFULLSCREEN: return s.height - 40 - 23;
    case SM_CYMAXIMIZED: return s.height - 40;
    case SM_SERVERR2: return ps::sysinfo::currentVersion().r2 ? 1 : 0;
    default: break;
    }
    for (auto& m : kMetrics)
        if (m.index == index) return m.value;
    return 0;
}

// Only the work area query is answered. Other actions, or a null buffer, fail with
// ERROR_INVALID_PARAMETER.
extern "C" BOOL SystemParametersInfoW(UINT action, UINT, PVOID data, UINT)
{
    if (action == SPI_GETWORKAREA && data) {
        *static_cast<RECT*>(data) = ps::ui::workArea();
        return TRUE;
    }
    return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
}

// Works in three steps: build the proposed position under the lock, let the window amend it
// through WM_WINDOWPOSCHANGING, then look the window up again and commit. Notifications,
// repainting and activation come last, outside the lock.
extern "C" BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (isForeign(hwnd)) {
        // Another process's window: only its place in the z-order can be changed from here.
        if (flags & SWP_NOZORDER) return TRUE;
        return static_cast<BOOL>(
            link::request(hwnd, link::Operation::ZOrder, reinterpret_cast<WPARAM>(insertAfter)).value_or(0));
    }
    WINDOWPOS pos{};
    bool visibleBefore;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        // Starts from the current geometry, so under SWP_NOMOVE or SWP_NOSIZE the message still
        // carries real values and the commit below writes the old ones back.
        pos = WINDOWPOS{hwnd, insertAfter, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                        w->rect.bottom - w->rect.top, flags};
        if (!(flags & SWP_NOMOVE)) {
            pos.x = x;
            pos.y = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            pos.cx = std::max(cx, 0);
            pos.cy = std::max(cy, 0);
        }
        visibleBefore = (w->style & WS_VISIBLE) != 0;
    }
    // The handler receives a pointer to pos itself, so whatever it changes in the position or size
    // is what gets committed.
    if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool moved = false, sized = false;
    {
        Lock lock(uiLock());
        // The pointer from the first lookup can't be reused: the handler ran without the lock and
        // may have destroyed the window.
        Window* w = find(hwnd);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        RECT next{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        // Both comparisons need the old rectangle, so they must come before it is overwritten.
        moved = next.left != w->rect.left || next.top != w->rect.top;
        sized = (next.right - next.left) != (w->rect.right - w->rect.left) ||
                (next.bottom - next.top) != (w->rect.bottom - w->rect.top);
        w->rect = next;
        // normalRect remembers the place to restore to, so it is left alone while the window is
        // minimized or maximized. GetWindowPlacement reports it in those states.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = next;
        if (!(flags & SWP_NOZORDER)) {
            auto& siblings = w->parent ? find(w->parent)->children : state().topLevel;
            // Taking the handle out first keeps it from being listed twice. It also means that a
            // window asked to go behind itself is not found below and goes to the front.
            std::erase(siblings, hwnd);
            if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                // Leaves a trace a test can read after the call: the change itself shows nowhere else.
                char line[80];
                std::snprintf(line, sizeof line, "SetWindowPos(%p): %s\n", static_cast<void*>(hwnd),
                              insertAfter == HWND_TOPMOST ? "HWND_TOPMOST" : "HWND_NOTOPMOST");
                ps::debug::write(line);
            }
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
            if (insertAfter == HWND_BOTTOM) {
                siblings.push_back(hwnd);
            } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                siblings.insert(siblings.begin(), hwnd);
            } else {
                // The front of the list is the top of the z-order. With siblings A, B and C,
                // placing C after A gives A, C, B; an insertAfter that isn't a sibling puts the
                // window in front.
                auto it = std::find(siblings.begin(), siblings.end(), insertAfter);
                siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, hwnd);
            }
        }
        if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    }
    // A move or resize that was asked for but changed nothing is flagged as such, so the handler
    // of WM_WINDOWPOSCHANGED can tell which parts really changed.
    if (!(flags & SWP_NOMOVE) && !moved) pos.flags |= SWP_NOMOVE;
    if (!(flags & SWP_NOSIZE) && !sized) pos.flags |= SWP_NOSIZE;
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(flags & SWP_NOREDRAW) && (moved || sized || (flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED))))
        invalidateWindow(hwnd, true);
    // Activation needs a window that was hidden before the call, as recorded before any message
    // was sent. Showing a window that is already visible doesn't take the activation from another.
    if (!(flags & SWP_NOACTIVATE) && (flags & SWP_SHOWWINDOW) && !visibleBefore && !GetParent(hwnd))
        SetActiveWindow(hwnd);
    if ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) && !GetAncestor(hwnd, GA_PARENT)) link::topLevelChanged();
    return TRUE;
}

extern "C" BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // A null insertAfter equals HWND_TOP, so without SWP_NOZORDER each move would also raise the
    // window.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

extern "C" BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    // The caller must fill in length beforehand; another value is refused before anything is
    // written.
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    placement->flags = 0;
    // The states are tested in order of precedence, so a minimized window is reported as minimized
    // even while it is hidden.
    placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                         : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                    : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
    return TRUE;
}

extern "C" BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const RECT& r = placement->rcNormalPosition;
    // The rectangle is set before ShowWindow, so a hidden window appears at its new place and not
    // first at the old one.
    if (!SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

extern "C" BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    *rect = screenRect(*w);
    return TRUE;
}

extern "C" BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Client coordinates begin at the client corner, so only the size is kept: {3, 26, 197, 97}
    // becomes {0, 0, 194, 71}.
    RECT client = clientRectInWindow(*w);
    *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

namespace {

// The screen position of a window's client origin; for a mirrored window also its client width, as
// its x axis runs from the right edge leftwards.
bool clientFrame(HWND hwnd, POINT& origin, int& mirroredWidth)
{
    Window* w = find(hwnd);
    if (!w) return false;
    origin = clientOrigin(*w);
    RECT client = clientRectInWindow(*w);
    // -1 marks a window that isn't mirrored. Zero can't serve for that, as a mirrored window may
    // have a client area of no width.
    mirroredWidth = (w->exStyle & WS_EX_LAYOUTRTL) ? client.right - client.left : -1;
    return true;
}

}  // namespace

// Each point goes through screen coordinates, and a null or desktop handle stands for the screen
// with origin (0, 0). Both handles are resolved before any point is touched, so a failure leaves
// the array as it was. A null array still yields the offset.
extern "C" int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    Lock lock(uiLock());
    POINT fromOrigin{0, 0}, toOrigin{0, 0};
    int fromMirror = -1, toMirror = -1;
    if (from && from != GetDesktopWindow() && !clientFrame(from, fromOrigin, fromMirror))
        return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
    if (to && to != GetDesktopWindow() && !clientFrame(to, toOrigin, toMirror))
        return ps::fail(0, ERROR_INVALID_WINDOW_HANDLE);
    for (UINT i = 0; points && i < count; ++i) {
        POINT& p = points[i];
        // The - 1 makes the mirrored axis run over whole pixels. With origin 100 and width 200, x
        // = 0 maps to 299 and x = 199 to 100; the line for the target applies the same formula and
        // turns 299 back into 0.
        int sx = fromMirror >= 0 ? fromOrigin.x + fromMirror - 1 - p.x : fromOrigin.x + p.x;
        int sy = fromOrigin.y + p.y;
        p.x = toMirror >= 0 ? toOrigin.x + toMirror - 1 - sx : sx - toOrigin.x;
        p.y = sy - toOrigin.y;
    }
    int dx = fromOrigin.x - toOrigin.x, dy = fromOrigin.y - toOrigin.y;
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

extern "C" BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!point) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // The handle is checked here because MapWindowPoints takes null to mean the screen, and its
    // result of 0 can also mean that the two origins coincide.
    if (!IsWindow(hwnd)) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    MapWindowPoints(hwnd, nullptr, point, 1);
    return TRUE;
}

extern "C" BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!point) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!IsWindow(hwnd)) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    MapWindowPoints(nullptr, hwnd, point, 1);
    return TRUE;
}

// Goes the opposite way to clientRectInWindow, using the same frame and caption helpers so the two
// agree. For a sizing frame with a caption, {0, 0, 200, 100} becomes {-8, -31, 208, 108}, and a
// menu takes the top to -51. Scroll bars are not allowed for.
extern "C" BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    int border = frameWidth(style, exStyle);
    rect->left -= border;
    rect->right += border;
    rect->top -= border + captionHeight(style) + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->bottom += border;
    return TRUE;
}

extern "C" BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace {

// The deepest visible, enabled-or-not window under a screen point, starting from `candidates`.
HWND deepestAt(const std::vector<HWND>& candidates, POINT p)
{
    for (HWND hwnd : candidates) {
        Window* w = find(hwnd);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        RECT r = screenRect(*w);
        // Right and bottom edges are exclusive, so neighbours that share an edge don't both claim
        // a point. A child is reached only through a parent that contains the point, so parts of a
        // child outside its parent are not hit.
        if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
        if (HWND child = deepestAt(w->children, p)) return child;
        return hwnd;
    }
    return nullptr;
}

}  // namespace

extern "C" HWND WindowFromPoint(POINT point)
{
    Lock lock(uiLock());
    return deepestAt(state().topLevel, point);
}

// Takes a point in the parent's client coordinates and looks only at direct children, hidden ones
// included. A point outside the client area gives null, and one that hits no child gives the
// parent itself.
extern "C" HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    Lock lock(uiLock());
    Window* w = find(parent);
    if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    POINT origin = clientOrigin(*w);
    POINT screenPoint{point.x + origin.x, point.y + origin.y};
    RECT client = clientRectInWindow(*w);
    if (point.x < 0 || point.y < 0 || point.x >= client.right - client.left || point.y >= client.bottom - client.top)
        return nullptr;
    for (HWND child : w->children) {
        Window* c = find(child);
        RECT r = screenRect(*c);
        if (screenPoint.x >= r.left && screenPoint.x < r.right && screenPoint.y >= r.top && screenPoint.y < r.bottom)
            return child;
    }
    return parent;
}

extern "C" BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

extern "C" BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

extern "C" BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

extern "C" BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect) return FALSE;
    *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

extern "C" BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect) return FALSE;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

// A null rectangle counts as empty, and so does one whose edges meet or cross.
extern "C" BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

extern "C" BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    // Built in a local first, so dst may be the same rectangle as a or b. Rectangles that only
    // touch don't intersect: right edge 10 against left edge 10 leaves no width, and dst is
    // zeroed.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

extern "C" BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle is left out of the union; otherwise one at (0, 0) would stretch the
    // result to the origin.
    if (IsRectEmpty(a)) *dst = *b;
    else if (IsRectEmpty(b)) *dst = *a;
    else *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(dst);
}

extern "C" BOOL PtInRect(const RECT* rect, POINT p)
{
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

extern "C" BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
