// The bit-block transfer hooks (DrvBitBlt, DrvCopyBits, DrvStretchBlt, DrvStretchBltROP) and the adapters
// between the engine's surfaces and the bitmap recorders.
#include "bitblt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/errors.h"
#include "bitmap_recorder.h"
#include "brushes.h"
#include "clip_rects.h"
#include "ddi/engine.h"
#include "draw_frame.h"
#include "drv_log.h"
#include "entry_points.h"
#include "pdev.h"
#include "region_fill.h"
#include "transforms.h"

namespace driver {
namespace {

// The recorders take only bits 16 to 23 of a ROP, so of this value just 0xCC reaches the page; the
// low word is dropped.
constexpr DWORD kSrcCopy = 0xCC0020;
constexpr DWORD kSrcInvert = 0x660046;

// The row converters index pulXlate with raw pixel values and do no range check of their own, so
// the entry count has to be proved here first.
bool hasTable(const XLATEOBJ* xlo, ULONG entries)
{
    return xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate && xlo->cEntries >= entries;
}

// The result is signed: a rectangle with crossed edges gives a negative width, which the stretch
// code relies on when it tests for an empty remainder.
LONG rectWidth(const RECTL& r) { return r.right - r.left; }
LONG rectHeight(const RECTL& r) { return r.bottom - r.top; }

// Where a ROP4 goes in DrvBitBlt.
enum class Route { Refuse, SourceCopy, SourceCopyInverted, PatternFill, Nothing, BrushedSource, General };

// Expects the ROP4 already cut to its low 16 bits, because the labels are compared with the whole
// value. Doubled bytes such as 0xCCCC apply one ROP3 everywhere; a low byte of 0xAA, as in 0xCCAA,
// leaves the destination alone in the half it governs, which is the case where stretchPath keeps
// the mask.
Route routeOf(ROP4 rop4)
{
    switch (rop4) {
    case 0x4444: case 0x44AA: case 0x6666: case 0x66AA: case 0x8888: case 0x88AA:
    case 0xCCAA: case 0xCCCC: case 0xDDAA: case 0xDDDD: case 0xEEAA: case 0xEEEE:
        return Route::SourceCopy;
    case 0x1111: case 0x11AA: case 0x2222: case 0x22AA: case 0x3333: case 0x33AA:
    case 0x7777: case 0x77AA: case 0x9999: case 0x99AA: case 0xBBAA: case 0xBBBB:
        return Route::SourceCopyInverted;
    case 0x5A5A: case 0xA0A0: case 0xAAF0: case 0xF0AA: case 0xF0F0:
        return Route::PatternFill;
    case 0xAAAA:
        return Route::Nothing;
    case 0x00B8: case 0xB8B8: case 0xE2E2:
        return Route::BrushedSource;
    default:
        return Route::General;
    }
}

// The 32-bit source with every pixel equal to the brush colour made white, on a copy of the caller's
// bitmap: those ROPs paint the brush colour transparent.
struct WhitenedCopy {
    // Owns the pixels that so points at, so the copy must outlive every use of that surface.
    std::unique_ptr<BYTE[]> bits;
    SURFOBJ so{};
};

// Reads the source from pvScan0 by its signed stride and writes the rows downwards in memory, so
// the copy has a positive lDelta even when the source is stored bottom-up. It steps four bytes a
// pixel, so the caller must pass a 32-bit surface. Returns false only when the memory cannot be
// had.
bool whitenBrushColour(const SURFOBJ& src, ULONG colour, WhitenedCopy& out)
{
    const LONG h = src.sizlBitmap.cy, w = src.sizlBitmap.cx;
    const size_t rowBytes = static_cast<size_t>(std::abs(src.lDelta));
    out.bits.reset(new (std::nothrow) BYTE[rowBytes * h]);
    if (!out.bits)
        return false;
    out.so = src;
    out.so.pvBits = out.so.pvScan0 = out.bits.get();
    out.so.lDelta = static_cast<LONG>(rowBytes);
    for (LONG y = 0; y < h; ++y) {
        const BYTE* row = static_cast<const BYTE*>(src.pvScan0) + static_cast<ptrdiff_t>(y) * src.lDelta;
        BYTE* o = out.bits.get() + y * rowBytes;
        std::memcpy(o, row, rowBytes);
        for (LONG x = 0; x < w; ++x) {
            uint32_t v;
            std::memcpy(&v, o + 4 * x, 4);
            // All four bytes are compared, so a pixel with the same colour but another top byte
            // stays as it is. The OR keeps the top byte: 0x00112233 becomes 0x00FFFFFF.
            if (v == colour) {
                v |= 0xFFFFFF;
                std::memcpy(o + 4 * x, &v, 4);
            }
        }
    }
    return true;
}

}  // namespace

// Describes the surface to the recorder, then sends it the target piece by piece as the clip
// demands. The pieces stay in the caller's coordinates, since GX_PutBitmap transforms them itself;
// transforming them here as well would move them twice.
BOOL GX_BltBitmap(PDEV& pdev, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, const RECTL* target, const POINTL* srcPt,
                  const REALBRUSH* brush, DWORD rop)
{
    RECTL device = *target;
    GX_TransformRect(pdev, &device);
    // The transformed rectangle serves only this test. A target wholly off the page counts as
    // done, not as a failure.
    if (device.left >= pdev.lSurfWidth || device.top >= pdev.lSurfHeight || device.right <= 0 || device.bottom <= 0)
        return TRUE;
    // Pixels are addressed from pvScan0 with the signed stride, so a bottom-up surface needs no
    // special case here. The two ones describe a 1-bit source and are replaced below for deeper
    // formats.
    GX_SRCBITMAP sb{src->sizlBitmap.cx, src->sizlBitmap.cy, src->lDelta, 1, 1, static_cast<const BYTE*>(src->pvScan0)};
    GX_SRCCOLORS colors{};
    // These stand for a 1-bit source without a usable table: set bits print black and clear bits
    // white. That format is therefore not refused for want of a table, unlike the 4-bit and 8-bit
    // ones.
    colors.dwColorOne = 0;
    colors.dwColorZero = 0xFFFFFF;
    const ULONG format = src->iBitmapFormat;
    switch (format) {
    case BMF_1BPP:
        if (hasTable(xlo, 2)) {
            colors.dwColorZero = xlo->pulXlate[0];
            colors.dwColorOne = xlo->pulXlate[1];
        }
        break;
    case BMF_4BPP:
    case BMF_8BPP:
        // A 4-bit pixel can select entry 15 and an 8-bit one entry 255, so a shorter table would
        // be read past its end.
        if (!hasTable(xlo, format == BMF_4BPP ? 16 : 256))
            return FALSE;
        sb.wBitCount = format == BMF_4BPP ? 4 : 8;
        colors.pulXlate = xlo->pulXlate;
        break;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP:
        // All three formats are recorded as three bytes a pixel, whatever their depth in memory;
        // the real format travels separately in the call below. The swap flag must be set before
        // any piece is put, because the row converter reads it from the PDEV.
        sb.wBytesPerPixel = 3;
        sb.wBitCount = 24;
        pdev.bSrcSwapRB = GX_IsSwapRBXlate(xlo);
        break;
    default:
        return FALSE;
    }
    // The source origin moves with the piece's offset inside the target: with target left 100,
    // source x 5 and a piece starting at 130, reading starts at source x 35.
    auto put = [&](const RECTL& piece) {
        return GX_PutBitmap(pdev, piece.left, piece.top, sb, srcPt->x + piece.left - target->left,
                            srcPt->y + piece.top - target->top, rectWidth(piece), rectHeight(piece), rop, brush, colors,
                            format, xlo);
    };
    const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    if (complexity == DC_COMPLEX) {
        BOOL result = TRUE;
        forEachClipRect(clip, [&](const RECTL& r) {
            RECTL piece;
            if (GX_IntersectRect(&piece, &r, target))
                result = put(piece);
            return true;
        });
        return result;
    }
    if (complexity == DC_RECT) {
        RECTL piece;
        // A clip that misses the target leaves nothing to draw, which is success.
        if (!GX_IntersectRect(&piece, &clip->rclBounds, target))
            return TRUE;
        return put(piece);
    }
    return put(*target);
}

namespace {

// For 1-bit sources table points into this object's own twoColours, so a copy of the struct would
// still refer to the first one. For 4-bit and 8-bit sources it borrows the engine's table, which
// must stay valid until recording ends.
struct StretchSource {
    BITMAPINFOHEADER header{};
    ULONG twoColours[2]{};
    const ULONG* table = nullptr;
};

// The bitmap header and colour table of an engine surface; false for a format or table it cannot take.
bool describeStretchSource(PDEV& pdev, SURFOBJ* src, XLATEOBJ* xlo, StretchSource& s)
{
    BITMAPINFOHEADER& h = s.header;
    h.biSize = sizeof h;
    h.biWidth = src->sizlBitmap.cx;
    h.biHeight = src->sizlBitmap.cy;
    h.biPlanes = 1;
    h.biSizeImage = src->cjBits;
    const bool table = xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate;
    switch (src->iBitmapFormat) {
    case BMF_24BPP:
        h.biBitCount = 24;
        h.biPlanes = 3;
        pdev.bSrcSwapRB = GX_IsSwapRBXlate(xlo);
        return true;
    case BMF_8BPP:
    case BMF_4BPP: {
        const ULONG entries = src->iBitmapFormat == BMF_8BPP ? 256 : 16;
        // GX_PutStretched builds its palette from exactly 2, 16 or 256 entries by bit depth, so
        // fewer cannot be accepted.
        if (!table || xlo->cEntries < entries)
            return false;
        h.biBitCount = src->iBitmapFormat == BMF_8BPP ? 8 : 4;
        h.biClrUsed = xlo->cEntries < entries ? xlo->cEntries : 0;
        s.table = xlo->pulXlate;
        return true;
    }
    case BMF_1BPP:
        if (!table || xlo->cEntries < 2)
            return false;
        h.biBitCount = 1;
        // The swapped colours go into the struct's own storage, leaving the engine's table
        // untouched.
        s.twoColours[0] = swapRedBlue(xlo->pulXlate[0]);
        s.twoColours[1] = swapRedBlue(xlo->pulXlate[1]);
        s.table = s.twoColours;
        return true;
    default:
        return false;
    }
}

// Puts the target and source into the form GX_PutStretched can read, then records once per clip
// rectangle. Row order is passed through bSrcTopDown and bSrcFromTop on the PDEV, not as
// arguments, so every return after they are set must clear bSrcTopDown first.
BOOL stretchSurface(PDEV& pdev, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, const RECTL* target,
                    const RECTL* srcRect, DWORD rop)
{
    StretchSource s;
    if (!src || !describeStretchSource(pdev, src, xlo, s))
        return FALSE;
    if (pdev.enviro.priv.wPrnFileFormat && !pdev.bPageOpen)
        return FALSE;
    // The recorder steps rows by the stride a device-independent bitmap of this size has.
    const LONG stride = ((s.header.biBitCount * s.header.biWidth + 7) / 8 + 3) & ~3;
    // GX_PutStretched works the stride out from the header and never sees lDelta, so a surface
    // laid out otherwise would be read askew. For example, 5 pixels of 24 bits take 15 bytes,
    // rounded up to a stride of 16.
    if (std::abs(src->lDelta) != stride || src->cjBits < static_cast<ULONG>(stride) * src->sizlBitmap.cy)
        return FALSE;
    RECTL t = *target;
    // The first scan line lies at the start of memory only in a top-down surface.
    const bool topDownMemory = src->pvScan0 == src->pvBits;
    if (t.top > t.bottom) {
        std::swap(t.top, t.bottom);
        // A target with crossed top and bottom is drawn upside down by reading the rows in the
        // opposite order, without copying. A top-down source of 10 rows taken from row 0 is then
        // read from memory row 9 back to row 0.
        pdev.bSrcTopDown = topDownMemory ? 0 : 1;
        pdev.bSrcFromTop = 0;
    } else {
        // Upright drawing follows the memory order. In a bottom-up source of 10 rows, source row 2
        // is memory row 7 and reading goes on towards the start of memory.
        pdev.bSrcTopDown = topDownMemory ? 1 : 0;
        pdev.bSrcFromTop = pdev.bSrcTopDown;
    }
    // The recorder reads rows from the memory start with a positive stride.
    const BYTE* bits = static_cast<const BYTE*>(src->pvBits);
    // Declared at this level because bits may point into it until the last piece has been
    // recorded.
    std::unique_ptr<BYTE[]> mirror;
    if (t.left > t.right) {
        std::swap(t.left, t.right);
        // A right-to-left target: the rows are recorded mirrored, in every format.
        const LONG h = std::max<LONG>(src->sizlBitmap.cy, 1), w = src->sizlBitmap.cx;
        // The row count was raised to at least 1 above, so an empty surface does not divide by
        // zero.
        const size_t rowLen = src->cjBits / h;
        // The buffer must start zeroed: the 4-bit and 1-bit cases below only OR bits into it.
        mirror.reset(new (std::nothrow) BYTE[src->cjBits ? src->cjBits : 1]());
        if (!mirror) {
            pdev.bSrcTopDown = 0;
            return FALSE;
        }
        const int bits_ = s.header.biBitCount;
        for (LONG y = 0; y < h; ++y) {
            const BYTE* in = bits + y * rowLen;
            BYTE* out = mirror.get() + y * rowLen;
            for (LONG x = 0; x < w; ++x) {
                const LONG from = w - 1 - x;
                switch (bits_) {
                case 24: std::memcpy(out + 3 * x, in + 3 * from, 3); break;
                case 8: out[x] = in[from]; break;
                case 4: {
                    // Even columns sit in the high half of a byte. In a row 5 pixels wide, x 0
                    // takes column 4, the high half of byte 2, and stores it in the high half of
                    // byte 0.
                    const BYTE v = (from & 1) ? (in[from / 2] & 0x0F) : (in[from / 2] >> 4);
                    out[x / 2] |= static_cast<BYTE>((x & 1) ? v : v << 4);
                    break;
                }
                default:
                    // Only set bits are carried over. In a row 10 pixels wide, x 0 takes column 9,
                    // which is bit 6 of byte 1, and sets the top bit of byte 0.
                    if ((in[from / 8] >> (7 - from % 8)) & 1)
                        out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                }
            }
        }
        bits = mirror.get();
    }
    // A source rectangle reaching past the source is cut to it, and the target with it in proportion:
    // the pixels outside the source are not there to be read.
    RECTL sr = *srcRect;
    {
        // The four sizes are taken before any edge is cut, so each edge is moved by the original
        // scale. Source sizes are held to at least 1 because they divide below.
        const LONG sw = std::max<LONG>(rectWidth(sr), 1), sh = std::max<LONG>(rectHeight(sr), 1);
        const LONG tw = rectWidth(t), th = rectHeight(t);
        // A source from -10 to 90 drawn 200 wide loses 10 of its 100 columns on the left, so the
        // target's left edge moves in by 10 * 200 / 100 = 20.
        if (sr.left < 0)
            t.left += -sr.left * tw / sw, sr.left = 0;
        if (sr.top < 0)
            t.top += -sr.top * th / sh, sr.top = 0;
        if (sr.right > src->sizlBitmap.cx)
            t.right -= (sr.right - src->sizlBitmap.cx) * tw / sw, sr.right = src->sizlBitmap.cx;
        if (sr.bottom > src->sizlBitmap.cy)
            t.bottom -= (sr.bottom - src->sizlBitmap.cy) * th / sh, sr.bottom = src->sizlBitmap.cy;
        // When the cuts leave nothing to read or draw, the transfer is complete without a
        // recording.
        if (rectWidth(sr) <= 0 || rectHeight(sr) <= 0 || rectWidth(t) <= 0 || rectHeight(t) <= 0) {
            pdev.bSrcTopDown = 0;
            return TRUE;
        }
    }
    const LONG dw = rectWidth(t), dh = rectHeight(t);
    // Each call passes the whole target and source and differs only in the clip, so the scale and
    // sampling agree across pieces. The rectangle is taken by value because GX_PutStretched
    // transforms it in place, which would otherwise change the engine's clip.
    auto put = [&](RECTL clipRect) {
        return GX_PutStretched(pdev, t.left, t.top, static_cast<WORD>(dw), static_cast<WORD>(dh),
                               static_cast<WORD>(sr.left), static_cast<WORD>(sr.top), static_cast<WORD>(rectWidth(sr)),
                               static_cast<WORD>(rectHeight(sr)), bits, s.header, rop, &clipRect, s.table);
    };
    BOOL result = FALSE;
    const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    if (complexity == DC_COMPLEX) {
        forEachClipRect(clip, [&](const RECTL& r) {
            result = put(r);
            return true;
        });
    } else if (complexity == DC_RECT) {
        result = put(clip->rclBounds);
    } else {
        // Without a clip the target bounds the drawing itself.
        result = put(t);
    }
    pdev.bSrcTopDown = 0;
    return result ? TRUE : FALSE;
}

}  // namespace

BOOL GX_StretchSurface(PDEV& pdev, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlo, POINTL*, const RECTL* target,
                       const RECTL* srcRect, POINTL*, COLORADJUSTMENT* ca)
{
    // The flags are tested for equality, so a negative flag combined with others still gives a
    // plain copy.
    DWORD rop = ca && ca->caFlags == 1 ? kSrcInvert : kSrcCopy;
    // A source-inverting transfer sent through the halftone stretch records its own ROP.
    if (pdev.pColorFormat && pdev.pColorFormat->dwValue)
        rop = pdev.pColorFormat->dwValue;
    return stretchSurface(pdev, src, clip, xlo, target, srcRect, rop);
}

BOOL GX_StretchSurfaceROP(PDEV& pdev, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlo, POINTL*,
                          const RECTL* target, const RECTL* srcRect, POINTL*, COLORADJUSTMENT*, DWORD rop4)
{
    // The shift brings the ROP4's high byte to bits 16 to 23, where the recorder looks: 0xCCCC
    // becomes 0xCCCC00 and records as 0xCC.
    return stretchSurface(pdev, src, clip, xlo, target, srcRect, rop4 << 8);
}

BOOL GX_CallStretchBlt(PDEV& pdev, SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                       COLORADJUSTMENT* ca, RECTL* trg, RECTL* srcRect, POINTL* maskPt, DWORD invertRop,
                       DeviceColorFormat& cf)
{
    // Bit 0 of bReserved marks a call in progress. The engine may answer a stretch by calling the
    // driver's transfer hooks again, and without this test those could come back here without end.
    if (cf.bReserved & 1)
        return FALSE;
    // stretchPath has already turned this flag into invertRop, so it must not linger for transfers
    // made inside the call.
    pdev.flPageState &= ~kSourceInverted;
    cf.bReserved |= 1;
    // GX_StretchSurface finds this value through pdev.pColorFormat and lets it override its own
    // choice of ROP, so cf has to be that same record.
    cf.dwValue = invertRop;
    POINTL origin{0, 0};
    const BOOL result = StretchBlt(target, src, mask, clip, xlo, ca ? ca : &cf.caHalftone, &origin, trg, srcRect, maskPt,
                                   HALFTONE);
    // Both marks are undone whatever the result: a value left behind would alter the ROP of later
    // stretches, and a set bit would refuse every later call. The other bits of bReserved are
    // kept.
    cf.dwValue = 0;
    cf.bReserved &= static_cast<BYTE>(~1);
    return result;
}

namespace {

// Runs an unscaled transfer as a stretch at scale one. It dereferences pColorFormat, so callers
// must have checked it, as BitBlt does on entry.
BOOL stretchPath(PDEV& pdev, SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* trg,
                 POINTL* srcPt, POINTL* maskPt, ROP4 rop4)
{
    // The mask matters only when the low byte is 0xAA: 0xCCAA keeps it, while 0xCCCC does the same
    // on both sides of the mask and drops it.
    if ((rop4 & 0xFF) != 0xAA)
        mask = nullptr, maskPt = nullptr;
    if (!src || !srcPt)
        return FALSE;
    // The source rectangle has exactly the target's size, so nothing is scaled unless the stretch
    // code cuts it.
    RECTL srcRect{srcPt->x, srcPt->y, srcPt->x + rectWidth(*trg), srcPt->y + rectHeight(*trg)};
    // The invert flag carries the ROP3 to record, so that the source comes out inverted as asked.
    const DWORD invert = (pdev.flPageState & kSourceInverted) ? (rop4 & 0xFF) << 16 : 0;
    return GX_CallStretchBlt(pdev, target, src, mask, clip, xlo, nullptr, trg, &srcRect, maskPt, invert,
                             *pdev.pColorFormat);
}

// A null source point gives false before it is read, so callers may test it and use it in one
// step.
bool coordinatesUsable(const POINTL* srcPt, const RECTL* trg)
{
    return srcPt && srcPt->x >= 0 && srcPt->y >= 0 && trg->left >= 0 && trg->top >= 0;
}

// Tries the routes in order: masked transfers go to the stretch path, 32-bit sources with a solid
// brush may be whitened and copied, and usable coordinates are recorded directly with the brush.
// Whatever is left goes to the stretch path.
BOOL sourceTransfer(PDEV& pdev, SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* trg,
                    POINTL* srcPt, POINTL* maskPt, BRUSHOBJ* brush, POINTL* brushOrg, ROP4 rop4)
{
    if (mask)
        return stretchPath(pdev, target, src, mask, clip, xlo, trg, srcPt, maskPt, rop4);
    // Of the ROPs routed here, 0xCCAA, 0xDDAA, 0xEEAA and 0xEEEE pass this bit test; 0xCCCC does
    // not, since 0xCC & 0xAA is 0x88. A solid colour of 0xFFFFFFFF means that the brush is not
    // solid.
    if ((rop4 & 0xCCAA) == 0xCCAA && brush && brush->iSolidColor != 0xFFFFFFFF) {
        if (!src)
            return stretchPath(pdev, target, src, mask, clip, xlo, trg, srcPt, maskPt, rop4);
        if (src->iBitmapFormat == BMF_32BPP) {
            WhitenedCopy copy;
            if (!whitenBrushColour(*src, brush->iSolidColor, copy))
                return FALSE;
            // The brush has done its work in the whitening, so a plain copy without a brush is
            // recorded. The pixels are converted during the call, so the local copy may go
            // afterwards.
            return GX_BltBitmap(pdev, &copy.so, clip, xlo, trg, srcPt, nullptr, kSrcCopy & 0xFF0000);
        }
    }
    if (src && coordinatesUsable(srcPt, trg)) {
        const POINTL origin = brushOrg ? *brushOrg : POINTL{0, 0};
        // The recording below reads the brush from pdev.CurBrush, so it must be obtained first,
        // and a failure stops the transfer.
        if (!GX_GetBrush(pdev, brush, 0x0D0D, origin.x, origin.y))
            return FALSE;
        return GX_BltBitmap(pdev, src, clip, xlo, trg, srcPt, &pdev.CurBrush, (rop4 & 0xFF) << 16);
    }
    return stretchPath(pdev, target, src, mask, clip, xlo, trg, srcPt, maskPt, rop4);
}

BOOL generalRule(PDEV& pdev, SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* trg,
                 POINTL* srcPt, POINTL* maskPt, BRUSHOBJ* brush, POINTL* brushOrg, ROP4 rop4)
{
    // Equal bytes mean that one ROP3 covers every pixel, as in 0x5555, and can be recorded as it
    // stands. The target must also lie inside its surface and be no larger than the source;
    // anything else goes to the engine with its ROP4 unchanged.
    if ((rop4 & 0xFF) == ((rop4 >> 8) & 0xFF) && !mask && src && coordinatesUsable(srcPt, trg) &&
        trg->right <= target->sizlBitmap.cx && trg->bottom <= target->sizlBitmap.cy &&
        rectWidth(*trg) <= src->sizlBitmap.cx && rectHeight(*trg) <= src->sizlBitmap.cy) {
        const POINTL origin = brushOrg ? *brushOrg : POINTL{0, 0};
        if (!GX_GetBrush(pdev, brush, 0x0D0D, origin.x, origin.y))
            return FALSE;
        return GX_BltBitmap(pdev, src, clip, xlo, trg, srcPt, &pdev.CurBrush, (rop4 & 0xFF) << 16);
    }
    return EngBitBlt(target, src, mask, clip, xlo, trg, srcPt, maskPt, brush, brushOrg, rop4);
}

}  // namespace

// Sorts a transfer by its ROP4 and hands it to the matching helper. Once enterTransfer has given a
// PDEV, each way out passes logLeave.
BOOL BitBlt(SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* trg, POINTL* srcPt,
            POINTL* maskPt, BRUSHOBJ* brush, POINTL* brushOrg, ROP4 rop4)
{
    // The upper bits must go first, or neither the comparisons here nor the case labels in routeOf
    // would match.
    rop4 &= 0xFFFF;
    if (rop4 == 0xBABA)
        return FALSE;
    BOOL result;
    PDEV* pdev = enterTransfer("DrvBitBlt", target, result);
    if (!pdev)
        return result;
    // Clears what an earlier transfer may have left; only the inverted route below sets the flag
    // again.
    pdev->flPageState &= ~kSourceInverted;
    if (!pdev->pColorFormat) {
        logLeave("DrvBitBlt");
        return FALSE;
    }
    const POINTL origin = brushOrg ? *brushOrg : POINTL{0, 0};
    // ROP3 0xA5 combines just the pattern and the destination. The recorder still needs a source,
    // so the target surface itself is passed as one.
    if (rop4 == 0xA5A5 && target->iBitmapFormat == BMF_24BPP) {
        if (!GX_GetBrush(*pdev, brush, 0x0D0D, origin.x, origin.y)) {
            result = FALSE;
        } else {
            // Source and target positions coincide, because both name the same surface.
            POINTL at{trg->left, trg->top};
            result = GX_BltBitmap(*pdev, target, clip, xlo, trg, &at, &pdev->CurBrush, 0xA50000);
        }
        logLeave("DrvBitBlt");
        return result;
    }
    switch (routeOf(rop4)) {
    case Route::SourceCopyInverted:
        // Only the stretch path needs this flag, to choose the ROP it records. The direct path
        // records the ROP4's low byte, which already holds the inversion.
        pdev->flPageState |= kSourceInverted;
        [[fallthrough]];
    case Route::SourceCopy:
        result = sourceTransfer(*pdev, target, src, mask, clip, xlo, trg, srcPt, maskPt, brush, brushOrg, rop4);
        break;
    case Route::PatternFill:
        result = GX_PatBltRegion(*pdev, clip, trg, brush, brushOrg, rop4);
        break;
    // 0xAA leaves the destination as it is, so there is nothing to record.
    case Route::Nothing:
        result = TRUE;
        break;
    case Route::BrushedSource:
        if (!mask && src && coordinatesUsable(srcPt, trg)) {
            // The && keeps the bitmap from being recorded when the brush cannot be obtained.
            result = GX_GetBrush(*pdev, brush, 0x0D0D, origin.x, origin.y) &&
                     GX_BltBitmap(*pdev, src, clip, xlo, trg, srcPt, &pdev->CurBrush, (rop4 & 0xFF) << 16);
            break;
        }
        // generalRule repeats the tests that failed here, so a transfer falling through always
        // ends in EngBitBlt.
        [[fallthrough]];
    default:
        result = generalRule(*pdev, target, src, mask, clip, xlo, trg, srcPt, maskPt, brush, brushOrg, rop4);
        break;
    }
    logLeave("DrvBitBlt");
    return result;
}

BOOL CopyBits(SURFOBJ* target, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* trg, POINTL* srcPt)
{
    // The driver cannot read its page back: what comes from the device is white.
    if (src && src->iType != STYPE_BITMAP)
        return EngEraseSurface(target, trg, 0xFFFFFFFF);
    // dhpdev is read as a PDEV only for a device surface; for any other target the check below is
    // handed null.
    auto* pdev = target && target->iType == STYPE_DEVICE ? reinterpret_cast<PDEV*>(target->dhpdev) : nullptr;
    if (!IsValidPDEV(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL result;
    if (!enterTransfer("DrvCopyBits", target, result, true))
        return result;
    const POINTL at = srcPt ? *srcPt : POINTL{0, 0};
    // The direct path needs the source to cover the target from the starting point: a source 100
    // wide read from x 30 serves at most 70 columns. Sources of 4 bits always take the stretch
    // path.
    if (src && src->iBitmapFormat != BMF_4BPP && rectWidth(*trg) <= src->sizlBitmap.cx - at.x &&
        rectHeight(*trg) <= src->sizlBitmap.cy - at.y) {
        result = GX_BltBitmap(*pdev, src, clip, xlo, trg, &at, nullptr, kSrcCopy & 0xFF0000);
    } else if (!pdev->pColorFormat || !src) {
        result = FALSE;
    } else {
        RECTL srcRect{at.x, at.y, at.x + rectWidth(*trg), at.y + rectHeight(*trg)};
        // Works on a copy, so that cutting the target does not change the caller's rectangle.
        RECTL t = *trg;
        // Source and target are shortened by the same amount to keep the scale at one. With a
        // source 100 wide, a start at 30 and a target 90 wide, both end up 70 wide.
        if (srcRect.right > src->sizlBitmap.cx) {
            srcRect.right = src->sizlBitmap.cx;
            t.right = t.left + src->sizlBitmap.cx - at.x;
        }
        if (srcRect.bottom > src->sizlBitmap.cy) {
            srcRect.bottom = src->sizlBitmap.cy;
            t.bottom = t.top + src->sizlBitmap.cy - at.y;
        }
        result = GX_CallStretchBlt(*pdev, target, src, nullptr, clip, xlo, nullptr, &t, &srcRect, nullptr, 0,
                                   *pdev->pColorFormat);
    }
    logLeave("DrvCopyBits");
    return result;
}

namespace {

// Sources the recorder cannot scale go to the engine, which breaks them into 24-bit copies.
bool engineStretches(const SURFOBJ* src, const CLIPOBJ* clip)
{
    // describeStretchSource refuses 16-bit and 32-bit surfaces, so they must be caught here. A
    // null source gives false and is then refused in stretchSurface.
    return src && (src->iBitmapFormat == BMF_16BPP || src->iBitmapFormat == BMF_32BPP ||
                   (src->iBitmapFormat == BMF_4BPP && clip && clip->iDComplexity == DC_COMPLEX));
}

// On a colour device even a halftone request, such as the one from GX_CallStretchBlt, reaches the
// engine as COLORONCOLOR; otherwise the caller's mode stands.
ULONG engineMode(const PDEV& pdev, ULONG mode)
{
    return pdev.enviro.dmPublic.dmColor == DMCOLOR_COLOR ? COLORONCOLOR : mode;
}

}  // namespace

BOOL StretchBlt(SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                POINTL* htOrg, RECTL* trg, RECTL* srcRect, POINTL* maskPt, ULONG mode)
{
    BOOL result;
    PDEV* pdev = enterTransfer("DrvStretchBlt", target, result);
    if (!pdev)
        return result;
    if (engineStretches(src, clip))
        result = EngStretchBlt(target, src, mask, clip, xlo, ca, htOrg, trg, srcRect, maskPt, engineMode(*pdev, mode));
    else
        result = GX_StretchSurface(*pdev, src, mask, clip, xlo, htOrg, trg, srcRect, maskPt, ca);
    logLeave("DrvStretchBlt");
    return result;
}

BOOL StretchBltROP(SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                   POINTL* htOrg, RECTL* trg, RECTL* srcRect, POINTL* maskPt, ULONG mode, BRUSHOBJ* brush, DWORD rop4)
{
    // The recording path below takes no brush and ignores a mask, so such calls go to the engine
    // with all arguments unchanged.
    if (brush || mask)
        return EngStretchBltROP(target, src, mask, clip, xlo, ca, htOrg, trg, srcRect, maskPt, mode, brush, rop4);
    BOOL result;
    PDEV* pdev = enterTransfer("DrvStretchBlt", target, result);
    if (!pdev)
        return result;
    if (engineStretches(src, clip))
        return EngStretchBltROP(target, src, nullptr, clip, xlo, ca, htOrg, trg, srcRect, maskPt,
                                engineMode(*pdev, mode), nullptr, rop4);
    // The mask is known to be null by now, and the ROP comes from rop4 alone, so the colour
    // adjustment has no effect on this path.
    result = GX_StretchSurfaceROP(*pdev, src, mask, clip, xlo, htOrg, trg, srcRect, maskPt, ca, rop4);
    logLeave("DrvStretchBlt");
    return result;
}

}  // namespace driver
