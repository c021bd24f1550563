// Device-context state: creation of memory DCs, save and restore, mapping modes, attributes,
// selection and clipping.
#include "dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "gdi/window_dc.h"

namespace ps::gdi {

// Sets the default pen, brush and font, and derives the physical size. The surface, and the bitmap
// of a memory DC, are left for the creator to attach. Both dpi values must be nonzero because they
// are divisors.
Dc::Dc(bool isMemory, SIZE sz, int dx, int dy)
    : GdiObject(isMemory ? ObjectKind::MemoryDc : ObjectKind::Dc), size(sz), dpiX(dx), dpiY(dy), memory(isMemory)
{
    state.pen = lookupAs<Pen>(GetStockObject(BLACK_PEN));
    state.brush = lookupAs<Brush>(GetStockObject(WHITE_BRUSH));
    state.font = lookupAs<FontObject>(GetStockObject(SYSTEM_FONT));
    // One inch is 25.4 mm: 4960 pixels at 600 dpi come to 210 mm after rounding.
    sizeMm = SIZE{static_cast<LONG>(std::lround(size.cx * 25.4 / dpiX)), static_cast<LONG>(std::lround(size.cy * 25.4 / dpiY))};
}

Dc::~Dc() = default;

double Dc::scaleX() const
{
    // Device pixels per logical unit. The window extent must not be zero, which is why
    // SetWindowExtEx refuses it. Mirroring makes the scale negative, so x grows to the left.
    double s = static_cast<double>(state.viewportExt.cx) / state.windowExt.cx;
    return mirrored() ? -s : s;
}
double Dc::scaleY() const { return static_cast<double>(state.viewportExt.cy) / state.windowExt.cy; }

double Dc::originX() const
{
    if (!mirrored())
        return state.viewportOrg.x;
    // Mirroring reflects the viewport origin within the span: for 0 to 800, an origin of 10
    // becomes 790. Without an explicit span the full device width is used.
    auto [left, right] = layoutSpan.value_or(std::pair<LONG, LONG>{0, size.cx});
    return static_cast<double>(left) + right - state.viewportOrg.x;
}

PointD Dc::toDeviceD(double x, double y) const
{
    // Mirroring enters through scaleX and originX alone; the vertical axis is never reflected.
    return PointD{(x - state.windowOrg.x) * scaleX() + originX(),
                  (y - state.windowOrg.y) * scaleY() + state.viewportOrg.y};
}

POINT Dc::toDevice(POINT p) const
{
    PointD d = toDeviceD(p.x, p.y);
    // Rounds to the nearest pixel, not towards zero, so shapes on either side of the origin are
    // treated alike.
    return POINT{static_cast<LONG>(std::lround(d.x)), static_cast<LONG>(std::lround(d.y))};
}

POINT Dc::toLogical(POINT p) const
{
    // The inverse of toDeviceD, with the same mirrored origin and scale. It divides by the scale,
    // so the viewport extents must be nonzero too. Rounding means a trip to logical units and back
    // need not return the same point.
    double x = (p.x - originX()) / scaleX() + state.windowOrg.x;
    double y = (p.y - state.viewportOrg.y) / scaleY() + state.windowOrg.y;
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

RECT Dc::toDeviceRect(const RECT& r) const
{
    // Mirrored or upward-growing axes reverse the corners, so the rectangle is sorted before it is
    // used as a region.
    POINT a = toDevice(POINT{r.left, r.top}), b = toDevice(POINT{r.right, r.bottom});
    return normalizedRect(RECT{a.x, a.y, b.x, b.y});
}

Region Dc::visible() const
{
    // The clip region may reach beyond the surface, so it is cut to the device area on each
    // request; without a clip the whole area is visible.
    Region all(RECT{0, 0, size.cx, size.cy});
    return state.clip ? state.clip->intersect(all) : all;
}

std::shared_ptr<RealizedFont> Dc::realizedFont()
{
    double scale = scaleY(), scaleXNow = scaleX();
    const LOGFONTW& lf = state.font->logfont;
    // Realizing a font is repeated only when the LOGFONTW or one of the scales changes. The
    // comparison is by content, so selecting another font object with identical bytes keeps the
    // cached one. A difference in unused bytes of the face name merely costs a new realization.
    if (!font_ || std::memcmp(&fontFor_, &lf, sizeof lf) != 0 || fontScale_ != scale || fontScaleX_ != scaleXNow) {
        font_ = realizeFont(lf, scale, scaleXNow, dpiY);
        fontFor_ = lf;
        fontScale_ = scale;
        fontScaleX_ = scaleXNow;
    }
    return font_;
}

std::shared_ptr<Dc> lookupDc(HDC hdc)
{
    return lookupAs<Dc>(hdc);
}

namespace {

// The fixed mapping modes: logical units per device pixel come from the device's size.
void applyMapMode(Dc& dc)
{
    DcState& s = dc.state;
    // Spreads the device's size in logical units over its size in pixels. At 210 mm wide,
    // MM_LOMETRIC gives a window extent of 2100 over the full pixel width. The negative viewport
    // height makes y grow upwards.
    auto metric = [&](double unitsPerMm, bool) {
        s.windowExt = SIZE{static_cast<LONG>(std::lround(dc.sizeMm.cx * unitsPerMm)),
                           static_cast<LONG>(std::lround(dc.sizeMm.cy * unitsPerMm))};
        s.viewportExt = SIZE{dc.size.cx, -dc.size.cy};
    };
    switch (s.mapMode) {
    case MM_TEXT:
        s.windowExt = SIZE{1, 1};
        s.viewportExt = SIZE{1, 1};
        break;
    case MM_LOMETRIC: metric(10, true); break;
    case MM_HIMETRIC: metric(100, true); break;
    case MM_LOENGLISH: metric(100 / 25.4, true); break;
    case MM_HIENGLISH: metric(1000 / 25.4, true); break;
    case MM_TWIPS: metric(1440 / 25.4, true); break;
    // MM_ISOTROPIC and MM_ANISOTROPIC start from whatever extents the previous mode left.
    default: break;
    }
}

// ISOTROPIC keeps one unit the same length on both axes: the larger viewport extent is shrunk.
void fixIsotropic(DcState& s)
{
    if (s.mapMode != MM_ISOTROPIC)
        return;
    // With a 100x100 window and a 400x200 viewport the scales are 4 and 2, so the viewport width
    // shrinks to 200. copysign keeps the direction of the axis. The result overwrites the stored
    // extent, so a later call starts from the shrunk value and not from what the caller first set.
    double sx = std::fabs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx);
    double sy = std::fabs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy);
    if (sx > sy)
        s.viewportExt.cx = static_cast<LONG>(std::lround(std::copysign(sy * std::fabs(s.windowExt.cx), s.viewportExt.cx)));
    else if (sy > sx)
        s.viewportExt.cy = static_cast<LONG>(std::lround(std::copysign(sx * std::fabs(s.windowExt.cy), s.viewportExt.cy)));
}

// Resolves the handle for the calls below, so their lambdas can rely on a live DC. The shared
// pointer keeps it alive while f runs, even if another thread deletes the handle.
template <class T, class F>
T withDc(HDC hdc, T failValue, F f)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(failValue, ERROR_INVALID_HANDLE);
    return f(*dc);
}

int clipResult(const Dc& dc)
{
    // No clip region means the whole rectangular surface, hence SIMPLEREGION.
    return dc.state.clip ? dc.state.clip->complexity() : SIMPLEREGION;
}

}  // namespace

}  // namespace ps::gdi

using namespace ps::gdi;

extern "C" {

HDC CreateCompatibleDC(HDC hdc)
{
    // Without a reference DC the resolution is that of a 96 dpi screen. From a reference only the
    // resolution is taken, not its attributes or selected objects.
    int dpiX = 96, dpiY = 96;
    if (hdc) {
        auto ref = lookupDc(hdc);
        if (!ref)
            return ps::fail<HDC>(nullptr, ERROR_INVALID_HANDLE);
        dpiX = ref->dpiX;
        dpiY = ref->dpiY;
    }
    auto dc = std::make_shared<Dc>(true, SIZE{1, 1}, dpiX, dpiY);
    // A new memory DC starts with a single monochrome pixel. The stock flag lets
    // CreateCompatibleBitmap and GetPixel recognise this placeholder.
    auto mono = std::make_shared<Bitmap>(1, 1, 1, false, 2);
    mono->stock = true;
    dc->state.bitmap = mono;
    dc->surface = makeRasterSurface(*dc);
    return static_cast<HDC>(insertObject(dc));
}

int SaveDC(HDC hdc)
{
    return withDc(hdc, 0, [](Dc& dc) {
        // Copies the whole state, including shared references to the selected objects, so those
        // stay alive while saved. The result is the new depth, which makes the first level 1 and
        // leaves 0 for failure.
        dc.saved.push_back(dc.state);
        return static_cast<int>(dc.saved.size());
    });
}

BOOL RestoreDC(HDC hdc, int nSavedDC)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        int n = static_cast<int>(dc.saved.size());
        // A negative argument counts back from the newest level, a positive one names the level.
        // With three saved, both -1 and 3 give index 2. Zero gives -1 and is refused.
        int index = nSavedDC < 0 ? n + nSavedDC : nSavedDC - 1;
        if (index < 0 || index >= n)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        // Remembered before the state is replaced, because the outgoing bitmap may hold drawing
        // that must be written back.
        auto bitmap = dc.state.bitmap;
        dc.state = dc.saved[index];
        if (dc.memory && dc.state.bitmap != bitmap) {
            if (bitmap)
                bitmap->flush();
            // The device area follows the bitmap that is now selected, since visible() clips to
            // it.
            dc.size = SIZE{dc.state.bitmap->width(), dc.state.bitmap->height()};
        }
        // Drops the restored level and those saved after it. This must follow the copy above, as
        // it destroys the entry that was copied.
        dc.saved.resize(index);
        return TRUE;
    });
}

int GetDeviceCaps(HDC hdc, int index)
{
    return withDc(hdc, 0, [&](Dc& dc) {
        // The surface answers first, and -1 means it has no answer of its own. The values below
        // are then those of a generic 32-bit raster display.
        int v = dc.surface ? dc.surface->deviceCaps(index) : -1;
        if (v != -1)
            return v;
        switch (index) {
        case TECHNOLOGY: return DT_RASDISPLAY;
        case HORZSIZE: return static_cast<int>(dc.sizeMm.cx);
        case VERTSIZE: return static_cast<int>(dc.sizeMm.cy);
        case HORZRES: return static_cast<int>(dc.size.cx);
        case VERTRES: return static_cast<int>(dc.size.cy);
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case LOGPIXELSX: return dc.dpiX;
        case LOGPIXELSY: return dc.dpiY;
        case ASPECTX: case ASPECTY: return 36;
        case ASPECTXY: return 51;
        default: return 0;
        }
    });
}

DWORD SetLayout(HDC hdc, DWORD l)
{
    // Failure is GDI_ERROR and not 0, because 0 is the ordinary left-to-right layout.
    return withDc(hdc, GDI_ERROR, [&](Dc& dc) { return std::exchange(dc.state.layout, l); });
}

DWORD GetLayout(HDC hdc)
{
    return withDc(hdc, GDI_ERROR, [&](Dc& dc) { return dc.state.layout; });
}

BOOL GdiFlush()
{
    // Needed before a program reads the pixels of a DIB section through its own pointer, since
    // drawing may still sit in a copy.
    flushAllBitmaps();
    return TRUE;
}

int SetMapMode(HDC hdc, int iMode)
{
    return withDc(hdc, 0, [&](Dc& dc) {
        if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC)
            return ps::fail(0, ERROR_INVALID_PARAMETER);
        int old = std::exchange(dc.state.mapMode, iMode);
        // The fixed modes compute their extents here, from the size the device has at this moment.
        // The window and viewport origins are not touched.
        applyMapMode(dc);
        return old;
    });
}

int GetMapMode(HDC hdc)
{
    return withDc(hdc, 0, [](Dc& dc) { return dc.state.mapMode; });
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        // The old origin is stored before the new one is set; a null pointer means that the caller
        // does not want it.
        if (lppt)
            *lppt = dc.state.windowOrg;
        dc.state.windowOrg = POINT{x, y};
        return TRUE;
    });
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        if (lppt)
            *lppt = dc.state.viewportOrg;
        dc.state.viewportOrg = POINT{x, y};
        return TRUE;
    });
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        // The previous extent is reported even when the mode ignores the new one or the values are
        // refused.
        if (lpsz)
            *lpsz = dc.state.windowExt;
        if (dc.state.mapMode != MM_ISOTROPIC && dc.state.mapMode != MM_ANISOTROPIC)
            return TRUE;  // the fixed modes ignore extents, as GDI does
        // scaleX and scaleY divide by the window extent, so zero must never be stored.
        if (x == 0 || y == 0)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        dc.state.windowExt = SIZE{x, y};
        // Runs after each change of extent, because the ratio between the axes depends on both the
        // window and the viewport.
        fixIsotropic(dc.state);
        return TRUE;
    });
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        if (lpsz)
            *lpsz = dc.state.viewportExt;
        if (dc.state.mapMode != MM_ISOTROPIC && dc.state.mapMode != MM_ANISOTROPIC)
            return TRUE;
        // A zero viewport extent would make the scale zero, and toLogical divides by it.
        if (x == 0 || y == 0)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        dc.state.viewportExt = SIZE{x, y};
        fixIsotropic(dc.state);
        return TRUE;
    });
}

BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        // Points are converted in place. A null array or a count of zero or less converts nothing
        // and still succeeds.
        for (int i = 0; lppt && i < c; ++i)
            lppt[i] = dc.toLogical(lppt[i]);
        return TRUE;
    });
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        for (int i = 0; lppt && i < c; ++i)
            lppt[i] = dc.toDevice(lppt[i]);
        return TRUE;
    });
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto dc = lookupDc(hdc);
    auto obj = lookupObject(h);
    if (!dc || !obj)
        return ps::fail<HGDIOBJ>(nullptr, ERROR_INVALID_HANDLE);
    DcState& s = dc->state;
    switch (obj->kind()) {
    case ObjectKind::Pen:
    // Plain and extended pens share one slot. The DC gives up its reference to the old object and
    // returns its address as the handle.
    case ObjectKind::ExtPen: return std::exchange(s.pen, std::static_pointer_cast<Pen>(obj)).get();
    case ObjectKind::Brush: return std::exchange(s.brush, std::static_pointer_cast<Brush>(obj)).get();
    case ObjectKind::Font: return std::exchange(s.font, std::static_pointer_cast<FontObject>(obj)).get();
    case ObjectKind::Region: {
        // A region becomes the clip, and the result is its complexity code, not a previous object.
        SelectClipRgn(hdc, static_cast<HRGN>(h));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(clipResult(*dc)));
    }
    case ObjectKind::Bitmap: {
        // Only memory DCs draw into a bitmap; other DCs refuse one.
        if (!dc->memory)
            return ps::fail<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
        auto bm = std::static_pointer_cast<Bitmap>(obj);
        // Pending drawing is written into the outgoing bitmap, so its bits are complete once it is
        // deselected.
        if (s.bitmap)
            s.bitmap->flush();
        auto old = std::exchange(s.bitmap, bm);
        // The DC takes on the new bitmap's dimensions in pixels and millimetres, which visible()
        // and GetDeviceCaps rely on.
        dc->size = SIZE{bm->width(), bm->height()};
        dc->sizeMm = SIZE{static_cast<LONG>(std::lround(bm->width() * 25.4 / dc->dpiX)),
                          static_cast<LONG>(std::lround(bm->height() * 25.4 / dc->dpiY))};
        // The old clip was in pixels of the previous bitmap, so it is dropped.
        s.clip.reset();
        return old.get();
    }
    default: return ps::fail<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
    }
}

// The mask removes the top byte, so CLR_INVALID can never be stored as a colour and remains an
// unambiguous failure value.
COLORREF SetTextColor(HDC hdc, COLORREF c) { return withDc(hdc, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.state.textColor, c & 0xFFFFFF); }); }
COLORREF GetTextColor(HDC hdc) { return withDc(hdc, CLR_INVALID, [](Dc& dc) { return dc.state.textColor; }); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return withDc(hdc, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.state.bkColor, c & 0xFFFFFF); }); }
COLORREF GetBkColor(HDC hdc) { return withDc(hdc, CLR_INVALID, [](Dc& dc) { return dc.state.bkColor; }); }
UINT SetTextAlign(HDC hdc, UINT a) { return withDc(hdc, static_cast<UINT>(GDI_ERROR), [&](Dc& dc) { return std::exchange(dc.state.textAlign, a); }); }
UINT GetTextAlign(HDC hdc) { return withDc(hdc, static_cast<UINT>(GDI_ERROR), [](Dc& dc) { return dc.state.textAlign; }); }
int GetBkMode(HDC hdc) { return withDc(hdc, 0, [](Dc& dc) { return dc.state.bkMode; }); }
int GetROP2(HDC hdc) { return withDc(hdc, 0, [](Dc& dc) { return dc.state.rop2; }); }
int GetPolyFillMode(HDC hdc) { return withDc(hdc, 0, [](Dc& dc) { return dc.state.fillMode; }); }
int GetStretchBltMode(HDC hdc) { return withDc(hdc, 0, [](Dc& dc) { return dc.state.stretchMode; }); }

int SetBkMode(HDC hdc, int mode)
{
    return withDc(hdc, 0, [&](Dc& dc) {
        // Both valid modes are nonzero, so 0 can only mean failure.
        if (mode != TRANSPARENT && mode != OPAQUE)
            return ps::fail(0, ERROR_INVALID_PARAMETER);
        return std::exchange(dc.state.bkMode, mode);
    });
}

int SetROP2(HDC hdc, int rop2)
{
    return withDc(hdc, 0, [&](Dc& dc) {
        // The sixteen binary operations are numbered from 1 to 16, which again leaves 0 for
        // failure.
        if (rop2 < R2_BLACK || rop2 > R2_WHITE)
            return ps::fail(0, ERROR_INVALID_PARAMETER);
        return std::exchange(dc.state.rop2, rop2);
    });
}

int SetPolyFillMode(HDC hdc, int mode)
{
    return withDc(hdc, 0, [&](Dc& dc) {
        if (mode != ALTERNATE && mode != WINDING)
            return ps::fail(0, ERROR_INVALID_PARAMETER);
        return std::exchange(dc.state.fillMode, mode);
    });
}

int SetStretchBltMode(HDC hdc, int mode)
{
    return withDc(hdc, 0, [&](Dc& dc) {
        // The four stretch modes have consecutive numbers, so a range check is enough.
        if (mode < STRETCH_ANDSCANS || mode > STRETCH_HALFTONE)
            return ps::fail(0, ERROR_INVALID_PARAMETER);
        return std::exchange(dc.state.stretchMode, mode);
    });
}

namespace {

// Accepts a structure only if its size matches exactly, no unknown flag is set and the fields are
// within their documented limits, ends included. The illuminant is unsigned and needs only an
// upper bound.
bool validAdjustment(const COLORADJUSTMENT& ca)
{
    auto within = [](auto v, auto low, auto high) { return v >= low && v <= high; };
    auto gamma = [&](WORD g) { return within(g, RGB_GAMMA_MIN, RGB_GAMMA_MAX); };
    auto shift = [&](SHORT v) { return within(v, COLOR_ADJ_MIN, COLOR_ADJ_MAX); };
    return ca.caSize == sizeof(COLORADJUSTMENT) && !(ca.caFlags & ~(CA_NEGATIVE | CA_LOG_FILTER)) &&
           ca.caIlluminantIndex <= ILLUMINANT_MAX_INDEX && gamma(ca.caRedGamma) && gamma(ca.caGreenGamma) &&
           gamma(ca.caBlueGamma) && within(ca.caReferenceBlack, REFERENCE_BLACK_MIN, REFERENCE_BLACK_MAX) &&
           within(ca.caReferenceWhite, REFERENCE_WHITE_MIN, REFERENCE_WHITE_MAX) && shift(ca.caContrast) &&
           shift(ca.caBrightness) && shift(ca.caColorfulness) && shift(ca.caRedGreenTint);
}

}  // namespace

BOOL SetColorAdjustment(HDC hdc, const COLORADJUSTMENT* lpca)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        // Checked as a whole before the copy, so a bad field leaves the previous settings in
        // force.
        if (!lpca || !validAdjustment(*lpca))
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        dc.state.colorAdjustment = *lpca;
        return TRUE;
    });
}

BOOL GetColorAdjustment(HDC hdc, LPCOLORADJUSTMENT lpca)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        // The whole structure is overwritten, including caSize, so the caller need not fill
        // anything in beforehand.
        if (!lpca)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        *lpca = dc.state.colorAdjustment;
        return TRUE;
    });
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        if (lppt)
            *lppt = dc.state.brushOrg;
        // The origin is in device pixels: brushPixel subtracts it before indexing the pattern, so
        // an origin of (3, 0) starts the pattern at device column 3.
        dc.state.brushOrg = POINT{x, y};
        return TRUE;
    });
}

// ---- Clipping

int SelectClipRgn(HDC hdc, HRGN hrgn)
{
    return withDc(hdc, ERROR, [&](Dc& dc) {
        // A null region removes clipping altogether, which differs from an empty region, where
        // nothing is visible.
        if (!hrgn) {
            dc.state.clip.reset();
            return SIMPLEREGION;
        }
        auto r = lookupAs<RegionObject>(hrgn);
        if (!r)
            return ps::fail(ERROR, ERROR_INVALID_HANDLE);
        // The region is copied, so the caller may change or delete its own afterwards.
        dc.state.clip = r->region;  // regions are in device units
        return clipResult(dc);
    });
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return withDc(hdc, ERROR, [&](Dc& dc) {
        // Converted to device units at once, so a later change of mapping does not move the clip.
        Region r(dc.toDeviceRect(RECT{left, top, right, bottom}));
        // Without an existing clip the rectangle becomes the clip even where it exceeds the
        // surface; visible() trims it on use.
        dc.state.clip = dc.state.clip ? dc.state.clip->intersect(r) : r;
        return clipResult(dc);
    });
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return withDc(hdc, ERROR, [&](Dc& dc) {
        Region r(dc.toDeviceRect(RECT{left, top, right, bottom}));
        // Subtraction needs an area to start from, so this begins with the visible one, which is
        // the whole surface when there is no clip.
        dc.state.clip = dc.visible().subtract(r);
        return clipResult(dc);
    });
}

int GetClipBox(HDC hdc, LPRECT lprect)
{
    return withDc(hdc, ERROR, [&](Dc& dc) {
        if (!lprect)
            return ps::fail(ERROR, ERROR_INVALID_PARAMETER);
        Region v = dc.visible();
        RECT b = v.bounds();
        // The bounds come back in logical units. Corners are sorted again because mirrored or
        // upward axes reverse them.
        POINT a = dc.toLogical(POINT{b.left, b.top}), c = dc.toLogical(POINT{b.right, b.bottom});
        *lprect = normalizedRect(RECT{a.x, a.y, c.x, c.y});
        return v.complexity();
    });
}

}  // extern "C"

BOOL ps::gdi::setLayoutSpan(HDC hdc, LONG left, LONG right)
{
    return withDc(hdc, FALSE, [&](Dc& dc) {
        // Kept on the DC and not in its saved state, so RestoreDC does not undo it. It has an
        // effect only while the DC is mirrored, when originX reflects within it.
        dc.layoutSpan = std::pair<LONG, LONG>{left, right};
        return TRUE;
    });
}
