// Fuzzes the printer-stream parser of prndecode. Inputs are capped at 1 MiB: a stream's structure
// repeats per band, so larger inputs only slow the search down.
#include <cstddef>
#include <cstdint>

#include "stream_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    size_t visited = 0;
    prn::Visitor visitor;
    visitor.record = [&](const prn::Record& r) { visited += r.bytes.size() + r.data.size(); };
    prn::parseStream({data, size}, visitor);
    return 0;
}
