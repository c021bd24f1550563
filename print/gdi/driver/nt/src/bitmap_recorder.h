// The bitmap recorders: a source bitmap becomes, for every band it touches, a COLOR_ROP, a BITBLT and a
// BITBLT_RECORD holding the band's share of the pixels in the renderer's forms, turned with the page.
#pragma once

#include "base/types.h"
#include "brush_records.h"
#include "ddi/objects.h"
#include "gdi/records.h"

namespace driver {

struct PDEV;

// The source of an unscaled transfer, as the transfer adapter describes the engine's surface.
struct GX_SRCBITMAP {
    LONG lWidth;
    LONG lHeight;
    LONG lStride;           // negative for bottom-up memory
    WORD wBytesPerPixel;    // 1 for 1-, 4- and 8-bit sources, 3 for the rest
    WORD wBitCount;         // 1, 4, 8, or 24 for every 16-, 24- and 32-bit source
    const BYTE* pBits;      // the top row; null for a source without pixel memory
};

// Colours of a 1-bit source, or the translation table of a 4- or 8-bit one.
struct GX_SRCCOLORS {
    WORD wFlags;
    union {
        DWORD dwColorOne;           // 1-bit sources: colour of 1-bits
        const ULONG* pulXlate;      // 4- and 8-bit sources: device colour per index
    };
    DWORD dwColorZero = 0xFFFFFF;
};

// Records w x h source pixels from (sx, sy) at logical (x, y). 1 when done or nothing to do; 0 for an
// unsupported format or when the scratch memory cannot be had.
int GX_PutBitmap(PDEV& pdev, LONG x, LONG y, const GX_SRCBITMAP& src, LONG sx, LONG sy, LONG w, LONG h, DWORD rop,
                 const REALBRUSH* brush, const GX_SRCCOLORS& colors, ULONG format, XLATEOBJ* xlo);

// Records the source rectangle (sx, sy, sw, sh) scaled to dw x dh at logical (x, y), cut to the clip
// rectangle (logical, changed in place). 0 for an empty destination or when memory runs out; otherwise
// non-zero, also when nothing falls on the page.
int GX_PutStretched(PDEV& pdev, LONG x, LONG y, WORD dw, WORD dh, WORD sx, WORD sy, WORD sw, WORD sh, const BYTE* bits,
                    const BITMAPINFOHEADER& header, DWORD rop, RECTL* clip, const ULONG* colorTable);

// Copies w bits from column sx of a 1-bit row so that column sx lands in the top bit of the first byte.
void GX_CopyBitRows(const BYTE* row, LONG sx, LONG w, BYTE* out);

// Turn w x h pixels of pixelBytes each (0: 1-bit pixels) a quarter turn: the output has w rows of h
// pixels. Anticlockwise: output row k holds source column w - 1 - k, source rows top to bottom;
// clockwise: output row k holds source column k, source rows bottom to top.
void GX_TurnRowsAnticlockwise(const BYTE* src, ptrdiff_t srcStride, int w, int h, int pixelBytes, BYTE* dst,
                              ptrdiff_t dstStride);
void GX_TurnRowsClockwise(const BYTE* src, ptrdiff_t srcStride, int w, int h, int pixelBytes, BYTE* dst,
                          ptrdiff_t dstStride);

// Red, green and blue lists of a colour table of entries {blue, green, red, 0}.
struct SplitPalette {
    BYTE red[256];
    BYTE green[256];
    BYTE blue[256];
};
void GX_SplitPalette(const ULONG* table, int entries, SplitPalette& out);

}  // namespace driver
