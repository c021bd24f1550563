// Fuzzes one band plane decoder of prndecode, chosen at build time (PLANE_DECODER). The first two
// bytes give the line length and the line count (each at most 255, which keeps every decoded plane
// small); the rest is the plane. Inputs are capped at 64 KiB: a band plane of that geometry never
// codes larger.
#include <cstddef>
#include <cstdint>

#include "plane_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536) return 0;
    uint32_t lineBytes = data[0] ? data[0] : 1, lines = data[1] ? data[1] : 1;
    std::span<const uint8_t> plane(data + 2, size - 2);
    auto decoded = prn::PLANE_DECODER(plane, lineBytes, lines);
    // A plane that decodes has exactly the geometry asked for.
    if (decoded && decoded->size() != size_t(lineBytes) * lines) __builtin_trap();
    return 0;
}
