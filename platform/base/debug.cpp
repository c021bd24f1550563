// The per-process debug sink behind OutputDebugString, with an optional mirror to stderr or a file.
#include "base/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/text.h"

namespace {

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
    s.text.append(text);
    if (s.mirror >= 0) {
        // One write per call, so several processes appending to one file do not interleave a line.
        ssize_t ignored = ::write(s.mirror, text.data(), text.size());
        (void)ignored;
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
