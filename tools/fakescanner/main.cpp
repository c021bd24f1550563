// fakescanner: the fake scanners of every platform, plugged in as a usbscan port or listening on loopback.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
#include "raw_platform.h"
#include "scanlink/maker_ids.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: fakescanner --platform NAME (--usb N [--vid V] [--pid P] [--pipes LIST] | --tcp ADDR[:PORT])\n"
                 "                   [--log FILE] [--script FILE] [--page FILE]... [platform options]\n"
                 "platforms: raw\n");
    return 2;
}

bool number(const char* text, unsigned long limit, unsigned long& out)
{
    char* end = nullptr;
    out = std::strtoul(text, &end, 0);
    return *text && !*end && out <= limit;
}

}  // namespace

int main(int argc, char** argv)
{
    fakescanner::Options options;
    bool vidGiven = false, pidGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        unsigned long value = 0;
        if (arg == "--platform" && hasValue) options.platform = argv[++i];
        else if (arg == "--usb" && hasValue && number(argv[i + 1], 126, value)) options.usbPort = static_cast<unsigned>(value), ++i;
        else if (arg == "--vid" && hasValue && number(argv[i + 1], 0xFFFF, value)) options.vid = static_cast<WORD>(value), vidGiven = true, ++i;
        else if (arg == "--pid" && hasValue && number(argv[i + 1], 0xFFFF, value)) options.pid = static_cast<WORD>(value), pidGiven = true, ++i;
        else if (arg == "--pipes" && hasValue) options.pipes = argv[++i];
        else if (arg == "--tcp" && hasValue) options.tcp = argv[++i];
        else if (arg == "--log" && hasValue) options.log = argv[++i];
        else if (arg == "--script" && hasValue) options.script = argv[++i];
        else if (arg == "--page" && hasValue) options.pages.emplace_back(argv[++i]);
        else return usage();
    }
    if (options.usbPort.has_value() == !options.tcp.empty()) return usage();
    if (options.platform != "raw") {
        std::fprintf(stderr, "fakescanner: no platform \"%s\" (built: raw)\n", options.platform.c_str());
        return 2;
    }
    // The raw platform stands for no product of its own: the maker's vendor id and a product id of
    // its own, unless told otherwise; it listens on the default platform's TCP port.
    if (!vidGiven) options.vid = static_cast<WORD>(scanlink::ids::kVendor);
    if (!pidGiven) options.pid = 0x0001;
    options.defaultTcpPort = 23010;
    std::string text;
    if (!options.script.empty()) {
        std::ifstream in(options.script);
        if (!in) {
            std::fprintf(stderr, "fakescanner: cannot read %s\n", options.script.c_str());
            return 1;
        }
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::string error;
    auto steps = fakescanner::parseScript(text, error);
    if (!steps) {
        std::fprintf(stderr, "fakescanner: %s: %s\n", options.script.c_str(), error.c_str());
        return 2;
    }
    fakescanner::RawPlatform platform(std::move(*steps));
    return fakescanner::serve(options, platform);
}
