// Colour lookup tables: RGB to C, M, Y, K by black generation, one rule per object kind.
#include <algorithm>
#include <cmath>

#include "rules.h"

namespace tablegen {

namespace {

// Every ink is computed in doubles on 0..1 and rounded once, so each build makes the same bytes.
std::uint8_t ink(double value, bool dpi1200)
{
    value = std::clamp(value, 0.0, 1.0);
    // The 1200 dpi engine lays down more toner per dot, so every ink is thinned a little.
    if (dpi1200) value = std::pow(value, 1.1);
    return static_cast<std::uint8_t>(std::floor(value * 255.0 + 0.5));
}

}  // namespace

Bytes makeLut(LutKind kind, bool dpi1200)
{
    Bytes lut(4 * 17 * 17 * 17);
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j)
            for (int k = 0; k < 17; ++k) {
                double c = 1.0 - i / 16.0, m = 1.0 - j / 16.0, y = 1.0 - k / 16.0;
                double k0 = std::min({c, m, y});
                double black, under;
                if (kind == LutKind::Text) {
                    // Text and lines: neutrals in K alone, so grey text has no colour fringes.
                    black = k0;
                    under = 1.0;
                } else {
                    // Pictures: light neutrals from C, M and Y for smooth greys; K only in the shadows,
                    // over a rich black.
                    black = std::max(0.0, 2.0 * (k0 - 0.5));
                    under = 0.6;
                }
                // Toner layers filter the light one after the other, so what reaches the paper is
                // (1 - c')(1 - k): the black taken out of a colour ink is a share of what is left of it,
                // not a plain difference, or every colour with some grey in it would print paler.
                const double removed = under * black;
                auto remaining = [removed](double v) { return removed < 1.0 ? (v - removed) / (1.0 - removed) : 0.0; };
                std::uint8_t* node = &lut[4 * (289 * i + 17 * j + k)];
                node[0] = ink(remaining(c), dpi1200);
                node[1] = ink(remaining(m), dpi1200);
                node[2] = ink(remaining(y), dpi1200);
                node[3] = ink(black, dpi1200);
            }
    return lut;
}

}  // namespace tablegen
