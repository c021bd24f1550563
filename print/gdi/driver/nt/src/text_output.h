// Text output: glyphs stored once per page in Font Data and placed with TEXT commands per band; clipped,
// very large and watermark glyphs as 1-bit bitmaps.
#pragma once

#include "base/records.h"
#include "base/types.h"
#include "ddi/objects.h"

namespace driver {

struct PDEV;

// One string being drawn.
struct TextRun {
    PDEV& pdev;
    FONTOBJ* font;
    STROBJ* str;
    const WCHAR* codes;     // the batch's character codes, or null for glyph-index text
    DWORD colour;           // 0x00BBGGRR
    MIX mix;
};

BOOL GX_TextOutRun(TextRun& run, ULONG count, GLYPHPOS* pos, CLIPOBJ* clip, const RECTL* clipRect);
BOOL GX_DrawGlyphs(TextRun& run, GLYPHPOS* pos, ULONG count);
BOOL GX_DrawClippedGlyphs(TextRun& run, GLYPHPOS* pos, ULONG count, const RECTL& visible);
// Device position of the glyph bitmap's top-left corner as stored (turned with the page).
void GX_GlyphOrigin(const PDEV& pdev, const GLYPHPOS& gp, const GLYPHBITS& gb, LONG& x, LONG& y);
// Stores the glyph record in Font Data; its offset (0 when it could not be stored) and stored size.
DWORD GX_DownloadGlyph(PDEV& pdev, const GLYPHBITS& gb, WORD code, ULONG fontId, WORD& height, WORD& width);
void GX_PutText(PDEV& pdev, LONG x, LONG y, DWORD offset, DWORD colour, LONG rows, LONG words, LONG width, MIX mix);
BOOL GX_GlyphBitBlt(PDEV& pdev, const GLYPHPOS& gp, const GLYPHBITS& gb, DWORD colour, const RECTL& clip, MIX mix);

// The settings word that makes strings of spaces print nothing (1); nothing sets it today.
WORD blankStringSkip(const PDEV& pdev);

}  // namespace driver
