// Fuzzes the renderer's configuration reader over a file it reads whole. Inputs are capped at
// 64 KiB, well above any real configuration file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    static const std::string path = "/tmp/fuzz_render_config." + std::to_string(getpid()) + ".ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto reader = render::CfgIniOpen(path);
    char value[40];
    render::CfgIniGetString(reader.get(), "RENDER_DEBUG", "DBGLog", "d", value, sizeof value);
    render::CfgIniGetInt(reader.get(), "RENDER_DEBUG", "BandHeight", 256);
    render::CfgIniGetString(reader.get(), "JOB", "X", "", value, sizeof value);
    render::CfgIniGetInt(reader.get(), "RENDER_DEBUG", "CompressMode", 2);
    render::CfgIniClose(reader.get());
    return 0;
}
