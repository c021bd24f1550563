// The bitmap calls: creation, DIB bits in and out, and the transfers between DCs.
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "dc.h"

using namespace ps::gdi;

namespace {

// Hands the finished bitmap to the object table. The handle that comes back is what callers later
// pass to lookupAs<Bitmap> to reach the same object.
HBITMAP publish(std::shared_ptr<Bitmap> b)
{
    return static_cast<HBITMAP>(insertObject(std::move(b)));
}

// The source rectangle of a DIB in top-down rows: a bottom-up DIB counts ySrc from its last row.
RECT dibSourceRect(const Bitmap& bm, int xSrc, int ySrc, int w, int h)
{
    // For a bottom-up DIB 100 rows high, ySrc 10 and h 20 give top 70, so rows 70 to 89 counted
    // from the top are read.
    int top = bm.topDown() ? ySrc : bm.height() - ySrc - h;
    return RECT{xSrc, top, xSrc + w, top + h};
}

// A mirrored layout mirrors the pictures it places too, unless the DC keeps their orientation.
void keepOrientation(const Dc& dc, RECT& dst)
{
    // toDevice on a mirrored DC returns the left edge to the right of the right one, and a blit
    // would take that as a flip. With a span of 0 to 100, x 10 and width 20 map to 90 and 70; the
    // swap makes them 70 and 90, so the picture keeps its orientation.
    if (dc.mirrored() && (dc.state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED))
        std::swap(dst.left, dst.right);
}

// Common path of StretchBlt, StretchDIBits and MaskBlt. It maps the target corners to device
// pixels, expresses flipping purely as reversed edges of the target rectangle, and passes one
// BlitRequest to the surface. Callers take the pixel locks first and flush a source that belongs
// to a DC.
bool transfer(Dc& dc, int xDest, int yDest, int wDest, int hDest, const Bitmap* src, RECT srcRect, DWORD rop,
              const Bitmap* mask = nullptr, POINT maskOrigin = {}, DWORD rop4 = 0,
              std::optional<COLORREF> sourceBackground = std::nullopt)
{
    // An empty target draws nothing but still counts as success, so no surface is asked to scale
    // to zero size.
    if (wDest == 0 || hDest == 0)
        return true;
    // On a memory DC a negative extent covers the pixels from the origin back to origin + extent + 1,
    // the origin's own pixel included.
    if (dc.memory && wDest < 0)
        ++xDest;
    // With yDest 10 and hDest -4 the corners become 11 and 7, which is the half-open range of rows
    // 7 to 10.
    if (dc.memory && hDest < 0)
        ++yDest;
    // Both corners are mapped instead of mapping a size, so two rectangles that share a logical
    // edge also share the rounded device edge. The corners may come out reversed, and that order
    // is kept because it carries the flip.
    POINT a = dc.toDevice(POINT{xDest, yDest}), b = dc.toDevice(POINT{xDest + wDest, yDest + hDest});
    BlitRequest q;
    q.dst = RECT{a.x, a.y, b.x, b.y};
    keepOrientation(dc, q.dst);
    // A mirrored source rectangle mirrors the target instead.
    if (srcRect.right < srcRect.left) {
        // After this the source always runs left to right. If both source and target were
        // reversed, the second swap cancels the first and the copy is not mirrored.
        std::swap(srcRect.left, srcRect.right);
        std::swap(q.dst.left, q.dst.right);
    }
    // The same rule for rows: a source running upwards turns into a target running upwards.
    if (srcRect.bottom < srcRect.top) {
        std::swap(srcRect.top, srcRect.bottom);
        std::swap(q.dst.top, q.dst.bottom);
    }
    q.source = src;
    q.src = srcRect;
    // The ROP3 code is the third byte of the raster operation: SRCCOPY, 0x00CC0020, gives 0xCC.
    q.rop3 = (rop >> 16) & 0xFF;
    q.mask = mask;
    q.maskOrigin = maskOrigin;
    q.rop4 = rop4;
    // Only StretchBlt supplies this, from the source DC's background colour; the other callers
    // leave it empty.
    q.sourceBackground = sourceBackground;
    return dc.surface->blit(dc, q);
}

}  // namespace

extern "C" {

BOOL DeleteDC(HDC hdc)
{
    // This shared pointer keeps the DC alive until the function returns, even after its handle has
    // been removed.
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (dc->surface)
        dc->surface->deleting(*dc);
    // The bitmap can outlive the DC, so drawing still held in its copy has to reach the bits
    // before the DC goes.
    if (dc->state.bitmap)
        dc->state.bitmap->flush();
    removeObject(hdc);
    return TRUE;
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    // Both extents must lie between 1 and 65536, which bounds the row and size arithmetic before
    // anything is allocated.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 65536 || nHeight > 65536 || nPlanes != 1 ||
        !(nBitCount == 1 || nBitCount == 4 || nBitCount == 8 || nBitCount == 16 || nBitCount == 24 || nBitCount == 32))
        return ps::fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    // Device-dependent bitmaps are top-down with rows padded to 2 bytes.
    auto bm = std::make_shared<Bitmap>(nWidth, nHeight, static_cast<int>(nBitCount), true, 2);
    // The caller's buffer must hold byteCount() bytes, top row first and in the same 2-byte
    // padding. A 17-pixel monochrome row needs 3 bytes and takes 4. Without a buffer the bits stay
    // zero.
    if (lpBits)
        std::memcpy(bm->bits(), lpBits, bm->byteCount());
    return publish(bm);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail<HBITMAP>(nullptr, ERROR_INVALID_HANDLE);
    if (cx <= 0 || cy <= 0 || cx > 65536 || cy > 65536)
        return ps::fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    // The stock flag marks the 1x1 placeholder that CreateCompatibleDC installs. Once another
    // bitmap has been selected, even a monochrome one, the result is a 32-bit bitmap.
    if (dc->memory && dc->state.bitmap && dc->state.bitmap->bpp() == 1 && dc->state.bitmap->stock)
        return CreateBitmap(cx, cy, 1, 1, nullptr);  // a fresh memory DC is monochrome, as GDI has it
    // 32-bit top-down is the format that cairo can draw into directly, so such a bitmap needs no
    // separate drawing copy.
    return publish(std::make_shared<Bitmap>(cx, cy, 32, true, 4));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD)
{
    // Cleared before the first check, so that a failed call leaves the caller with null and not a
    // stale pointer.
    if (ppvBits)
        *ppvBits = nullptr;
    // Palette-index colours and file-mapping sections are refused. The DC and the section offset
    // are ignored.
    if (usage != DIB_RGB_COLORS || hSection)
        return ps::fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    DWORD error;
    // Null bits mean that only the header and its colour table or masks are read.
    auto bm = bitmapFromDib(pbmi, nullptr, &error);
    if (!bm)
        return ps::fail<HBITMAP>(nullptr, error);
    bm->dibSection = true;
    // The caller gets the bitmap's own storage, not a copy, so the pointer is good only while the
    // bitmap exists. It is the lowest address, which is the bottom row of a bottom-up DIB.
    if (ppvBits)
        *ppvBits = bm->bits();
    return publish(bm);
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage)
{
    auto bm = lookupAs<Bitmap>(hbm);
    if (!lookupDc(hdc) || !bm)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    if (!lpbmi || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    // The lock covers the flush and the reads after it, so no other GDI call can draw between
    // them. The flush brings pending drawing into the bits, which view() reads.
    PixelLocks hold{bm.get()};
    bm->flush();
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (!lpvBits) {
        // Fill in the header for the caller, as GDI does for a null bits pointer.
        h.biWidth = bm->width();
        // The positive height describes a bottom-up DIB, whatever the order in which the bitmap
        // itself is stored.
        h.biHeight = bm->height();
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bpp());
        h.biCompression = BI_RGB;
        // Rows are rounded up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words
        // or 32 bytes per row.
        h.biSizeImage = static_cast<DWORD>(((bm->width() * bm->bpp() + 31) / 32) * 4 * bm->height());
        return bm->height();
    }
    // Pixels are delivered only as uncompressed 24- or 32-bit rows of exactly the bitmap's width.
    if (h.biWidth != bm->width() || !(h.biBitCount == 24 || h.biBitCount == 32) || h.biCompression != BI_RGB)
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    int height = std::abs(h.biHeight);
    bool topDown = h.biHeight < 0;
    // A scratch bitmap in the requested depth and row order. setRgb does the format conversion,
    // and the default 4-byte padding matches what a DIB caller expects.
    Bitmap out(bm->width(), height, h.biBitCount, topDown);
    PixelView v = bm->view();
    UINT copied = 0;
    for (UINT i = 0; i < cLines; ++i) {
        // Scan line `start + i` counts from the bottom for a bottom-up request.
        int row = topDown ? static_cast<int>(start + i) : height - 1 - static_cast<int>(start + i);
        if (row < 0 || row >= height || row >= bm->height())
            break;
        for (int x = 0; x < bm->width(); ++x)
            out.setRgb(x, row, v.rgb(x, row));
        ++copied;
    }
    size_t rowBytes = out.stride();
    // The second pass repeats the row formula of the first and packs the lines from the start of
    // the caller's buffer: scan line `start` lands at offset 0, the next one a row further on.
    for (UINT i = 0; i < copied; ++i) {
        int row = topDown ? static_cast<int>(start + i) : height - 1 - static_cast<int>(start + i);
        std::memcpy(static_cast<BYTE*>(lpvBits) + i * rowBytes, out.row(row), rowBytes);
    }
    // This can be less than cLines when the request runs past the image, and 0 when it starts
    // beyond it.
    return static_cast<int>(copied);
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT ColorUse)
{
    auto bm = lookupAs<Bitmap>(hbm);
    if (!bm)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    if (!lpBits || ColorUse != DIB_RGB_COLORS)
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    DWORD error;
    // The bits are not handed over here because the buffer may hold just a band of the image. The
    // scratch bitmap takes the full size from the header, and the loop below fills in the rows
    // that were given.
    auto src = bitmapFromDib(lpbmi, nullptr, &error);
    if (!src)
        return ps::fail(0, error);
    PixelLocks hold{bm.get()};
    bm->flush();
    // Only the given scan lines are read from the caller's buffer.
    size_t rowBytes = src->stride();
    int copied = 0;
    // The view points into src's storage, so it may be taken before the rows are copied in.
    PixelView v = src->view();
    for (UINT i = 0; i < cLines; ++i) {
        int line = static_cast<int>(start + i);  // counts from the bottom of a bottom-up DIB
        int row = src->topDown() ? line : src->height() - 1 - line;
        if (row < 0 || row >= src->height() || row >= bm->height())
            break;
        // The buffer begins at scan line `start`, so the offset uses i and not the line number.
        std::memcpy(src->row(row), static_cast<const BYTE*>(lpBits) + i * rowBytes, rowBytes);
        // Pixels pass through 0x00RRGGBB, which converts between any two depths. Columns beyond
        // the narrower width are left as they were.
        for (int x = 0; x < std::min(bm->width(), src->width()); ++x)
            bm->setRgb(x, row, v.rgb(x, row));
        ++copied;
    }
    return copied;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    if (!lpBits || iUsage != DIB_RGB_COLORS)
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    DWORD error;
    // The DIB is copied into a private bitmap, so only the target needs a pixel lock further down.
    auto src = bitmapFromDib(lpbmi, lpBits, &error);
    if (!src)
        return ps::fail(0, error);
    RECT s = dibSourceRect(*src, xSrc, ySrc, SrcWidth, SrcHeight);
    // For a 100-row DIB with ySrc 30 and SrcHeight -20, dibSourceRect would give 90 to 70, which
    // transfer treats as a flip. This gives 70 to 90, in ascending order, so transfer leaves the
    // target's direction alone.
    if (SrcHeight < 0 && !src->topDown())
        s = RECT{xSrc, src->height() - ySrc, xSrc + SrcWidth, src->height() - ySrc - SrcHeight};
    PixelLocks hold{dc->state.bitmap.get()};
    if (!transfer(*dc, xDest, yDest, DestWidth, DestHeight, src.get(), s, rop))
        return 0;
    return std::abs(SrcHeight);
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    if (!lpvBits || !lpbmi || ColorUse != DIB_RGB_COLORS || StartScan != 0 ||
        cLines < static_cast<UINT>(std::abs(lpbmi->bmiHeader.biHeight)))
        return ps::fail(0, ERROR_INVALID_PARAMETER);  // banded calls are not needed by any caller
    DWORD error;
    auto src = bitmapFromDib(lpbmi, lpvBits, &error);
    if (!src)
        return ps::fail(0, error);
    RECT s = dibSourceRect(*src, xSrc, ySrc, static_cast<int>(w), static_cast<int>(h));
    // One logical unit per source pixel, whatever the mapping: the target is sized in device pixels.
    POINT a = dc->toDevice(POINT{xDest, yDest});
    BlitRequest q;
    // On a mirrored DC the mapped origin is the right-hand edge, so the picture extends to the
    // left: origin 90 and width 20 give 90 to 70.
    LONG width = dc->mirrored() ? -static_cast<LONG>(w) : static_cast<LONG>(w);
    q.dst = RECT{a.x, a.y, a.x + width, a.y + static_cast<LONG>(h)};
    keepOrientation(*dc, q.dst);
    q.source = src.get();
    q.src = s;
    // 0xCC is the ROP3 code of SRCCOPY, a plain copy.
    q.rop3 = 0xCC;
    PixelLocks hold{dc->state.bitmap.get()};
    // Success reports the scan lines supplied, not the height drawn.
    return dc->surface->blit(*dc, q) ? static_cast<int>(cLines) : 0;
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    auto dc = lookupDc(hdcDest);
    if (!dc)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    DWORD rop3 = (rop >> 16) & 0xFF;
    // A ROP3 code is a truth table indexed by pattern, source and target bits. Shifting by 2 lines
    // up the entries with source 1 and those with source 0; if they agree, the source does not
    // matter. PATCOPY, 0xF0, gives 0x30 on both sides, while SRCCOPY, 0xCC, gives 0x33 and 0. A
    // null source DC takes this path as well.
    if (!hdcSrc || ((rop3 >> 2) & 0x33) == (rop3 & 0x33)) {  // no source in the ROP
        POINT a = dc->toDevice(POINT{xDest, yDest}), b = dc->toDevice(POINT{xDest + wDest, yDest + hDest});
        PixelLocks hold{dc->state.bitmap.get()};
        // A brush fill has no direction to preserve, so reversed corners are simply sorted.
        return dc->surface->patBlt(*dc, normalizedRect(RECT{a.x, a.y, b.x, b.y}), rop3) ? TRUE : FALSE;
    }
    auto src = lookupDc(hdcSrc);
    if (!src || !src->memory || !src->state.bitmap)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // Source and target may be the same bitmap; PixelLocks skips the repeat.
    PixelLocks hold{dc->state.bitmap.get(), src->state.bitmap.get()};
    src->state.bitmap->flush();
    // The source rectangle goes through the source DC's own mapping, so it can come out reversed;
    // transfer then moves the flip to the target.
    POINT s0 = src->toDevice(POINT{xSrc, ySrc}), s1 = src->toDevice(POINT{xSrc + wSrc, ySrc + hSrc});
    return transfer(*dc, xDest, yDest, wDest, hDest, src->state.bitmap.get(), RECT{s0.x, s0.y, s1.x, s1.y}, rop,
                    nullptr, {}, 0, src->state.bkColor)
               ? TRUE
               : FALSE;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = lookupDc(hdc);
    // The placeholder bitmap of a fresh memory DC counts as having no pixels to read.
    if (!dc || !dc->memory || !dc->state.bitmap || dc->state.bitmap->stock)
        return CLR_INVALID;
    POINT p = dc->toDevice(POINT{x, y});
    const Bitmap& bitmap = *dc->state.bitmap;
    // The bounds are checked before the pixel is read, and a pixel outside the clip region is
    // reported like one outside the bitmap.
    if (p.x < 0 || p.y < 0 || p.x >= bitmap.width() || p.y >= bitmap.height() ||
        !dc->visible().contains(RECT{p.x, p.y, p.x + 1, p.y + 1}))
        return CLR_INVALID;
    PixelLocks hold{&bitmap};
    dc->state.bitmap->flush();
    uint32_t rgb = bitmap.view().rgb(p.x, p.y);
    // The view yields 0x00RRGGBB but a COLORREF keeps red in the low byte: 0x00FF8000 is returned
    // as 0x000080FF.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    // Equal logical extents can still stretch, since each DC applies its own mapping.
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
             HBITMAP hbmMask, int xMask, int yMask, DWORD rop)
{
    // The top byte holds the background operation, which has no meaning without a mask, so it is
    // cleared.
    if (!hbmMask)
        return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
    auto dc = lookupDc(hdcDest);
    auto src = hdcSrc ? lookupDc(hdcSrc) : nullptr;
    auto mask = lookupAs<Bitmap>(hbmMask);
    // A null source DC is allowed, for operations that need no source; one that is given must be a
    // valid memory DC.
    if (!dc || !mask || (hdcSrc && (!src || !src->memory)))
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (mask->bpp() != 1)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const Bitmap* sb = src ? src->state.bitmap.get() : nullptr;
    // Three bitmaps are the most that PixelLocks can hold. A null source is skipped.
    PixelLocks hold{dc->state.bitmap.get(), sb, mask.get()};
    mask->flush();
    if (src)
        src->state.bitmap->flush();
    POINT s0 = src ? src->toDevice(POINT{xSrc, ySrc}) : POINT{0, 0};
    // MAKEROP4: the foreground ROP3 sits in bits 16..23, the background one in bits 24..31.
    DWORD rop4 = ((rop >> 16) & 0xFF) | (((rop >> 24) & 0xFF) << 8);
    // The source keeps width and height as device pixels, with only its origin mapped. For
    // 0xAACC0020, rop4 is 0xAACC: foreground 0xCC in the low byte, background 0xAA above it.
    return transfer(*dc, xDest, yDest, width, height, sb, RECT{s0.x, s0.y, s0.x + width, s0.y + height}, rop, mask.get(),
                    POINT{xMask, yMask}, rop4)
               ? TRUE
               : FALSE;
}

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, BLENDFUNCTION blend)
{
    auto dc = lookupDc(hdcDest);
    auto src = hdcSrc ? lookupDc(hdcSrc) : nullptr;
    if (!dc || !src || !src->memory || !src->state.bitmap)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // Unlike StretchBlt, negative extents are errors here and not flips. Per-pixel alpha needs a
    // 32-bit source, the only depth with a spare byte for it.
    if (blend.BlendOp != AC_SRC_OVER || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 ||
        (perPixel && src->state.bitmap->bpp() != 32))
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (wDest == 0 || hDest == 0)
        return TRUE;
    PixelLocks hold{dc->state.bitmap.get(), src->state.bitmap.get()};
    src->state.bitmap->flush();
    POINT s0 = src->toDevice(POINT{xSrc, ySrc}), s1 = src->toDevice(POINT{xSrc + wSrc, ySrc + hSrc});
    POINT a = dc->toDevice(POINT{xDest, yDest}), b = dc->toDevice(POINT{xDest + wDest, yDest + hDest});
    BlitRequest q;
    q.dst = RECT{a.x, a.y, b.x, b.y};
    q.source = src->state.bitmap.get();
    q.src = RECT{s0.x, s0.y, s1.x, s1.y};
    // The constant alpha and the per-pixel flag travel separately, so the surface can apply either
    // or both.
    q.constantAlpha = blend.SourceConstantAlpha;
    q.perPixelAlpha = perPixel;
    return dc->surface->blit(*dc, q) ? TRUE : FALSE;
}

}  // extern "C"

HBITMAP ps::gdi::createDib32(int width, int height, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height makes the rows top-down, so `bits` receives the address of the top row.
    // Null is fine for the DC, which CreateDIBSection ignores.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}
