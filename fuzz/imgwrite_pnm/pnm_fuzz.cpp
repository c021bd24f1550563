// Fuzz target: a PNM file as imgwrite reads a page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pnm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A header and a few rows exercise every check; the page size cap keeps allocations small.
    if (size > (1u << 16)) return 0;
    imgwrite::PnmPage page;
    std::string why;
    imgwrite::parsePnm({data, size}, page, why);
    return 0;
}
