// Painting: update regions and WM_PAINT, window DCs over each top-level window's backing bitmap, and
// the screen composed of them.
#include "ui/paint.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/errors.h"
#include "clock/blocking.h"
#include "clock/time.h"
#include "core_private.h"
#include "gdi/gdi.h"
#include "gdi/window_dc.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

// Tracks what each window must repaint and gives out the DCs to do it with. Every top-level window
// has one backing bitmap that its whole window tree draws into. Invalidating widens a window's
// update rectangle; takePaintMessage turns that into WM_PAINT, and BeginPaint clears it and
// returns a DC clipped to it. A DC stays in a shared table until ReleaseDC, and a screen DC is a
// picture composed from the backing bitmaps. The window lock guards both tables and the update
// state, and is released before messages are sent.
struct Backing {
    HBITMAP bitmap = nullptr;
    SIZE size{};
};

// Guarded by the window lock.
std::map<HWND, Backing>& backings()
{
    // Allocated once and never deleted, so no destructor runs at exit and late callers still find
    // the map.
    static auto* map = new std::map<HWND, Backing>;
    return *map;
}

// The DCs GetDC and BeginPaint handed out, with the bitmap a screen DC composed and owns.
std::map<HDC, HBITMAP>& windowDcs()
{
    // A null bitmap marks a window DC, whose pixels belong to the window's backing and must
    // outlive the DC.
    static auto* map = new std::map<HDC, HBITMAP>;
    return *map;
}

RECT unionOf(const RECT& a, const RECT& b)
{
    // The update area is one bounding rectangle, not a region: (0,0,10,10) and (50,50,60,60) merge
    // to (0,0,60,60), with the gap repainted too.
    RECT r;
    UnionRect(&r, &a, &b);
    return r;
}

RECT clientBox(const Window& w)
{
    RECT c = clientRectInWindow(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// Marks a window's rectangle (client coordinates; null for all of it) as needing paint, and the
// children below it, whose pixels lie in the same backing bitmap.
void invalidateLocked(Window& w, const RECT* rect, bool erase)
{
    RECT box = clientBox(w);
    RECT area = box;
    if (rect) IntersectRect(&area, rect, &box);
    // A rectangle wholly outside the client area marks nothing, and the recursion stops here for
    // that branch. A null rectangle always marks the window.
    if (rect && IsRectEmpty(&area)) return;
    w.update = w.needsPaint ? unionOf(w.update, area) : area;
    w.needsPaint = true;
    // Erase requests add up: a later call without erase does not cancel an earlier one that is
    // still pending.
    w.needsErase |= erase;
    RECT client = clientRectInWindow(w);
    POINT origin = clientOrigin(w);
    (void)client;
    for (HWND child : w.children) {
        Window* c = find(child);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        RECT childArea = area;
        POINT childOrigin = clientOrigin(*c);
        // Moves the area from this window's client coordinates to the child's by way of their
        // screen origins. With origins (100,100) and (130,120), the rectangle (40,30,60,50)
        // becomes (10,10,30,30); the recursive call then clips it to the child.
        OffsetRect(&childArea, origin.x - childOrigin.x, origin.y - childOrigin.y);
        invalidateLocked(*c, &childArea, erase);
    }
    ps::clock::notifyAll();
}

bool visibleLocked(const Window& w)
{
    // A window shows only if it and all its ancestors have WS_VISIBLE, so the style bit of the
    // window alone is not enough.
    for (const Window* v = &w; v; v = find(v->parent))
        if (!(v->style & WS_VISIBLE)) return false;
    return true;
}

Window* rootOf(Window* w)
{
    while (w && w->parent) w = find(w->parent);
    return w;
}

HBITMAP backingLocked(Window& top)
{
    // At least 1 by 1, so that a window with no area still gets a bitmap to select into a DC.
    SIZE size{std::max<LONG>(1, top.rect.right - top.rect.left), std::max<LONG>(1, top.rect.bottom - top.rect.top)};
    Backing& b = backings()[top.hwnd];
    if (b.bitmap && b.size.cx == size.cx && b.size.cy == size.cy) return b.bitmap;
    // A change of size replaces the bitmap without copying the old pixels, so the window has to be
    // painted again. A handle from an earlier call is no longer valid after that.
    if (b.bitmap) DeleteObject(b.bitmap);
    void* bits = nullptr;
    b.bitmap = ps::gdi::createDib32(size.cx, size.cy, &bits);
    b.size = size;
    return b.bitmap;
}

// A DC on the top-level bitmap, its origin at `origin` (bitmap pixels), `width` pixels wide and
// drawing limited to `visible`.
HDC makeDc(HBITMAP bitmap, POINT origin, HRGN visible, bool mirrored, int width)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    SelectObject(dc, bitmap);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    // A mirrored window's x axis runs from the right edge of its client area leftwards: x = 0 is
    // that edge and a rectangle at the left of the picture lands at its right. The DC mirrors within
    // the window's own columns, so a caller's SetLayout switches it off and on again alike.
    ps::gdi::setLayoutSpan(dc, origin.x, origin.x + width);
    if (mirrored) SetLayout(dc, LAYOUT_RTL);
    // The clip region is in device units, here bitmap pixels, so the viewport origin set above
    // does not shift it. The DC keeps its own copy, and the caller still owns `visible`.
    SelectClipRgn(dc, visible);
    return dc;
}

// The client area of `w` as it shows in its top-level bitmap: inside every ancestor's client area,
// less the children that clip (WS_CLIPCHILDREN) and, for `whole`, the frame included.
HRGN visibleRegion(const Window& w, const RECT& topRect, bool whole)
{
    auto toBitmap = [&](RECT r) {
        // Screen coordinates become bitmap pixels by taking off the top-level window's corner:
        // with the window at (200,100), screen point (230,150) is pixel (30,50).
        OffsetRect(&r, -topRect.left, -topRect.top);
        return r;
    };
    RECT area = whole ? screenRect(w) : RECT{};
    if (!whole) {
        POINT o = clientOrigin(w);
        RECT c = clientBox(w);
        area = RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
    }
    for (Window* a = find(w.parent); a; a = find(a->parent)) {
        POINT o = clientOrigin(*a);
        RECT c = clientBox(*a);
        RECT ac{o.x, o.y, o.x + c.right, o.y + c.bottom};
        // If an ancestor leaves nothing over, the area becomes empty and so does the region: the
        // DC is still made, but drawing through it changes no pixel.
        IntersectRect(&area, &area, &ac);
    }
    RECT bitmapArea = toBitmap(area);
    HRGN region = CreateRectRgn(bitmapArea.left, bitmapArea.top, bitmapArea.right, bitmapArea.bottom);
    if (w.style & WS_CLIPCHILDREN) {
        for (HWND child : w.children) {
            Window* c = find(child);
            if (!c || !(c->style & WS_VISIBLE)) continue;
            // The hole is the child's whole window rectangle, frame included, so the parent cannot
            // draw over the child's border either.
            RECT cr = toBitmap(screenRect(*c));
            HRGN hole = CreateRectRgn(cr.left, cr.top, cr.right, cr.bottom);
            CombineRgn(region, region, hole, RGN_DIFF);
            DeleteObject(hole);
        }
    }
    return region;
}

HDC windowDc(HWND hwnd, bool whole)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<HDC>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
    Window* top = rootOf(w);
    HBITMAP bitmap = backingLocked(*top);
    RECT topRect = top->rect;
    POINT origin;
    if (whole) {
        RECT r = screenRect(*w);
        origin = POINT{r.left - topRect.left, r.top - topRect.top};
    } else {
        POINT o = clientOrigin(*w);
        origin = POINT{o.x - topRect.left, o.y - topRect.top};
    }
    HRGN visible = visibleRegion(*w, topRect, whole);
    RECT area = whole ? screenRect(*w) : clientBox(*w);
    // Only client DCs are mirrored. With `whole` set, x = 0 stays at the left edge of the frame.
    HDC dc = makeDc(bitmap, origin, visible, !whole && (w->exStyle & WS_EX_LAYOUTRTL) != 0, area.right - area.left);
    DeleteObject(visible);
    if (dc) windowDcs()[dc] = nullptr;
    return dc;
}

HBRUSH classBrush(HBRUSH brush)
{
    // A class brush given as COLOR_x + 1 names a system colour.
    auto value = reinterpret_cast<ULONG_PTR>(brush);
    // The value 6, from COLOR_WINDOW + 1, gives the brush for index 5. Zero stays a null brush,
    // meaning no background, and larger values are taken as real handles.
    if (value > 0 && value <= 31) return GetSysColorBrush(static_cast<int>(value - 1));
    return brush;
}

}  // namespace

namespace ps::ui::detail {

void invalidateWindow(HWND hwnd, bool erase)
{
    Lock lock(uiLock());
    if (Window* w = find(hwnd)) invalidateLocked(*w, nullptr, erase);
}

std::optional<MSG> takePaintMessage(ThreadQueue& queue, HWND filter, UINT min, UINT max)
{
    // The range check comes first, so a filter that leaves out WM_PAINT skips the walk over the
    // windows.
    if ((min || max) && (WM_PAINT < min || WM_PAINT > max)) return std::nullopt;
    // Parents before children, so a child's transparent parts show its parent's fresh background.
    std::vector<HWND> pending(state().topLevel.rbegin(), state().topLevel.rend());
    std::vector<HWND> order;
    for (HWND top : state().topLevel) {
        std::vector<HWND> stack{top};
        while (!stack.empty()) {
            HWND h = stack.back();
            stack.pop_back();
            Window* w = find(h);
            // Skipping a hidden window here also skips its children, as they are never pushed. A
            // window of another thread is not reported, but its children are still visited.
            if (!w || !(w->style & WS_VISIBLE)) continue;
            if (w->tid == queue.tid && w->needsPaint) {
                bool matches = !filter || h == filter || isSelfOrDescendant(filter, h);
                // The value -1 asks for messages without a window, and a paint always has one.
                if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) matches = false;
                // needsPaint stays set, so the same window is reported again until BeginPaint or
                // ValidateRect clears it. A procedure that does neither keeps getting WM_PAINT.
                if (matches) return MSG{h, WM_PAINT, 0, 0, GetTickCount(), state().cursor, 0};
            }
            // Pushed in reverse so that the first child is popped, and so painted, first.
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
        }
    }
    return std::nullopt;
}

// Drops a top-level window's backing bitmap (it is being destroyed).
void dropBacking(HWND hwnd)
{
    auto it = backings().find(hwnd);
    if (it == backings().end()) return;
    DeleteObject(it->second.bitmap);
    backings().erase(it);
}

}  // namespace ps::ui::detail

namespace ps::ui {

HBITMAP backingBitmap(HWND topLevel)
{
    Lock lock(uiLock());
    Window* w = find(topLevel);
    // Only top-level windows own a bitmap; a child gives null. The result still belongs to the
    // window, so the caller must not delete it.
    if (!w || w->parent) return nullptr;
    return backingLocked(*w);
}

}  // namespace ps::ui

extern "C" BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    Lock lock(uiLock());
    if (!hwnd) {
        // Relies on the top-level list holding only live windows, as the result of find() is used
        // without a check. `rect` is ignored on this path.
        for (HWND top : state().topLevel) invalidateLocked(*find(top), nullptr, erase);
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    invalidateLocked(*w, rect, erase);
    return TRUE;
}

extern "C" BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    RECT box;
    // The region is reduced to its bounding box, so an L-shaped one also invalidates its empty
    // corner. A null region, or one whose box cannot be read, invalidates the whole client area.
    if (region && GetRgnBox(region, &box) != 0) return InvalidateRect(hwnd, &box, erase);
    return InvalidateRect(hwnd, nullptr, erase);
}

extern "C" BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // One rectangle cannot describe what is left after a partial validation, so only a rectangle
    // covering the whole update clears it. With (0,0,60,60) pending, (0,0,60,30) changes nothing
    // and (0,0,100,100) clears it all.
    if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                  rect->bottom >= w->update.bottom)) {
        w->needsPaint = false;
        w->needsErase = false;
        w->update = RECT{};
    }
    return TRUE;
}

extern "C" BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (rect) *rect = w->needsPaint ? w->update : RECT{};
    return w->needsPaint ? TRUE : FALSE;
}

extern "C" BOOL UpdateWindow(HWND hwnd)
{
    std::vector<HWND> order{hwnd};
    {
        Lock lock(uiLock());
        if (!find(hwnd)) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        // The list grows while it is walked, which gives all descendants level by level, parents
        // before children. It goes by index because insert may move the storage.
        for (size_t i = 0; i < order.size(); ++i)
            if (Window* w = find(order[i])) order.insert(order.end(), w->children.begin(), w->children.end());
    }
    for (HWND h : order) {
        bool needs;
        {
            Lock lock(uiLock());
            Window* w = find(h);
            // Checked again for each window just before its turn, since painting an earlier one
            // may have destroyed, hidden or validated it.
            needs = w && w->needsPaint && visibleLocked(*w);
        }
        if (needs) SendMessageW(h, WM_PAINT, 0, 0);
    }
    return TRUE;
}

extern "C" BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    // Invalidation comes before the update below, so one call with both flags marks the area and
    // paints it before returning. A region takes precedence over `rect`.
    if (flags & RDW_INVALIDATE) {
        if (region) InvalidateRgn(hwnd, region, (flags & RDW_ERASE) != 0);
        else InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
    return TRUE;
}

extern "C" HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    if (!paint) return ps::fail<HDC>(nullptr, ERROR_INVALID_PARAMETER);
    *paint = PAINTSTRUCT{};
    bool erase;
    RECT update;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail<HDC>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
        erase = w->needsErase;
        update = w->needsPaint ? w->update : RECT{};
        // Cleared before any drawing, so an InvalidateRect made while painting is kept and leads
        // to another WM_PAINT.
        w->needsPaint = false;
        w->needsErase = false;
        w->update = RECT{};
    }
    HDC dc = windowDc(hwnd, false);
    if (!dc) return nullptr;
    // With nothing pending, `update` is empty and the DC draws nothing. Code that wants to draw
    // outside WM_PAINT needs GetDC.
    IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
    paint->hdc = dc;
    paint->rcPaint = update;
    paint->fErase = erase ? TRUE : FALSE;
    // fErase stays TRUE when the handler returns 0, which tells the caller to fill the background
    // itself.
    if (erase && SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) paint->fErase = FALSE;
    return dc;
}

extern "C" BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (!paint) return FALSE;
    // Only the DC is given back here; the update state was already settled in BeginPaint.
    ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

extern "C" HDC GetDC(HWND hwnd)
{
    if (hwnd) return windowDc(hwnd, false);
    // The screen: every visible top-level bitmap, bottom of the z-order first, over the desktop colour.
    ps::ui::Screen s = ps::ui::screen();
    HDC screenDc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = ps::gdi::createDib32(s.width, s.height, &bits);
    SelectObject(screenDc, bitmap);
    RECT all{0, 0, s.width, s.height};
    FillRect(screenDc, &all, GetSysColorBrush(COLOR_DESKTOP));
    std::vector<std::pair<RECT, HBITMAP>> layers;
    {
        Lock lock(uiLock());
        // The list runs from front to back, so walking it in reverse copies the front window last,
        // over the others.
        for (auto it = state().topLevel.rbegin(); it != state().topLevel.rend(); ++it) {
            Window* w = find(*it);
            if (!w || !(w->style & WS_VISIBLE)) continue;
            layers.emplace_back(w->rect, backingLocked(*w));
        }
    }
    HDC source = CreateCompatibleDC(nullptr);
    for (auto& [rect, layer] : layers) {
        HGDIOBJ old = SelectObject(source, layer);
        BitBlt(screenDc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, SRCCOPY);
        // Puts the DC's own bitmap back, because a bitmap can be selected into only one DC at a
        // time and the layer belongs to its window.
        SelectObject(source, old);
    }
    DeleteDC(source);
    Lock lock(uiLock());
    // Recording the bitmap makes ReleaseDC delete it with the DC. The picture is a snapshot:
    // drawing on it does not reach any window.
    windowDcs()[screenDc] = bitmap;
    return screenDc;
}

extern "C" HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd) return GetDC(nullptr);
    return windowDc(hwnd, true);
}

extern "C" int ReleaseDC(HWND, HDC hdc)
{
    HBITMAP owned;
    {
        Lock lock(uiLock());
        auto it = windowDcs().find(hdc);
        // A DC that is not in the table, such as one already released, gives 0 and is left alone.
        if (it == windowDcs().end()) return 0;
        owned = it->second;
        windowDcs().erase(it);
    }
    // The DC goes first, as a bitmap should not be deleted while it is still selected into one.
    DeleteDC(hdc);
    if (owned) DeleteObject(owned);
    return 1;
}

namespace ps::ui::detail {

// DefWindowProcW's erase: the class brush over the client area.
LRESULT eraseBackground(HWND hwnd, HDC dc)
{
    HBRUSH brush;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return 0;
        brush = classBrush(w->cls->background);
    }
    // Returning 0 for a class without a brush reaches BeginPaint as "not erased", so fErase stays
    // set for the painting code.
    if (!brush) return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    // Fills the whole client rectangle, but a DC from BeginPaint is clipped to the update area, so
    // only that part changes.
    FillRect(dc, &client, brush);
    return 1;
}

}  // namespace ps::ui::detail
