// The printer-DC surface: device instance life, hook dispatch by DDI index and hook bit, and the
// engine's fallbacks for the work a driver hands back.
#include "printer_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "brush_pixels.h"
#include "ddi/engine.h"
#include "module/library.h"
#include "pen_widening.h"
#include "spool/winspool.h"

namespace ps::gdi {

// Runs when the last surface sharing the driver lets go. Until then the function pointers in the
// table point into mapped code.
DriverModule::~DriverModule()
{
    if (module)
        FreeLibrary(module);
}

// The driver may still be null here and be attached later. The surface takes over the UI module
// and frees it in its destructor; without one, documentEvent_ stays null.
PrinterSurface::PrinterSurface(std::shared_ptr<DriverModule> driver, HMODULE uiModule, PrinterBinding binding)
    : driver_(std::move(driver)), ui_(uiModule), binding_(std::move(binding))
{
    if (ui_)
        documentEvent_ = boundExport<PFN_DrvDocumentEvent>(ui_, "DrvDocumentEvent");
}

PrinterSurface::~PrinterSurface()
{
    // A brush can outlive this surface. Its realisation is keyed by the surface's address, so an
    // entry left behind could be found by a later surface at the same address. Brushes already
    // gone are skipped by lock().
    for (auto& weak : realizedBrushes_)
        if (auto b = weak.lock())
            b->realized.erase(this);
    if (ui_)
        FreeLibrary(ui_);
}

// A missing UI module or export gives DOCUMENTEVENT_UNSUPPORTED. Callers compare only with
// DOCUMENTEVENT_FAILURE, so it counts as consent.
int PrinterSurface::documentEvent(HDC hdc, int event, ULONG cbIn, void* pvIn, ULONG cbOut, void* pvOut)
{
    if (!documentEvent_)
        return DOCUMENTEVENT_UNSUPPORTED;
    return documentEvent_(binding_.hPrinter, hdc, event, cbIn, pvIn, cbOut, pvOut);
}

// Brings up a device instance in the order the DDI requires: DrvEnablePDEV, DrvCompletePDEV,
// DrvEnableSurface. It overwrites the members of an earlier instance without disabling it; reset()
// depends on that and saves them beforehand.
bool PrinterSurface::enable(Dc& dc, const DEVMODEW* devmode)
{
    auto enablePdev = driver_->fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    auto complete = driver_->fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
    auto enableSurface = driver_->fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    // Checked before anything is created, so this failure has nothing to undo.
    if (!enablePdev || !complete || !enableSurface)
        return fail(false, ERROR_PROC_NOT_FOUND);
    // Zeroed first, so a field the driver leaves alone reads as 0, not as a value from an earlier
    // instance.
    gdiInfo_ = GDIINFO{};
    devInfo_ = DEVINFO{};
    std::u16string name = binding_.deviceName;
    // The driver may write into the DEVMODE it is given; it gets a copy of the whole record, its private
    // part included (the driver reads dmDriverExtra bytes behind dmSize).
    std::vector<BYTE> dm;
    DEVMODEW* pdm = nullptr;
    if (devmode) {
        const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
        // The buffer is never smaller than a DEVMODEW, and the zeros stand in for fields a shorter
        // record lacks. A record with dmSize 220 and dmDriverExtra 1000 takes 1220 bytes, with the
        // private part still at offset 220.
        dm.assign(std::max(size, sizeof(DEVMODEW)), 0);
        std::memcpy(dm.data(), devmode, size);
        pdm = reinterpret_cast<DEVMODEW*>(dm.data());
    }
    // The surface's own address serves as the HDEV, so the object must not move while the instance
    // lives.
    pdev_ = enablePdev(pdm, nullptr, HS_DDI_MAX, patterns_, sizeof gdiInfo_, reinterpret_cast<ULONG*>(&gdiInfo_),
                       sizeof devInfo_, &devInfo_, reinterpret_cast<HDEV>(this), name.data(), binding_.hPrinter);
    if (!pdev_)
        return fail(false, ERROR_INVALID_PARAMETER);
    complete(pdev_, reinterpret_cast<HDEV>(this));
    hsurf_ = enableSurface(pdev_);
    device_ = deviceOf(hsurf_);
    // Without a device surface the PDEV is given back and pdev_ cleared, which leaves disable()
    // nothing to do.
    if (!device_) {
        if (auto disablePdev = driver_->fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV))
            disablePdev(pdev_);
        pdev_ = nullptr;
        return fail(false, ERROR_INVALID_PARAMETER);
    }
    // Drawing calls hand the driver this SURFOBJ, and dhpdev is how it gets from there to its own
    // instance data.
    device_->so.dhpdev = pdev_;
    dc.size = SIZE{static_cast<LONG>(gdiInfo_.ulHorzRes), static_cast<LONG>(gdiInfo_.ulVertRes)};
    // A driver that reports no resolution gets 600, which keeps later divisions by the DPI, as in
    // textOut(), away from zero.
    dc.dpiX = static_cast<int>(gdiInfo_.ulLogPixelsX ? gdiInfo_.ulLogPixelsX : 600);
    dc.dpiY = static_cast<int>(gdiInfo_.ulLogPixelsY ? gdiInfo_.ulLogPixelsY : 600);
    dc.sizeMm = SIZE{static_cast<LONG>(gdiInfo_.ulHorzSize), static_cast<LONG>(gdiInfo_.ulVertSize)};
    // Built after the DC has its final size and resolution, so a reset also makes a new mirror for
    // the new page.
    mirror_ = makePageMirror(dc.size, dc.dpiX, dc.dpiY);
    // Counted only on full success; disable() and reset() take it off again.
    ++driver_->devices;
    return true;
}

// Undoes enable() in reverse, the surface before the PDEV it belongs to. A null pdev_ makes a
// repeated call harmless. When the count of instances reaches 0, the driver itself is disabled
// too.
void PrinterSurface::disable()
{
    if (!pdev_)
        return;
    if (auto f = driver_->fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
        f(pdev_);
    if (auto f = driver_->fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV))
        f(pdev_);
    pdev_ = nullptr;
    device_ = nullptr;
    hsurf_ = nullptr;
    if (--driver_->devices == 0 && driver_->disableDriver)
        driver_->disableDriver();
}

void PrinterSurface::deleting(Dc& dc)
{
    // Sent first, while the printer handle it carries is still open. The driver was given the same
    // handle in enable(), so that is closed only after disable().
    documentEvent(static_cast<HDC>(static_cast<void*>(&dc)), DOCUMENTEVENT_DELETEDC, 0, nullptr);
    disable();
    // A handle the surface does not own stays open for its owner.
    if (ownsPrinter_ && binding_.hPrinter)
        ClosePrinter(binding_.hPrinter);
    binding_.hPrinter = nullptr;
}

// Answers from the GDIINFO the driver filled in at the last enable(). An index not listed gives
// −1, which a caller can tell from a capability that is 0.
int PrinterSurface::deviceCaps(int index) const
{
    const GDIINFO& g = gdiInfo_;
    switch (index) {
    case DRIVERVERSION: return static_cast<int>(g.ulVersion);
    case TECHNOLOGY: return static_cast<int>(g.ulTechnology);
    case HORZSIZE: return static_cast<int>(g.ulHorzSize);
    case VERTSIZE: return static_cast<int>(g.ulVertSize);
    case HORZRES: return static_cast<int>(g.ulHorzRes);
    case VERTRES: return static_cast<int>(g.ulVertRes);
    case BITSPIXEL: return static_cast<int>(g.cBitsPixel);
    case PLANES: return static_cast<int>(g.cPlanes);
    case NUMCOLORS: return static_cast<int>(g.ulNumColors);
    case TEXTCAPS: return static_cast<int>(g.flTextCaps);
    case RASTERCAPS: return static_cast<int>(g.flRaster);
    case ASPECTX: return static_cast<int>(g.ulAspectX);
    case ASPECTY: return static_cast<int>(g.ulAspectY);
    case ASPECTXY: return static_cast<int>(g.ulAspectXY);
    case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
    case PHYSICALWIDTH: return g.szlPhysSize.cx;
    case PHYSICALHEIGHT: return g.szlPhysSize.cy;
    case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
    default: return -1;
    }
}

MIX PrinterSurface::mix(const Dc& dc) const
{
    ULONG fore = static_cast<ULONG>(dc.state.rop2);
    // The second mix is for the background parts of a brush, such as the gaps of a hatch. With
    // R2_COPYPEN (13) and a transparent background it is R2_NOP (11), which leaves the page there
    // untouched.
    return makeMix(fore, dc.state.bkMode == TRANSPARENT ? R2_NOP : fore);
}

// ---- Lines and fills

namespace {

// The objects of a call that strokes: line attributes, the path, and a clip whose drawing bounds
// take in the pen's reach beyond the path (miters included).
struct StrokeObjects {
    LineStyle line;
    EngPath po;
    EngClip clip;
    EngBrush pen;

    // The line attributes come first because the clip's margin depends on them. A geometric pen 8
    // wide grows the path's bounds by 8 × 0.75 + 1 = 7 pixels, a cosmetic one by 1. The width is
    // read as a float only under LA_GEOMETRIC, since elWidth is a union that holds an integer for
    // cosmetic lines.
    StrokeObjects(const Dc& dc, const Path& path)
    {
        makeLineAttrs(line, dc);
        double grow = (line.la.fl & LA_GEOMETRIC) ? line.la.elWidth.e * 0.75 + 1 : 1;
        makePath(po, path);
        makeClip(clip, dc.visible(), path.pixelBounds(grow));
        makeSolidBrush(pen, dc.state.pen->color);
    }
};

}  // namespace

// Offers the line to DrvStrokePath and, if refused, may offer its widened area to DrvFillPath. It
// does not draw on the mirror, so callers do that once beforehand.
bool PrinterSurface::stroke(Dc& dc, const Path& path, bool mayFallBack)
{
    if (!hooked(HOOK_STROKEPATH))
        return fail(false, ERROR_NOT_SUPPORTED);
    StrokeObjects call(dc, path);
    LineStyle& line = call.line;
    EngPath& po = call.po;
    EngClip& clip = call.clip;
    EngBrush& pen = call.pen;
    POINTL org = dc.state.brushOrg;
    auto drvStroke = driver_->fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    if (drvStroke(&device_->so, &po.po, &clip.co, nullptr, &pen.bo, &org, &line.la, mix(dc)))
        return true;
    // A wide geometric line the driver refuses becomes the area its pen covers, filled by winding.
    if (!mayFallBack || !(line.la.fl & LA_GEOMETRIC) || line.la.elWidth.e <= 1 || !hooked(HOOK_FILLPATH))
        return false;
    Path area = widenPath(path, line.la.elWidth.e, line.la.iJoin, line.la.iEndCap, line.la.eMiterLimit);
    EngPath wide;
    makePath(wide, area);
    auto drvFill = driver_->fn<PFN_DrvFillPath>(INDEX_DrvFillPath);
    // The pieces overlap where segments meet, so they must be filled by winding; the alternate
    // rule would leave holes at the joins.
    return drvFill(&device_->so, &wide.po, &clip.co, &pen.bo, &org, mix(dc), FP_WINDINGMODE) != FALSE;
}

// Offers the fill whole, then, if allowed and the clip is complex, one rectangle at a time. Like
// stroke(), it leaves the mirror to its callers.
bool PrinterSurface::fill(Dc& dc, const Path& path, bool mayFallBack)
{
    if (!hooked(HOOK_FILLPATH))
        return fail(false, ERROR_NOT_SUPPORTED);
    EngPath po;
    makePath(po, path);
    EngClip clip;
    makeClip(clip, dc.visible(), path.pixelBounds());
    EngBrush brush;
    makeBrush(brush, this, dc, dc.state.brush);
    POINTL org = dc.state.brushOrg;
    FLONG mode = dc.state.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    auto drvFill = driver_->fn<PFN_DrvFillPath>(INDEX_DrvFillPath);
    if (drvFill(&device_->so, &po.po, &clip.co, &brush.bo, &org, mix(dc), mode))
        return true;
    // A complex clip the driver refuses is offered again one rectangle at a time.
    if (!mayFallBack || clip.co.iDComplexity != DC_COMPLEX)
        return false;
    // The full path goes out each time and the clip cuts it. An L-shaped region of two rectangles
    // thus becomes two DrvFillPath calls, each with a plain DC_RECT clip.
    for (const RECT& r : clip.visible) {
        EngClip one;
        makeClip(one, Region(r), path.pixelBounds());
        one.co.iDComplexity = DC_RECT;
        one.co.rclBounds = r;
        // The refused call may already have walked the path, so its enumeration is set back to the
        // start before each try.
        PATHOBJ_vEnumStart(&po.po);
        if (!drvFill(&device_->so, &po.po, &one.co, &brush.bo, &org, mix(dc), mode))
            return false;
    }
    return true;
}

bool PrinterSurface::strokePath(Dc& dc, const Path& path)
{
    // A null pen draws nothing, which counts as success and reaches neither mirror nor driver.
    if (dc.state.pen->isNull())
        return true;
    // The mirror is drawn first, so it gets the line whatever the driver answers.
    mirror(dc, [&](Surface& s, Dc& d) { s.strokePath(d, path); });
    return stroke(dc, path, true);
}

bool PrinterSurface::fillPath(Dc& dc, const Path& path)
{
    if (dc.state.brush->style == BS_NULL)
        return true;
    mirror(dc, [&](Surface& s, Dc& d) { s.fillPath(d, path); });
    return fill(dc, path, true);
}

bool PrinterSurface::strokeAndFillPath(Dc& dc, const Path& path)
{
    bool pen = !dc.state.pen->isNull(), brush = dc.state.brush->style != BS_NULL;
    // Mirrored here as one operation. The code below uses stroke() and fill() instead of
    // strokePath() and fillPath(), which would draw on the mirror a second time.
    mirror(dc, [&](Surface& s, Dc& d) { s.strokeAndFillPath(d, path); });
    // With only one of the two tools present this is a plain stroke or fill; with neither it
    // succeeds without drawing.
    if (!pen || !brush)
        return pen ? stroke(dc, path, true) : brush ? fill(dc, path, true) : true;
    if (hooked(HOOK_STROKEANDFILLPATH)) {
        StrokeObjects call(dc, path);
        EngBrush fillBrush;
        makeBrush(fillBrush, this, dc, dc.state.brush);
        POINTL org = dc.state.brushOrg;
        FLONG mode = dc.state.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
        auto f = driver_->fn<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
        if (f(&device_->so, &call.po.po, &call.clip.co, nullptr, &call.pen.bo, &call.line.la, &fillBrush.bo, &org, mix(dc),
              mode))
            return true;
    }
    // Refused: the fill, then the stroke, each as if asked alone, so a wide pen the driver refuses
    // still reaches it widened into an area.
    return fill(dc, path, true) && stroke(dc, path, true);
}

// Paints with the brush passed in, not the one selected in the DC. The mirror gets the region as
// given, while the driver gets only the part inside the DC's visible region.
bool PrinterSurface::paintRegion(Dc& dc, const Region& region, const std::shared_ptr<Brush>& brush)
{
    if (!hooked(HOOK_PAINT))
        return fail(false, ERROR_NOT_SUPPORTED);
    mirror(dc, [&](Surface& s, Dc& d) { s.paintRegion(d, region, brush); });
    Region area = region.intersect(dc.visible());
    if (area.empty())
        return true;
    EngClip clip;
    makeClip(clip, area, region.bounds());
    EngBrush b;
    makeBrush(b, this, dc, brush);
    POINTL org = dc.state.brushOrg;
    return driver_->fn<PFN_DrvPaint>(INDEX_DrvPaint)(&device_->so, &clip.co, &b.bo, &org, mix(dc)) != FALSE;
}

bool PrinterSurface::patBlt(Dc& dc, const RECT& rect, DWORD rop3)
{
    if (!hooked(HOOK_BITBLT))
        return fail(false, ERROR_NOT_SUPPORTED);
    // Corners may come in either order: (10,0)-(0,5) becomes (0,0)-(10,5). The driver gets the
    // ordered rectangle.
    RECT r = normalizedRect(rect);
    if (rectEmpty(r))
        return true;
    EngClip clip;
    makeClip(clip, dc.visible(), r);
    // Nothing visible is success, and the driver is not called.
    if (clip.visible.empty())
        return true;
    EngBrush b;
    makeBrush(b, this, dc, dc.state.brush);
    POINTL org = dc.state.brushOrg;
    return driver_->fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&device_->so, nullptr, nullptr, &clip.co, nullptr, &r, nullptr,
                                                        nullptr, &b.bo, &org, rop4FromRop3(rop3)) != FALSE;
}

// ---- Text

bool PrinterSurface::textOut(Dc& dc, const TextRun& run)
{
    if (!hooked(HOOK_TEXTOUT))
        return fail(false, ERROR_NOT_SUPPORTED);
    mirror(dc, [&](Surface& s, Dc& d) { s.textOut(d, run); });
    // A run without glyphs can still have an opaque rectangle to paint, so only a run with neither
    // ends here.
    if (run.glyphs.empty() && !run.opaque)
        return true;
    EngFont font;
    font.font = run.font;
    font.fo.iUniq = run.font->uniq();
    font.fo.flFontType = FO_TYPE_TRUETYPE;
    font.fo.sizLogResPpi = SIZE{dc.dpiX, dc.dpiY};
    // Converts the em height from pixels to points: 100 pixels at 600 dpi are 100 × 72 / 600 = 12.
    font.fo.ulStyleSize = static_cast<ULONG>(std::lround(run.font->emPx() * 72 / dc.dpiY));
    font.fo.cxMax = static_cast<ULONG>(run.font->maxCharWidth);
    EngString str;
    str.text = run.text;
    str.glyphs.resize(run.glyphs.size());
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        GlyphEntry& g = run.font->glyph(run.glyphs[i]);
        // Each entry points into the font's own glyph data, so that must stay in place until
        // DrvTextOut returns, even while this loop fetches further glyphs.
        str.glyphs[i] = GLYPHPOS{run.glyphs[i], &g.data.gdf, run.positions[i]};
    }
    str.so.cGlyphs = static_cast<ULONG>(run.glyphs.size());
    str.so.flAccel = run.glyphIndexText ? SO_GLYPHINDEX_TEXTOUT : 0;
    if (run.font->escapement() == 0)
        str.so.flAccel |= SO_HORIZONTAL;
    str.so.ulCharInc = run.charInc;
    str.so.rclBkGround = run.background;
    // With positions withheld, the driver has to fetch the glyphs through the STROBJ enumeration.
    str.so.pgp = engineSettings().withholdGlyphPositions ? nullptr : str.glyphs.data();
    // Text given as glyph indices has no characters to show the driver.
    str.so.pwszOrg = run.glyphIndexText ? nullptr : str.text.data();
    // The clip bounds must take in what the call may paint beyond the text itself, so
    // underline-like extras and the opaque rectangle are united with the background box.
    RECT bounds = run.background;
    for (const RECT& r : run.extras)
        bounds = Region(bounds).unite(Region(r)).bounds();
    if (run.opaque)
        bounds = Region(bounds).unite(Region(*run.opaque)).bounds();
    Region visible = dc.visible();
    if (run.clipRect)
        visible = visible.intersect(*run.clipRect);
    EngClip clip;
    makeClip(clip, visible, bounds);
    EngBrush fore, back;
    makeSolidBrush(fore, dc.state.textColor);
    makeSolidBrush(back, dc.state.bkColor);
    // An explicit rectangle wins; otherwise OPAQUE mode fills the text's background box. In
    // transparent mode without a rectangle the driver gets null and paints nothing behind the
    // glyphs.
    std::optional<RECT> opaque = run.opaque;
    if (!opaque && dc.state.bkMode == OPAQUE)
        opaque = run.background;
    // Copied because the terminating rectangle has to be appended. With no extras the driver gets
    // null instead of a list holding only the terminator.
    std::vector<RECT> extras = run.extras;
    extras.push_back(RECT{0, 0, 0, 0});  // the list ends with an empty rectangle
    POINTL org = dc.state.brushOrg;
    auto f = driver_->fn<PFN_DrvTextOut>(INDEX_DrvTextOut);
    // Text is drawn with a plain copy mix, whatever ROP2 the DC has selected.
    return f(&device_->so, &str.so, &font.fo, &clip.co, run.extras.empty() ? nullptr : extras.data(),
             opaque ? &*opaque : nullptr, &fore.bo, &back.bo, &org, makeMix(R2_COPYPEN, R2_COPYPEN)) != FALSE;
}

// ---- Bitmaps

bool PrinterSurface::blit(Dc& dc, const BlitRequest& q)
{
    mirror(dc, [&](Surface& s, Dc& d) { s.blit(d, q); });
    RECT dst = q.dst;
    // The ordered rectangle serves the clip and the unscaled calls. The stretching calls get dst
    // as it came, so a mirrored request keeps its direction.
    RECT norm = normalizedRect(dst);
    if (rectEmpty(norm))
        return true;
    EngClip clip;
    makeClip(clip, dc.visible(), norm);
    if (clip.visible.empty())
        return true;
    EngBitmap src, mask;
    EngXlate xlate;
    makeXlate(xlate, q.source);
    if (q.source)
        makeBitmapSurface(src, *q.source);
    if (q.mask)
        makeBitmapSurface(mask, *q.mask);
    RECT s = q.src;
    int sw = s.right - s.left, sh = s.bottom - s.top;
    // The differences are signed. A source 100 wide drawn from left 100 to right 0 gives −100,
    // which is not 100, so a mirrored blit takes the stretching path although its size matches.
    bool oneToOne = dst.right - dst.left == sw && dst.bottom - dst.top == sh;
    EngBrush brush;
    makeBrush(brush, this, dc, dc.state.brush);
    POINTL org = dc.state.brushOrg;
    POINTL srcPt{s.left, s.top};
    POINTL maskPt = q.maskOrigin;
    SURFOBJ* psoSrc = q.source ? &src.so : nullptr;
    SURFOBJ* psoMask = q.mask ? &mask.so : nullptr;
    // Without a source there is nothing to scale, so such a request goes to DrvBitBlt whatever its
    // size.
    if (oneToOne || !q.source) {
        // DrvCopyBits has no parameter for a mask, brush or raster operation, so only a plain
        // source copy may use it. Other requests, or a driver without this hook, go to DrvBitBlt.
        if (q.rop3 == 0xCC && !q.mask && q.source && hooked(HOOK_COPYBITS))
            return driver_->fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(&device_->so, psoSrc, &clip.co, &xlate.xo, &norm,
                                                                    &srcPt) != FALSE;
        if (!hooked(HOOK_BITBLT))
            return fail(false, ERROR_NOT_SUPPORTED);
        // A mask needs separate operations for its set and clear bits, so the request's own ROP4
        // is used; without one the ROP3 is widened.
        ROP4 rop4 = q.mask ? q.rop4 : rop4FromRop3(q.rop3);
        return driver_->fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&device_->so, psoSrc, psoMask, &clip.co, &xlate.xo, &norm,
                                                            &srcPt, q.mask ? &maskPt : nullptr, &brush.bo, &org,
                                                            rop4) != FALSE;
    }
    ULONG mode = static_cast<ULONG>(dc.state.stretchMode);
    POINTL htOrg{0, 0};
    // The driver gets its own copy of the DC's adjustment: what it does to it stays with the call.
    COLORADJUSTMENT ca = dc.state.colorAdjustment;
    // DrvStretchBlt takes no raster operation or brush, so anything but an unmasked source copy
    // has to go through DrvStretchBltROP, which is also tried when this hook is missing.
    if (q.rop3 == 0xCC && !q.mask && hooked(HOOK_STRETCHBLT))
        return driver_->fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(&device_->so, psoSrc, nullptr, &clip.co, &xlate.xo,
                                                                    &ca, &htOrg, &dst, &s, nullptr, mode) != FALSE;
    if (!hooked(HOOK_STRETCHBLTROP))
        return fail(false, ERROR_NOT_SUPPORTED);
    ROP4 rop4 = q.mask ? q.rop4 : rop4FromRop3(q.rop3);
    return driver_->fn<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(&device_->so, psoSrc, psoMask, &clip.co, &xlate.xo,
                                                                      &ca, &htOrg, &dst, &s,
                                                                      q.mask ? &maskPt : nullptr, mode, &brush.bo,
                                                                      rop4) != FALSE;
}

// ---- Brush realisation

void* PrinterSurface::realizeBrush(EngBrush& b)
{
    if (!b.brush)
        return nullptr;
    // Realisations are cached on the brush under this surface, so a hit returns the driver's bytes
    // without calling it again.
    auto hit = b.brush->realized.find(this);
    if (hit != b.brush->realized.end())
        return static_cast<RbrushMemory*>(hit->second.get())->bytes.data();
    auto realize = driver_->fn<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    if (!realize)
        return nullptr;
    EngBitmap pattern;
    EngXlate xlate;
    ULONG iHatch = 0;
    const Brush& brush = *b.brush;
    if (brush.style == BS_HATCHED) {
        // The hatch as an 8×8 1-bpp pattern: 0 = hatch colour, 1 = background colour.
        makeOwnedBitmap(pattern, 8, 8, BMF_1BPP);
        // The table's bits mark the hatch lines, so they are inverted to make a line bit 0, the
        // first colour of the table below. Rows lie lDelta bytes apart, though only one byte of
        // each is used.
        for (int y = 0; y < 8; ++y)
            pattern.own[static_cast<size_t>(y) * pattern.so.lDelta] = static_cast<BYTE>(~kHatchPatterns[brush.hatch][y]);
        makeTableXlate(xlate, {colorrefToRgb(brush.color), colorrefToRgb(b.state.bkColor)});
        iHatch = static_cast<ULONG>(brush.hatch);
    } else if (brush.pattern) {
        makeBitmapSurface(pattern, *brush.pattern);
        if (brush.monochromePattern())
            makeTableXlate(xlate, {colorrefToRgb(b.state.textColor), colorrefToRgb(b.state.bkColor)});
        else
            makeXlate(xlate, brush.pattern.get());
        // HS_DDI_MAX lies above the real hatch numbers and tells the driver that this brush is not
        // a hatch.
        iHatch = HS_DDI_MAX;
    } else {
        makeOwnedBitmap(pattern, 8, 8, BMF_24BPP);
        xlate.xo.flXlate = XO_TRIVIAL;
        iHatch = HS_DDI_MAX;
    }
    // Cleared so that what it holds after the call can only come from this realisation. A driver
    // that reports success without having allocated memory counts as failed.
    b.allocating.reset();
    if (!realize(&b.bo, &device_->so, &pattern.so, nullptr, &xlate.xo, iHatch) || !b.allocating)
        return nullptr;
    auto* memory = static_cast<RbrushMemory*>(b.allocating.get());
    b.brush->realized[this] = b.allocating;
    // Noted weakly, so the destructor can find the brush and remove its entry without keeping the
    // brush alive.
    realizedBrushes_.push_back(b.brush);
    return memory->bytes.data();
}

}  // namespace ps::gdi
