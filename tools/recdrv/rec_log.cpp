// Log file and refusal settings shared by RECdrv.dll and RECui.dll.
#include "rec_log.h"

#include "fs/paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rec {

namespace {

// RECDRV_LOG (a host path), else C:\RECdrv.log in the sandbox root.
std::string logPath()
{
    const char* path = std::getenv("RECDRV_LOG");
    if (path && *path)
        return path;
    auto host = ps::fs::toHostPath(u"C:\\RECdrv.log");
    return host ? host->string() : std::string();
}

}  // namespace

void append(const std::string& lines)
{
    std::string path = logPath();
    if (path.empty())
        return;
    // Opened per call: the driver and the UI module interleave their lines in call order.
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(lines.data(), 1, lines.size(), f);
        std::fclose(f);
    }
}

bool refused(const char* entryPoint, const char* situation)
{
    const char* spec = std::getenv("RECDRV_REFUSE");
    if (!spec)
        return false;
    std::string all(spec);
    size_t at = 0;
    while (at <= all.size()) {
        size_t end = all.find(',', at);
        std::string item = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (item == "*")
            return true;
        size_t colon = item.find(':');
        std::string name = item.substr(0, colon);
        if (name == entryPoint) {
            if (colon == std::string::npos)
                return true;
            if (situation && item.substr(colon + 1) == situation)
                return true;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

}  // namespace rec
