// The per-process debug sink behind OutputDebugString, with an optional mirror to stderr or a file.
#include "base/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/text.h"

namespace {

// A long-running program (the status monitor logs for days) must not grow without bound: past this
// size the oldest half of the readable text is dropped. The mirror keeps everything.
constexpr size_t kSinkLimit = 16u << 20;

struct Sink {
    std::mutex lock;
    std::string text;
    int mirror = -1;  // file descriptor of the mirror, or -1

    Sink()
    {
        const char* target = std::getenv("PRINTSUITE_DEBUG_OUT");
        if (!target || !*target) return;
        if (std::strcmp(target, "stderr") == 0)
            mirror = STDERR_FILENO;
        else
            mirror = ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
};

Sink& sink()
{
    static auto* s = new Sink;  // never destroyed: static destructors may still log
    return *s;
}

}  // namespace

namespace ps::debug {

void write(std::string_view text)
{
    auto& s = sink();
    std::lock_guard guard(s.lock);
    if (s.text.size() + text.size() > kSinkLimit) s.text.erase(0, s.text.size() / 2 + text.size());
    s.text.append(text);
    if (s.mirror >= 0) {
        // One write per call, so several processes appending to one file do not interleave a line;
        // only an interrupted or partial write (a pipe that is full) continues with the rest.
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t n = ::write(s.mirror, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
}

std::string contents()
{
    auto& s = sink();
    std::lock_guard guard(s.lock);
    return s.text;
}

void clear()
{
    auto& s = sink();
    std::lock_guard guard(s.lock);
    s.text.clear();
}

}  // namespace ps::debug

extern "C" void OutputDebugStringA(LPCSTR text)
{
    if (text) ps::debug::write(text);
}

extern "C" void OutputDebugStringW(LPCWSTR text)
{
    if (text) ps::debug::write(ps::to_utf8(ps::wview(text)));
}
