// The 768-byte lookup table of the tone operations: one 256-entry plane per pixel byte.
#pragma once

#include <array>
#include <cstdint>

#include "imgtuner/imgtuner.h"

namespace imgtuner {

using Curve = std::array<uint8_t, 256>;

constexpr Curve identityCurve()
{
    Curve c{};
    for (int i = 0; i < 256; ++i) c[i] = static_cast<uint8_t>(i);
    return c;
}

// Applies `t` after what `plane` already does: plane[i] becomes t[plane[i]].
constexpr void compose(Curve& plane, const Curve& t)
{
    for (auto& v : plane) v = t[v];
}

// Planes in table order: offset 0 serves pixel byte 2 (red), 256 byte 1 (green), 512 byte 0 (blue)
// and the single byte of a gray pixel.
struct LookupTable {
    Curve byte2 = identityCurve();
    Curve byte1 = identityCurve();
    Curve byte0 = identityCurve();

    void composeAll(const Curve& t)
    {
        compose(byte2, t);
        compose(byte1, t);
        compose(byte0, t);
    }
};
static_assert(sizeof(LookupTable) == 768);

// Maps every pixel of an 8- or 24-bit raster through the table, in place. 1 for null pixels, another
// depth or rows too short, with the pixels untouched.
int32_t applyTable(const LookupTable& table, const ST_IMG& img, uint8_t* pixels);

}  // namespace imgtuner
