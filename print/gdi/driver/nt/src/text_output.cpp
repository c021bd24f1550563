// DrvTextOut: glyph bitmaps stored once per page in Font Data and placed with TEXT commands, and clipped,
// very large or watermark glyphs sent as 1-bit bitmaps.
#include "text_output.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "bitmap_recorder.h"
#include "brushes.h"
#include "clip_rects.h"
#include "ddi/engine.h"
#include "display_list.h"
#include "draw_frame.h"
#include "drv_log.h"
#include "entry_points.h"
#include "glyph_cache.h"
#include "pdev.h"
#include "region_fill.h"
#include "render/meta_records.h"
#include "transforms.h"

namespace driver {
namespace {

// The limit equals a 1280 by 1280 glyph (1280 * 1280 / 8), which is still cached because callers
// test for greater than.
constexpr ULONG kLargestCachedGlyph = 204800;    // bitmap bytes

// The result is always positive, because callers divide by it to find the band of a line.
int bandHeight(const PDEV& pdev) { return pdev.wBandHeight > 0 ? pdev.wBandHeight : 256; }

struct StoredGlyph {
    std::vector<BYTE> bits;     // rows of (width + 7) / 8 bytes, turned with the page
    LONG width = 0;
    LONG height = 0;
};

// The glyph's bitmap as it lies on the sheet: the engine's rows, turned a quarter turn on turned pages.
bool storedGlyph(const PDEV& pdev, const GLYPHBITS& gb, StoredGlyph& out)
{
    // The engine's rows are padded to whole bytes, so a 10-pixel row takes 2.
    const LONG cx = gb.sizlBitmap.cx, cy = gb.sizlBitmap.cy;
    const size_t srcRow = static_cast<size_t>((cx + 7) / 8);
    try {
        if (!pdev.bAxesSwapped) {
            out.width = cx, out.height = cy;
            out.bits.assign(gb.aj, gb.aj + srcRow * cy);
            return true;
        }
        // Width and height change places on turned pages. A glyph 10 wide and 20 high becomes 20
        // wide and 10 high, in rows of 3 bytes and 30 bytes in all.
        out.width = cy, out.height = cx;
        const size_t dstRow = static_cast<size_t>((cy + 7) / 8);
        out.bits.assign(dstRow * cx, 0);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a false result here, so that no exception leaves through
        // the driver's entry point.
        return false;
    }
    // The direction of the turn has to agree with the cases in GX_GlyphOrigin, which places the
    // turned bitmap.
    if (pdev.bAxesSwapped == 1)
        GX_TurnRowsAnticlockwise(gb.aj, srcRow, cx, cy, 0, out.bits.data(), (cy + 7) / 8);
    else
        GX_TurnRowsClockwise(gb.aj, srcRow, cx, cy, 0, out.bits.data(), (cy + 7) / 8);
    return true;
}

// Asks the engine for one glyph's bitmap and notes the glyph data in the position entry. The
// memory is the engine's, and both drawing loops finish with one glyph before they ask for the
// next. On null they skip the glyph and carry on with the string.
GLYPHBITS* glyphBits(FONTOBJ* font, GLYPHPOS& gp)
{
    GLYPHDATA* gd = nullptr;
    HGLYPH hg = gp.hg;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd)
        return nullptr;
    gp.pgdf = &gd->gdf;
    return gd->gdf.pgb;
}

}  // namespace

ULONG GetGlyphMode(DHPDEV, FONTOBJ*)
{
    logEnter("DrvGetGlyphMode");
    logLeave("DrvGetGlyphMode");
    // This answer makes the engine deliver glyphs as 1-bit bitmaps, the form that glyphBits
    // requests.
    return FO_GLYPHBITS;
}

void GX_GlyphOrigin(const PDEV& pdev, const GLYPHPOS& gp, const GLYPHBITS& gb, LONG& x, LONG& y)
{
    // The pen position is turned first; the glyph's own origin offset is then applied in the
    // turned axes below.
    SHORT X = static_cast<SHORT>(gp.ptl.x), Y = static_cast<SHORT>(gp.ptl.y);
    GX_TransformPoint(pdev, X, Y);
    const LONG ox = gb.ptlOrigin.x, oy = gb.ptlOrigin.y, cx = gb.sizlBitmap.cx, cy = gb.sizlBitmap.cy;
    // Take a pen at (100, 200) after the transform, an origin of (2, -10) and a bitmap of 8 by 12.
    // Unturned, the corner is (102, 190). Case 1 gives (90, 190), as the bitmap's right edge
    // becomes its top. Case 2 gives (98, 202), as its bottom edge becomes the left.
    switch (pdev.bAxesSwapped) {
    case 1: x = X + oy, y = Y - cx - ox; break;
    case 2: x = X - cy - oy, y = Y + ox; break;
    default: x = X + ox, y = Y + oy; break;
    }
}

DWORD GX_DownloadGlyph(PDEV& pdev, const GLYPHBITS& gb, WORD code, ULONG fontId, WORD& height, WORD& width)
{
    // The record is built from the turned bitmap, so the height and width handed back are those on
    // the sheet. They are left untouched when the bitmap cannot be built.
    StoredGlyph g;
    if (!storedGlyph(pdev, gb, g))
        return 0;
    BYTE head[meta::glyph::kHeadSize] = {};
    const DWORD bytes = static_cast<DWORD>(g.bits.size());
    head[0] = static_cast<BYTE>(fontId);
    ps::put_le16(head + 1, code);
    ps::put_le16(head + 8, static_cast<uint16_t>(g.width));     // the width once more, before the reader's own
    ps::put_le16(head + meta::glyph::wWidth, static_cast<uint16_t>(g.width));
    ps::put_le16(head + meta::glyph::wHeight, static_cast<uint16_t>(g.height));
    // The byte count is split over two fields: 70000 (0x11170) stores 0x1170 here and 1 in the
    // high byte.
    ps::put_le16(head + meta::glyph::wLengthLow, static_cast<uint16_t>(bytes));
    head[meta::glyph::bLengthHigh] = static_cast<BYTE>(bytes >> 16);
    // The head and the bits are put one straight after the other, and the head's offset stands for
    // the whole record. Nothing else may be put into Font Data between the two calls.
    const DWORD offset = DLCMF_PutFontData(&pdev, 0, head, sizeof head);
    DLCMF_PutFontData(&pdev, 0, g.bits.data(), bytes);
    height = static_cast<WORD>(g.height);
    width = static_cast<WORD>(g.width);
    ++pdev.dwDownloadChars;
    return offset;
}

void GX_PutText(PDEV& pdev, LONG x, LONG y, DWORD offset, DWORD colour, LONG rows, LONG words, LONG width, MIX mix)
{
    // Only the plain copy mix 0x0D0D gets the first code; every other mix shares 0xE2, which also
    // has to be marked in each band it touches.
    const BYTE rop = mix == 0x0D0D ? 0x0C : 0xE2;
    const MCMD_RECORD colourCmd = mcmdColorRop(rop, 0, 0, colour);
    // The same command goes into each band the glyph crosses, so y is the page line and not a line
    // within the band.
    const MCMD_RECORD text = mcmdText(offset, static_cast<uint16_t>(y), static_cast<uint16_t>(x));
    if (rows <= 0)
        return;
    const int bh = bandHeight(pdev);
    LONG line = y, left = rows;
    if (line < 0)
        left += line, line = 0;
    while (left > 0) {
        const int band = line / bh;
        const LONG n = std::min<LONG>(left, bh - line % bh);
        if (rop == 0xE2)
            DLCMF_MarkBandRop3(&pdev, band, rop);
        // The colour has to come before the text command in each band, since the text command
        // itself carries no colour.
        DLCMF_PutColorRop(&pdev, band, colourCmd, -1);
        // The cost passed along is the 32-pixel words per row times the rows in this band.
        DLCMF_PutCmd(band, text, static_cast<int>(words * n), pdev.pDisplayList);
        line += n;
        left -= n;
    }
    widenDrawn(&pdev, x, y, x + width, y + rows);
}

// Cuts the glyph to the clip rectangle and sends what is left as one bitmap per band, without
// using the glyph cache. The clip is in device coordinates, like the origin from GX_GlyphOrigin.
BOOL GX_GlyphBitBlt(PDEV& pdev, const GLYPHPOS& gp, const GLYPHBITS& gb, DWORD colour, const RECTL& clip, MIX mix)
{
    StoredGlyph g;
    if (!storedGlyph(pdev, gb, g))
        return FALSE;
    LONG gx, gy;
    GX_GlyphOrigin(pdev, gp, gb, gx, gy);
    // Counts the bitmap columns lost at the left edge: a glyph at 10 under a clip starting at 21
    // skips 11.
    const LONG skip = std::max<LONG>(clip.left - gx, 0);
    const LONG left = gx + skip;
    const LONG right = std::min<LONG>(gx + g.width, clip.right);
    const LONG top = std::max<LONG>(gy, clip.top), bottom = std::min<LONG>(gy + g.height, clip.bottom);
    const LONG visible = right - left;
    // Nothing visible counts as success, so the caller goes on with the next glyph.
    if (visible <= 0 || bottom <= top)
        return TRUE;
    const size_t srcRow = static_cast<size_t>((g.width + 7) / 8);
    // Output rows are padded to 16-bit units: 20 visible pixels take 4 bytes.
    const size_t outRow = static_cast<size_t>(((visible + 15) >> 4) * 2);
    const int bh = bandHeight(pdev);
    const bool watermark = pdev.flPageState & kWatermarkDrawing;
    const BYTE rop = watermark ? kWatermarkRop : mix == 0x0D0D ? 0xCC : 0xE2;
    const MCMD_RECORD colourCmd =
        mcmdColorRop(rop, watermark ? kColorFlagWatermark : 0, 1, colour);
    // Bytes past the end of a source row read as 0. The padding and the look-ahead to the next
    // byte can both reach there, and must not pick up the following row.
    auto sourceByte = [&](const BYTE* row, size_t i) -> BYTE { return i < srcRow ? row[i] : 0; };
    for (LONG line = top; line < bottom;) {
        const int band = line / bh;
        const LONG n = std::min<LONG>(bottom - line, bh - line % bh);
        std::vector<BYTE> piece;
        try {
            piece.assign(meta::kBitBltHeadSize + outRow * n, 0);
        } catch (const std::bad_alloc&) {
            // Bands before this one are already recorded when memory runs out here.
            return FALSE;
        }
        BYTE* rows = piece.data() + meta::kBitBltHeadSize;
        // The skip is split into whole bytes and leftover bits. For 11 columns that is 1 byte and
        // 3 bits, so the first output byte joins the low 5 bits of source byte 1 with the top 3 of
        // byte 2.
        const size_t shiftBytes = static_cast<size_t>(skip / 8);
        const int shiftBits = skip % 8;
        for (LONG r = 0; r < n; ++r) {
            // Since line - gy is the first visible row, rows cut off at the top and rows sent to
            // earlier bands are both stepped over.
            const BYTE* src = g.bits.data() + static_cast<size_t>(line + r - gy) * srcRow;
            BYTE* out = rows + r * outRow;
            for (size_t i = 0; i < outRow; ++i) {
                BYTE v = static_cast<BYTE>(sourceByte(src, shiftBytes + i) << shiftBits);
                if (shiftBits)
                    v |= static_cast<BYTE>(sourceByte(src, shiftBytes + i + 1) >> (8 - shiftBits));
                out[i] = static_cast<BYTE>(~v);     // 1 = background
            }
        }
        using bb = meta::BitBltRecord;
        BYTE* h = piece.data();
        bb::wX::write(h, static_cast<uint16_t>(left));
        // The record's y counts from the top of its band, unlike the page line in GX_PutText.
        bb::wY::write(h, static_cast<uint16_t>(line % bh));
        bb::wWidth::write(h, static_cast<uint16_t>(visible));
        bb::wHeight::write(h, static_cast<uint16_t>(n));
        // Source and drawn size are the same, which is why both scales below are 1.
        bb::wUnits::write(h, static_cast<uint16_t>(visible));
        bb::wRows::write(h, static_cast<uint16_t>(n));
        bb::dwColorOne::write(h, colour & 0xFFFFFF);
        bb::dwColorZero::write(h, 0xFFFFFF);
        bb::fScaleX::write(h, 1.0f);
        bb::fScaleY::write(h, 1.0f);
        bb::wKindWord::write(h, 2);
        bb::wColorFlag::write(h, 1);
        bb::dwDataSize::write(h, static_cast<uint32_t>(outRow * n + 45));
        if (rop != 0xCC)
            DLCMF_MarkBandRop3(&pdev, band, rop);
        DLCMF_PutColorRop(&pdev, band, colourCmd, 0);
        const DWORD offset = DLCMF_PutBitBltData(&pdev, band, piece.data(), static_cast<DWORD>(piece.size()), TRUE);
        // An offset below kTagSize gets no command for this band, and the loop goes on with the
        // next.
        if (offset >= meta::kTagSize && pdev.pDisplayList) {
            MCMD_RECORD cmd = mcmdBitBlt(2, offset);
            // The command carries the glyph's uncut left edge, while the record above holds the
            // clipped one.
            ps::put_le16(cmd.data() + 2, static_cast<uint16_t>(gx));
            DLCMF_PutCmd(band, cmd, static_cast<int>(((clip.right >> 5) - (gx >> 5) + 5) * (bottom - line)),
                         pdev.pDisplayList);
        }
        // Only the clipped piece widens the drawn area.
        widenDrawn(&pdev, left, line, right, line + n);
        line += n;
    }
    return TRUE;
}

namespace {

// The cache key of glyph i: its character code, or for glyph-index text its glyph handle.
void glyphKey(const TextRun& run, const GLYPHPOS& gp, ULONG i, WORD& code, GlyphKey& kind)
{
    // The kind travels with the number, so that a character code and a glyph handle of equal value
    // stay separate entries.
    if (run.codes) {
        code = run.codes[i];
        kind = GlyphKey::CharacterCode;
    } else {
        code = static_cast<WORD>(gp.hg);
        kind = GlyphKey::GlyphHandle;
    }
}

// Looks the glyph up, downloads it on a miss and places it. Offset 0 means not found after the
// lookup and not stored after the download, so no glyph may live at offset 0.
BOOL cachedGlyph(TextRun& run, const GLYPHPOS& gp, const GLYPHBITS& gb, ULONG i, LONG x, LONG y)
{
    PDEV& pdev = run.pdev;
    WORD code;
    GlyphKey kind;
    glyphKey(run, gp, i, code, kind);
    const WORD fontKey = static_cast<WORD>(run.font->iUniq);
    WORD height = 0, width = 0;
    DWORD offset = GX_GlyphCacheLookup(glyphCacheOf(pdev), fontKey, code, kind, &height, &width);
    if (!offset) {
        offset = GX_DownloadGlyph(pdev, gb, code, run.font->iUniq, height, width);
        if (!offset)
            return FALSE;
        // The entry keeps the turned size, so a later hit can place the glyph without building the
        // bitmap again.
        GX_GlyphCacheAdd(glyphCacheOf(pdev), fontKey, code, kind, offset, height, width);
    }
    ++pdev.dwUsedChars;
    // The words are counted from the 32-pixel units at both edges: x = 30 with width 10 gives (40
    // >> 5) - (30 >> 5) + 1 = 2.
    GX_PutText(pdev, x, y, offset, run.colour, height, ((x + width) >> 5) - (x >> 5) + 1, width, run.mix);
    return TRUE;
}

RECTL pageRect(const PDEV& pdev) { return {0, 0, pdev.lSurfWidth, pdev.lSurfHeight}; }

}  // namespace

// Draws glyphs that need no clipping; GX_TextOutRun comes here only when the whole background box
// is visible. The index i also selects the character code, so run.codes must point at the code of
// pos[0].
BOOL GX_DrawGlyphs(TextRun& run, GLYPHPOS* pos, ULONG count)
{
    PDEV& pdev = run.pdev;
    for (ULONG i = 0; i < count; ++i) {
        GLYPHBITS* gb = glyphBits(run.font, pos[i]);
        if (!gb)
            continue;
        LONG x, y;
        GX_GlyphOrigin(pdev, pos[i], *gb, x, y);
        const ULONG bytes = static_cast<ULONG>(gb->sizlBitmap.cx) * gb->sizlBitmap.cy / 8;
        if (bytes > kLargestCachedGlyph || (pdev.flPageState & kWatermarkDrawing)) {
            // Large and watermark glyphs are cut at the page edges only.
            if (!GX_GlyphBitBlt(pdev, pos[i], *gb, run.colour, pageRect(pdev), run.mix))
                return FALSE;
            continue;
        }
        if (!cachedGlyph(run, pos[i], *gb, i, x, y))
            return FALSE;
    }
    return TRUE;
}

// Sorts glyphs one by one: those outside are skipped, those wholly inside may use the cache, and
// those cut by an edge go out as bitmaps, because GX_PutText takes no clip rectangle.
BOOL GX_DrawClippedGlyphs(TextRun& run, GLYPHPOS* pos, ULONG count, const RECTL& visible)
{
    PDEV& pdev = run.pdev;
    for (ULONG i = 0; i < count; ++i) {
        GLYPHBITS* gb = glyphBits(run.font, pos[i]);
        if (!gb)
            continue;
        LONG x, y;
        GX_GlyphOrigin(pdev, pos[i], *gb, x, y);
        // The engine's size is for the upright glyph, so it is swapped to match the stored bitmap
        // on turned pages.
        const LONG w = pdev.bAxesSwapped ? gb->sizlBitmap.cy : gb->sizlBitmap.cx;
        const LONG h = pdev.bAxesSwapped ? gb->sizlBitmap.cx : gb->sizlBitmap.cy;
        const RECTL box{x, y, x + w, y + h};
        RECTL overlap;
        if (!GX_IntersectRect(&overlap, &box, &visible))
            continue;
        // An overlap equal to the box means that no edge was cut.
        const bool inside = overlap.left == box.left && overlap.top == box.top && overlap.right == box.right &&
                            overlap.bottom == box.bottom;
        const ULONG bytes = static_cast<ULONG>(gb->sizlBitmap.cx) * gb->sizlBitmap.cy / 8;
        BOOL ok;
        if ((pdev.flPageState & kWatermarkDrawing) || !inside || bytes > kLargestCachedGlyph)
            ok = GX_GlyphBitBlt(pdev, pos[i], *gb, run.colour, visible, run.mix);
        else
            ok = cachedGlyph(run, pos[i], *gb, i, x, y);
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

BOOL GX_TextOutRun(TextRun& run, ULONG count, GLYPHPOS* pos, CLIPOBJ* clip, const RECTL* clipRect)
{
    if (!count)
        return TRUE;
    PDEV& pdev = run.pdev;
    // The visible area starts as the page and only shrinks, through the clip bounds, the single
    // clip rectangle if there is one, and the string's background box.
    RECTL visible = pageRect(pdev);
    // Clip and text rectangles arrive in the page's logical axes, so each is turned to device axes
    // before it is intersected.
    auto cut = [&](RECTL r) {
        GX_TransformRect(pdev, &r);
        RECTL out;
        // An empty result is set to zeros, which the size test below recognises.
        if (!GX_IntersectRect(&out, &visible, &r))
            out = {0, 0, 0, 0};
        visible = out;
    };
    if (clip) {
        cut(clip->rclBounds);
        if (clipRect)
            cut(*clipRect);
    }
    RECTL box = run.str->rclBkGround;
    GX_TransformRect(pdev, &box);
    cut(run.str->rclBkGround);
    if (visible.left >= visible.right || visible.top >= visible.bottom)
        return TRUE;
    // The visible area was already cut to the box, so this holds only if no other cut removed a
    // part of it. A box from 100 to 300 under a clip ending at 250 fails on the right edge and
    // takes the clipped path.
    const bool inside = box.left >= visible.left && box.top >= visible.top && box.right <= visible.right &&
                        box.bottom <= visible.bottom;
    if (!inside)
        return GX_DrawClippedGlyphs(run, pos, count, visible);
    // Fixed-pitch strings go the same way: the positions are there in either case.
    return GX_DrawGlyphs(run, pos, count);
}

namespace {

bool blankString(const PDEV& pdev, const STROBJ* str, const RECTL* opaque)
{
    // Glyph-index text is excluded because its numbers are not characters, and an opaque rectangle
    // because it must be painted even behind spaces.
    if (blankStringSkip(pdev) != 1 || opaque || !str->pwszOrg || (str->flAccel & SO_GLYPHINDEX_TEXTOUT))
        return false;
    for (ULONG i = 0; i < str->cGlyphs; ++i)
        if (str->pwszOrg[i] != u' ')
            return false;
    return true;
}

// The opaque background and the underline and strike-out bars, in their brushes, on the page.
BOOL fillTextRect(PDEV& pdev, BRUSHOBJ* brush, const RECTL& logical)
{
    RECTL r = logical;
    GX_TransformRect(pdev, &r);
    // The brush has to be chosen first, as GX_FillRect receives only the rectangle. The copy mix
    // is fixed here, whatever mix the text uses.
    if (!GX_GetBrush(pdev, brush, 0x0D0D, 0, 0))
        return FALSE;
    GX_FillRect(pdev, r);
    return TRUE;
}

}  // namespace

WORD blankStringSkip(const PDEV& pdev) { return ps::le16(pdev.enviro.priv.reserved714); }

BOOL TextOut(SURFOBJ* pso, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
             BRUSHOBJ* opaqueBrush, POINTL*, MIX mix)
{
    if (!pso || !str || !font) {
        logEnter("DrvTextOut");
        return FALSE;
    }
    BOOL result;
    // On null, result already holds the value to return to the engine.
    PDEV* pdev = enterDrawing("DrvTextOut", pso, result);
    if (!pdev)
        return result;
    ULONG solid = fore ? fore->iSolidColor : 0;
    // All ones is also the engine's mark for a brush without a solid colour; both cases turn into
    // black below.
    if (pdev->enviro.priv.wBlackText == 1)
        solid = 0xFFFFFFFF;
    if (blankString(*pdev, str, opaque))
        return TRUE;
    // Drawing still held back is written out first, so that it stays beneath the text.
    GX_FlushPending(*pdev);
    GX_FlushPixels(pdev);
    const DWORD colour = swapRedBlue(solid == 0xFFFFFFFF ? 0 : solid & 0xFFFFFF);
    result = TRUE;
    // The background goes down before the glyphs, which would otherwise be covered.
    if (opaque && opaqueBrush)
        result = fillTextRect(*pdev, opaqueBrush, *opaque);
    TextRun run{*pdev, font, str, str->pwszOrg, colour, mix};
    const bool complex = clip && clip->iDComplexity == DC_COMPLEX;
    auto eachClipRect = [&](auto&& f) { return forEachClipRect(clip, f); };
    // With pgp set, all positions are already there and no enumeration is needed.
    if (result && str->pgp) {
        // The whole string is run once per clip rectangle, starting at glyph 0 each time, so
        // run.codes must not move.
        if (complex)
            result = eachClipRect([&](const RECTL& r) { return GX_TextOutRun(run, str->cGlyphs, str->pgp, clip, &r); });
        else
            result = GX_TextOutRun(run, str->cGlyphs, str->pgp, clip, nullptr);
    } else if (result && complex) {
        // The enumerated batches are gathered first, since the string has to be drawn again for
        // each clip rectangle.
        std::vector<GLYPHPOS> all;
        try {
            all.reserve(str->cGlyphs);
        } catch (const std::bad_alloc&) {
            result = FALSE;
        }
        if (result) {
            STROBJ_vEnumStart(str);
            ULONG c = 0;
            GLYPHPOS* batch = nullptr;
            BOOL more;
            do {
                more = STROBJ_bEnum(str, &c, &batch);
                // The positions are copied, so the list does not depend on the engine's batch
                // after the next call.
                all.insert(all.end(), batch, batch + c);
            } while (more && c);
            result = eachClipRect([&](const RECTL& r) {
                return GX_TextOutRun(run, static_cast<ULONG>(all.size()), all.data(), clip, &r);
            });
        }
    } else if (result) {
        // Without a complex clip one pass is enough, so each batch is drawn as it arrives.
        STROBJ_vEnumStart(str);
        ULONG c = 0;
        GLYPHPOS* batch = nullptr;
        BOOL more;
        do {
            more = STROBJ_bEnum(str, &c, &batch);
            if (!GX_TextOutRun(run, c, batch, clip, nullptr)) {
                result = FALSE;
                break;
            }
            // Glyph indexes restart at 0 in each batch, so the codes move on with them: after a
            // batch of 50, the next one begins at code 50.
            if (run.codes)
                run.codes += c;
        } while (more && c);
    }
    if (result && extra) {
        // Underline and strike-out bars in the text colour, after the glyphs; the list ends with an
        // all-zero rectangle.
        BRUSHOBJ bar{swapRedBlue(colour), nullptr, 0};
        // The colour was swapped to the display list's order above and is swapped back for the
        // brush, because brushes carry the engine's order. The first bar that fails ends the loop.
        for (const RECTL* r = extra; result && (r->left || r->top || r->right || r->bottom); ++r)
            result = fillTextRect(*pdev, &bar, *r);
    }
    logLeave("DrvTextOut");
    return result;
}

}  // namespace driver
