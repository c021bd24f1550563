// Where the two sides of an identity card go on the merged page, for each layout.
#pragma once

namespace scanbench {

struct MergeGeometry {
    int width = 0, height = 0;   // the page in pixels (width a multiple of 4)
    int x1 = 0, y1 = 0;          // the first side's top-left
    int x2 = 0, y2 = 0;          // the second side's top-left
};

// Layouts 0 to 3 for sides of w1 × h1 and w2 × h2 at `dpi`; a layout above 3 is taken as 0. Offsets that
// would lie before the page's edge are 0.
MergeGeometry mergeGeometry(int layout, int dpi, int w1, int h1, int w2, int h2);

// The merge without deskew: a 297 mm page, 210 mm or the first side's width wide, sides at (0, 0) and
// (0, H/2).
MergeGeometry plainMergeGeometry(int dpi, int w1);

}  // namespace scanbench
