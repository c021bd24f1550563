// The screen table: clustered dots for pictures and lines, dispersed screens for 1200 dpi and glyphs.
#include "choose_screen.h"

namespace cms {

tables::Screen ChooseScreen(bool colour, int plane, int resolution, int bitsPerPixel, std::uint8_t tag)
{
    using namespace tables;
    constexpr Screen none{nullptr, 0, 0};
    if ((resolution != 600 && resolution != 1200) || plane < 0 || plane > 3) return none;
    if (!colour) {
        if (plane != 3 && plane != 0) return none;
        if (bitsPerPixel == 1) return screenK1;
        if (bitsPerPixel == 2) return resolution == 600 ? screenK2A : screenK2B;
        return none;
    }
    if (bitsPerPixel == 1) {
        const Screen* oneBit[4] = {&screenC1, &screenM1, &screenY1, &screenK1};
        return *oneBit[plane];
    }
    if (bitsPerPixel != 2) return none;
    const Screen* dots[4] = {&screenC2A, &screenM2A, &screenY2A, &screenK2A};
    const Screen* dispersed[4] = {&screenC2B, &screenM2B, &screenY2B, &screenK2B};
    if (resolution == 1200) return *dispersed[plane];
    // At 600 dpi glyphs take the dispersed screens, so small type keeps clean edges; C takes its
    // dispersed screen for tag 3 as well.
    bool glyph = tag == 2 || (plane == 0 && tag == 3);
    return *(glyph ? dispersed[plane] : dots[plane]);
}

}  // namespace cms
