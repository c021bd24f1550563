// pmdump: prints the driver's job and page records (a format-1 spool, a fake-renderer spool, or one page
// message or page file), as text or, with --json, as JSON for scripts.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "meta_dump.h"

int main(int argc, char** argv)
{
    bool json = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json")
            json = true;
        else if (!path && arg[0] != '-')
            path = argv[i];
        else
            path = nullptr, i = argc;
    }
    if (!path) {
        std::fprintf(stderr, "usage: pmdump [--json] FILE\n");
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pmdump: cannot open %s\n", path);
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const pmdump::Dump dump = pmdump::readMetaFile(bytes);
    const std::string out = json ? pmdump::renderJson(dump) : pmdump::renderText(dump);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!dump.ok) {
        std::fprintf(stderr, "pmdump: %s: %s at offset %zu\n", path, dump.fault.c_str(), dump.faultOffset);
        return 1;
    }
    return 0;
}
