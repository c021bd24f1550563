// fake-statuspopup: a hidden "ShowDlg" window titled with the printer name from the command line and
// string 1014 of the installed language library, as the status monitor looks for its pop-up. It logs
// how it was started and every message, and ends on WM_SD_CLOSE unless FAKEPOPUP_STAY=1. Like the
// pop-up it runs once per printer: a second start for the same printer logs "duplicate" and ends.
//
//   FAKEPOPUP_LOG  the log file, a sandbox path (default C:\fakepopup.log) or a host path
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "module/library.h"
#include "module/resources.h"
#include "process/command_line.h"
#include "smcommon/language_dll.h"
#include "sync/mutex.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace {

constexpr char16_t kClass[] = u"ShowDlg";
constexpr UINT WM_SD_CLOSE = 1030;
constexpr UINT kTitleSuffix = 1014;

FILE* out = stdout;
bool stay = false;
ULONGLONG created = 0;

void line(const std::string& text)
{
    std::fprintf(out, "%s\n", text.c_str());
    std::fflush(out);
}

FILE* openLog()
{
    std::string name = "C:\\fakepopup.log";
    if (const char* set = std::getenv("FAKEPOPUP_LOG"); set && *set) name = set;
    std::filesystem::path host = name;
    if (name.size() > 2 && name[1] == ':')
        if (auto mapped = ps::fs::toHostPath(ps::to_utf16(name))) host = *mapped;
    return std::fopen(host.c_str(), "a");
}

// Each message as `winmsg serve` prints it.
LRESULT popupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!created) return DefWindowProcW(hwnd, message, wParam, lParam);
    char text[128];
    std::snprintf(text, sizeof text, "t=%llu msg=%u wparam=0x%llx lparam=0x%llx",
                  static_cast<unsigned long long>(GetTickCount64() - created), message,
                  static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
    line(text);
    if (message == WM_SD_CLOSE && !stay) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::u16string titleSuffix()
{
    WCHAR path[260] = {};
    ChooseLanguageDll(path);
    HMODULE language = LoadLibraryW(path);
    if (!language) return {};
    WCHAR text[256] = {};
    int n = LoadStringW(language, kTitleSuffix, text, 256);
    FreeLibrary(language);
    return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

int main()
{
    if (FILE* f = openLog()) out = f;
    if (const char* s = std::getenv("FAKEPOPUP_STAY")) stay = std::string(s) == "1";
    const std::u16string tail = ps::process::commandTail(ps::wview(GetCommandLineW()));
    WCHAR cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    const std::u16string mutexName = u"FakeStatusPopup " + tail;
    HANDLE once = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (once && GetLastError() == ERROR_ALREADY_EXISTS) {
        line("duplicate tail=" + ps::to_utf8(tail));
        return 0;
    }
    line("start tail=" + ps::to_utf8(tail) + " folder=" + ps::to_utf8(ps::wview(cwd)));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = popupProc;
    wc.lpszClassName = kClass;
    if (!RegisterClassExW(&wc)) return 1;
    const std::u16string title = tail + titleSuffix();
    HWND hwnd = CreateWindowExW(0, kClass, title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 1;
    created = GetTickCount64();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    created = 0;
    DestroyWindow(hwnd);
    return 0;
}
