// The sample application's built-in documents: each draws its pages on any DC, printer or memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/types.h"

namespace printsample {

// One page: draws on a DC whose device size is the page (HORZRES × VERTRES).
using PageDrawer = std::function<void(HDC)>;

struct Document {
    std::string name;
    std::vector<PageDrawer> pages;
};

// The pages of --doc NAME ("text", "lines", "shapes", "images", "glyphs", "plain", "blank", "a4text",
// "a4colour", "all": every page of the others but "plain" and "blank"); empty when unknown.
Document document(const std::string& name);

// Memory DCs report the screen's resolution; previews drawn at another one say so here (0: none).
void setPreviewDpi(int dpi);
// Whether dc is a preview (a memory DC drawn at the preview resolution), and the page's horizontal
// resolution, the preview's or the device's.
bool isPreview(HDC dc);
int pageDpiX(HDC dc);

// Page helpers shared by the documents.
// Logical units of 0.1 mm with y down over the whole page, whatever the device's resolution.
void useTenthsOfMillimetres(HDC dc);
HFONT makeFont(const char16_t* face, double points, LONG weight = 400, bool italic = false, bool underline = false,
               LONG escapement = 0);
void drawTitle(HDC dc, const char16_t* title);

void drawTextPage(HDC dc);
void drawLinesPage(HDC dc);
void drawShapesPage(HDC dc);
void drawImagesPage(HDC dc);
void drawGlyphsPage(HDC dc);
void drawPlainTextPage(HDC dc, int pageNumber);
void drawColourPage(HDC dc);

}  // namespace printsample
