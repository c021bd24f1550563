// The bitmap watermark's arithmetic: the file's resolution, the drawn size and the fitted rectangle.
#pragma once

#include <cstdint>
#include <optional>

#include "base/records.h"
#include "base/types.h"

namespace driverui::marks {

// Dots per inch from a file's pixels per metre, as the watermark page has always rounded it; a file
// that gives 0 (fewer than 100 pixels per metre, or none noted) is taken as 96 dots per inch.
int DotsPerInch(LONG pixelsPerMetre);

// The drawn size of a bitmap side of `pixels` at `dpi`, for a page whose longer side is `longerSide`
// device pixels + 1, at `scale` per cent: its physical size on a 297 mm long page side, times the scale.
LONG DrawnSize(LONG longerSide, LONG pixels, int dpi, int scale);

struct FittedRect {
    RECT dst{};                   // on the page
    RECT src{};                   // of the bitmap, cut in proportion where the page cut the destination
};

// A rectangle of `drawn` size centred on the page and clipped to it; then moved by the grid position
// 1..9. Nothing (nullopt) for any other position or an empty size.
std::optional<FittedRect> FitBitmapRect(const RECT& page, SIZE drawn, SIZE bitmap, int position);

}  // namespace driverui::marks
