// Raster operations shared by the memory surface and the engine's own transfers.
#pragma once

#include <cstdint>

#include "base/types.h"

namespace ps::gdi {

// Applies a ROP3 bitwise to pattern, source and destination colours.
inline uint32_t applyRop3(uint32_t rop3, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (!((rop3 >> bit) & 1))
            continue;
        uint32_t pm = (bit & 4) ? p : ~p, sm = (bit & 2) ? s : ~s, dm = (bit & 1) ? d : ~d;
        out |= pm & sm & dm;
    }
    return out & 0xFFFFFF;
}

// The ROP3 that does what a ROP2 (R2_*) does: the pen's bits against the destination, source ignored.
inline uint32_t rop3OfRop2(int rop2)
{
    static const uint8_t rop3Of[17] = {0xF0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                       0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    return rop3Of[(rop2 < 1 || rop2 > 16) ? 13 : rop2];
}

inline bool ropUsesSource(uint32_t rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
inline bool ropUsesPattern(uint32_t rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

}  // namespace ps::gdi
