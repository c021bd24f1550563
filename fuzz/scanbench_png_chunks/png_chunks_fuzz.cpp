// The pHYs search over any bytes: it reads only inside the file, and a chunk it answers lies inside it with
// its 9-byte body and CRC.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "save_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto read = [&](uint64_t at, std::span<uint8_t> into) {
        if (at > size || into.size() > size - at) return false;
        std::memcpy(into.data(), data + at, into.size());
        return true;
    };
    if (auto chunk = scanbench::findPhysChunk(read, size)) {
        if (*chunk + 21 > size || std::memcmp(data + *chunk + 4, "pHYs", 4) != 0) std::abort();
        auto patched = scanbench::patchedPhys(scanbench::pixelsPerMetre(300), data[*chunk + 16]);
        if (patched.size() != 17) std::abort();
    }
    return 0;
}
