// "tooltips_class32": tools (a window or a rectangle of one) whose tip shows once the pointer has
// rested on them for the initial delay on the clock, and pops after the auto-pop delay, on a click
// or when the pointer leaves. Mouse messages reach the tooltip by TTM_RELAYEVENT, or, for a tool
// added with TTF_SUBCLASS, straight from the tool window.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "base/errors.h"
#include "comctl_private.h"
#include "core/control_base.h"
#include "core/window_state.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// The platform's delays follow the double-click time (500 ms): the tip shows after it, pops after
// ten times it, and moving to the next tool while one shows takes a fifth of it.
constexpr int kDoubleClickTime = 500;
// Separate ids let WM_TIMER tell the two waits apart. Setting a timer again under the same id
// replaces the pending one.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

// One registered tool. The pair of hwnd and id identifies it in findTool, and notifications about
// it go to hwnd.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    // In client coordinates of hwnd, and not consulted for hit testing when TTF_IDISHWND makes the
    // tool a whole window.
    RECT rect{};
    HINSTANCE instance = nullptr;
    std::u16string text;
    bool callback = false;  // LPSTR_TEXTCALLBACKW: the tool's window answers TTN_GETDISPINFOW
    LPARAM param = 0;

    // The window whose mouse messages concern this tool. With TTF_IDISHWND, id is itself a window
    // handle and hwnd is the window to notify.
    HWND window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
};

// State of one tooltip window. relay sets current and starts the show timer, show displays the tip
// and starts the pop timer, and pop hides it. Since pop leaves current alone, a tip that timed out
// stays hidden while the pointer remains on the same tool.
struct Tooltip {
    FontHolder font;
    std::vector<Tool> tools;
    bool active = true;
    int initial = kDoubleClickTime;
    int autoPop = kDoubleClickTime * 10;
    int reshow = kDoubleClickTime / 5;
    // A positive value turns on word wrapping at that width; otherwise the tip is a single line.
    int maxWidth = -1;
    // CLR_DEFAULT is resolved to the system colour when painting or answering a query, so the tip
    // follows a change of system colours.
    COLORREF background = CLR_DEFAULT;
    COLORREF textColour = CLR_DEFAULT;
    // Index into tools, or -1 for none. Removing a tool has to adjust it.
    int current = -1;  // the tool under the pointer
    bool shown = false;
};

// Tool windows whose mouse messages go to tooltips (TTF_SUBCLASS), with the tooltips that want them.
std::mutex g_subclassLock;
// Maps a tool window to its tooltips, guarded by g_subclassLock. One window may serve several
// tooltips, hence the multimap.
std::multimap<HWND, HWND> g_subclassed;
// Zero until the first TTF_SUBCLASS tool installs the spy, which all tooltips then share. Also
// read and written under g_subclassLock.
int g_relaySpy = 0;

bool isMouseMessage(UINT message)
{
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
           message == WM_RBUTTONUP || message == WM_MBUTTONDOWN || message == WM_MBUTTONUP || message == WM_LBUTTONDBLCLK ||
           message == WM_NCMOUSEMOVE;
}

// Called for messages in general, so it filters first and then looks up the tooltips registered
// for this window.
void relayFromSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!isMouseMessage(message)) return;
    std::vector<HWND> tips;
    {
        // The targets are copied and the lock released before sending. Handling the relay can
        // notify the tool's window, which may add or delete tools and so take this same
        // non-recursive mutex.
        std::lock_guard guard(g_subclassLock);
        auto [from, to] = g_subclassed.equal_range(hwnd);
        for (auto it = from; it != to; ++it) tips.push_back(it->second);
    }
    for (HWND tip : tips) {
        MSG msg{hwnd, message, wParam, lParam, 0, {}, 0};
        // An earlier tooltip's notifications may have destroyed a later one in the copied list.
        if (IsWindow(tip)) SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
}

void subclass(HWND tip, HWND tool)
{
    std::lock_guard guard(g_subclassLock);
    if (!g_relaySpy) g_relaySpy = addSpy(relayFromSubclass);
    auto [from, to] = g_subclassed.equal_range(tool);
    // Several tools in one window need a single entry per tooltip; duplicates would relay each
    // message more than once.
    if (std::none_of(from, to, [&](auto& entry) { return entry.second == tip; })) g_subclassed.emplace(tool, tip);
}

void unsubclass(HWND tip, HWND tool)
{
    std::lock_guard guard(g_subclassLock);
    auto [from, to] = g_subclassed.equal_range(tool);
    for (auto it = from; it != to;) it = (!tool || it->second == tip) ? g_subclassed.erase(it) : std::next(it);
}

// Runs on WM_DESTROY, so the map keeps no handle that the system could later give to another
// window. The tooltip is the value and not the key, so the whole map is scanned.
void forgetTooltip(HWND tip)
{
    std::lock_guard guard(g_subclassLock);
    std::erase_if(g_subclassed, [&](auto& entry) { return entry.second == tip; });
}

// A null info gives -1, so callers that test the result first can then use info without a check of
// their own.
int findTool(const Tooltip& t, const TTTOOLINFOW* info)
{
    if (!info) return -1;
    for (size_t i = 0; i < t.tools.size(); ++i)
        if (t.tools[i].hwnd == info->hwnd && t.tools[i].id == info->uId) return static_cast<int>(i);
    return -1;
}

void setToolText(Tool& tool, const TTTOOLINFOW* info)
{
    tool.instance = info->hinst;
    // The callback marker is a special pointer value, not a string, so it has to be recognised
    // before anything reads through lpszText. A null text leaves the tool with empty text, which
    // shows no tip.
    tool.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
    tool.text.clear();
    if (tool.callback || !info->lpszText) return;
    // A text that is a resource id comes from the tool's module.
    if (IS_INTRESOURCE(info->lpszText)) {
        WCHAR buffer[512];
        // A failed load returns 0 and leaves the text empty. A string longer than 511 characters
        // is cut to fit the buffer with its terminator.
        int n = LoadStringW(info->hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info->lpszText)), buffer, 512);
        tool.text.assign(buffer, static_cast<size_t>(std::max(n, 0)));
        return;
    }
    tool.text = info->lpszText;
}

// The tool under a point of a window's client area, or -1.
int toolAt(const Tooltip& t, HWND hwnd, POINT p)
{
    // Tools are tried in the order they were added and the first match wins. Right and bottom
    // edges lie outside: a rectangle from 0 to 10 contains 9 but not 10.
    for (size_t i = 0; i < t.tools.size(); ++i) {
        const Tool& tool = t.tools[i];
        if (tool.flags & TTF_IDISHWND) {
            if (tool.window() == hwnd) return static_cast<int>(i);
        } else if (tool.hwnd == hwnd && p.x >= tool.rect.left && p.x < tool.rect.right && p.y >= tool.rect.top &&
                   p.y < tool.rect.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The tip's text: the tool's own, or what its window answers to TTN_GETDISPINFOW.
std::u16string tipText(HWND hwnd, const Tool& tool)
{
    if (!tool.callback) return tool.text;
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = hwnd;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_GETDISPINFOW;
    // Starts at the zeroed szText, so a window that ignores the notification yields empty text.
    info.lpszText = info.szText;
    info.hinst = tool.instance;
    info.uFlags = tool.flags;
    info.lParam = tool.param;
    // Sent and not posted, because the answer is read from this local structure straight
    // afterwards.
    SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    if (!info.lpszText) return {};
    if (IS_INTRESOURCE(info.lpszText)) {
        WCHAR buffer[512];
        // Uses info.hinst and not tool.instance, since the window may have named another module in
        // its answer.
        int n = LoadStringW(info.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)), buffer, 512);
        return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
    }
    // The answer may point into szText, which must stay terminated within its 80 characters.
    if (info.lpszText == info.szText) {
        info.szText[79] = 0;
        return info.szText;
    }
    return info.lpszText;
}

void notifyTool(HWND hwnd, const Tool& tool, UINT code)
{
    NMHDR n{hwnd, tool.id, code};
    SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&n));
}

void pop(HWND hwnd, Tooltip& t)
{
    // Both timers stop even when nothing is shown, which also cancels a tip still waiting for its
    // delay.
    KillTimer(hwnd, kShowTimer);
    KillTimer(hwnd, kPopTimer);
    if (!t.shown) return;
    // Cleared before the notification, so a TTN_POP handler that causes another pop finds nothing
    // shown and no second TTN_POP follows.
    t.shown = false;
    ShowWindow(hwnd, SW_HIDE);
    if (t.current >= 0 && t.current < static_cast<int>(t.tools.size())) notifyTool(hwnd, t.tools[static_cast<size_t>(t.current)], TTN_POP);
}

// Measures with the same font and wrapping rule that paint uses. The extra 8 and 6 pixels are
// paint's margins of 4 and 3 on both sides: text of 100 by 16 gives a window of 108 by 22.
SIZE measure(HWND hwnd, Tooltip& t, const std::u16string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = t.font.select(dc);
    RECT r{0, 0, t.maxWidth > 0 ? t.maxWidth : 4000, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | (t.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.c_str(), -1, &r, format);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return SIZE{r.right - r.left + 8, r.bottom - r.top + 6};
}

void show(HWND hwnd, Tooltip& t)
{
    // Windows timers repeat until killed, and the initial delay should fire once.
    KillTimer(hwnd, kShowTimer);
    if (!t.active || t.current < 0 || t.current >= static_cast<int>(t.tools.size())) return;
    // A copy, because the notifications below run the application's code, which may add or delete
    // tools and so move or remove the element in the vector.
    Tool tool = t.tools[static_cast<size_t>(t.current)];
    std::u16string text = tipText(hwnd, tool);
    // A tool without text shows no tip.
    if (text.empty()) return;
    // paint reads the window text, so it must be stored before the tip appears.
    SetWindowTextW(hwnd, text.c_str());
    SIZE size = measure(hwnd, t, text);
    POINT at;
    GetCursorPos(&at);
    notifyTool(hwnd, tool, TTN_SHOW);
    // Placed 20 pixels below the pointer. SWP_NOACTIVATE here and SW_SHOWNOACTIVATE below leave
    // the active window as it is.
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y + 20, size.cx, size.cy, SWP_NOACTIVATE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    t.shown = true;
    SetTimer(hwnd, kPopTimer, static_cast<UINT>(t.autoPop), nullptr);
}

void relay(HWND hwnd, Tooltip& t, const MSG& msg)
{
    if (!t.active) return;
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE) {
        // A click withdraws the tip; the next rest on the tool brings it back.
        pop(hwnd, t);
        // Forgetting the tool makes the next move look like an arrival, which starts the timer
        // again.
        t.current = -1;
        return;
    }
    int tool = toolAt(t, msg.hwnd, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
    // Moving about within one tool neither restarts the delay nor hides the tip.
    if (tool == t.current) return;
    // Read before pop clears it. It selects the shorter reshow delay when a tip was up: by default
    // 100 ms instead of 500.
    bool wasShown = t.shown;
    pop(hwnd, t);
    // Set after pop, which needs the old index to send TTN_POP to the tool being left.
    t.current = tool;
    if (tool >= 0) SetTimer(hwnd, kShowTimer, static_cast<UINT>(wasShown ? t.reshow : t.initial), nullptr);
}

void paint(HWND hwnd, Tooltip& t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(t.background == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t.background);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ old = t.font.select(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, t.textColour == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t.textColour);
    RECT text{r.left + 4, r.top + 3, r.right - 4, r.bottom - 3};
    std::u16string shown = windowText(hwnd);
    // Wrapping must match the format in measure, or the text would not fit the size chosen there.
    DrawTextW(dc, shown.c_str(), -1, &text, DT_NOPREFIX | (t.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

LRESULT copyToolInfo(const Tool& tool, TTTOOLINFOW* info)
{
    info->uFlags = tool.flags;
    info->rect = tool.rect;
    info->hinst = tool.instance;
    info->lParam = tool.param;
    // The caller's text buffer, when it gives one, is at least 80 characters by the platform's rule.
    if (info->lpszText && !IS_INTRESOURCE(info->lpszText) && info->lpszText != LPSTR_TEXTCALLBACKW) {
        // 79 characters and the terminator fill the 80 promised; longer text is cut.
        size_t n = std::min<size_t>(tool.text.size(), 79);
        std::copy_n(tool.text.begin(), n, info->lpszText);
        info->lpszText[n] = 0;
    } else if (tool.callback) {
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return TRUE;
}

LRESULT handle(HWND hwnd, Tooltip& t, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (t.font.handle(message, wParam, result, hwnd, lParam)) return result;
    switch (message) {
    case TTM_ADDTOOLW: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        // Accepts the older, shorter structure that ends before lParam. The field is read further
        // down only if cbSize covers it.
        if (!info || info->cbSize < offsetof(TTTOOLINFOW, lParam)) return FALSE;
        Tool tool;
        tool.flags = info->uFlags;
        tool.hwnd = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.param = info->cbSize >= offsetof(TTTOOLINFOW, lpReserved) ? info->lParam : 0;
        setToolText(tool, info);
        // Adding a tool with a known hwnd and id replaces it in place, so indexes, current
        // included, stay valid.
        if (int existing = findTool(t, info); existing >= 0) t.tools[static_cast<size_t>(existing)] = tool;
        else t.tools.push_back(tool);
        if ((tool.flags & TTF_SUBCLASS) && tool.window()) subclass(hwnd, tool.window());
        return TRUE;
    }
    case TTM_DELTOOLW: {
        int at = findTool(t, reinterpret_cast<const TTTOOLINFOW*>(lParam));
        if (at < 0) return 0;
        // Done before the erase, while pop can still find the tool for TTN_POP. Removing an
        // earlier tool shifts the rest down: with current 3, deleting index 1 makes it 2, the same
        // tool.
        if (at == t.current) {
            pop(hwnd, t);
            t.current = -1;
        } else if (at < t.current) {
            --t.current;
        }
        // Needs the tool's flags and window, so it also comes before the erase.
        if (t.tools[static_cast<size_t>(at)].flags & TTF_SUBCLASS) unsubclass(hwnd, t.tools[static_cast<size_t>(at)].window());
        t.tools.erase(t.tools.begin() + at);
        return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t.tools.size());
    case TTM_NEWTOOLRECTW: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        int at = findTool(t, info);
        if (at >= 0) t.tools[static_cast<size_t>(at)].rect = info->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        int at = findTool(t, info);
        if (at < 0) return 0;
        setToolText(t.tools[static_cast<size_t>(at)], info);
        // A tip being shown takes the new text at once.
        if (t.shown && at == t.current) {
            std::u16string text = tipText(hwnd, t.tools[static_cast<size_t>(at)]);
            SetWindowTextW(hwnd, text.c_str());
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case TTM_GETTOOLINFOW: {
        auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
        int at = findTool(t, info);
        return at < 0 ? FALSE : copyToolInfo(t.tools[static_cast<size_t>(at)], info);
    }
    case TTM_SETTOOLINFOW: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        int at = findTool(t, info);
        if (at < 0) return 0;
        Tool& tool = t.tools[static_cast<size_t>(at)];
        // hwnd and id are the lookup key and stay unchanged; the other fields are replaced from
        // the caller's structure.
        tool.flags = info->uFlags;
        tool.rect = info->rect;
        tool.param = info->lParam;
        setToolText(tool, info);
        return 0;
    }
    case TTM_GETTEXTW: {
        auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
        int at = findTool(t, info);
        if (at < 0 || !info->lpszText) return 0;
        std::u16string text = tipText(hwnd, t.tools[static_cast<size_t>(at)]);
        // wParam is the buffer's size in characters; 0 means the older rule of 80.
        size_t room = wParam ? wParam : 80;
        // room is at least 1, so the subtraction cannot wrap. With room 5 and ten characters of
        // text, 4 are copied, the terminator follows and 4 is returned.
        size_t n = std::min(text.size(), room - 1);
        std::copy_n(text.begin(), n, info->lpszText);
        info->lpszText[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case TTM_RELAYEVENT:
        if (auto* msg = reinterpret_cast<const MSG*>(lParam)) relay(hwnd, t, *msg);
        return 0;
    case TTM_ACTIVATE:
        t.active = wParam != 0;
        if (!t.active) {
            pop(hwnd, t);
            // Lets the first move after reactivation start the delay, even on the same tool.
            t.current = -1;
        }
        return 0;
    // current is kept, so the tip does not return until the pointer changes tool or a click resets
    // it.
    case TTM_POP: pop(hwnd, t); return 0;
    case TTM_SETDELAYTIME: {
        // -1 (or any negative) restores the default; TTDT_AUTOMATIC sets all three from one value.
        int ms = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        bool reset = ms < 0;
        switch (static_cast<int>(wParam)) {
        case TTDT_AUTOMATIC: {
            // A base of 200 gives 200 ms before showing, 2000 ms before popping and 40 ms between
            // tools.
            int base = reset ? kDoubleClickTime : ms;
            t.initial = base;
            t.autoPop = base * 10;
            t.reshow = base / 5;
            break;
        }
        case TTDT_INITIAL: t.initial = reset ? kDoubleClickTime : ms; break;
        case TTDT_AUTOPOP: t.autoPop = reset ? kDoubleClickTime * 10 : ms; break;
        case TTDT_RESHOW: t.reshow = reset ? kDoubleClickTime / 5 : ms; break;
        default: break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (static_cast<int>(wParam)) {
        case TTDT_INITIAL: return t.initial;
        case TTDT_AUTOPOP: return t.autoPop;
        case TTDT_RESHOW: return t.reshow;
        default: return 0;
        }
    case TTM_SETMAXTIPWIDTH: {
        int old = t.maxWidth;
        // Used the next time a tip is measured; the old limit is returned.
        t.maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: return t.maxWidth;
    case TTM_SETTIPBKCOLOR: t.background = static_cast<COLORREF>(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPBKCOLOR: return t.background == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t.background;
    case TTM_SETTIPTEXTCOLOR: t.textColour = static_cast<COLORREF>(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPTEXTCOLOR: return t.textColour == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t.textColour;
    case WM_TIMER:
        if (wParam == kShowTimer) show(hwnd, t);
        else if (wParam == kPopTimer) pop(hwnd, t);
        return 0;
    // Lets mouse input fall through to the window beneath, so a tip under the pointer does not
    // take it away from the tool.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: paint(hwnd, t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: forgetTooltip(hwnd); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT tooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Tooltip, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
