// The test driver: finds windows and controls, acts through the input path (so subclassed controls
// and pre-translation filters see it), runs the queue, moves the virtual clock, spies on windows and
// drives modal loops by steps registered per dialog.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "ui/messages.h"

namespace ps::ui::test {

// ---- Finding
HWND control(HWND dialog, int id);                      // null when the dialog has no such control
HWND topLevel(std::u16string_view className, std::optional<std::u16string_view> title = std::nullopt);
HWND activeDialog();                                    // the calling thread's innermost modal dialog, else its active window
// The template id a dialog was made from (0 for one made from memory).
int templateId(HWND dialog);

// ---- Acting, through the input path: messages are queued as input and the queue is run.
void click(HWND hwnd);
void doubleClick(HWND hwnd);
void doubleClick(HWND hwnd, POINT client);   // at a client point, e.g. on a list's item
void rightClick(HWND hwnd);
void press(HWND hwnd, POINT client);    // left button down at a client point
void move(HWND hwnd, POINT client);     // the pointer moves there (button state kept)
void release(HWND hwnd, POINT client);  // left button up
void drag(HWND hwnd, POINT from, POINT to, int steps = 4);
void type(HWND hwnd, std::u16string_view text);  // focuses the window, then one WM_CHAR per character
// Keys by name: "Enter", "Escape", "Tab", "Shift+Tab", "Space", "Up", "Down", "Left", "Right", "F1",
// "Alt+F4", "Delete", "Backspace", "Home", "End"; false for an unknown name. To the focus window.
bool key(std::string_view name);
void close(HWND hwnd);  // as the close box does: WM_SYSCOMMAND SC_CLOSE
// A user's choice in a combo box, list box or list view: by index, or the first item starting with
// `text`. False when there is no such item.
bool select(HWND hwnd, int index);
bool select(HWND hwnd, std::u16string_view text);
// Clicks a list-view row's tick box when its tick is not already `ticked`; false without such a row
// or tick boxes.
bool tick(HWND list, int row, bool ticked);
// The pointer comes to rest on the window's centre (one WM_MOUSEMOVE); tooltips then wait for
// their delay on the clock.
void hover(HWND hwnd);
// Clicks link `index` of a link control; false when it has no such link.
bool clickLink(HWND link, int index);

// ---- Reading
std::u16string text(HWND hwnd);
UINT checkState(HWND hwnd);
bool isTicked(HWND list, int row);
std::u16string cell(HWND list, int row, int column);
// The text of the tooltip shown now, empty when none shows.
std::u16string tooltipText();

// ---- Time
// Runs the calling thread's queue until nothing is left, without time passing.
void pump();
// Moves the virtual clock by `ms`, running each timer of the thread when it falls due.
void advance(ULONGLONG ms);
// Pumps and advances the clock in steps until `done` holds or `maxMs` of clock time passed.
bool runUntil(const std::function<bool()>& done, ULONGLONG maxMs, ULONGLONG stepMs = 10);

// ---- Steps for modal loops: run once when a modal loop of the calling thread goes idle with a
// dialog of that template id (or class name) innermost.
void onDialog(int templateId, std::function<void(HWND dialog)> step);
void onDialog(std::u16string className, std::function<void(HWND dialog)> step);
void clearSteps();

// ---- Spying: what a window receives, in order.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT code;  // WM_COMMAND's notification code, WM_NOTIFY's header code, else 0
    int id;     // WM_COMMAND's and WM_NOTIFY's control id, else 0
};
class Spy {
public:
    explicit Spy(HWND hwnd);  // null: every window of the process
    ~Spy();
    Spy(const Spy&) = delete;
    Spy& operator=(const Spy&) = delete;
    std::vector<Seen> seen() const;
    std::vector<Seen> of(UINT message) const;
    void clear();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace ps::ui::test
