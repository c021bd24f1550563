// The UI script: the test driver's steps read from a file, one a line, run by any process that links the
// test driver (platform::ui_testing) as its windows come up (PRINTSUITE_UI_SCRIPT, sheethost --script,
// uisnap --script).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "base/types.h"

namespace ps::ui::script {

// The exit code of a process whose script failed: an `expect` that did not hold, a `wait` that ran out
// of clock time, or a step that found nothing to act on.
inline constexpr int kFailedExitCode = 3;

// How long a `wait` looks for its window before the script fails, in clock time.
inline constexpr ULONGLONG kWaitLimitMs = 30'000;

enum class Action {
    WaitWindow,   // wait CLASS ["TITLE"]
    WaitDialog,   // wait dialog ID
    WaitGone,     // wait gone ID: until no dialog of template ID is open (a modal dialog has ended)
    Click,        // click ID
    Type,         // type ID "text"
    Key,          // key NAME
    Select,       // select ID INDEX|"text"
    Tick,         // tick ID ROW 0|1
    Advance,      // advance MS
    Answer,       // answer IDOK|IDCANCEL|IDYES|IDNO|"WINPATH"|cancel
    Expect,       // expect ID "text"
    ExpectCheck,  // expect-check ID 0|1
    Print,        // print ID
    Snap,         // snap WINPATH
    Close,        // close
    State,        // state ID: one JSON line of the control's text, states, selection and items
    Set,          // set ID "text": the whole text replaced, as a paste over a full selection
    Leave,        // leave ID: the focus moves from ID to the next tab stop
    Hover,        // hover ID: the pointer rests on ID for the tooltip's delay; the tip's text as JSON
    Page,         // page T: the sheet turns to the page of template T as Ctrl+Tab does
    Spin,         // spin ID up|down: one click on that half of an up-down control
    Scroll,       // scroll ID POS: a trackbar's thumb dragged to POS
    DoubleClick,  // dblclick ID INDEX: a double click on a list's item
    Draw,         // draw ID WINPATH: the owner-drawn control drawn into a white bitmap, written as PNG
    Drag,         // drag ID X Y: a press on ID's centre, the pointer moved with the button held to the
                  // screen point (X, Y), released there
    Desktop,      // desktop R G B: the desktop's colour, what the screen shows outside every window
};

struct Step {
    Action action = Action::Close;
    int line = 0;             // in the script, for the failure line
    int id = 0;               // control or template id
    long long number = 0;     // index, row, tick state, milliseconds, check state, answer id or colour
    POINT point{};            // drag's screen point
    bool hasText = false;     // select by text; an answer that is a path or `cancel`
    std::u16string text;      // class, typed text, expected text, key name, path
    std::optional<std::u16string> title;  // wait CLASS "TITLE"
};

// Reads a script. nullopt with "NAME:LINE: what" in *error for a line that is not understood.
std::optional<std::vector<Step>> parse(std::string_view text, std::string_view name, std::string* error);

// Starts running the script in `file` in this process: the calling thread takes part at once, every
// other thread at its next window. Steps that act on a window run on the thread that owns it, when
// that thread's message loop (its own, a modal dialog's, a property sheet's) goes idle. False with the
// last error and a debug-sink line when the file cannot be read (ERROR_FILE_NOT_FOUND) or a line is
// not understood (ERROR_INVALID_DATA); a script already running is left alone (ERROR_ALREADY_EXISTS).
bool start(const std::filesystem::path& file);
bool startText(std::string_view text, std::string_view name);

// The window core calls this at each thread's windows, through the hook the test driver installs when
// it is loaded: on the first call in the process it starts the script named by PRINTSUITE_UI_SCRIPT (a
// script that cannot be read ends the process with kFailedExitCode), and it lets the calling thread
// take part in a running script.
void attachThread();

// True once every step of the running script has run (also when none runs).
bool finished();

}  // namespace ps::ui::script
