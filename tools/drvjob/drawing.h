// drvjob's drawing options: images, hatches, fills, polygons, lines and text drawn on every page at
// logical device pixels, in the order given.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "jobsetup/options.h"

namespace drvjob {

struct DrawOp {
    enum class Kind { Image, Hatch, Fill, Polygon, Line, Text } kind;
    std::vector<int> numbers;       // position, size, style, width: by kind
    std::string text;               // image file, string, face
    std::string face;
    COLORREF colour = 0;
};

struct Drawing {
    std::vector<DrawOp> ops;
    bool winding = false;
};

// Registers --image, --hatch, --fill, --polygon, --winding, --line and --text.
void addDrawingOptions(jobsetup::OptionParser& parser, Drawing* drawing);

// Draws the options on the DC's current page; false (with a message) when a GDI call fails or an
// image cannot be read.
bool drawPage(HDC dc, const Drawing& drawing);

}  // namespace drvjob
