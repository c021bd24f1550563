// Brush realisation, the current brush and the per-page brush records.
#include "brushes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "ddi/engine.h"
#include "display_list.h"
#include "drv_log.h"
#include "entry_points.h"
#include "memory/global_memory.h"
#include "pdev.h"
#include "render/meta_records.h"

namespace driver {

// 1-bits are the hatch lines, two pixels wide, so that they take colour A, the hatch colour, and
// a transparent background (0-bits, colour B) leaves the page showing between them.
const BYTE kHatchRows[6][8] = {
    {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},   // HS_HORIZONTAL
    {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},   // HS_VERTICAL
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},   // HS_FDIAGONAL
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},   // HS_BDIAGONAL
    {0xFF, 0xFF, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},   // HS_CROSS
    {0xD8, 0x70, 0x70, 0xD8, 0x8D, 0x07, 0x07, 0x8D},   // HS_DIAGCROSS
};

namespace {

constexpr MIX kTransparentCopy = 0x0B0D;    // R2_NOP behind, R2_COPYPEN in front

// GPTR hands out zeroed memory, so bits that are never written read as 0. An empty size is raised
// to one byte, and a null result means no memory. The buffer goes back through GlobalFree.
BYTE* allocPattern(size_t bytes) { return static_cast<BYTE*>(GlobalAlloc(GPTR, bytes ? bytes : 1)); }

// Reads the pattern surface's pixels as device colours, rows top first.
bool readPatternColours(SURFOBJ* pso, XLATEOBJ* xlo, std::vector<ULONG>& out)
{
    const LONG w = pso->sizlBitmap.cx, h = pso->sizlBitmap.cy;
    // The 4- and 8-bit formats hold only indices and cannot be read without this table. Without it
    // they fail below, while the wider formats carry on.
    const bool table = xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate;
    out.resize(static_cast<size_t>(w) * h);
    for (LONG i = 0; i < h; ++i) {
        // Row i is counted from the top row in both layouts. With lDelta -4, row 2 lies 8 bytes
        // below pvScan0 in memory.
        const BYTE* row = pso->lDelta < 0 ? static_cast<const BYTE*>(pso->pvScan0) + i * pso->lDelta
                                          : static_cast<const BYTE*>(pso->pvBits) + i * pso->lDelta;
        for (LONG j = 0; j < w; ++j) {
            ULONG c;
            switch (pso->iBitmapFormat) {
            case BMF_4BPP:
            case BMF_8BPP: {
                if (!table)
                    return false;
                // In the 4-bit format an even column is the high half of its byte: for 0x5A,
                // column 0 gives index 5 and column 1 gives index 10.
                const ULONG idx = pso->iBitmapFormat == BMF_4BPP ? ((j & 1) ? row[j / 2] & 0x0F : row[j / 2] >> 4) : row[j];
                // An index past the end of the table becomes colour 0 instead of reading beyond
                // pulXlate.
                c = idx < xlo->cEntries ? xlo->pulXlate[idx] : 0;
                break;
            }
            case BMF_16BPP: c = XLATEOBJ_iXlate(xlo, ps::le16(row + 2 * j)); break;
            case BMF_24BPP: c = row[3 * j] | (row[3 * j + 1] << 8) | (row[3 * j + 2] << 16); break;
            // The fourth byte is left out, so that two pixels differing only there count as the
            // same colour when GX_RealizePattern compares them.
            case BMF_32BPP: c = row[4 * j] | (row[4 * j + 1] << 8) | (row[4 * j + 2] << 16); break;
            default: return false;
            }
            out[static_cast<size_t>(i) * w + j] = c;
        }
    }
    return true;
}

// Puts the buffer at the head of the job's list, whose nodes and buffers freePatternList releases.
// On false nothing was taken over and the caller still owns the buffer.
bool pushPattern(PDEV& pdev, BYTE* buffer)
{
    auto* node = static_cast<PatternNode*>(GlobalAlloc(GPTR, sizeof(PatternNode)));
    if (!node)
        return false;
    node->pBuffer = buffer;
    node->pNext = pdev.pPatternList;
    pdev.pPatternList = node;
    return true;
}

// Writes the head in little-endian fields and then wRowBytes * wHeight bytes of rows, two puts
// that must stay together and in this order. Both callers take a fresh ordinal just before the
// call, so each record has its own number. The rows are passed separately from rb because
// GX_StorePattern may hand in a shifted copy.
DWORD storeRecord(PDEV& pdev, const REALBRUSH& rb, const BYTE* rows)
{
    BYTE head[meta::brush::kHeadSize];
    namespace br = meta::brush;
    ps::put_le32(head + br::dwForeground, rb.dwColorA);
    ps::put_le32(head + br::dwBackground, rb.dwColorB);
    ps::put_le16(head + br::wWidth, rb.wWidth);
    ps::put_le16(head + br::wHeight, rb.wHeight);
    ps::put_le16(head + br::wRowBytes, rb.wRowBytes);
    head[br::bKind] = rb.byBitsPerPixel;
    const DWORD offset = DLCMF_PutColorRopData(&pdev, 0, head, sizeof head, TRUE);
    DLCMF_PutColorRopData(&pdev, 0, rows, static_cast<DWORD>(rb.wRowBytes) * rb.wHeight, FALSE);
    return offset;
}

}  // namespace

// With 2 bytes per row, column 10 of row 1 is in byte 1 * 2 + 1 = 3, and shifting by 7 - 2 = 5
// brings its bit, mask 0x20, down to the lowest place.
bool patternBit(const BYTE* pattern, int rowBytes, int column, int row)
{
    return (pattern[row * rowBytes + column / 8] >> (7 - column % 8)) & 1;
}

// Both values are written, so the target need not be cleared first; the other seven bits of the
// byte keep their state.
void GX_SetPatternBit(BYTE* pattern, int rowBytes, int column, int row, bool value)
{
    BYTE& b = pattern[row * rowBytes + column / 8];
    const BYTE m = static_cast<BYTE>(0x80 >> (column % 8));
    b = value ? (b | m) : (b & ~m);
}

// Output column 0 takes source column dx and output row 0 source row dy, wrapping at the edges:
// with width 8 and dx 3, column 5 takes (3 + 5) % 8 = 0. The rows are packed to (width + 7) / 8
// bytes, as wRowBytes is set on realisation. The output must be a different buffer, since it is
// cleared before the pattern is read.
void GX_ShiftPattern(const BYTE* pattern, int width, int height, BYTE* out, int dx, int dy)
{
    const int rowBytes = (width + 7) / 8;
    std::memset(out, 0, static_cast<size_t>(rowBytes) * height);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            GX_SetPatternBit(out, rowBytes, j, i, patternBit(pattern, rowBytes, (dx + j) % width, (i + dy) % height));
}

// A quarter turn anticlockwise: the bit at column c, row r moves to column r, row 7 - c. The
// horizontal hatch, with rows 0 and 1 set, gets columns 0 and 1 set in every row, 0xC0, which is
// exactly the vertical hatch. The result is built aside because turning in place would overwrite
// bits still to be read.
void GX_TurnHatch(BYTE rows[8])
{
    BYTE out[8] = {};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (patternBit(rows, 1, c, r))
                GX_SetPatternBit(out, 1, r, 7 - c, true);
    std::memcpy(rows, out, 8);
}

// A quarter turn clockwise: the top left bit goes to the top right. The output is height pixels
// wide and width rows tall, so outRowBytes must cover height bits; a 16 x 8 pattern becomes 16
// rows of one byte.
void GX_TurnPattern(const BYTE* pattern, int width, int height, int rowBytes, BYTE* out, int outRowBytes)
{
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            GX_SetPatternBit(out, outRowBytes, height - 1 - r, c, patternBit(pattern, rowBytes, c, r));
}

// The opposite turn to GX_TurnPattern, with the same output size: the top left bit goes to the
// bottom left.
void turnPatternAnticlockwise(const BYTE* pattern, int width, int height, int rowBytes, BYTE* out, int outRowBytes)
{
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            GX_SetPatternBit(out, outRowBytes, r, width - 1 - c, patternBit(pattern, rowBytes, c, r));
}

// Fills rb.pPattern, which the caller must have allocated with (w + 7) / 8 bytes for each of the h
// rows, and sets colours, size and row length. The colours are left in the engine's order;
// RealizeBrush swaps them afterwards. On failure the buffer is either still in rb, for the caller
// to list, or freed and set to null.
BOOL GX_RealizePattern(PDEV& pdev, SURFOBJ* pso, XLATEOBJ* xlo, REALBRUSH& rb)
{
    const int w = pso->sizlBitmap.cx, h = pso->sizlBitmap.cy;
    const int rowBytes = (w + 7) / 8;
    if (pso->iBitmapFormat == BMF_1BPP) {
        for (int i = 0; i < h; ++i) {
            const BYTE* row = pso->lDelta < 0 ? static_cast<const BYTE*>(pso->pvScan0) + i * pso->lDelta
                                              : static_cast<const BYTE*>(pso->pvBits) + i * pso->lDelta;
            // Only the bytes that hold pixels are copied, which drops the padding at the end of
            // the surface's rows.
            std::memcpy(rb.pPattern + i * rowBytes, row, rowBytes);
        }
        if (xlo && (xlo->flXlate & XO_TABLE) && xlo->cEntries > 1) {
            // Entry 1 belongs to the 1-bits and therefore to colour A. The hatch table in
            // RealizeBrush is the other way round, with entry 0 going to colour A.
            rb.dwColorA = xlo->pulXlate[1];
            rb.dwColorB = xlo->pulXlate[0];
        } else {
            rb.dwColorA = 0xFFFFFF;
            rb.dwColorB = 0;
        }
    } else {
        std::vector<ULONG> colours;
        if (!readPatternColours(pso, xlo, colours) || colours.empty())
            return FALSE;
        // A coloured pattern is reduced to one bit per pixel: pixels equal to the first one become
        // 1-bits in colour A, all others 0-bits. Colour B ends up as the last differing colour
        // read, and equals A when the pattern has a single colour.
        rb.dwColorA = colours[0];
        rb.dwColorB = colours[0];
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const ULONG c = colours[static_cast<size_t>(i) * w + j];
                GX_SetPatternBit(rb.pPattern, rowBytes, j, i, c == rb.dwColorA);
                if (c != rb.dwColorA)
                    rb.dwColorB = c;
            }
    }
    rb.wWidth = static_cast<WORD>(w);
    rb.wHeight = static_cast<WORD>(h);
    rb.byBitsPerPixel = 1;
    rb.wRowBytes = static_cast<WORD>(rowBytes);
    if (pdev.bAxesSwapped) {
        // The pattern turns with the page, so that it lies on the sheet as the application drew it.
        const int outRowBytes = (h + 7) / 8;
        BYTE* turned = allocPattern(static_cast<size_t>(outRowBytes) * w);
        if (!turned) {
            // Null tells RealizeBrush that there is no buffer left to put on the job's list.
            GlobalFree(rb.pPattern);
            rb.pPattern = nullptr;
            return FALSE;
        }
        if (pdev.bAxesSwapped == 2)
            GX_TurnPattern(rb.pPattern, w, h, rowBytes, turned, outRowBytes);
        else
            turnPatternAnticlockwise(rb.pPattern, w, h, rowBytes, turned, outRowBytes);
        GlobalFree(rb.pPattern);
        rb.pPattern = turned;
        // Width and height change places with the turn, and the row length follows the new width.
        rb.wWidth = static_cast<WORD>(h);
        rb.wHeight = static_cast<WORD>(w);
        rb.wRowBytes = static_cast<WORD>(outRowBytes);
    }
    return TRUE;
}

// Stores the pattern under a new ordinal, shifted by the brush offset. The shift is made in a
// copy, so that rb.pPattern stays unshifted and a later call can apply another offset. When it
// returns false, neither the ordinal nor the brush word has changed.
bool GX_StorePattern(PDEV& pdev, REALBRUSH& rb)
{
    const size_t bytes = static_cast<size_t>(rb.wRowBytes) * rb.wHeight;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[bytes ? bytes : 1]());
    if (!copy || !rb.pPattern)
        return false;
    if (rb.byOffsetX || rb.byOffsetY)
        GX_ShiftPattern(rb.pPattern, rb.wWidth, rb.wHeight, copy.get(), rb.byOffsetX, rb.byOffsetY);
    else
        std::memcpy(copy.get(), rb.pPattern, bytes);
    // The top byte, the kind, stays: 0x02000005 with ordinal 9 becomes 0x02000009.
    rb.dwBrushWord = (rb.dwBrushWord & 0xFF000000) + pdev.dwBrushOrdinal;
    ++pdev.dwBrushOrdinal;
    storeRecord(pdev, rb, copy.get());
    return true;
}

// Makes the brush and mix current, or returns early when both are already in force. On FALSE the
// current brush, its key and the paint in Drawing are as before.
BOOL GX_GetBrush(PDEV& pdev, BRUSHOBJ* brush, MIX mix, LONG originX, LONG originY)
{
    // This must come before BRUSHOBJ_pvGetRbrush, which may have the engine call RealizeBrush, and
    // that reads dwLastMix to decide on a transparent background.
    pdev.dwLastMix = mix;
    REALBRUSH r{};
    REALBRUSH* realised = nullptr;
    // A missing brush paints as solid colour 0; 0xFFFFFFFF is the engine's mark for a brush that
    // is not solid and needs a realisation.
    const ULONG solid = brush ? brush->iSolidColor : 0;
    if (solid != 0xFFFFFFFF) {
        const DWORD c = solid & 0xFFFFFF;
        r.dwBrushWord = swapRedBlue(c);
        r.dwColorA = r.dwColorB = c;
        r.wKind = static_cast<WORD>(BrushKind::Solid);
        // A solid brush has no pattern, but the size feeds the offsets below, so an origin that
        // moves by other than a multiple of 8 counts as a change.
        r.wWidth = r.wHeight = 8;
    } else {
        realised = static_cast<REALBRUSH*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!realised)
            return FALSE;
        std::memcpy(&r, realised, sizeof r);
    }
    WORD rop2 = mix & 0xFF;
    if (mix == kTransparentCopy) {
        rop2 = 9;
    } else if (((mix >> 8) & 0xFF) != (mix & 0xFF)) {
        char warning[64];
        std::snprintf(warning, sizeof warning, "-->Warning Rop2:0x%x != 0x%x<--", (mix >> 8) & 0xFF, mix & 0xFF);
    }
    const BrushKey key{rop2, 2, 0, r.dwColorA, r.dwColorB, 0};
    if (r.wWidth)
        r.byOffsetX = static_cast<BYTE>(static_cast<WORD>(originX) % r.wWidth);
    if (r.wHeight)
        r.byOffsetY = static_cast<BYTE>(static_cast<WORD>(originY) % r.wHeight);
    // The byte comparison is meaningful because REALBRUSH is packed and has no padding. It covers
    // the page stamp and offsets too, which the key lacks.
    if (key == pdev.CurBrushKey && std::memcmp(&r, &pdev.CurBrush, sizeof r) == 0)
        return TRUE;
    // Both flushes come before CurBrush and Drawing change, so that held-back output still goes
    // out with the old paint.
    FlushScanline(&pdev);
    GX_FlushPixels(&pdev);
    const bool patterned = r.wKind == static_cast<WORD>(BrushKind::Hatch) || r.wKind == static_cast<WORD>(BrushKind::Pattern);
    if (patterned) {
        const bool shifted = r.wKind == static_cast<WORD>(BrushKind::Hatch) &&
                             (r.byOffsetX != pdev.CurBrush.byOffsetX || r.byOffsetY != pdev.CurBrush.byOffsetY);
        // The offset is worked into the stored rows, so a hatch at a new offset needs a new
        // record. A fresh realisation carries stamp 0 and is stored here on any page with another
        // number.
        if (shifted || r.wPageStamp != pdev.wPhysPageCount) {
            // Without its record on this page the brush reference would name nothing.
            if (!GX_StorePattern(pdev, r))
                return FALSE;
        }
        r.wPageStamp = pdev.wPhysPageCount;
        // The realisation remembers where its pattern now is, so that the next call with this brush
        // finds it current and stores nothing.
        realised->wPageStamp = r.wPageStamp;
        realised->dwBrushWord = r.dwBrushWord;
    }
    pdev.CurBrushKey = key;
    pdev.CurBrush = r;
    // The paint the pixel, span and rectangle writers take: a ROP2 of 9 stands for the transparent
    // copy, whose background stays untouched.
    pdev.Drawing.dwCurColor = r.dwBrushWord;
    // An ordinary copy, mix 0x0D0D, gives {0x0D, 0, 2, 0}; the transparent copy gives {9, 0, 1,
    // 0}.
    const BYTE paint[4] = {static_cast<BYTE>(rop2), 0, static_cast<BYTE>(mix == kTransparentCopy ? 1 : 2), 0};
    std::memcpy(pdev.Drawing.CurMix, paint, 4);
    // Moves only when a brush was really installed; the early return above leaves it alone.
    ++pdev.dwBrushChanged;
    return TRUE;
}

DWORD currentColour(const PDEV& pdev) { return pdev.Drawing.dwCurColor; }

void currentMixRecord(const PDEV& pdev, BYTE out[4]) { std::memcpy(out, pdev.Drawing.CurMix, 4); }

// Realised brushes still point into these buffers, so this may run only when no brush of the job
// will be used again. The head is cleared at the end, so a second call finds an empty list.
void freePatternList(PDEV& pdev)
{
    for (PatternNode* n = pdev.pPatternList; n;) {
        PatternNode* next = n->pNext;
        GlobalFree(n->pBuffer);
        GlobalFree(n);
        n = next;
    }
    pdev.pPatternList = nullptr;
}

// Builds the realisation in engine memory, stores its first record and lists its pattern buffer
// for the job. The buffer is listed even when realising failed, as long as it still exists, so
// that freePatternList releases it.
BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo, ULONG iHatch)
{
    logEnter("DrvRealizeBrush");
    auto* pdev = target ? reinterpret_cast<PDEV*>(target->dhpdev) : nullptr;
    if (!IsValidPDEV(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* rb = static_cast<REALBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(REALBRUSH)));
    if (!rb)
        return FALSE;
    std::memset(rb, 0, sizeof *rb);
    // The bound also keeps iHatch inside the six rows of kHatchRows.
    const bool hatch = iHatch < HS_DDI_MAX;
    const LONG w = hatch || !pattern ? 8 : pattern->sizlBitmap.cx;
    const LONG h = hatch || !pattern ? 8 : pattern->sizlBitmap.cy;
    rb->pPattern = allocPattern(static_cast<size_t>((w + 7) / 8) * h);
    if (!rb->pPattern)
        return FALSE;
    BOOL ok = TRUE;
    if (hatch) {
        rb->wKind = static_cast<WORD>(BrushKind::Hatch);
        rb->dwBrushWord = 0x02000000;
        const bool table = xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate && xlo->cEntries >= 2;
        rb->dwColorA = table ? xlo->pulXlate[0] : 0;
        rb->dwColorB = table ? xlo->pulXlate[1] : 0xFFFFFF;
        std::memcpy(rb->pPattern, kHatchRows[iHatch], 8);
        rb->wWidth = rb->wHeight = 8;
        rb->wRowBytes = 1;
        rb->byBitsPerPixel = 1;
        if (pdev->bAxesSwapped)
            GX_TurnHatch(rb->pPattern);
        char line[64];
        std::snprintf(line, sizeof line, "BRUSH: DrvRealizeBrush( OBJ_HATCH:%u )\n", iHatch);
    } else {
        rb->wKind = static_cast<WORD>(BrushKind::Pattern);
        rb->dwBrushWord = 0x03000000;
        ok = pattern ? GX_RealizePattern(*pdev, pattern, xlo, *rb) : FALSE;
    }
    if (ok) {
        pbo->pvRbrush = rb;
        rb->wPageStamp = 0;
        // The swap comes before the transparency mark is set, so that the mark reaches the record
        // unchanged as 0xFF000000.
        rb->dwColorA = swapRedBlue(rb->dwColorA);
        rb->dwColorB = swapRedBlue(rb->dwColorB);
        // Under the transparent copy the background stays as it is: for a hatch that is colour B
        // (the engine's table is {hatch colour, background}), for a pattern colour A (its 1-bits).
        if (pdev->dwLastMix == kTransparentCopy)
            (hatch ? rb->dwColorB : rb->dwColorA) = 0xFF000000;
        rb->dwBrushWord = (rb->dwBrushWord & 0xFF000000) + pdev->dwBrushOrdinal;
        ++pdev->dwBrushOrdinal;
        storeRecord(*pdev, *rb, rb->pPattern);
    }
    // The engine may keep the realisation across pages, so its pattern lives until the job ends; a
    // pattern that could not be listed would never be freed, and fails the realisation instead.
    if (rb->pPattern && !pushPattern(*pdev, rb->pPattern)) {
        // The list did not take the buffer, so it is freed here, and the null pointer makes
        // GX_StorePattern refuse this brush.
        GlobalFree(rb->pPattern);
        rb->pPattern = nullptr;
        ok = FALSE;
    }
    logLeave("DrvRealizeBrush");
    return ok;
}

}  // namespace driver
