// Top-level windows shared between the processes of one root: the record each process keeps of its
// windows, the socket it serves them on, and the requests one process makes of another's window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace ps::ui::detail::link {

struct WindowRecord {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    DWORD tid = 0;
    bool visible = false;
    bool iconic = false;    // minimised
    ULONGLONG created = 0;  // host nanoseconds, to put the newest first across processes
    std::u16string className;
    std::u16string title;
};

// A process's record as read back: its start time as written and its windows. nullopt for bytes that
// are no record of that process.
struct ParsedRecord {
    std::string startTime;
    std::vector<WindowRecord> windows;
};
std::optional<ParsedRecord> parseRecord(std::string_view bytes, DWORD pid);

// Rewrites this process's record after a top-level window came, went, or changed its title, its
// visibility or its minimised state, and starts serving the socket with the first window. Call without
// the lock.
void topLevelChanged();

// Every top-level window of every live process of the root, ours included, newest first.
std::vector<WindowRecord> allWindows();

// A window of another process, or nullopt when it or its process is gone.
std::optional<WindowRecord> describe(HWND hwnd);

// Requests to another process's window. Each fails with the last error set: ERROR_INVALID_WINDOW_HANDLE
// when the window or its process is gone, ERROR_INVALID_PARAMETER for a message that cannot cross.
bool post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// nullopt on failure; the answer otherwise (0 when the receiver died before answering).
std::optional<LRESULT> send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs);

enum class Operation : uint32_t {
    Post = 1,
    Send = 2,
    Show = 3,            // wParam: the show command
    ZOrder = 4,          // wParam: the insert-after handle
    Foreground = 5,
    LastActivePopup = 6,
    Snapshot = 7,        // answer: PNG bytes of the window
};
// Show, z-order, foreground and the last active popup: the answer, or nullopt with the last error set.
std::optional<LRESULT> request(HWND hwnd, Operation operation, WPARAM wParam);
// A PNG of another process's window; empty with the last error set on failure.
std::string snapshot(HWND hwnd);

// Renders a window of this process as PNG bytes for a snapshot request: installed by the test driver
// when it is loaded; without it a request is answered with no picture.
std::function<std::string(HWND)>& snapshotHook();

// Whether a message may cross between processes by value (or, for WM_COPYDATA, copied).
bool crossesByValue(UINT message, LPARAM lParam);

}  // namespace ps::ui::detail::link
