// Snapshots: the tree repainted parents first into the top-level bitmap, the frame and caption drawn
// around it, then written as PNG through the GDI's writer.
#include "ui/snapshot.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "core/window_link.h"
#include "core/window_state.h"
#include "gdi/gdi.h"
#include "gdi/png.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"

namespace ps::ui {

namespace {

using namespace ps::ui::detail;

// Turns a live window tree into a PNG or a text description. snapshot checks its arguments, has
// repaint draw the frame and the visible windows at once, then writes the top-level window's
// backing bitmap, enlarged first when the scale is above 1. snapshotBytes takes the same path
// through a temporary file, and a hook set during static initialisation offers it to the window
// link. describeTree paints nothing, but multiplies its coordinates by the scale so that they
// match a picture taken at that scale.
std::vector<HWND> treeOrder(HWND top)
{
    std::vector<HWND> order{top};
    // The vector is both queue and result, giving breadth-first order: a top with children A and
    // B, where A holds A1, yields top, A, B, A1. The loop goes by index because push_back may move
    // the elements.
    for (size_t i = 0; i < order.size(); ++i)
        for (HWND c = GetWindow(order[i], GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) order.push_back(c);
    return order;
}

// The frame and caption, as the non-client area of a top-level window looks in the default scheme.
void drawFrame(HWND top)
{
    HDC dc = GetWindowDC(top);
    if (!dc) return;
    RECT window;
    GetWindowRect(top, &window);
    RECT r{0, 0, window.right - window.left, window.bottom - window.top};
    RECT client;
    GetClientRect(top, &client);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    // The window DC starts at the window's corner, so the client origin is made relative to it: a
    // window at 100,100 whose client area starts at 104,130 gives left 4 and topEdge 30.
    int left = origin.x - window.left, topEdge = origin.y - window.top;
    // Everything outside the client area: the frame colour, then a caption bar when there is one.
    HBRUSH frame = GetSysColorBrush(COLOR_3DFACE);
    // Four strips surround the client area without touching it. For a 200x100 window with a 192x66
    // client area at 4,30, they are the top 30 rows, 4 columns on either side, and rows 96 to 100
    // between those columns.
    RECT parts[4] = {{0, 0, r.right, topEdge}, {0, topEdge, left, r.bottom}, {left + client.right, topEdge, r.right, r.bottom},
                     {left, topEdge + client.bottom, left + client.right, r.bottom}};
    for (auto& p : parts) FillRect(dc, &p, frame);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    LONG_PTR style = GetWindowLongPtrW(top, GWL_STYLE);
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole value is compared; a
    // non-zero test would give a merely bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int caption = GetSystemMetrics(SM_CYCAPTION);
        RECT bar{left, topEdge - caption, left + client.right, topEdge};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
        int length = GetWindowTextLengthW(top);
        // One extra unit leaves room for the terminator GetWindowTextW writes; the resize below
        // drops it again.
        std::u16string title(static_cast<size_t>(length) + 1, u'\0');
        GetWindowTextW(top, title.data(), length + 1);
        title.resize(static_cast<size_t>(length));
        LOGFONTW lf{};
        // A negative height asks for 12-pixel characters rather than a 12-pixel line cell.
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        ps::copyTruncated(lf.lfFaceName, 32, u"Segoe UI");
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        RECT text{bar.left + 8, bar.top, bar.right - 30, bar.bottom};
        DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (style & WS_SYSMENU) {
            // The close box: a cross at the right of the caption.
            RECT box{bar.right - 26, bar.top + 4, bar.right - 8, bar.bottom - 4};
            // Each step sets one pixel on both diagonals and stops at the shorter side: a 23-pixel
            // caption gives a box 18 wide and 15 high, so 15 steps.
            for (int i = 0; i < box.right - box.left && i < box.bottom - box.top; ++i) {
                RECT a{box.left + i, box.top + i, box.left + i + 1, box.top + i + 1};
                RECT b{box.right - 1 - i, box.top + i, box.right - i, box.top + i + 1};
                FillRect(dc, &a, GetSysColorBrush(COLOR_CAPTIONTEXT));
                FillRect(dc, &b, GetSysColorBrush(COLOR_CAPTIONTEXT));
            }
        }
        // The font must be out of the DC before it is deleted.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ReleaseDC(top, dc);
}

// Paints the whole tree now: every window invalidated, then WM_PAINT parents first.
void repaint(HWND top)
{
    bool wasVisible;
    {
        // The lock covers only the style change and is released before painting, which runs window
        // procedures. Setting the bit directly shows nothing and sends no messages, yet lets the
        // children pass IsWindowVisible, which also looks at their ancestors.
        Lock lock(uiLock());
        Window* w = find(top);
        if (!w) return;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        w->style |= WS_VISIBLE;  // a hidden window is painted as if it were shown
    }
    drawFrame(top);
    InvalidateRect(top, nullptr, TRUE);
    for (HWND h : treeOrder(top))
        if (IsWindowVisible(h)) SendMessageW(h, WM_PAINT, 0, 0);
    if (!wasVisible) {
        Lock lock(uiLock());
        // Looked up again because a paint handler may have destroyed the window meanwhile.
        if (Window* w = find(top)) w->style &= ~WS_VISIBLE;
    }
}

// The caller owns the returned bitmap and must delete it; the source is only read.
HBITMAP scaled(HBITMAP source, int scale)
{
    BITMAP info{};
    GetObjectW(source, sizeof info, &info);
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    // Compatible with the window's own bitmap, not with the DC's initial one-bit bitmap, so the
    // enlarged picture keeps its colours.
    HGDIOBJ oldFrom = SelectObject(from, source);
    HBITMAP big = CreateCompatibleBitmap(from, info.bmWidth * scale, info.bmHeight * scale);
    HGDIOBJ oldTo = SelectObject(to, big);
    StretchBlt(to, 0, 0, info.bmWidth * scale, info.bmHeight * scale, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    return big;
}

const bool kHookInstalled = [] {
    ps::ui::detail::link::snapshotHook() = [](HWND hwnd) { return snapshotBytes(hwnd); };
    return true;
}();

}  // namespace

bool snapshot(HWND topLevel, const std::filesystem::path& png, int scale)
{
    // The parent is tested, not the owner, so an owned dialog qualifies while a child control is
    // refused.
    if (!IsWindow(topLevel) || GetAncestor(topLevel, GA_PARENT) != GetDesktopWindow())
        return fail(false, ERROR_INVALID_WINDOW_HANDLE);
    if (scale < 1 || scale > 8) return fail(false, ERROR_INVALID_PARAMETER);
    repaint(topLevel);
    // This bitmap belongs to the window and is not deleted here, unlike the enlarged copy below.
    HBITMAP bitmap = backingBitmap(topLevel);
    if (!bitmap) return fail(false, ERROR_INVALID_WINDOW_HANDLE);
    if (scale == 1) return ps::gdi::writePng(bitmap, png);
    HBITMAP big = scaled(bitmap, scale);
    bool ok = ps::gdi::writePng(big, png);
    DeleteObject(big);
    return ok;
}

std::string snapshotBytes(HWND topLevel, int scale)
{
    // mkstemp overwrites the six X's in place, so this must be a writable array.
    char name[] = "/tmp/printsuite-snapshot-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) return {};
    ::close(fd);
    std::string bytes;
    // On failure the result stays empty, which is the caller's only sign of it, and the temporary
    // file is still removed.
    if (snapshot(topLevel, name, scale)) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    std::remove(name);
    return bytes;
}

std::string snapshotOfAnyProcess(HWND topLevel)
{
    return isForeign(topLevel) ? link::snapshot(topLevel) : snapshotBytes(topLevel);
}

std::vector<TopLevelWindow> topLevelWindows()
{
    std::vector<TopLevelWindow> out;
    for (auto& w : link::allWindows()) out.push_back(TopLevelWindow{w.hwnd, w.pid, w.className, w.title, w.visible});
    return out;
}

std::vector<std::string> describeTree(HWND topLevel, int scale)
{
    std::vector<std::string> lines;
    RECT origin;
    GetWindowRect(topLevel, &origin);
    // A std::function, so that the lambda can call itself by name; children follow their parent
    // directly, indented two more spaces.
    std::function<void(HWND, int)> walk = [&](HWND hwnd, int depth) {
        WCHAR cls[128];
        int n = GetClassNameW(hwnd, cls, 128);
        RECT r;
        GetWindowRect(hwnd, &r);
        int length = GetWindowTextLengthW(hwnd);
        std::u16string text(static_cast<size_t>(length) + 1, u'\0');
        GetWindowTextW(hwnd, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        std::string quoted;
        for (char c : ps::to_utf8(text)) quoted += c == '"' ? std::string("\\\"") : c == '\n' ? std::string("\\n") : std::string(1, c);
        // Rectangles are relative to the top-level window, then scaled: with the window at 100,50
        // and scale 2, a child from 110,70 to 160,90 prints as rect=20,40,120,80.
        lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + ps::to_utf8(std::u16string_view(cls, static_cast<size_t>(std::max(n, 0)))) +
                        ps::format(" id=%d rect=%d,%d,%d,%d style=0x%08x \"", GetDlgCtrlID(hwnd), (r.left - origin.left) * scale,
                                   (r.top - origin.top) * scale, (r.right - origin.left) * scale, (r.bottom - origin.top) * scale,
                                   static_cast<unsigned>(GetWindowLongPtrW(hwnd, GWL_STYLE))) +
                        quoted + "\"");
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) walk(c, depth + 1);
    };
    walk(topLevel, 0);
    return lines;
}

}  // namespace ps::ui
