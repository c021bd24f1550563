// The test driver: input queued as the platform's input path would queue it, the queue run until
// idle, the virtual clock moved timer by timer, steps for modal loops, and spies.
#include "ui/uitest.h"

#include <map>
#include <mutex>

#include "base/case_map.h"
#include "clock/time.h"
#include "comctl/comctl_private.h"
#include "comctl/list_view_layout.h"
#include "core/core_private.h"
#include "ui/common_controls.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/message_loop.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace ps::ui::test {

using namespace ps::ui::detail;

namespace {

// One queued action for a dialog. It matches by className when that is non-empty and by template
// id otherwise, so a step made for a class leaves id at 0. done makes it a one-shot: a dialog that
// opens twice needs two steps.
struct Step {
    int id = 0;
    std::u16string className;
    std::function<void(HWND)> run;
    bool done = false;
};

// Steps are tried in the order they were registered, and they belong to the thread that registered
// them, the same one whose queue gets the idle hook.
thread_local std::vector<Step> t_steps;
thread_local bool t_hookInstalled = false;

std::u16string classOf(HWND hwnd)
{
    WCHAR name[128];
    int n = GetClassNameW(hwnd, name, 128);
    // A failed GetClassNameW returns 0, so the result is an empty string, which matches none of
    // the class names compared here.
    return std::u16string(name, static_cast<size_t>(std::max(n, 0)));
}

// Runs as an idle hook of the queue. A modal dialog blocks the code that opened it, so its steps
// have to be registered beforehand and are reached from the dialog's own loop when that goes idle.
// At most one step runs per call, so after a step that closes the dialog no other step is handed
// the same handle.
void runSteps()
{
    auto modal = modalDialogs();
    if (modal.empty()) return;
    HWND dialog = modal.back();
    // A dialog still being set up is left for a later idle pass, so a step sees it as shown.
    if (!IsWindowVisible(dialog)) return;
    for (auto& step : t_steps) {
        if (step.done) continue;
        bool matches = step.className.empty() ? templateId(dialog) == step.id : ps::equalNoCase(step.className, classOf(dialog));
        if (!matches) continue;
        // Marked before the call: a step may pump messages itself, which can bring this hook round
        // again while the step is still running, and an unmarked step would then start twice.
        step.done = true;
        step.run(dialog);
        return;
    }
}

void installHook()
{
    // The hook is added once per thread. A second copy in idleHooks would run two steps in one
    // idle pass.
    if (t_hookInstalled) return;
    t_hookInstalled = true;
    Lock lock(uiLock());
    currentQueue().idleHooks.push_back(runSteps);
}

// The geometry a report list view draws with, read through its messages.
ListViewGeometry listGeometry(HWND list)
{
    ListViewGeometry g;
    // Without a column header the rows start at the top of the client area, so the header height
    // has to be 0 or each computed row would lie too low.
    g.header = (GetWindowLongPtrW(list, GWL_STYLE) & LVS_NOCOLUMNHEADER) ? 0 : kListHeaderHeight;
    g.checkboxes = (SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
    return g;
}

POINT center(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

// Queues one mouse message where the platform's input would send it: to the capture if any, else
// the window, after it says what is under the pointer and what the cursor looks like.
void mouse(HWND hwnd, UINT message, POINT client, WPARAM keys)
{
    // The left button's state, as GetKeyState reports it while a drag goes on.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) noteKey(VK_LBUTTON, true);
    if (message == WM_LBUTTONUP) noteKey(VK_LBUTTON, false);
    POINT screenPoint = client;
    ClientToScreen(hwnd, &screenPoint);
    SetCursorPos(screenPoint.x, screenPoint.y);
    // A capture held by another window takes the message, so the screen point is turned into that
    // window's client coordinates before it is posted.
    HWND target = GetCapture() ? GetCapture() : hwnd;
    pointerMoved(target, screenPoint);
    POINT p = screenPoint;
    ScreenToClient(target, &p);
    // MAKELPARAM keeps 16 bits per coordinate. A point left of or above the origin survives as
    // two's complement: -5 is stored as 0xFFFB and reads back as -5 when the receiver sign-extends
    // it.
    LPARAM screenLp = MAKELPARAM(static_cast<WORD>(screenPoint.x), static_cast<WORD>(screenPoint.y));
    // The hit test and the cursor message are sent, so they are answered before this function
    // returns. The mouse message itself is posted and waits for the caller's pump.
    LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, screenLp);
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        // A press activates the top-level window and, for a window that takes the focus, focuses it;
        // a pop-up that never activates (a drop-down list) takes the press with the focus left alone.
        HWND top = GetAncestor(target, GA_ROOT);
        bool activates = top && !(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        if (activates && GetActiveWindow() != top) SetActiveWindow(top);
    }
    // A press on the caption goes out as a non-client message, with the hit code in wParam and
    // screen coordinates instead of client ones.
    if (hit == HTCAPTION && message == WM_LBUTTONDOWN) {
        PostMessageW(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), screenLp);
        return;
    }
    PostMessageW(target, message, keys, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// A key by the name tests use for it. shift is recorded as held around the key, while alt turns
// the messages into their WM_SYSKEY forms.
struct KeyName {
    std::string_view name;
    int vk;
    bool shift;
    bool alt;
};
constexpr KeyName kKeys[] = {
    {"Enter", VK_RETURN, false, false}, {"Escape", VK_ESCAPE, false, false}, {"Tab", VK_TAB, false, false},
    {"Shift+Tab", VK_TAB, true, false}, {"Space", VK_SPACE, false, false},   {"Up", VK_UP, false, false},
    {"Down", VK_DOWN, false, false},    {"Left", VK_LEFT, false, false},     {"Right", VK_RIGHT, false, false},
    {"F1", VK_F1, false, false},        {"Alt+F4", VK_F4, false, true},      {"Delete", VK_DELETE, false, false},
    {"Backspace", VK_BACK, false, false}, {"Home", VK_HOME, false, false},   {"End", VK_END, false, false},
};

}  // namespace

bool clickRow(HWND list, int row, bool onTickBox);

HWND control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

HWND topLevel(std::u16string_view className, std::optional<std::u16string_view> title)
{
    // FindWindowW needs terminated strings, which a string_view does not promise, hence the
    // copies. No title passes null and matches any title, while an empty title given on purpose
    // matches windows whose title is empty.
    std::u16string cls(className), t(title.value_or(u""));
    return FindWindowW(cls.c_str(), title ? t.c_str() : nullptr);
}

HWND activeDialog()
{
    auto modal = modalDialogs();
    return modal.empty() ? GetActiveWindow() : modal.back();
}

int templateId(HWND dialog) { return dialogTemplate(dialog); }

// Handles messages until the queue is empty, in the order of a program's own loop: preTranslate
// first, then dialog navigation, then translation and dispatch. A message that one stage takes
// must not reach the next, or a Tab would both move the focus and arrive as a character.
void pump()
{
    installHook();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT has been removed from the queue by now, so it is posted again for whichever
            // outer loop it is meant to end.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (preTranslate(msg)) continue;
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // The test is on the root window, so a message for a control inside a dialog gets the
        // dialog's keyboard handling too, modeless dialogs included.
        if (root && isDialog(root) && IsDialogMessageW(root, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void click(HWND hwnd)
{
    // A user clicks a link control on its first link, not on the text around it.
    POINT c = center(hwnd);
    if (ps::equalNoCase(classOf(hwnd), WC_LINK)) linkCentre(hwnd, 0, c);
    mouse(hwnd, WM_LBUTTONDOWN, c, MK_LBUTTON);
    // The press must be handled before the release is built: a control that captures the mouse on
    // the press is then found by GetCapture in mouse and gets the release.
    pump();
    mouse(hwnd, WM_LBUTTONUP, c, 0);
    pump();
}

namespace {

// The second press of a double click: WM_LBUTTONDBLCLK for a class that asks for it.
void secondClick(HWND hwnd, POINT c)
{
    bool dbl = (GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS) != 0;
    mouse(hwnd, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, c, MK_LBUTTON);
    pump();
    mouse(hwnd, WM_LBUTTONUP, c, 0);
    pump();
}

}  // namespace

void doubleClick(HWND hwnd)
{
    click(hwnd);
    // The centre is computed again, so the second press follows a window whose size the first
    // click changed.
    secondClick(hwnd, center(hwnd));
}

void doubleClick(HWND hwnd, POINT client)
{
    press(hwnd, client);
    release(hwnd, client);
    secondClick(hwnd, client);
}

void rightClick(HWND hwnd)
{
    POINT c = center(hwnd);
    mouse(hwnd, WM_RBUTTONDOWN, c, MK_RBUTTON);
    pump();
    mouse(hwnd, WM_RBUTTONUP, c, 0);
    pump();
}

void press(HWND hwnd, POINT client)
{
    mouse(hwnd, WM_LBUTTONDOWN, client, MK_LBUTTON);
    pump();
}

void move(HWND hwnd, POINT client)
{
    // press recorded the left button through noteKey, so a move between press and release carries
    // MK_LBUTTON as a drag's moves do.
    mouse(hwnd, WM_MOUSEMOVE, client, GetKeyState(VK_LBUTTON) ? MK_LBUTTON : 0);
    pump();
}

void release(HWND hwnd, POINT client)
{
    mouse(hwnd, WM_LBUTTONUP, client, 0);
    pump();
}

// Moves in equal integer steps that end exactly on the target. From x 0 to 10 in 4 steps the moves
// go to 2, 5, 7 and 10. With steps at 0 or below there are no moves, just the press and the
// release.
void drag(HWND hwnd, POINT from, POINT to, int steps)
{
    press(hwnd, from);
    for (int i = 1; i <= steps; ++i)
        move(hwnd, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    release(hwnd, to);
}

void type(HWND hwnd, std::u16string_view text)
{
    if (GetFocus() != hwnd) SetFocus(hwnd);
    // Each UTF-16 unit is its own WM_CHAR, so a character outside the basic plane arrives as two.
    // No key-down or key-up goes with it; key() is the way to reach handlers of those.
    for (char16_t c : text) {
        PostMessageW(hwnd, WM_CHAR, c, 1);
        pump();
    }
}

// Presses a named key on the focused window, or on the active one when nothing has the focus.
// Returns false for a name not in kKeys and when there is no window to take the key.
bool key(std::string_view name)
{
    for (const auto& k : kKeys) {
        if (k.name != name) continue;
        HWND focus = GetFocus() ? GetFocus() : GetActiveWindow();
        if (!focus) return false;
        if (k.shift) noteKey(VK_SHIFT, true);
        UINT down = k.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = k.alt ? WM_SYSKEYUP : WM_KEYUP;
        PostMessageW(focus, down, static_cast<WPARAM>(k.vk), 1);
        pump();
        // The key-down may have destroyed its window, as Escape does to a dialog, so the handle is
        // checked before the key-up is posted.
        if (IsWindow(focus)) PostMessageW(focus, up, static_cast<WPARAM>(k.vk), static_cast<LPARAM>(0xC0000001));
        pump();
        // Shift is released after both pumps, so handlers of the key-down and the key-up see it
        // held.
        if (k.shift) noteKey(VK_SHIFT, false);
        return true;
    }
    return false;
}

void close(HWND hwnd)
{
    // The root window gets the system command, so any control inside a window can be passed in to
    // close that window.
    PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
    pump();
}

bool select(HWND hwnd, int index)
{
    if (ps::equalNoCase(classOf(hwnd), WC_LISTVIEWW)) return clickRow(hwnd, index, false);
    WCHAR cls[32];
    GetClassNameW(hwnd, cls, 32);
    bool combo = ps::equalNoCase(cls, u"ComboBox");
    LRESULT count = SendMessageW(hwnd, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    // A window that is neither a list view nor a combo box is asked as a list box. An error count
    // of -1 fails this test for every index, so nothing is posted.
    if (index < 0 || index >= count) return false;
    if (GetFocus() != hwnd) SetFocus(hwnd);
    PostMessageW(hwnd, userSelectMessage(), static_cast<WPARAM>(index), 0);
    pump();
    return true;
}

bool select(HWND hwnd, std::u16string_view text)
{
    if (ps::equalNoCase(classOf(hwnd), WC_LISTVIEWW)) {
        auto rows = static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
        // For a list view the first row whose first column starts with the text wins, and case
        // matters. Combo boxes and list boxes use their own prefix search below, which ignores
        // case; -1 makes it start at the first item.
        for (int row = 0; row < rows; ++row)
            if (cell(hwnd, row, 0).starts_with(text)) return select(hwnd, row);
        return false;
    }
    WCHAR cls[32];
    GetClassNameW(hwnd, cls, 32);
    bool combo = ps::equalNoCase(cls, u"ComboBox");
    std::u16string wanted(text);
    LRESULT at = SendMessageW(hwnd, combo ? CB_FINDSTRING : LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()));
    return at >= 0 && select(hwnd, static_cast<int>(at));
}

// Returns true once the click has been delivered, whatever the list made of it; false means the
// row does not exist. tick() checks the outcome itself.
bool clickRow(HWND list, int row, bool onTickBox)
{
    if (row < 0 || row >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) return false;
    ListViewGeometry g = listGeometry(list);
    RECT box = onTickBox ? g.tickBox(row) : g.row(row, 0);
    // The label is clicked 8 pixels right of the tick box, so that the press selects the row
    // without ticking it.
    POINT at = onTickBox ? POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}
                         : POINT{g.tickBox(row).right + 8, (box.top + box.bottom) / 2};
    press(list, at);
    release(list, at);
    return true;
}

bool tick(HWND list, int row, bool ticked)
{
    if (row < 0 || row >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) || !listGeometry(list).checkboxes) return false;
    if (isTicked(list, row) == ticked) return true;
    // The state is read back after the click, so a parent that refuses the change makes this
    // false. A row already in the wanted state returned true above without a click.
    return clickRow(list, row, true) && isTicked(list, row) == ticked;
}

bool isTicked(HWND list, int row) { return ListView_GetCheckState(list, static_cast<UINT>(row)) != FALSE; }

std::u16string cell(HWND list, int row, int column)
{
    WCHAR buffer[1024];
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 1024;
    auto n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    // The message answers with the number of characters copied, at most 1023 here because the
    // terminator needs a place. An answer of 0 gives an empty string without reading the buffer.
    return std::u16string(buffer, static_cast<size_t>(std::max<LRESULT>(n, 0)));
}

void hover(HWND hwnd)
{
    move(hwnd, center(hwnd));
}

bool clickLink(HWND link, int index)
{
    POINT at;
    if (!ps::equalNoCase(classOf(link), WC_LINK) || !linkCentre(link, index, at)) return false;
    press(link, at);
    release(link, at);
    return true;
}

std::u16string tooltipText()
{
    std::u16string shown;
    // EnumWindows finishes before it returns, so the callback may write to the local string.
    // Returning FALSE stops at the first visible tooltip; with none visible the string stays
    // empty.
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            if (!IsWindowVisible(hwnd) || !ps::equalNoCase(classOf(hwnd), TOOLTIPS_CLASSW)) return TRUE;
            *reinterpret_cast<std::u16string*>(out) = text(hwnd);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

std::u16string text(HWND hwnd)
{
    int length = GetWindowTextLengthW(hwnd);
    std::u16string s(static_cast<size_t>(length) + 1, u'\0');
    int got = GetWindowTextW(hwnd, s.data(), length + 1);
    // The reported length may be larger than what is copied, so the string is cut to the count
    // GetWindowTextW returned, which also drops the terminator's place.
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}

UINT checkState(HWND hwnd) { return static_cast<UINT>(SendMessageW(hwnd, BM_GETCHECK, 0, 0)); }

// Steps the clock to each due time in turn, so that every timer is handled at its own moment and
// not at the end. With a timer that repeats every 200 ms, advance(500) stops at 200 and 400 and
// then covers the last 100.
void advance(ULONGLONG ms)
{
    ULONGLONG target = GetTickCount64() + ms;
    for (;;) {
        pump();
        std::optional<ULONGLONG> due;
        {
            // The lock covers just the look at the timers and is released before pump runs window
            // procedures.
            Lock lock(uiLock());
            due = nextTimerDue(currentQueue(), nullptr, 0, 0);
        }
        ULONGLONG now = GetTickCount64();
        // A timer due exactly at the target still runs in this loop. One that is already overdue
        // leaves the clock where it is and is delivered by the pump below.
        if (!due || *due > target) break;
        if (*due > now) ps::clock::advance(*due - now);
        pump();
    }
    ULONGLONG now = GetTickCount64();
    // Handlers may have moved the clock past the target; the times are unsigned, so subtracting
    // without this test would wrap to a huge advance.
    if (target > now) ps::clock::advance(target - now);
    pump();
}

// Checks done before each step and once more at the deadline. With maxMs 250 and stepMs 100 the
// clock moves by 100, 100 and 50. stepMs must be above 0, since a step of 0 moves no time.
bool runUntil(const std::function<bool()>& done, ULONGLONG maxMs, ULONGLONG stepMs)
{
    ULONGLONG end = GetTickCount64() + maxMs;
    pump();
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        advance(std::min(stepMs, end - GetTickCount64()));
    }
    return true;
}

void onDialog(int id, std::function<void(HWND)> step)
{
    installHook();
    t_steps.push_back(Step{id, {}, std::move(step), false});
}

void onDialog(std::u16string className, std::function<void(HWND)> step)
{
    // className must not be empty: runSteps would then compare the template id with 0 instead.
    installHook();
    t_steps.push_back(Step{0, std::move(className), std::move(step), false});
}

void clearSteps() { t_steps.clear(); }

// State shared between a Spy and the callback it registers. A null hwnd records every window's
// messages; lock guards seen.
struct Spy::Impl {
    HWND hwnd = nullptr;
    int id = 0;
    mutable std::mutex lock;
    std::vector<Seen> seen;
};

Spy::Spy(HWND hwnd) : impl_(new Impl)
{
    Impl* impl = impl_;
    impl->hwnd = hwnd;
    // The callback keeps a raw pointer to Impl, so hwnd is set before registering and Impl has to
    // stay at its address until removeSpy.
    impl_->id = addSpy([impl](HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
        if (impl->hwnd && h != impl->hwnd) return;
        Seen s{h, message, wParam, lParam, 0, 0};
        if (message == WM_COMMAND) {
            s.code = HIWORD(wParam);
            s.id = LOWORD(wParam);
        } else if (message == WM_NOTIFY && lParam) {
            // The notification record is sure to exist only while the message is handled, so the
            // code and the id are copied now. Tests should read those and not follow the stored
            // lParam later.
            auto* header = reinterpret_cast<const NMHDR*>(lParam);
            s.code = header->code;
            s.id = static_cast<int>(header->idFrom);
        }
        std::lock_guard guard(impl->lock);
        impl->seen.push_back(s);
    });
}

Spy::~Spy()
{
    // The callback is removed first, because it uses the Impl that the next line deletes.
    removeSpy(impl_->id);
    delete impl_;
}

std::vector<Seen> Spy::seen() const
{
    std::lock_guard guard(impl_->lock);
    return impl_->seen;
}

std::vector<Seen> Spy::of(UINT message) const
{
    std::vector<Seen> out;
    // seen() returns a copy that lives as long as the loop, so filtering runs without holding the
    // lock.
    for (auto& s : seen())
        if (s.message == message) out.push_back(s);
    return out;
}

void Spy::clear()
{
    std::lock_guard guard(impl_->lock);
    impl_->seen.clear();
}

}  // namespace ps::ui::test
