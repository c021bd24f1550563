// The engine services drivers call back: device surfaces, palettes, the abort check, and the engine's
// own transfers, which compose into a 24-bit engine bitmap and hand it back through DrvCopyBits.
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

#include "base/errors.h"
#include "brush_pixels.h"
#include "ddi/engine.h"
#include "printer_surface.h"
#include "raster_ops.h"

namespace ps::gdi {
namespace {

// Keeps the process-wide record of live device surfaces and palettes, and carries out the
// transfers and erases a driver passes back to the engine. The transfer calls turn their arguments
// into one target and one source rectangle and end in compose, which evaluates the raster
// operation pixel by pixel. The result is stored straight into a bitmap target or sent to the
// driver through the owning PrinterSurface. A device target must therefore be created first, then
// associated with its owner and hooks, before a transfer can reach it. Surface handles are checked
// against the record under its lock.
struct Registry {
    std::mutex lock;
    std::set<DeviceSurface*> surfaces;
    std::set<void*> palettes;
};
Registry& registry()
{
    // The registry is allocated once and not destroyed, so engine calls made while static objects
    // are being torn down still find a working lock.
    static Registry* r = new Registry;
    return *r;
}

PrinterSurface* ownerOf(SURFOBJ* pso)
{
    // Bitmaps and null have no owner; the type is tested first so that only device surfaces cost a
    // lookup.
    if (!pso || pso->iType != STYPE_DEVICE)
        return nullptr;
    auto* d = PrinterSurface::deviceOf(reinterpret_cast<HSURF>(pso));
    return d ? d->owner : nullptr;
}

// Reads a source pixel through its translation as 0x00RRGGBB.
uint32_t sourcePixel(const PixelView& v, XLATEOBJ* xlo, int x, int y)
{
    // The raw value is a palette index, a packed 16-bit pixel or a colour, depending on the depth,
    // and the translation is what makes it a colour.
    uint32_t raw = v.raw(x, y);
    if (v.bpp == 24)
        return xlo ? XLATEOBJ_iXlate(xlo, raw) : raw;
    // The top byte of a 32-bit pixel carries no colour, so it is cleared before the translation
    // and again in the result.
    if (v.bpp == 32)
        return (xlo ? XLATEOBJ_iXlate(xlo, raw & 0xFFFFFF) : raw) & 0xFFFFFF;
    return xlo ? XLATEOBJ_iXlate(xlo, raw) & 0xFFFFFF : raw;
}

std::optional<uint32_t> patternPixel(BRUSHOBJ* pbo, const POINTL* org, int x, int y)
{
    if (!pbo)
        return 0;
    // 0xFFFFFFFF is the mark makeBrush sets for a brush that is not solid; other values are the
    // colour itself, and the brush need not be looked at.
    if (pbo->iSolidColor != 0xFFFFFFFF)
        return pbo->iSolidColor;
    // The cast relies on the BRUSHOBJ being the first member of EngBrush, so pbo must be one the
    // engine made.
    auto* b = reinterpret_cast<EngBrush*>(pbo);
    if (!b->brush)
        return 0;
    // Works on a copy, so that the origin the driver passes replaces the stored one for this pixel
    // and leaves the brush unchanged.
    DcState s = b->state;
    if (org)
        s.brushOrg = *org;
    return brushPixel(*b->brush, s, x, y);
}

// The engine's own transfer: target rectangle (given in any orientation) composed over white into a
// 24-bit bitmap, then handed to the driver with the caller's clip.
BOOL compose(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL& trg,
             const RECTL* src, const POINTL* pptlMask, BRUSHOBJ* pbo, const POINTL* pptlBrush, ROP4 rop4)
{
    if (!psoTrg)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // From here dst is ordered, while trg keeps the caller's orientation for the mirror and flip
    // tests below.
    RECT dst = normalizedRect(trg);
    int w = dst.right - dst.left, h = dst.bottom - dst.top;
    if (w <= 0 || h <= 0)
        return TRUE;
    // The product is taken in 64 bits so that it cannot overflow. The limit is 67108864 pixels:
    // 8192 by 8192 still passes, 8192 by 8193 fails. At three bytes a pixel that bounds the buffer
    // near 192 MiB.
    if (static_cast<long long>(w) * h > 64LL * 1024 * 1024)
        return ps::fail(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    bool mirror = trg.right < trg.left, flip = trg.bottom < trg.top;
    PixelView sv = psoSrc ? viewOf(*psoSrc) : PixelView{};
    PixelView mv = psoMask ? viewOf(*psoMask) : PixelView{};
    int sw = src ? src->right - src->left : w, sh = src ? src->bottom - src->top : h;
    EngBitmap out;
    makeOwnedBitmap(out, w, h, BMF_24BPP);
    for (int y = 0; y < h; ++y) {
        BYTE* row = out.own.data() + static_cast<size_t>(y) * out.so.lDelta;
        for (int x = 0; x < w; ++x) {
            // x and y walk the target, ox and oy the source and mask. With w = 4 and mirror set,
            // target column 0 reads offset 3.
            int ox = mirror ? w - 1 - x : x, oy = flip ? h - 1 - y : y;
            ULONG rop = rop4 & 0xFF;
            // The low byte of rop4 applies where the mask is set, the next byte where it is clear
            // or the position lies outside the mask. With 0xAACC a set bit copies the source
            // (0xCC) and a clear one keeps the destination operand (0xAA).
            if (psoMask && pptlMask) {
                int mx = pptlMask->x + ox, my = pptlMask->y + oy;
                bool on = mx >= 0 && my >= 0 && mx < mv.width && my < mv.height && mv.raw(mx, my);
                rop = on ? rop4 & 0xFF : (rop4 >> 8) & 0xFF;
            }
            // The target is not read, so the destination operand is white; a source or pattern
            // that is absent counts as black.
            uint32_t s = 0, p = 0, d = 0xFFFFFF;
            if (psoSrc && ropUsesSource(rop) && src) {
                // Nearest-pixel mapping, multiplied before dividing and in 64 bits. Stretching sw
                // = 4 to w = 8 reads columns 0, 0, 1, 1, 2, 2, 3, 3.
                int sx = src->left + static_cast<int>(static_cast<long long>(ox) * sw / w);
                int sy = src->top + static_cast<int>(static_cast<long long>(oy) * sh / h);
                if (sx >= 0 && sy >= 0 && sx < sv.width && sy < sv.height)
                    s = sourcePixel(sv, pxlo, sx, sy);
            }
            // The pattern is looked up by target position rather than by ox and oy, so mirroring
            // the source does not mirror the brush.
            if (ropUsesPattern(rop))
                if (auto bp = patternPixel(pbo, pptlBrush, dst.left + x, dst.top + y))
                    p = *bp;
            uint32_t v = applyRop3(rop, p, s, d);
            // 24-bit rows store blue first, then green and red.
            row[3 * x] = v & 0xFF;
            row[3 * x + 1] = (v >> 8) & 0xFF;
            row[3 * x + 2] = (v >> 16) & 0xFF;
        }
    }
    if (psoTrg->iType == STYPE_BITMAP) {
        // An engine bitmap target takes the composed pixels directly.
        PixelView tv = viewOf(*psoTrg);
        // Only targets with one byte per channel match the composed layout; other depths are
        // refused before a pixel is written.
        if (tv.bpp != 24 && tv.bpp != 32)
            return ps::fail(FALSE, ERROR_NOT_SUPPORTED);
        for (int y = 0; y < h; ++y) {
            int ty = dst.top + y;
            if (ty < 0 || ty >= tv.height)
                continue;
            // lDelta is signed, so the same formula reaches rows of a bitmap stored bottom-up.
            BYTE* trow = static_cast<BYTE*>(psoTrg->pvScan0) + static_cast<long>(ty) * psoTrg->lDelta;
            const BYTE* srow = out.own.data() + static_cast<size_t>(y) * out.so.lDelta;
            for (int x = 0; x < w; ++x) {
                int tx = dst.left + x;
                if (tx < 0 || tx >= tv.width)
                    continue;
                // In a 32-bit target the fourth byte keeps its old value.
                BYTE* px = trow + tx * (tv.bpp / 8);
                px[0] = srow[3 * x];
                px[1] = srow[3 * x + 1];
                px[2] = srow[3 * x + 2];
            }
        }
        return TRUE;
    }
    PrinterSurface* owner = ownerOf(psoTrg);
    auto* device = PrinterSurface::deviceOf(reinterpret_cast<HSURF>(psoTrg));
    // The driver must have hooked copying, since this is the one way the composed bits reach a
    // device surface.
    if (!owner || !device || !(device->hooks & HOOK_COPYBITS))
        return ps::fail(FALSE, ERROR_NOT_SUPPORTED);
    // The composed bitmap already holds final colours, mirrored and scaled, so the driver gets a
    // trivial translation, the ordered rectangle and source origin 0,0.
    EngXlate trivial;
    makeXlate(trivial, nullptr);
    POINTL origin{0, 0};
    return owner->copyBits(psoTrg, &out.so, pco, &trivial.xo, &dst, &origin);
}

}  // namespace

namespace {
std::atomic<EngFallbackObserver> g_fallbackObserver{nullptr};

void tellFallback(const EngFallbackCall& call)
{
    // The pointer is loaded once, so clearing the observer on another thread cannot turn it null
    // between the test and the call.
    if (auto observer = g_fallbackObserver.load())
        observer(call);
}
}  // namespace

void setEngFallbackObserver(EngFallbackObserver observer) { g_fallbackObserver = observer; }

// The handle is compared as an address and not dereferenced, so an unregistered one gives null.
// The lock is not recursive: callers must not hold it, and it is released before they use the
// result, so the surface has to stay alive meanwhile.
DeviceSurface* PrinterSurface::deviceOf(HSURF hsurf)
{
    auto* d = reinterpret_cast<DeviceSurface*>(hsurf);
    std::lock_guard g(registry().lock);
    return registry().surfaces.count(d) ? d : nullptr;
}

}  // namespace ps::gdi

using namespace ps::gdi;

extern "C" {

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat)
{
    if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP)
        return ps::fail<HSURF>(nullptr, ERROR_INVALID_PARAMETER);
    auto* d = new DeviceSurface;
    // SURFOBJ is the first member, so the surface handle is also its SURFOBJ.
    d->so.dhsurf = dhsurf;
    d->so.hsurf = reinterpret_cast<HSURF>(d);
    d->so.sizlBitmap = sizl;
    d->so.iBitmapFormat = iFormatCompat;
    d->so.iType = STYPE_DEVICE;
    // Registered last, once the fields are filled, so a lookup cannot find a half-built surface.
    std::lock_guard g(registry().lock);
    registry().surfaces.insert(d);
    return reinterpret_cast<HSURF>(d);
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks)
{
    auto* d = PrinterSurface::deviceOf(hsurf);
    if (!d || !hdev)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    d->so.hdev = hdev;
    // The device handle is itself the PrinterSurface pointer, which is how ownerOf later gets from
    // a surface to its driver.
    d->owner = reinterpret_cast<PrinterSurface*>(hdev);
    d->hooks = flHooks;
    return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf)
{
    auto* d = PrinterSurface::deviceOf(hsurf);
    if (!d)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    {
        // The lock is taken only now because deviceOf takes it too; the entry goes before the
        // memory, so a lookup cannot return a freed surface.
        std::lock_guard g(registry().lock);
        registry().surfaces.erase(d);
    }
    delete d;
    return TRUE;
}

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG*, FLONG, FLONG, FLONG)
{
    if (iMode != PAL_BGR && iMode != PAL_RGB && iMode != PAL_INDEXED && iMode != PAL_BITFIELDS)
        return ps::fail<HPALETTE>(nullptr, ERROR_INVALID_PARAMETER);
    (void)cColors;
    // A palette has no content here: the address of a heap integer serves as a unique handle.
    auto* p = new int(0);
    std::lock_guard g(registry().lock);
    registry().palettes.insert(p);
    return reinterpret_cast<HPALETTE>(p);
}

BOOL EngDeletePalette(HPALETTE hpal)
{
    std::lock_guard g(registry().lock);
    // Erasing doubles as the validity check, so a second delete of the same handle fails before it
    // reaches the memory.
    if (!registry().palettes.erase(hpal))
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    delete reinterpret_cast<int*>(hpal);
    return TRUE;
}

BOOL EngCheckAbort(SURFOBJ* pso)
{
    PrinterSurface* owner = ownerOf(pso);
    return owner && owner->aborted ? TRUE : FALSE;
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor)
{
    // The observer is told before the arguments are checked, so rejected calls are reported as
    // well; the transfers below do the same.
    tellFallback({"EngEraseSurface", 0, 0, false, false, iColor, 0});
    if (!pso || !prcl)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (pso->iType != STYPE_BITMAP)
        return TRUE;  // the device's page cannot be read back; it starts white
    PixelView v = viewOf(*pso);
    RECT r = intersectRect(normalizedRect(*prcl), RECT{0, 0, v.width, v.height});
    for (int y = r.top; y < r.bottom; ++y) {
        BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<long>(y) * pso->lDelta;
        for (int x = r.left; x < r.right; ++x) {
            // iColor is stored as a raw pixel value, without translation. In packed depths the
            // leftmost pixel takes the high bits: at 1 bit, x = 10 is mask 0x20 of byte 1; at 4
            // bits, x = 3 is the low half of byte 1.
            switch (v.bpp) {
            case 1: row[x >> 3] = (iColor & 1) ? row[x >> 3] | (0x80 >> (x & 7)) : row[x >> 3] & ~(0x80 >> (x & 7)); break;
            case 4: row[x >> 1] = (x & 1) ? (row[x >> 1] & 0xF0) | (iColor & 0xF) : (row[x >> 1] & 0x0F) | ((iColor & 0xF) << 4); break;
            case 8: row[x] = static_cast<BYTE>(iColor); break;
            case 16: row[2 * x] = iColor & 0xFF; row[2 * x + 1] = (iColor >> 8) & 0xFF; break;
            case 24: row[3 * x] = iColor & 0xFF; row[3 * x + 1] = (iColor >> 8) & 0xFF; row[3 * x + 2] = (iColor >> 16) & 0xFF; break;
            default: for (int i = 0; i < 4; ++i) row[4 * x + i] = (iColor >> (8 * i)) & 0xFF;
            }
        }
    }
    return TRUE;
}

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    tellFallback({"EngBitBlt", rop4, 0, psoMask != nullptr, pbo != nullptr, 0, 0});
    if (!prclTrg)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    RECT t = normalizedRect(*prclTrg);
    // The source rectangle gets the target's size, so compose samples one to one; without a source
    // point it starts at 0,0.
    RECTL src{0, 0, t.right - t.left, t.bottom - t.top};
    if (pptlSrc)
        src = RECTL{pptlSrc->x, pptlSrc->y, pptlSrc->x + (t.right - t.left), pptlSrc->y + (t.bottom - t.top)};
    return compose(psoTrg, psoSrc, psoMask, pco, pxlo, t, psoSrc ? &src : nullptr, pptlMask, pbo, pptlBrush, rop4);
}

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode)
{
    tellFallback({"EngStretchBlt", 0, iMode, psoMask != nullptr, false, 0, pca ? pca->caFlags : WORD{0}});
    if (!prclDest || !prclSrc || !psoSrc)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Nearest-pixel sampling serves every stretch mode: the page is printed at device resolution.
    return compose(psoDest, psoSrc, psoMask, pco, pxlo, *prclDest, prclSrc, pptlMask, nullptr, nullptr,
                   psoMask ? 0xAACC : 0xCCCC);
}

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                      BRUSHOBJ* pbo, DWORD rop4)
{
    tellFallback({"EngStretchBltROP", rop4, iMode, psoMask != nullptr, pbo != nullptr, 0, pca ? pca->caFlags : WORD{0}});
    // Unlike EngStretchBlt, a null source is accepted, since the operation may use only the brush.
    if (!prclDest || !prclSrc)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // With no brush origin passed, patternPixel uses the one stored in the brush.
    return compose(psoDest, psoSrc, psoMask, pco, pxlo, *prclDest, prclSrc, pptlMask, pbo, nullptr, rop4);
}

}  // extern "C"
