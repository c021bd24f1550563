// Blank-page detection: a page is blank when, inside a 3 mm margin, its pixel values hardly vary and it holds
// no dark blob large enough for its resolution.
#pragma once

#include "base/types.h"
#include "image_description.h"
#include "mapped_image.h"

namespace scanbench {

// The smallest bounding-box area (pixels²) of a blob that makes a page not blank; 0 for an unlisted resolution.
int minimumBoxArea(int dpi);

// 0 with `status` 1 (blank) or 0, or -4, -5, -6 as copyPixels.
int DetectBlankPage(const BYTE* data, const IMGInFO& info, int& status);

// TRUE when the page is blank; any failure keeps the page.
BOOL IsBlankPage(CMappedImage& page);

}  // namespace scanbench
