// The colour a brush paints at a device pixel, as the engine's own transfers and memory DCs need it.
#pragma once

#include <optional>

#include "dc.h"

namespace ps::gdi {

// The brush's colour (0x00RRGGBB) at device pixel (x, y); nothing where a hatch on a transparent
// background leaves the pixel alone. Monochrome patterns map 0 to the text colour, 1 to the background.
inline std::optional<uint32_t> brushPixel(const Brush& b, const DcState& s, int x, int y)
{
    auto rgb = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    int px = x - s.brushOrg.x, py = y - s.brushOrg.y;
    switch (b.style) {
    case BS_SOLID: return rgb(b.color);
    case BS_HATCHED: {
        bool ink = (kHatchPatterns[b.hatch][py & 7] >> (7 - (px & 7))) & 1;
        if (ink)
            return rgb(b.color);
        if (s.bkMode == TRANSPARENT)
            return std::nullopt;
        return rgb(s.bkColor);
    }
    case BS_PATTERN:
    case BS_DIBPATTERNPT: {
        const Bitmap& p = *b.pattern;
        int w = p.width(), h = p.height();
        int ix = ((px % w) + w) % w, iy = ((py % h) + h) % h;
        if (b.monochromePattern())
            return p.view().raw(ix, iy) ? rgb(s.bkColor) : rgb(s.textColor);
        return p.view().rgb(ix, iy);
    }
    default: return std::nullopt;
    }
}

inline uint32_t colorrefToRgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace ps::gdi
