// Fuzzes pmdump's record reader. Inputs are capped at 1 MiB: a page's structure repeats per band and per
// command, so larger inputs only slow the search down.
#include <cstddef>
#include <cstdint>

#include "meta_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const pmdump::Dump dump = pmdump::readMetaFile({data, size});
    (void)pmdump::renderJson(dump);
    return 0;
}
