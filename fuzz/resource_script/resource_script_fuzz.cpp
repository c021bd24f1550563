// Compiles arbitrary text as a resource script: it compiles or names a line, and what compiles is a
// pack that reads back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "module/resource_pack.h"
#include "script_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Scripts are a few hundred lines; 64 KiB is plenty and keeps each run fast.
    if (size > (64u << 10)) return 0;
    std::string_view script(reinterpret_cast<const char*>(data), size);
    // Every named file reads as a small fixed blob, so image parsing is reached too.
    auto read = [](const std::filesystem::path&, std::string& bytes) {
        bytes.assign("\0\0\1\0\1\0\20\20\0\0\1\0\40\0\4\0\0\0\26\0\0\0abcd", 26);
        return true;
    };
    std::string error;
    auto entries = ps::rescomp::compileScript(script, "fuzz.rsc", ".", read, error);
    if (!entries) {
        if (error.rfind("fuzz.rsc:", 0) != 0) std::abort();
        return 0;
    }
    if (!ps::module::readPack(ps::module::writePack(*entries))) std::abort();
    return 0;
}
