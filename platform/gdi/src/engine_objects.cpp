// The driver-interface objects the engine hands to hooks, and their enumeration services.
#include "engine_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "brush_pixels.h"
#include "ddi/engine.h"
#include "printer_surface.h"

namespace ps::gdi {

// ---- Clip

void makeClip(EngClip& out, const Region& visible, const RECT& bounds)
{
    // Both lists are kept because a driver may enumerate either the whole region or just the part
    // inside the drawing, as chosen in CLIPOBJ_cEnumStart.
    Region within = visible.intersect(bounds);
    out.all = visible.rects();
    out.visible = within.rects();
    // Zero tells a driver not to cache the region under an identity.
    out.co.iUniq = 0;
    out.co.iFComplexity = FC_RECT;
    out.co.iMode = TC_RECTANGLES;
    out.co.fjOptions = 0;
    // When the region covers the whole drawing no clipping is needed, and the bounds are the
    // drawing's own.
    if (visible.contains(bounds)) {
        out.co.iDComplexity = DC_TRIVIAL;
        out.co.rclBounds = bounds;
    } else {
        out.co.rclBounds = within.bounds();
        // One rectangle, or none at all, is described fully by rclBounds; two or more have to be
        // enumerated.
        out.co.iDComplexity = out.visible.size() <= 1 ? DC_RECT : DC_COMPLEX;
        out.co.iFComplexity = out.visible.size() <= 1 ? FC_RECT : FC_COMPLEX;
    }
    // Preset so that a driver that enumerates without a start call gets the visible rectangles.
    out.pending = out.visible;
    out.next = 0;
}

// ---- Path

void makePath(EngPath& out, const Path& path)
{
    out = EngPath{};
    // At least two points go in a record, whatever the setting says, so that splitting always
    // makes progress.
    const size_t limit = std::max(2u, engineSettings().pathPointsPerRecord);
    // Coordinates become 28.4 fixed point, rounded to the nearest sixteenth: 1.5 becomes 24.
    auto fix = [](double v) { return static_cast<FIX>(std::lround(v * 16)); };
    for (const Figure& f : path.figures()) {
        if (f.points.size() < 2 && !f.closed)
            continue;  // a lone move draws nothing
        size_t begin = out.points.size();
        for (PointD p : f.points)
            out.points.push_back(POINTFIX{fix(p.x), fix(p.y)});
        size_t n = out.points.size() - begin;
        // Long figures are split into records. With a limit of 4 and 10 points the records hold 4,
        // 4 and 2; the first carries the begin flags, the last the end and close flags, and a
        // figure that fits in one record carries both.
        for (size_t at = 0; at < n; at += limit) {
            FLONG flags = 0;
            if (at == 0)
                flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
            ULONG count = static_cast<ULONG>(std::min(limit, n - at));
            if (at + count == n)
                flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
            // Records keep an index rather than a pointer, because points may move in memory while
            // later figures are added.
            out.records.push_back(EngPath::Record{flags, begin + at, count});
        }
        // Counts line segments: four points make three, or four when the figure is closed.
        out.po.cCurves += static_cast<ULONG>(n > 1 ? n - 1 + (f.closed ? 1 : 0) : 1);
    }
}

// ---- Colour translation

void makeTableXlate(EngXlate& out, std::vector<ULONG> table)
{
    out.table = std::move(table);
    out.xo.flXlate = XO_TABLE;
    out.xo.iSrcType = PAL_INDEXED;
    out.xo.iDstType = PAL_BGR;
    out.xo.cEntries = static_cast<ULONG>(out.table.size());
    // Points into out.table, so the table must not change size and a copied EngXlate would still
    // refer to the original's entries.
    out.xo.pulXlate = out.table.data();
}

void makeXlate(EngXlate& out, const Bitmap* source)
{
    out.xo = XLATEOBJ{};
    out.xo.iDstType = PAL_BGR;
    // No source bitmap means the pixels are final colours already, as with the bitmap compose
    // builds.
    if (!source) {
        out.xo.flXlate = XO_TRIVIAL;
        return;
    }
    out.srcBpp = source->bpp();
    if (source->bpp() <= 8) {
        std::vector<ULONG> t;
        // Entries are packed with red highest: red 0x12, green 0x34, blue 0x56 gives 0x123456.
        for (const RGBQUAD& q : source->colors)
            t.push_back((q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue);
        makeTableXlate(out, std::move(t));
        return;
    }
    std::copy(source->masks, source->masks + 3, out.masks);
    // Masks that are all zero mean the default layout, blue in the low byte, which is the same as
    // the explicit masks tested next.
    bool bgr = (out.masks[0] | out.masks[1] | out.masks[2]) == 0 ||
               (out.masks[0] == 0xFF0000 && out.masks[1] == 0xFF00 && out.masks[2] == 0xFF);
    if (source->bpp() == 24 || (source->bpp() == 32 && bgr)) {
        out.xo.flXlate = XO_TRIVIAL;
        out.xo.iSrcType = PAL_BGR;
        return;
    }
    out.xo.flXlate = 0;  // bit fields, or red and blue swapped: XLATEOBJ_iXlate converts
    // Red in the low byte is the plain swapped order; other layouts are announced as bit fields,
    // and both are converted through the masks.
    out.xo.iSrcType = source->bpp() == 32 && out.masks[0] == 0xFF ? PAL_RGB : PAL_BITFIELDS;
}

// ---- Brushes

void makeSolidBrush(EngBrush& out, COLORREF color)
{
    // The surface is left alone and the brush is null, so this brush is fully described by its
    // colour and has nothing to realise.
    out.bo.iSolidColor = colorrefToRgb(color);
    out.bo.pvRbrush = nullptr;
    out.bo.flColorType = 0;
    out.brush = nullptr;
}

void makeBrush(EngBrush& out, PrinterSurface* surface, const Dc& dc, std::shared_ptr<Brush> brush)
{
    out.surface = surface;
    // The state is copied, so later changes to the device context do not affect a brush a driver
    // is holding.
    out.state = dc.state;
    out.brush = std::move(brush);
    // Cleared so that the first BRUSHOBJ_pvGetRbrush has the driver realise the brush.
    out.bo.pvRbrush = nullptr;
    out.bo.flColorType = 0;
    // The brush must not be null. Hatches and patterns get 0xFFFFFFFF, which tells patternPixel
    // and drivers that no single colour describes them.
    out.bo.iSolidColor = out.brush->style == BS_SOLID ? colorrefToRgb(out.brush->color) : 0xFFFFFFFF;
}

// ---- Bitmaps

ULONG formatOfBpp(int bpp)
{
    switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
    }
}

int bppOfFormat(ULONG format)
{
    // Indexed by the BMF value itself, 1 to 6; other formats give 0, and viewOf passes that on as
    // the depth.
    static const int bpp[] = {0, 1, 4, 8, 16, 24, 32};
    return format >= 1 && format <= 6 ? bpp[format] : 0;
}

void makeBitmapSurface(EngBitmap& out, const Bitmap& b)
{
    SURFOBJ& so = out.so;
    so = SURFOBJ{};
    so.sizlBitmap = SIZEL{b.width(), b.height()};
    so.cjBits = static_cast<ULONG>(b.byteCount());
    // The surface borrows the bitmap's memory: nothing is copied, so the bitmap must outlive it,
    // and writes through the surface change the bitmap.
    so.pvBits = const_cast<BYTE*>(b.bits());
    so.pvScan0 = const_cast<BYTE*>(b.row(0));
    so.lDelta = static_cast<LONG>(b.delta());
    so.iBitmapFormat = formatOfBpp(b.bpp());
    so.iType = STYPE_BITMAP;
    so.fjBitmap = b.topDown() ? BMF_TOPDOWN : 0;
}

void makeOwnedBitmap(EngBitmap& out, int width, int height, ULONG format)
{
    // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, rounded up to 128, giving 16
    // bytes.
    int stride = ((width * bppOfFormat(format) + 31) / 32) * 4;
    // The buffer gets its size before its address is taken below, because resizing could move it.
    // It starts out zeroed.
    out.own.assign(static_cast<size_t>(stride) * height, 0);
    SURFOBJ& so = out.so;
    so = SURFOBJ{};
    so.sizlBitmap = SIZEL{width, height};
    so.cjBits = static_cast<ULONG>(out.own.size());
    so.pvBits = out.own.data();
    so.pvScan0 = out.own.data();
    so.lDelta = stride;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
}

PixelView viewOf(const SURFOBJ& so)
{
    PixelView v;
    v.scan0 = static_cast<const BYTE*>(so.pvScan0);
    v.delta = so.lDelta;
    v.width = so.sizlBitmap.cx;
    v.height = so.sizlBitmap.cy;
    v.bpp = bppOfFormat(so.iBitmapFormat);
    return v;
}

// ---- Line attributes

void makeLineAttrs(LineStyle& out, const Dc& dc)
{
    const Pen& pen = *dc.state.pen;
    LINEATTRS& la = out.la;
    la = LINEATTRS{};
    out.style.clear();
    DWORD dash = pen.dash();
    // Pen widths are in logical units and scale with the horizontal factor; only geometric pens
    // use the result.
    double width = pen.width * std::fabs(dc.scaleX());
    if (pen.geometric()) {
        la.fl = LA_GEOMETRIC;
        // The width is a union: geometric lines use the float member, cosmetic ones the integer
        // member, and the style entries below follow the same split.
        la.elWidth.e = static_cast<FLOATL>(width);
        DWORD join = pen.style & PS_JOIN_MASK, cap = pen.style & PS_ENDCAP_MASK;
        la.iJoin = join == PS_JOIN_MITER ? JOIN_MITER : join == PS_JOIN_BEVEL ? JOIN_BEVEL : JOIN_ROUND;
        la.iEndCap = cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : ENDCAP_ROUND;
        la.eMiterLimit = 10.0f;
    } else {
        la.fl = dash == PS_ALTERNATE ? LA_ALTERNATE : 0;
        la.elWidth.l = 1;
        la.iJoin = JOIN_ROUND;
        la.iEndCap = ENDCAP_ROUND;
    }
    // The built-in dash arrays in style units (three units to a dot's length for geometric pens).
    static const std::vector<LONG> kDash{6, 2}, kDot{1, 1}, kDashDot{3, 2, 1, 2}, kDashDotDot{3, 1, 1, 1, 1, 1};
    const std::vector<LONG>* builtIn = dash == PS_DASH ? &kDash : dash == PS_DOT ? &kDot
                                       : dash == PS_DASHDOT ? &kDashDot : dash == PS_DASHDOTDOT ? &kDashDotDot : nullptr;
    if (dash == PS_USERSTYLE) {
        for (DWORD v : pen.userStyle) {
            // User lengths are absolute and only scaled to the device, whereas the built-in arrays
            // are multiples of the pen width: a geometric dash pen 4 wide gets 24 on and 8 off.
            FLOAT_LONG f;
            if (la.fl & LA_GEOMETRIC)
                f.e = static_cast<FLOATL>(v * std::fabs(dc.scaleX()));
            else
                f.l = static_cast<LONG>(v);
            out.style.push_back(f);
        }
    } else if (builtIn) {
        for (LONG v : *builtIn) {
            FLOAT_LONG f;
            if (la.fl & LA_GEOMETRIC)
                f.e = static_cast<FLOATL>(v * width);
            else
                f.l = v;
            out.style.push_back(f);
        }
    }
    la.cstyle = static_cast<ULONG>(out.style.size());
    // Set after the last push_back, since growth could move the array; out must stay in place
    // while the driver uses the attributes.
    la.pstyle = out.style.empty() ? nullptr : out.style.data();
    la.elStyleState.l = 0;
}

}  // namespace ps::gdi

using namespace ps::gdi;

extern "C" {

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG, ULONG iDirection, ULONG)
{
    if (!pco)
        return 0xFFFFFFFF;
    auto* c = reinterpret_cast<EngClip*>(pco);
    c->pending = bAll ? c->all : c->visible;
    // A region that covers the bounds may still consist of several rectangles; for a trivial clip
    // the driver gets the bounds as one.
    if (pco->iDComplexity == DC_TRIVIAL && !bAll)
        c->pending.assign(1, pco->rclBounds);
    auto& v = c->pending;
    // Sorts by top edge first, then left. For CD_LEFTDOWN, rectangles with the same top at left 0
    // and 50 come out as 50, then 0.
    switch (iDirection) {
    case CD_LEFTDOWN:
        std::stable_sort(v.begin(), v.end(), [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left > b.left; });
        break;
    case CD_RIGHTUP:
        std::stable_sort(v.begin(), v.end(), [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top > b.top : a.left < b.left; });
        break;
    case CD_LEFTUP:
        std::stable_sort(v.begin(), v.end(), [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top > b.top : a.left > b.left; });
        break;
    default: break;  // CD_RIGHTDOWN and CD_ANY: the region's own order
    }
    // Restarts the enumeration; the return value is the full count, whatever limit the driver
    // passed.
    c->next = 0;
    return static_cast<ULONG>(v.size());
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul)
{
    if (!pco || !pul || cj < sizeof(ULONG))
        return FALSE;
    auto* c = reinterpret_cast<EngClip*>(pco);
    auto* e = reinterpret_cast<ENUMRECTS*>(pul);
    // The size check above keeps this subtraction from wrapping. A 68-byte buffer has a 4-byte
    // count and room for four 16-byte rectangles, so ten rectangles come in batches of 4, 4 and 2.
    size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    size_t n = std::min(room, c->pending.size() - c->next);
    e->c = static_cast<ULONG>(n);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(reinterpret_cast<BYTE*>(pul) + offsetof(ENUMRECTS, arcl) + i * sizeof(RECTL), &c->pending[c->next + i],
                    sizeof(RECTL));
    c->next += n;
    // FALSE arrives together with the last batch, so a driver must use the rectangles before it
    // tests the result.
    return c->next < c->pending.size() ? TRUE : FALSE;
}

void PATHOBJ_vEnumStart(PATHOBJ* ppo)
{
    if (ppo)
        reinterpret_cast<EngPath*>(ppo)->next = 0;
}

BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd)
{
    if (!ppo || !ppd)
        return FALSE;
    auto* p = reinterpret_cast<EngPath*>(ppo);
    // An empty or exhausted path yields an empty record, so the driver does not read stale data.
    if (p->next >= p->records.size()) {
        *ppd = PATHDATA{0, 0, nullptr};
        return FALSE;
    }
    // The points are handed out in place and stay valid only while the path is unchanged. As with
    // clips, FALSE comes with the last record, which still has to be drawn.
    const EngPath::Record& r = p->records[p->next++];
    *ppd = PATHDATA{r.flags, r.count, p->points.data() + r.first};
    return p->next < p->records.size() ? TRUE : FALSE;
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj)
{
    if (!pbo)
        return nullptr;
    auto* b = reinterpret_cast<EngBrush*>(pbo);
    auto m = std::make_shared<RbrushMemory>();
    // At least one byte is allocated, so a request for zero still returns a usable pointer; the
    // memory starts zeroed.
    m->bytes.assign(std::max<ULONG>(cj, 1), 0);
    // The brush shares ownership, which keeps the block alive after this returns; another
    // allocation replaces this reference.
    b->allocating = m;
    return m->bytes.data();
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo)
{
    if (!pbo)
        return nullptr;
    // A realisation is made once and reused; if realizeBrush returned null, the next call tries
    // again.
    if (pbo->pvRbrush)
        return pbo->pvRbrush;
    auto* b = reinterpret_cast<EngBrush*>(pbo);
    if (!b->surface)
        return nullptr;
    pbo->pvRbrush = b->surface->realizeBrush(*b);
    return pbo->pvRbrush;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor)
{
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL))
        return iColor;
    auto* x = reinterpret_cast<EngXlate*>(pxlo);
    // An index past the end of the table gives black instead of reading beyond it.
    if (pxlo->flXlate & XO_TABLE)
        return iColor < x->table.size() ? x->table[iColor] : 0;
    if (x->srcBpp == 16) {
        // A zero mask falls back to the 5-5-5 layout, five bits per channel. The 32-bit case below
        // needs no such default, since makeXlate marks an all-zero set of masks as trivial.
        DWORD r = x->masks[0] ? x->masks[0] : 0x7C00, g = x->masks[1] ? x->masks[1] : 0x03E0,
              b = x->masks[2] ? x->masks[2] : 0x001F;
        return (maskedChannel(iColor, r) << 16) | (maskedChannel(iColor, g) << 8) | maskedChannel(iColor, b);
    }
    return (maskedChannel(iColor, x->masks[0]) << 16) | (maskedChannel(iColor, x->masks[1]) << 8) |
           maskedChannel(iColor, x->masks[2]);
}

void STROBJ_vEnumStart(STROBJ* pstro)
{
    if (pstro)
        reinterpret_cast<EngString*>(pstro)->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos)
{
    if (!pstro || !pc || !ppgpos)
        return FALSE;
    auto* s = reinterpret_cast<EngString*>(pstro);
    // Batches of up to 64 glyphs, as a driver that enumerates must be ready for.
    size_t n = std::min<size_t>(64, s->glyphs.size() - s->next);
    *pc = static_cast<ULONG>(n);
    *ppgpos = n ? s->glyphs.data() + s->next : nullptr;
    // 150 glyphs come as 64, 64 and 22, with FALSE returned alongside the final 22.
    s->next += n;
    return s->next < s->glyphs.size() ? TRUE : FALSE;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph)
{
    // Only single-glyph bitmap requests are served; others return 0, meaning no glyphs were
    // delivered.
    if (!pfo || !phg || !ppvGlyph || cGlyph != 1 || iMode != FO_GLYPHBITS)
        return 0;
    auto* f = reinterpret_cast<EngFont*>(pfo);
    GlyphEntry& g = f->font->glyph(*phg);
    *ppvGlyph = &g.data;
    return 1;
}

}  // extern "C"
