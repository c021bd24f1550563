// fake-statusmonitor: the status monitor's hidden window as DriverUi finds it, logging what arrives.
// Installed in the sandbox as "StatusWatch.exe" it also logs how it was started.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "clock/time.h"
#include "fs/folders.h"
#include "process/command_line.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace {

constexpr char16_t kClass[] = u"KRM7300StatusMonitor";
constexpr UINT WM_SM_PRINT_START = 1044;

FILE* out = stdout;
bool hang = false;

// Flushing after each line keeps the log complete up to the last event, even if the process then
// hangs or is killed.
void line(const std::string& text)
{
    std::fprintf(out, "%s\n", text.c_str());
    std::fflush(out);
}

LRESULT monitorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SM_PRINT_START) {
        line("print-start wparam=" + std::to_string(wParam) + " lparam=" + std::to_string(lParam));
        return 0;
    }
    if (message == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::u16string name;
        const auto* chars = static_cast<const char16_t*>(copy->lpData);
        // The name ends at the first zero unit or after cbData / 2 units, whichever comes first,
        // so it needs no terminator: a cbData of 10 allows at most five units.
        for (DWORD i = 0; i < copy->cbData / 2 && chars[i]; ++i) name += chars[i];
        line("copydata dwdata=" + std::to_string(copy->dwData) + " cbdata=" + std::to_string(copy->cbData) +
             " name=" + ps::to_utf8(name));
        if (hang) {
            // A monitor that stopped answering: the sender must give up on its own.
            line("hanging");
            // This loop sits inside the window procedure, so main never gets control back to check
            // the lifetime. After the first WM_COPYDATA under --hang, the process has to be ended
            // from outside.
            for (;;) Sleep(60'000);
        }
        return 1;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    ULONGLONG lifetime = 30'000;
    // "--for" takes milliseconds. As the last argument, with no value behind it, it is ignored and
    // the 30 seconds stay.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--hang") hang = true;
        else if (a == "--for" && i + 1 < argc) lifetime = std::strtoull(argv[++i], nullptr, 10);
    }
    if (const char* log = std::getenv("FAKE_STATUSMONITOR_LOG"); log && *log)
        if (FILE* f = std::fopen(log, "a")) out = f;
    WCHAR cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    line("started commandline=" + ps::to_utf8(ps::wview(GetCommandLineW())) + " cwd=" + ps::to_utf8(ps::wview(cwd)));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = monitorProc;
    wc.lpszClassName = kClass;
    if (!RegisterClassExW(&wc)) return 1;
    HWND hwnd = CreateWindowExW(0, kClass, u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 1;
    line("ready");
    ULONGLONG start = GetTickCount64();
    for (;;) {
        ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= lifetime) break;
        // Waits only for what is left, at most 18000 ms when 12000 of 30000 have passed, and wakes
        // early when a message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(lifetime - elapsed), QS_ALLINPUT);
        MSG msg;
        bool quit = false;
        // The queue is emptied before the next wait, because that wait wakes for new input and not
        // for messages an earlier peek saw and left.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) quit = true;
            else DispatchMessageW(&msg);
        }
        if (quit) break;
    }
    DestroyWindow(hwnd);
    return 0;
}
