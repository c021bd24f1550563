// Reads arbitrary text as a UI script: it reads, or the failure names the script and a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/ui_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Scripts are tens of lines; 64 KiB is plenty and keeps each run fast.
    if (size > (64u << 10)) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto steps = ps::ui::script::parse(text, "fuzz.txt", &error);
    if (!steps && error.rfind("fuzz.txt:", 0) != 0) std::abort();
    return 0;
}
