// LogStackTrace over the C library's backtrace: each frame's symbol, demangled, and its address.
#include "wizard/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/debug.h"

namespace ps::setup {

namespace {

constexpr int kMaxFrames = 100;

// The name backtrace_symbols gives ("module(name+0x12) [0x...]"): the text between '(' and '+'.
std::string nameFromSymbolText(const char* text)
{
    std::string s = text ? text : "";
    size_t open = s.find('(');
    size_t plus = s.find_first_of("+)", open == std::string::npos ? 0 : open);
    // For "app(foo+0x12)" open is 3 and plus is 7, which gives "foo"; for "app(+0x12)" plus is 4,
    // so the name is empty.
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return {};
    return s.substr(open + 1, plus - open - 1);
}

// A name that cannot be demangled, such as a plain C function, comes back unchanged.
std::string demangled(const std::string& name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : name;
    std::free(plain);
    return out;
}

}  // namespace

void LogStackTrace()
{
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    char** texts = ::backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) {
        std::string name = nameFromSymbolText(texts ? texts[i] : nullptr);
        const void* address = frames[i];
        Dl_info info{};
        if (::dladdr(frames[i], &info) && info.dli_saddr) {
            // The logged address becomes the start of the symbol, not the return address inside
            // it; without a symbol the raw frame address stays.
            address = info.dli_saddr;
            if (name.empty() && info.dli_sname) name = info.dli_sname;
        }
        if (name.empty()) name = "?";
        char line[1200];
        // Numbers run down to 0 at the outermost frame: five frames print as 4, 3, 2, 1, 0.
        std::snprintf(line, sizeof line, "%i: %s - 0x%llX\n", count - i - 1, demangled(name).c_str(),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
        debug::write(line);
    }
    // backtrace_symbols returns one block holding the strings too, so a single free releases it,
    // and a null result is harmless.
    std::free(texts);
}

}  // namespace ps::setup
