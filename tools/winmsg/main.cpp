// winmsg: top-level windows between processes from a shell. Serves a window that prints what it
// receives, finds windows, and posts, sends or copies data to them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "sync/thread.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace {

// Returns 2 so that a shell can tell a badly formed command line from the 1 that a failed
// operation gives. Callers return this value directly, and main passes it on as the exit code.
int usage()
{
    std::fputs(
        "usage: winmsg serve CLASS TITLE [--timer ID:MS ...] [--for MS]\n"
        "       winmsg find CLASS [TITLE]\n"
        "       winmsg post|send CLASS MSG [WPARAM [LPARAM]] [--title T]\n"
        "       winmsg broadcast MSG [WPARAM [LPARAM]]\n"
        "       winmsg copydata CLASS DWDATA (--text T | --hex H) [--size N] [--title T]\n",
        stderr);
    return 2;
}

// Accepts decimal, hex with 0x and octal with a leading 0, because strtoull is given base 0: "16",
// "0x10" and "020" all yield 16. The whole text has to be consumed, so "12a" fails, though value
// has been overwritten with 12 by then.
bool parseNumber(std::string_view text, unsigned long long& value)
{
    if (text.empty()) return false;
    // strtoull needs a terminated string, which a string_view does not promise.
    std::string s(text);
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    value = std::strtoull(s.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

// Tick count from which the printed times are measured. Zero also means that the window is being
// created or destroyed, and printingProc then prints nothing.
ULONGLONG g_created = 0;

LRESULT printingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive inside CreateWindowExW and DestroyWindow get the default handling, so
    // the output holds only what came while the window was being served.
    if (!g_created) return DefWindowProcW(hwnd, message, wParam, lParam);
    std::printf("t=%llu msg=%u wparam=0x%llx lparam=0x%llx", static_cast<unsigned long long>(GetTickCount64() - g_created),
                message, static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
    // The structure behind lParam is valid only while this message is being handled, so its bytes
    // have to be printed here. They come out as two hex digits each: the bytes 41 00 appear as
    // "4100".
    if (message == WM_COPYDATA) {
        auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::printf(" dwdata=%llu cbdata=%u data=", static_cast<unsigned long long>(copy->dwData), copy->cbData);
        auto* bytes = static_cast<const unsigned char*>(copy->lpData);
        for (DWORD i = 0; i < copy->cbData; ++i) std::printf("%02x", bytes[i]);
    }
    std::printf("\n");
    // Output to a pipe or file is buffered. Without the flush, a script watching it would not see
    // a line when its message arrives.
    std::fflush(stdout);
    // Closing the window is how another process ends the server. The quit message stops the loop
    // in serve, which then destroys the window itself; this is the one printed message answered
    // with 0.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return 1;  // every send is answered with 1
}

// Reads all options before it touches the window system, so a bad option leaves nothing
// registered. Returns 0 when the window is closed or its lifetime ends, and 1 when the class or
// the window cannot be made.
int serve(const std::vector<std::string>& args)
{
    if (args.size() < 2) return usage();
    std::u16string className = ps::to_utf16(args[0]), title = ps::to_utf16(args[1]);
    std::vector<std::pair<UINT_PTR, UINT>> timers;
    // Empty means that the server runs until it is closed. That differs from "--for 0", which ends
    // the loop at its first check.
    std::optional<ULONGLONG> lifetime;
    for (size_t i = 2; i < args.size(); ++i) {
        unsigned long long a = 0, b = 0;
        if (args[i] == "--timer" && i + 1 < args.size()) {
            std::string spec = args[++i];
            auto colon = spec.find(':');
            // Splits ID:MS at the first colon: "1:500" gives timer 1 a period of 500 ms. Both
            // halves have to be complete numbers.
            if (colon == std::string::npos || !parseNumber(spec.substr(0, colon), a) || !parseNumber(spec.substr(colon + 1), b))
                return usage();
            timers.emplace_back(static_cast<UINT_PTR>(a), static_cast<UINT>(b));
        } else if (args[i] == "--for" && i + 1 < args.size() && parseNumber(args[i + 1], a)) {
            lifetime = a;
            // The condition above only looked at the number, so it is stepped over here; the timer
            // branch has already advanced past its own value.
            ++i;
        } else {
            return usage();
        }
    }
    WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
    wc.lpfnWndProc = printingProc;
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc)) {
        std::fprintf(stderr, "winmsg: cannot register the class (error %u)\n", GetLastError());
        return 1;
    }
    HWND hwnd = CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "winmsg: cannot create the window (error %u)\n", GetLastError());
        return 1;
    }
    // Set only once the window exists, which opens printingProc for reporting and starts both the
    // t= clock and the --for lifetime.
    g_created = GetTickCount64();
    // Without a callback each expiry arrives as WM_TIMER with the id in wParam, so it is printed
    // like other messages.
    for (auto& [id, ms] : timers) SetTimer(hwnd, id, ms, nullptr);
    // Goes to stderr so that stdout carries message lines only.
    std::fprintf(stderr, "winmsg: serving hwnd=0x%llx\n", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(hwnd)));
    for (;;) {
        if (lifetime) {
            ULONGLONG elapsed = GetTickCount64() - g_created;
            if (elapsed >= *lifetime) break;
            // No handles are waited on, so the call returns on new input or when the remaining
            // time is up. With "--for 1000" and 400 ms gone it waits at most 600 ms. The check
            // above keeps the subtraction from going below zero.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(*lifetime - elapsed), QS_ALLINPUT);
        } else {
            WaitMessage();
        }
        MSG msg;
        bool quit = false;
        // The queue is emptied before the next wait, because the wait functions do not return for
        // messages that an earlier peek has already seen. Messages sent by other processes are
        // also delivered inside this call.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                // Leaves only the inner loop; the flag carries the decision to the outer one.
                break;
            }
            DispatchMessageW(&msg);
        }
        if (quit) break;
    }
    // Cleared before the window goes, so the messages of its destruction are not printed as
    // received ones.
    g_created = 0;
    DestroyWindow(hwnd);
    return 0;
}

// Without a title FindWindowW gets a null pointer, which matches a window of the class whatever
// its title. The result is null when nothing matches.
HWND findTarget(const std::string& className, const std::optional<std::string>& title)
{
    std::u16string cls = ps::to_utf16(className);
    std::optional<std::u16string> t;
    if (title) t = ps::to_utf16(*title);
    return FindWindowW(cls.c_str(), t ? t->c_str() : nullptr);
}

// Writes to stdout, where result= would otherwise appear, so a script reads either outcome from
// one stream.
int failed(DWORD error)
{
    std::printf("error=%u\n", error);
    return 1;
}

int find(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2) return usage();
    HWND hwnd = findTarget(args[0], args.size() == 2 ? std::optional(args[1]) : std::nullopt);
    if (!hwnd) {
        std::printf("absent\n");
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    std::printf("hwnd=0x%llx pid=%u\n", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(hwnd)), pid);
    return 0;
}

// Splits off "--title T" and returns the remaining positional arguments.
std::vector<std::string> takeTitle(const std::vector<std::string>& args, std::optional<std::string>& title)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        // A "--title" with nothing after it stays among the positional arguments, where the
        // callers' checks reject it. If the option is repeated, the last title wins.
        if (args[i] == "--title" && i + 1 < args.size()) title = args[++i];
        else rest.push_back(args[i]);
    }
    return rest;
}

int postOrSend(bool send, const std::vector<std::string>& all)
{
    std::optional<std::string> title;
    auto args = takeTitle(all, title);
    unsigned long long message = 0, wParam = 0, lParam = 0;
    // The size tests come first so that no absent argument is indexed. WPARAM and LPARAM stay 0
    // when left out.
    if (args.size() < 2 || args.size() > 4 || !parseNumber(args[1], message) ||
        (args.size() > 2 && !parseNumber(args[2], wParam)) || (args.size() > 3 && !parseNumber(args[3], lParam)))
        return usage();
    HWND hwnd = findTarget(args[0], title);
    if (!hwnd) return failed(ERROR_INVALID_WINDOW_HANDLE);
    // Cleared so that a zero after a failed call means no reason was recorded; the send branch
    // then reports an invalid window handle instead.
    SetLastError(0);
    if (send) {
        DWORD_PTR result = 0;
        std::fprintf(stderr, "winmsg: sending to hwnd=%p\n", static_cast<void*>(hwnd));
        std::fflush(stderr);
        // The receiver's answer comes back through result, apart from the call's own success, so
        // an answer of 0 is not mistaken for a failure. The call waits without a time limit.
        if (!SendMessageTimeoutW(hwnd, static_cast<UINT>(message), wParam, static_cast<LPARAM>(lParam), SMTO_NORMAL, INFINITE, &result))
            return failed(GetLastError() ? GetLastError() : ERROR_INVALID_WINDOW_HANDLE);
        std::printf("result=%lld\n", static_cast<long long>(result));
        return 0;
    }
    // Posting does not wait for the receiver, so the result=1 below means that the message was
    // queued, not that it was handled.
    if (!PostMessageW(hwnd, static_cast<UINT>(message), wParam, static_cast<LPARAM>(lParam))) return failed(GetLastError());
    std::printf("result=1\n");
    return 0;
}

// One message posted through HWND_BROADCAST to every top-level window of the root, as the system posts
// its power notifications.
int broadcast(const std::vector<std::string>& args)
{
    unsigned long long message = 0, wParam = 0, lParam = 0;
    if (args.empty() || args.size() > 3 || !parseNumber(args[0], message) || (args.size() > 1 && !parseNumber(args[1], wParam)) ||
        (args.size() > 2 && !parseNumber(args[2], lParam)))
        return usage();
    if (!PostMessageW(HWND_BROADCAST, static_cast<UINT>(message), wParam, static_cast<LPARAM>(lParam))) return failed(GetLastError());
    std::printf("result=1\n");
    return 0;
}

// Collects the bytes from the options, fits them to --size and sends them in one WM_COPYDATA.
int copyData(const std::vector<std::string>& all)
{
    std::optional<std::string> title;
    auto args = takeTitle(all, title);
    unsigned long long dwData = 0, size = 0;
    bool sized = false;
    std::vector<unsigned char> bytes;
    bool haveData = false;
    if (args.size() < 2 || !parseNumber(args[1], dwData)) return usage();
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--text" && i + 1 < args.size()) {
            std::u16string text = ps::to_utf16(args[++i]);
            // UTF-16 units are stored low byte first and without a terminator: "A" becomes 41 00.
            // Repeated --text and --hex options append in the order given.
            for (char16_t c : text) {
                bytes.push_back(static_cast<unsigned char>(c & 0xFF));
                bytes.push_back(static_cast<unsigned char>(c >> 8));
            }
            haveData = true;
        } else if (args[i] == "--hex" && i + 1 < args.size()) {
            std::string hex = args[++i];
            if (hex.size() % 2) return usage();
            for (size_t j = 0; j < hex.size(); j += 2) {
                unsigned long long b;
                // Each pair gets its own prefix, so "4f" is parsed as 0x4f; a pair such as "4g"
                // fails because the parse stops early.
                if (!parseNumber("0x" + hex.substr(j, 2), b)) return usage();
                bytes.push_back(static_cast<unsigned char>(b));
            }
            haveData = true;
        } else if (args[i] == "--size" && i + 1 < args.size() && parseNumber(args[i + 1], size) && size <= (64u << 20)) {
            // Sizes above 64 MiB fail the condition and end in the usage text.
            sized = true;
            ++i;
        } else {
            return usage();
        }
    }
    if (!haveData) return usage();
    // The data are zero-filled (or cut) to the size asked for, as fixed-size records are sent.
    if (sized) bytes.resize(size, 0);
    HWND hwnd = findTarget(args[0], title);
    if (!hwnd) return failed(ERROR_INVALID_WINDOW_HANDLE);
    // This structure points into the local vector. That works because the send below returns only
    // after the receiver is done with the data; a posted message would outlive both.
    COPYDATASTRUCT copy{static_cast<ULONG_PTR>(dwData), static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
    SetLastError(0);
    DWORD_PTR result = 0;
    // wParam would name the sending window; this process has none, so it is 0.
    if (!SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, INFINITE, &result))
        return failed(GetLastError() ? GetLastError() : ERROR_INVALID_WINDOW_HANDLE);
    std::printf("result=%lld\n", static_cast<long long>(result));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    std::string command = argv[1];
    // The argc check above keeps argv + 2 within the end of the range; a command without arguments
    // gets an empty list.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "serve") return serve(args);
    if (command == "find") return find(args);
    if (command == "post") return postOrSend(false, args);
    if (command == "send") return postOrSend(true, args);
    if (command == "copydata") return copyData(args);
    if (command == "broadcast") return broadcast(args);
    return usage();
}
