// The UI script runner: steps taken in order by whichever thread of the process can run them, each
// when that thread's message loop goes idle.
#include "ui/ui_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "base/debug.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "clock/time.h"
#include "core/core_private.h"
#include "fs/paths.h"
#include "sync/thread.h"
#include "ui/common_controls.h"
#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/propsheet.h"
#include "ui/images.h"
#include "gdi/gdi.h"
#include "gdi/png.h"
#include "ui/message_loop.h"
#include "ui/message_queue.h"
#include "ui/snapshot.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace ps::ui::script {

namespace {

// Longer than a tooltip's initial delay (the double-click time, 500 ms).
constexpr ULONGLONG kHoverMs = 600;

// One script per process. Steps leave the list in order; a step that acts on a window is taken only
// by the window's own thread, so it runs inside that thread's loop, as input would.
struct Runner {
    std::mutex lock;
    std::string name;
    std::vector<Step> steps;
    size_t next = 0;
    HWND current = nullptr;                 // the window the last `wait` found
    std::optional<ULONGLONG> stepStarted;   // clock time when the waiting step was first tried
};

Runner& runner()
{
    static Runner* r = new Runner;  // lives as long as any thread might go idle
    return *r;
}

thread_local detail::ThreadQueue* t_attachedQueue = nullptr;
thread_local UINT_PTR t_ticker = 0;
thread_local UINT t_tickerPeriod = 0;

[[noreturn]] void fail(const Step& step, const std::string& what)
{
    std::string line;
    {
        std::lock_guard guard(runner().lock);
        line = "ui script: " + runner().name + ":" + std::to_string(step.line) + ": " + what + "\n";
    }
    ps::debug::write(line);
    std::fputs(line.c_str(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(kFailedExitCode);
}

bool ownedHere(HWND hwnd) { return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId(); }

// The window a step acts on, from this thread's point of view: the window the last `wait` found while
// it still takes input, else the thread's innermost modal dialog or its active window. Null when the
// step is for another thread (then `other` names it) or nothing is there yet.
HWND targetHere(HWND current, DWORD& other)
{
    other = 0;
    if (current && IsWindow(current) && IsWindowEnabled(current)) {
        if (ownedHere(current)) return current;
        other = GetWindowThreadProcessId(current, nullptr);
        return nullptr;
    }
    return test::activeDialog();
}

bool searchChildren(HWND parent, int id, HWND& found)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id && IsWindowVisible(child)) {
            found = child;
            return true;
        }
        if (searchChildren(child, id, found)) return true;
    }
    return false;
}

// A control by id: a child of the window first, else anywhere below it (the pages of a sheet), else
// anywhere in its top-level window (a sheet's buttons, seen from one of its pages).
HWND findControl(HWND window, int id)
{
    if (HWND direct = GetDlgItem(window, id)) return direct;
    HWND found = nullptr;
    if (searchChildren(window, id, found)) return found;
    HWND root = GetAncestor(window, GA_ROOT);
    if (root && root != window) searchChildren(root, id, found);
    return found;
}

bool hasTemplate(HWND hwnd, int id)
{
    if (IsWindowVisible(hwnd) && test::templateId(hwnd) == id) return true;
    return false;
}

HWND findDialog(int id)
{
    for (HWND dialog : ps::ui::modalDialogs())
        if (hasTemplate(dialog, id)) return dialog;
    struct Search {
        int id;
        HWND found = nullptr;
    } search{id};
    auto visit = [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (hasTemplate(hwnd, s->id)) {
            s->found = hwnd;
            return FALSE;
        }
        return TRUE;
    };
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    // Pages of a property sheet are child dialogs.
    for (auto& w : ps::ui::topLevelWindows()) {
        if (w.pid != static_cast<DWORD>(::getpid()) || !IsWindow(w.hwnd)) continue;
        EnumChildWindows(w.hwnd, visit, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
    }
    return nullptr;
}

std::string utf8(const std::u16string& s) { return ps::to_utf8(s); }

std::string quote(const std::u16string& s) { return "\"" + utf8(s) + "\""; }

// A JSON string: quotes, backslashes and control characters escaped.
std::string json(const std::u16string& s)
{
    std::string out = "\"";
    for (char c : utf8(s)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::u16string className(HWND hwnd)
{
    WCHAR cls[64]{};
    GetClassNameW(hwnd, cls, 64);
    return cls;
}

// The `state` line of a control: text, enabled, visible, check state, read-only, selection, list items
// with their data, and the resource id of a picture or icon set into it (0 when none is known).
std::string stateLine(int id, HWND c)
{
    const std::u16string cls = className(c);
    const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
    long long sel = -1;
    std::string items = "[";
    auto list = [&](UINT count, UINT textLen, UINT text, UINT data, UINT cursel) {
        sel = static_cast<long long>(SendMessageW(c, cursel, 0, 0));
        LRESULT n = SendMessageW(c, count, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            LRESULT len = SendMessageW(c, textLen, static_cast<WPARAM>(i), 0);
            std::u16string item(len > 0 ? static_cast<size_t>(len) + 1 : 1, u'\0');
            if (len > 0) SendMessageW(c, text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
            item.resize(len > 0 ? static_cast<size_t>(len) : 0);
            if (i) items += ",";
            items += "[" + json(item) + "," + std::to_string(static_cast<long long>(SendMessageW(c, data, static_cast<WPARAM>(i), 0))) + "]";
        }
    };
    if (cls == u"ComboBox") list(CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETITEMDATA, CB_GETCURSEL);
    else if (cls == u"ListBox") list(LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETITEMDATA, LB_GETCURSEL);
    else if (cls == TRACKBAR_CLASSW) sel = static_cast<long long>(SendMessageW(c, TBM_GETPOS, 0, 0));
    else if (cls == UPDOWN_CLASSW) sel = static_cast<long long>(static_cast<SHORT>(LOWORD(SendMessageW(c, UDM_GETPOS, 0, 0))));
    items += "]";
    long long image = 0;
    if (cls == u"Static") {
        HANDLE picture = reinterpret_cast<HANDLE>(SendMessageW(c, STM_GETIMAGE, IMAGE_BITMAP, 0));
        if (!picture) picture = reinterpret_cast<HANDLE>(SendMessageW(c, STM_GETICON, 0, 0));
        image = picture ? ps::ui::resourceIdOfImage(picture) : 0;
    }
    const bool readOnly = cls == u"Edit" && (style & ES_READONLY);
    return "{\"id\":" + std::to_string(id) + ",\"text\":" + json(test::text(c)) +
           ",\"enabled\":" + (IsWindowEnabled(c) ? "true" : "false") + ",\"visible\":" + (IsWindowVisible(c) ? "true" : "false") +
           ",\"checked\":" + std::to_string(test::checkState(c)) + ",\"readonly\":" + (readOnly ? "true" : "false") +
           ",\"sel\":" + std::to_string(sel) + ",\"items\":" + items + ",\"image\":" + std::to_string(image) + "}";
}

// WM_DRAWITEM of an owner-drawn control into a white 32-bit bitmap of its size, written as PNG; prints
// the resource ids of the pictures the handler loaded.
void drawItem(const Step& step, HWND c)
{
    DWORD error = 0;
    auto path = ps::fs::toHostPath(step.text, &error);
    if (!path) fail(step, "cannot write to " + utf8(step.text) + " (error " + std::to_string(error) + ")");
    RECT r{};
    GetClientRect(c, &r);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = std::max<LONG>(r.right, 1);
    info.bmiHeader.biHeight = -std::max<LONG>(r.bottom, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!bitmap || !dc) fail(step, "no bitmap for control " + std::to_string(step.id));
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, info.bmiHeader.biWidth, -info.bmiHeader.biHeight, WHITENESS);
    const std::u16string cls = className(c);
    DRAWITEMSTRUCT item{};
    item.CtlType = cls == u"Button" ? ODT_BUTTON : cls == u"ComboBox" ? ODT_COMBOBOX : cls == u"ListBox" ? ODT_LISTBOX : ODT_STATIC;
    item.CtlID = static_cast<UINT>(step.id);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = c;
    item.hDC = dc;
    item.rcItem = r;
    std::string pictures;
    {
        ps::ui::ImageLoadLog loaded;
        SendMessageW(GetParent(c), WM_DRAWITEM, static_cast<WPARAM>(step.id), reinterpret_cast<LPARAM>(&item));
        for (WORD id : loaded.ids()) pictures += (pictures.empty() ? "" : ",") + std::to_string(id);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    const bool written = ps::gdi::writePng(bitmap, *path);
    DeleteObject(bitmap);
    if (!written) fail(step, "cannot write to " + utf8(step.text) + " (error " + std::to_string(GetLastError()) + ")");
    std::printf("{\"draw\":%d,\"pictures\":[%s]}\n", step.id, pictures.c_str());
    std::fflush(stdout);
}

// Runs one window step on this thread.
void act(const Step& step, HWND target)
{
    auto control = [&]() {
        HWND c = findControl(target, step.id);
        if (!c) fail(step, "no control " + std::to_string(step.id));
        return c;
    };
    auto editOf = [&](HWND c) {
        // A combo box's edit field takes the text of its box.
        if (className(c) == u"ComboBox")
            if (HWND edit = GetWindow(c, GW_CHILD)) return edit;
        return c;
    };
    switch (step.action) {
    case Action::Click: test::click(control()); break;
    case Action::Type: test::type(control(), step.text); break;
    case Action::Key:
        if (!test::key(utf8(step.text))) fail(step, "no key " + utf8(step.text));
        break;
    case Action::Select: {
        HWND c = control();
        bool ok;
        if (className(c) == u"SysTabControl32") {
            // A tab is chosen as the user does: a click on it, so the owner hears TCN_SELCHANGING first.
            RECT r{};
            ok = !step.hasText && SendMessageW(c, TCM_GETITEMRECT, static_cast<WPARAM>(step.number), reinterpret_cast<LPARAM>(&r));
            if (ok) {
                POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                test::press(c, at);
                test::release(c, at);
            }
        } else {
            ok = step.hasText ? test::select(c, step.text) : test::select(c, static_cast<int>(step.number));
        }
        if (!ok) fail(step, "no such item in control " + std::to_string(step.id));
        break;
    }
    case Action::Tick:
        if (!test::tick(control(), static_cast<int>(step.number), step.text == u"1"))
            fail(step, "no row " + std::to_string(step.number) + " with a tick box in control " + std::to_string(step.id));
        break;
    case Action::Expect: {
        std::u16string got = test::text(control());
        if (got != step.text) fail(step, "expected " + quote(step.text) + " in control " + std::to_string(step.id) + ", found " + quote(got));
        break;
    }
    case Action::ExpectCheck: {
        UINT got = test::checkState(control());
        if (got != static_cast<UINT>(step.number))
            fail(step, "expected check state " + std::to_string(step.number) + " of control " + std::to_string(step.id) + ", found " + std::to_string(got));
        break;
    }
    case Action::Print:
        std::printf("id=%d text=%s\n", step.id, quote(test::text(control())).c_str());
        std::fflush(stdout);
        break;
    case Action::Snap: {
        DWORD error = 0;
        auto path = ps::fs::toHostPath(step.text, &error);
        if (!path) fail(step, "cannot write to " + utf8(step.text) + " (error " + std::to_string(error) + ")");
        if (!ps::ui::snapshot(GetAncestor(target, GA_ROOT), *path))
            fail(step, "cannot snap to " + utf8(step.text) + " (error " + std::to_string(GetLastError()) + ")");
        break;
    }
    case Action::Close: test::close(target); break;
    case Action::Drag: {
        // A static that does not notify is transparent to the pointer: its parent takes the press.
        HWND c = control();
        const bool transparent = className(c) == u"Static" && !(GetWindowLongPtrW(c, GWL_STYLE) & SS_NOTIFY);
        HWND pressed = transparent ? GetParent(c) : c;
        RECT r{};
        GetWindowRect(c, &r);
        POINT from{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, to = step.point;
        ScreenToClient(pressed, &from);
        ScreenToClient(pressed, &to);
        test::drag(pressed, from, to);
        break;
    }
    case Action::State:
        std::printf("%s\n", stateLine(step.id, control()).c_str());
        std::fflush(stdout);
        break;
    case Action::Set: {
        // A paste over a full selection: one replacement, one change notification.
        HWND c = control();
        if (className(c) == u"ComboBox" && GetWindow(c, GW_CHILD) == nullptr) {
            // The combo box keeps its edit field itself: the text and the notification it sends for it.
            SetFocus(c);
            SetWindowTextW(c, step.text.c_str());
            SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(step.id), CBN_EDITCHANGE), reinterpret_cast<LPARAM>(c));
            test::pump();
            break;
        }
        HWND edit = editOf(c);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(step.text.c_str()));
        test::pump();
        break;
    }
    case Action::Leave: {
        HWND c = control();
        SetFocus(editOf(c));
        test::pump();
        HWND dialog = GetParent(c);
        while (dialog && (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) && className(dialog) != u"#32770") dialog = GetParent(dialog);
        HWND next = dialog ? GetNextDlgTabItem(dialog, c, FALSE) : nullptr;
        SetFocus(next && next != c ? next : dialog);
        test::pump();
        break;
    }
    case Action::Page: {
        // As Ctrl+Tab: the sheet asks the current page to be left (PSN_KILLACTIVE) before any focus
        // moves. A page not made yet is found by visiting the pages not made yet in order.
        HWND sheet = GetAncestor(target, GA_ROOT);
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        int count = tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
        auto templateOf = [&](int i) {
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(i), 0));
            return page ? test::templateId(page) : -1;
        };
        int index = -1;
        for (int i = 0; i < count && index < 0; ++i)
            if (templateOf(i) == step.id) index = i;
        if (index >= 0) {
            SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
        } else {
            for (int i = 0; i < count; ++i) {
                if (templateOf(i) != -1) continue;
                if (!SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0)) break;   // the page refused to be left
                if (templateOf(i) == step.id) break;
            }
        }
        test::pump();
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        std::printf("{\"page\":%d}\n", page ? test::templateId(page) : 0);
        std::fflush(stdout);
        if (page) {
            std::lock_guard guard(runner().lock);
            runner().current = page;
        }
        break;
    }
    case Action::Hover: {
        HWND c = control();
        std::u16string tip;
        if (IsWindowVisible(c)) {
            test::hover(c);
            test::advance(kHoverMs);
            tip = test::tooltipText();
        }
        std::printf("{\"tip\":%d,\"text\":%s}\n", step.id, json(tip).c_str());
        std::fflush(stdout);
        // The pointer leaves again so the next hover starts a fresh tip.
        test::move(GetAncestor(c, GA_ROOT), POINT{0, 0});
        test::advance(kHoverMs);
        break;
    }
    case Action::Spin: {
        // One click on the half of the arrows that steps that way.
        HWND c = control();
        RECT r{};
        GetClientRect(c, &r);
        const bool up = step.number != 0;
        POINT at = (GetWindowLongPtrW(c, GWL_STYLE) & UDS_HORZ) ? POINT{up ? r.right * 3 / 4 : r.right / 4, r.bottom / 2}
                                                                : POINT{r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4};
        test::press(c, at);
        test::release(c, at);
        const long long pos = static_cast<SHORT>(LOWORD(SendMessageW(c, UDM_GETPOS, 0, 0)));
        std::printf("{\"spin\":%d,\"sel\":%lld}\n", step.id, pos);
        std::fflush(stdout);
        break;
    }
    case Action::Scroll: {
        // The thumb dragged to the position: the owner hears the track, the final position and the end.
        HWND c = control();
        if (className(c) != TRACKBAR_CLASSW) fail(step, "control " + std::to_string(step.id) + " is no trackbar");
        SendMessageW(c, TBM_SETPOS, TRUE, static_cast<LPARAM>(step.number));
        const WORD pos = static_cast<WORD>(SendMessageW(c, TBM_GETPOS, 0, 0));
        const UINT message = (GetWindowLongPtrW(c, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        for (WORD code : {WORD{TB_THUMBTRACK}, WORD{TB_THUMBPOSITION}})
            SendMessageW(GetParent(c), message, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(c));
        SendMessageW(GetParent(c), message, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(c));
        test::pump();
        std::printf("{\"scroll\":%d,\"sel\":%lld}\n", step.id, static_cast<long long>(SendMessageW(c, TBM_GETPOS, 0, 0)));
        std::fflush(stdout);
        break;
    }
    case Action::DoubleClick: {
        HWND c = control();
        RECT item{};
        const WPARAM index = static_cast<WPARAM>(step.number);
        bool found = false;
        if (className(c) == u"ListBox") found = SendMessageW(c, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) != LB_ERR;
        else if (className(c) == WC_LISTVIEWW) {
            item.left = LVIR_BOUNDS;
            found = SendMessageW(c, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) != 0;
        }
        if (!found) fail(step, "no item " + std::to_string(step.number) + " in control " + std::to_string(step.id));
        test::doubleClick(c, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
        std::printf("{\"dblclick\":%d,\"item\":%lld}\n", step.id, step.number);
        std::fflush(stdout);
        break;
    }
    case Action::Draw: drawItem(step, control()); break;
    default: break;
    }
}

// Whether a step the thread looked at is still the next one; if so it leaves the list.
bool take(size_t index)
{
    Runner& r = runner();
    std::lock_guard guard(r.lock);
    if (r.next != index) return false;
    ++r.next;
    r.stepStarted.reset();
    return true;
}

void wakeThread(DWORD tid) { PostThreadMessageW(tid, WM_NULL, 0, 0); }

void tick(HWND, UINT, UINT_PTR, DWORD) {}

// Keeps a thread timer running while a step waits for time to pass, so the loop comes back idle.
void keepTicking(UINT periodMs)
{
    periodMs = std::clamp<UINT>(periodMs, USER_TIMER_MINIMUM, 50);
    if (t_ticker && t_tickerPeriod == periodMs) return;
    if (t_ticker) KillTimer(nullptr, t_ticker);
    t_ticker = SetTimer(nullptr, 0, periodMs, tick);
    t_tickerPeriod = periodMs;
}

void stopTicking()
{
    if (!t_ticker) return;
    KillTimer(nullptr, t_ticker);
    t_ticker = 0;
}

// One try at the next step; true when it ran (the thread is woken again for the one after).
bool tryNext()
{
    Runner& r = runner();
    Step step;
    size_t index;
    HWND current;
    ULONGLONG started;
    ULONGLONG now = GetTickCount64();
    {
        std::lock_guard guard(r.lock);
        if (r.next >= r.steps.size()) return false;
        index = r.next;
        step = r.steps[index];
        current = r.current;
        if (!r.stepStarted) r.stepStarted = now;
        started = *r.stepStarted;
    }
    switch (step.action) {
    case Action::WaitWindow:
    case Action::WaitDialog: {
        HWND found = step.action == Action::WaitDialog ? findDialog(step.id)
                                                       : test::topLevel(step.text, step.title ? std::optional<std::u16string_view>(*step.title) : std::nullopt);
        if (!found) {
            if (now - started > kWaitLimitMs) {
                std::string what = step.action == Action::WaitDialog ? "dialog " + std::to_string(step.id) : utf8(step.text);
                fail(step, "no " + what + " within " + std::to_string(kWaitLimitMs) + " ms");
            }
            keepTicking(50);
            return false;
        }
        if (!take(index)) return false;
        std::lock_guard guard(r.lock);
        r.current = found;
        return true;
    }
    case Action::WaitGone:
        if (findDialog(step.id)) {
            if (now - started > kWaitLimitMs)
                fail(step, "dialog " + std::to_string(step.id) + " still open after " + std::to_string(kWaitLimitMs) + " ms");
            keepTicking(50);
            return false;
        }
        return take(index);
    case Action::Advance:
        if (ps::clock::mode() == ps::clock::Mode::Manual) {
            if (!take(index)) return false;
            test::advance(static_cast<ULONGLONG>(step.number));
            return true;
        }
        // On a running clock the program's own waits and timers move it: the step lets that time pass.
        if (now - started < static_cast<ULONGLONG>(step.number)) {
            keepTicking(static_cast<UINT>(static_cast<ULONGLONG>(step.number) - (now - started)));
            return false;
        }
        return take(index);
    case Action::Desktop: {
        if (!take(index)) return false;
        const int desktop = COLOR_DESKTOP;
        const COLORREF colour = static_cast<COLORREF>(step.number);
        SetSysColors(1, &desktop, &colour);
        return true;
    }
    case Action::Answer:
        if (!take(index)) return false;
        // A path or `cancel` answers the next file or folder dialog; a button id the next message box.
        if (!step.hasText) ps::message_box::queueAnswer(static_cast<int>(step.number));
        else if (step.text.empty()) ps::ui::common_dialog::queueCancel();
        else ps::ui::common_dialog::queuePath(step.text);
        return true;
    default: break;
    }
    DWORD other = 0;
    HWND target = targetHere(current, other);
    if (!target) {
        if (other) wakeThread(other);
        else if (now - started > kWaitLimitMs) fail(step, "no window to act on within " + std::to_string(kWaitLimitMs) + " ms");
        else keepTicking(50);
        return false;
    }
    if (!take(index)) return false;
    act(step, target);
    return true;
}

void onIdle()
{
    if (tryNext()) {
        stopTicking();
        wakeThread(GetCurrentThreadId());  // the next step gets its own idle turn
    } else if (finished()) {
        stopTicking();
    }
}

void attachCallingThread()
{
    {
        Runner& r = runner();
        std::lock_guard guard(r.lock);
        if (r.steps.empty()) return;
    }
    detail::Lock lock(detail::uiLock());
    detail::ThreadQueue& queue = detail::currentQueue();
    if (t_attachedQueue == &queue) return;
    t_attachedQueue = &queue;
    queue.idleHooks.push_back(onIdle);
}

bool install(std::string_view text, std::string_view name)
{
    std::string error;
    auto steps = parse(text, name, &error);
    if (!steps) {
        ps::debug::write("ui script: " + error + "\n");
        std::fputs(("ui script: " + error + "\n").c_str(), stderr);
        return ps::fail(false, ERROR_INVALID_DATA);
    }
    {
        Runner& r = runner();
        std::lock_guard guard(r.lock);
        if (r.next < r.steps.size()) return ps::fail(false, ERROR_ALREADY_EXISTS);
        r.name = name;
        r.steps = std::move(*steps);
        r.next = 0;
        r.current = nullptr;
        r.stepStarted.reset();
    }
    attachCallingThread();
    wakeThread(GetCurrentThreadId());
    return true;
}

}  // namespace

bool startText(std::string_view text, std::string_view name) { return install(text, name); }

bool start(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ps::debug::write("ui script: cannot read " + file.string() + "\n");
        return ps::fail(false, ERROR_FILE_NOT_FOUND);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return install(text.str(), file.string());
}

void attachThread()
{
    static std::once_flag fromEnvironment;
    std::call_once(fromEnvironment, [] {
        const char* file = std::getenv("PRINTSUITE_UI_SCRIPT");
        if (!file || !*file) return;
        if (!start(file)) {
            std::fprintf(stderr, "ui script: %s cannot be run (error %u)\n", file, GetLastError());
            std::_Exit(kFailedExitCode);
        }
    });
    attachCallingThread();
}

namespace {

// The window core calls the runner at each thread's windows once this library is loaded.
const bool kHookInstalled = (detail::setWindowThreadHook(attachThread), true);

}  // namespace

bool finished()
{
    Runner& r = runner();
    std::lock_guard guard(r.lock);
    return r.next >= r.steps.size();
}

}  // namespace ps::ui::script
