// uidemo's output lines.
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/format.h"
#include "base/text.h"

namespace uidemo {

void report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string line = ps::vformat(format, args);
    va_end(args);
    // The monitor and the worker thread report too: whole lines only.
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string utf8(const CString& text) { return ps::to_utf8(text.str()); }

}  // namespace uidemo
