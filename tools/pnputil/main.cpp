// pnputil: the system's device tool as far as setup uses it. "/restart-device ID" counts a restart on
// that device node (winroot dev list shows it); anything else fails.
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "device/device_table.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "/restart-device") != 0) {
        std::fprintf(stderr, "pnputil: only /restart-device INSTANCE_ID is known here\n");
        return 1;
    }
    if (!ps::device::countRestart(ps::to_utf16(argv[2]))) {
        std::fprintf(stderr, "pnputil: no device node %s\n", argv[2]);
        return 1;
    }
    return 0;
}
