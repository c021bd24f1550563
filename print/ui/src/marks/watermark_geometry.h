// The arithmetic of the text watermark: font size, angle, the text box turned by the angle, the frame
// thickness, the tile size and the tile's place on the page. No drawing here.
#pragma once

#include <string>

#include "base/records.h"
#include "base/types.h"
#include "driverui/settings_record.h"

namespace driverui::marks {

// Font size in tenths of a point for a watermark size in points (the sizes the page offers have their
// own factors), times `scale` when it is not 0.
int WatermarkFontTenths(int points, double scale);

// The escapement in tenths of a degree, 0..3599, for an angle of -90..90 degrees.
int WatermarkEscapement(int degrees);

// The italic pads and the grown box: k = 100 for texts ten or more pages wide, else 14.
struct Pads {
    LONG px = 0, py = 0;
};

struct TextLayout {
    // Inputs.
    LONG w = 0, h = 0;            // text extent, italic pads included
    Pads pads;
    int angle = 0;                // tenths of a degree
    int border = 0;               // 0 none, 1 ring, 2 frame
    size_t textChars = 0;         // characters of PageWMText (not the composed text)
    int points = 0;               // PageWMSize
    // Results.
    double s = 0, c = 0;          // |sin a|, |cos a|
    double W = 0, H = 0;          // the text's extent turned
    LONG t0 = 0;                  // frame thickness
    LONG t = 0;                   // frame step after the angle correction
    LONG D = 0;                   // ring diameter
    LONG bw = 0, bh = 0;          // frame box (text box plus a fifth for the frame)
    LONG tileW = 0, tileH = 0;
};

// Fills the results of a layout whose inputs are set.
void LayOut(TextLayout& l);

// Adds the italic pads to (w, h) for a page `pageWidth` wide.
Pads ItalicPads(LONG& w, LONG& h, LONG pageWidth);

// The top-left corner of the (first) tile for PageWMPosition on a page of P x Q.
POINT TilePlace(const TextLayout& l, int position, LONG P, LONG Q);

// Where the text starts inside the tile at (x, y).
POINT TextOrigin(const TextLayout& l, LONG x, LONG y);

// The ring's share of the longer side by the text's length: 1/4, 1/3, 1/6, 1/8.
double RingShare(size_t chars);

}  // namespace driverui::marks
