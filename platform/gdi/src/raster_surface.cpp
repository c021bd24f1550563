// The memory-DC surface: cairo draws into the selected bitmap, geometry without antialiasing as GDI
// draws it, text with grey antialiasing; transfers and ROPs are done on the pixels directly.
#include <algorithm>
#include <cairo-ft.h>
#include <cairo.h>
#include <cmath>
#include <vector>

#include "brush_pixels.h"
#include "dc.h"
#include "raster_ops.h"

namespace ps::gdi {
namespace {

// GDI's dash patterns for cosmetic pens, in pixels.
const std::vector<double>& cosmeticDashes(DWORD style)
{
    // The lists are shared statics handed out by reference, so a caller must copy before scaling
    // them. Entries alternate on and off lengths: dashDot draws 9, skips 6, draws 3 and skips 6, a
    // period of 24 pixels. The empty list stands for a solid line and is also the answer for any
    // style not listed here.
    static const std::vector<double> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
        alternate{1, 1};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    case PS_ALTERNATE: return alternate;
    default: return none;
    }
}

// 0x00RRGGBB, the pixels' order, of a COLORREF (0x00BBGGRR).
uint32_t rgbOf(COLORREF c) { return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c); }

void setRgb(cairo_t* cr, COLORREF c)
{
    // Cairo takes channels from 0 to 1, so 255 must map to exactly 1.0. The source stays set on
    // the context until it is replaced, and textOut() relies on that to paint several shapes with
    // one call.
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Holds no state of its own: bitmap, clip, pen, brush and colours are read from the Dc on each
// call. Paths and text go through a cairo context between begin() and end(), while region fills,
// PatBlt and blits go through pixels(), because they combine with the target's colour bit by bit.
class RasterSurface : public Surface {
public:

    bool strokePath(Dc& dc, const Path& path) override
    {
        // Nothing to draw counts as success. False is left for the case where begin() finds no
        // bitmap to draw on.
        if (dc.state.pen->isNull() || dc.state.rop2 == R2_NOP)
            return true;
        cairo_t* cr = begin(dc);
        if (!cr)
            return false;
        stroke(dc, cr, path);
        end(cr);
        return true;
    }

    bool fillPath(Dc& dc, const Path& path) override
    {
        if (dc.state.brush->style == BS_NULL)
            return true;
        cairo_t* cr = begin(dc);
        if (!cr)
            return false;
        fill(dc, cr, path);
        end(cr);
        return true;
    }

    bool strokeAndFillPath(Dc& dc, const Path& path) override
    {
        cairo_t* cr = begin(dc);
        if (!cr)
            return false;
        // The interior goes first so that the outline lies over its edge. Both steps share one
        // context and therefore one clip, and each sets its own source and path.
        if (dc.state.brush->style != BS_NULL)
            fill(dc, cr, path);
        if (!dc.state.pen->isNull() && dc.state.rop2 != R2_NOP)
            stroke(dc, cr, path);
        end(cr);
        return true;
    }

    bool paintRegion(Dc& dc, const Region& region, const std::shared_ptr<Brush>& brush) override
    {
        // Paints with the brush passed in, not the one selected in the DC. The ROP2 is turned into
        // the equal ROP3, so R2_COPYPEN (13) becomes 0xF0, which yields the brush colour alone.
        // The source operand is 0 because none of these ROP3s reads it.
        pixels(dc, region.intersect(dc.visible()), [&](int x, int y, uint32_t d) -> std::optional<uint32_t> {
            auto p = brushPixel(*brush, dc.state, x, y);
            if (!p)
                return std::nullopt;
            return applyRop3(rop3OfRop2(dc.state.rop2), *p, 0, d);
        });
        return true;
    }

    bool patBlt(Dc& dc, const RECT& rect, DWORD rop3) override
    {
        const Brush& brush = *dc.state.brush;
        pixels(dc, dc.visible().intersect(rect), [&](int x, int y, uint32_t d) -> std::optional<uint32_t> {
            auto p = brushPixel(brush, dc.state, x, y);
            // A pixel without a brush colour is skipped only when the ROP needs the pattern.
            // DSTINVERT (0x55) has equal high and low nibbles, so it does not, and it still
            // inverts the target with 0 standing in for the pattern.
            if (!p && ropUsesPattern(rop3))
                return std::nullopt;
            return applyRop3(rop3, p.value_or(0), 0, d);
        });
        return true;
    }

    bool textOut(Dc& dc, const TextRun& run) override
    {
        cairo_t* cr = begin(dc);
        if (!cr)
            return false;
        // This clip narrows the one set in begin(). cairo_clip also clears the current path, so
        // the clip rectangle is not painted by the fills below.
        if (run.clipRect) {
            cairo_rectangle(cr, run.clipRect->left, run.clipRect->top, run.clipRect->right - run.clipRect->left,
                            run.clipRect->bottom - run.clipRect->top);
            cairo_clip(cr);
        }
        // Both background fills below use this colour: the opaque rectangle, and the box behind
        // the text when the background mode is OPAQUE. They must come before the glyphs, which
        // they would otherwise cover.
        setRgb(cr, dc.state.bkColor);
        if (run.opaque) {
            cairo_rectangle(cr, run.opaque->left, run.opaque->top, run.opaque->right - run.opaque->left,
                            run.opaque->bottom - run.opaque->top);
            cairo_fill(cr);
        }
        if (dc.state.bkMode == OPAQUE) {
            const RECT& b = run.background;
            cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
            cairo_fill(cr);
        }
        // Stays in force for the extra rectangles at the end too, which are painted in the text
        // colour even when the font has no face.
        setRgb(cr, dc.state.textColor);
        cairo_font_face_t* face = run.font->cairoFace();
        if (face) {
            cairo_set_font_face(cr, face);
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, run.font->emPx() * run.font->xScale(), run.font->emPx());
            cairo_matrix_t rot;
            cairo_matrix_init_rotate(&rot, -run.font->escapement());
            // Scale first, then rotate: the horizontal stretch has to act along the baseline, not
            // along the device's x axis. The angle is negated because y grows downwards on the
            // surface.
            cairo_matrix_multiply(&m, &m, &rot);
            cairo_set_font_matrix(cr, &m);
            cairo_font_options_t* options = cairo_font_options_create();
            // Text has its own antialiasing setting, so the CAIRO_ANTIALIAS_NONE that begin() sets
            // for geometry does not reach the glyphs.
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_set_font_options(cr, options);
            cairo_font_options_destroy(options);
            std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
            // Glyphs stand at the positions the run gives and cairo's own advances play no part.
            // The run must hold at least as many positions as glyphs.
            for (size_t i = 0; i < glyphs.size(); ++i)
                glyphs[i] = cairo_glyph_t{run.glyphs[i], static_cast<double>(run.positions[i].x),
                                          static_cast<double>(run.positions[i].y)};
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        }
        for (const RECT& r : run.extras) {
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_fill(cr);
        }
        end(cr);
        return true;
    }

    bool blit(Dc& dc, const BlitRequest& q) override
    {
        RECT dst = normalizedRect(q.dst);
        // The rectangle is normalised for the pixel loop, so the mirroring has to be taken from
        // the order of the original edges.
        bool mirrorX = q.dst.right < q.dst.left, flipY = q.dst.bottom < q.dst.top;
        int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
        int sw = q.src.right - q.src.left, sh = q.src.bottom - q.src.top;
        if (dw <= 0 || dh <= 0)
            return true;
        PixelView src = q.source ? q.source->view() : PixelView{};
        // A bitmap blitted onto itself is read as it was before the call.
        std::vector<BYTE> before;
        if (q.source && q.source == dc.state.bitmap.get()) {
            const Bitmap& b = *q.source;
            before.assign(b.bits(), b.bits() + static_cast<size_t>(b.stride()) * static_cast<size_t>(b.height()));
            // scan0 keeps its offset from the start of the bits, so the view walks the copy's rows
            // just as it walked the bitmap's. The copy has to live until the pixel loop below is
            // done.
            src.scan0 = before.data() + (src.scan0 - b.bits());
        }
        PixelView mask = q.mask ? q.mask->view() : PixelView{};
        // Between colour and 1-bit bitmaps GDI converts by the DCs' colours, not by the palette: to 1 bit
        // the source DC's background colour becomes 1 (white) and every other colour 0; from 1 bit a 0
        // takes the target DC's text colour and a 1 its background colour.
        const int targetBpp = dc.state.bitmap ? dc.state.bitmap->bpp() : 32;
        const bool toMono = q.source && targetBpp == 1 && src.bpp != 1 && q.sourceBackground;
        const bool fromMono = q.source && targetBpp != 1 && src.bpp == 1 && q.sourceBackground;
        // Converted to the pixels' channel order, because it is compared with what src.rgb()
        // returns.
        const uint32_t sourceKey = q.sourceBackground ? rgbOf(*q.sourceBackground) : 0;
        const uint32_t monoZero = rgbOf(dc.state.textColor), monoOne = rgbOf(dc.state.bkColor);
        const Brush& brush = *dc.state.brush;
        // 0 means that pixels dropped in shrinking are ignored.
        const int combine = dc.state.stretchMode == STRETCH_ANDSCANS || dc.state.stretchMode == STRETCH_ORSCANS ? dc.state.stretchMode : 0;
        pixels(dc, dc.visible().intersect(dst), [&](int x, int y, uint32_t d) -> std::optional<uint32_t> {
            int ox = x - dst.left, oy = y - dst.top;
            // Offsets count from the far edge when mirrored: with dw = 10 the leftmost target
            // pixel gets ox = 9 and so reads the right end of the source. The mask lookup uses the
            // same mirrored offsets.
            if (mirrorX)
                ox = dw - 1 - ox;
            if (flipY)
                oy = dh - 1 - oy;
            // A constant alpha of 0 or more marks an alpha blend, which bypasses mask, ROP and
            // brush. Other requests must carry a negative value.
            if (q.constantAlpha >= 0)
                return blendPixel(q, src, ox, oy, dw, dh, sw, sh, d);
            uint32_t rop = q.rop3;
            if (q.mask) {
                // The mask is indexed in target pixels and is not stretched. A set bit picks the
                // low byte of rop4; a clear bit, or a place outside the mask, picks the next byte.
                // With 0xAACC a set bit copies the source (0xCC) and a clear one keeps the target
                // (0xAA).
                int mx = q.maskOrigin.x + ox, my = q.maskOrigin.y + oy;
                bool on = mx >= 0 && my >= 0 && mx < mask.width && my < mask.height && mask.raw(mx, my);
                rop = on ? (q.rop4 & 0xFF) : ((q.rop4 >> 8) & 0xFF);
            }
            uint32_t s = 0;
            // The source is looked up only if the ROP reads it, so an operation such as BLACKNESS
            // also paints where the source has no pixel.
            if (q.source && ropUsesSource(rop)) {
                // Nearest pixel, rounded down: with sw = 4 and dw = 10, ox = 7 gives 28 / 10 = 2.
                // The product is taken in 64 bits so that large extents do not overflow. A target
                // pixel that maps outside the bitmap is left as it was.
                int sx = q.src.left + static_cast<int>((static_cast<long long>(ox) * sw) / dw);
                int sy = q.src.top + static_cast<int>((static_cast<long long>(oy) * sh) / dh);
                if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height)
                    return std::nullopt;
                auto read = [&](int px, int py) -> uint32_t {
                    if (toMono) return src.rgb(px, py) == sourceKey ? 0xFFFFFF : 0;
                    if (fromMono) return src.raw(px, py) ? monoOne : monoZero;
                    return src.rgb(px, py);
                };
                s = read(sx, sy);
                // Shrinking: BLACKONWHITE keeps dark pixels by AND-ing the dropped ones in, WHITEONBLACK
                // keeps light ones by OR; COLORONCOLOR and HALFTONE drop them.
                if (combine != 0 && (sw > dw || sh > dh)) {
                    // The range runs up to the source pixel where the next target pixel starts:
                    // with sw = 10 and dw = 4, ox = 1 covers columns 2 to 4. The max keeps at
                    // least one pixel on an axis that is not shrunk, and the min stops at the
                    // bitmap's edge. Reading (sx, sy) again does no harm, as AND and OR with the
                    // same value change nothing.
                    const int sxEnd = std::min(src.width, std::max(sx + 1, q.src.left + static_cast<int>((static_cast<long long>(ox + 1) * sw) / dw)));
                    const int syEnd = std::min(src.height, std::max(sy + 1, q.src.top + static_cast<int>((static_cast<long long>(oy + 1) * sh) / dh)));
                    for (int py = sy; py < syEnd; ++py)
                        for (int px = sx; px < sxEnd; ++px)
                            s = combine == STRETCH_ANDSCANS ? (s & read(px, py)) : (s | read(px, py));
                }
            }
            uint32_t p = 0;
            if (ropUsesPattern(rop)) {
                auto bp = brushPixel(brush, dc.state, x, y);
                if (!bp)
                    return std::nullopt;
                p = *bp;
            }
            return applyRop3(rop, p, s, d);
        });
        return true;
    }

private:
    // One pixel of an AlphaBlend: source over target. The source's colours count as premultiplied
    // either way: without per-pixel alpha the source alpha is 255, where premultiplying changes nothing.
    static std::optional<uint32_t> blendPixel(const BlitRequest& q, const PixelView& src, int ox, int oy, int dw, int dh,
                                              int sw, int sh, uint32_t d)
    {
        int sx = q.src.left + static_cast<int>((static_cast<long long>(ox) * sw) / dw);
        int sy = q.src.top + static_cast<int>((static_cast<long long>(oy) * sh) / dh);
        if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height)
            return std::nullopt;
        uint32_t s = src.rgb(sx, sy);
        // The top byte counts as alpha only in a 32-bit source whose request asks for it.
        uint32_t sourceAlpha = (q.perPixelAlpha && src.bpp == 32) ? src.raw(sx, sy) >> 24 : 255;
        uint32_t ca = static_cast<uint32_t>(q.constantAlpha);
        // Adding 127 before dividing by 255 rounds to nearest. Source alpha 128 with constant
        // alpha 128 gives 16511 / 255 = 64, which leaves the target a weight of 191.
        uint32_t a = (sourceAlpha * ca + 127) / 255;  // the weight taken from the target
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            uint32_t v = (sc * ca + 127) / 255 + (dc * (255 - a) + 127) / 255;
            // A source colour larger than its alpha can push the sum past 255: 255 with alpha 0 at
            // full constant alpha over a white target gives 510. The clamp keeps that from
            // spilling into the next channel.
            out |= std::min<uint32_t>(v, 255) << shift;
        }
        return out;
    }

    // A null result means there is nothing to draw on. Any other context must be given back
    // through end().
    cairo_t* begin(Dc& dc)
    {
        if (!dc.state.bitmap || dc.state.bitmap->stock)
            return nullptr;  // the default 1×1 bitmap: nothing to draw on, as on the platform
        cairo_t* cr = cairo_create(dc.state.bitmap->drawingSurface());
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        if (dc.state.clip) {
            // All rectangles go into one path and are clipped once; clipping one by one would
            // intersect them. A clip region without rectangles leaves an empty path, which shuts
            // out all drawing.
            for (const RECT& r : dc.state.clip->rects())
                cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_clip(cr);
        }
        return cr;
    }

    void end(cairo_t* cr) { cairo_destroy(cr); }

    void setBrushSource(Dc& dc, cairo_t* cr, const Brush& b)
    {
        if (b.style == BS_SOLID) {
            setRgb(cr, b.color);
            return;
        }
        int w = 8, h = 8;
        if (b.pattern) {
            w = b.pattern->width();
            h = b.pattern->height();
        }
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_flush(tile);
        auto* data = cairo_image_surface_get_data(tile);
        int stride = cairo_image_surface_get_stride(tile);
        // The tile is computed for origin (0, 0), because the pattern matrix below applies the
        // brush origin. Leaving it in this copy would shift the pattern twice.
        DcState at = dc.state;
        at.brushOrg = POINT{0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto p = brushPixel(b, at, x, y);
                // A pixel without a brush colour becomes fully transparent, so the target shows
                // through there. The others need alpha 0xFF to be painted opaque.
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = p ? (0xFF000000u | *p) : 0;
            }
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        // A pattern matrix maps from the surface to the tile, hence the minus signs: with the
        // origin at x = 3, surface column 3 reads tile column 0.
        cairo_matrix_init_translate(&m, -dc.state.brushOrg.x, -dc.state.brushOrg.y);
        cairo_pattern_set_matrix(pat, &m);
        cairo_set_source(cr, pat);
        // The context and the pattern hold their own references, so both can be released here
        // while the source stays in use.
        cairo_pattern_destroy(pat);
        cairo_surface_destroy(tile);
    }

    void fill(Dc& dc, cairo_t* cr, const Path& path)
    {
        cairo_new_path(cr);
        path.appendTo(cr);
        cairo_set_fill_rule(cr, dc.state.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        setBrushSource(dc, cr, *dc.state.brush);
        cairo_fill(cr);
    }

    void stroke(Dc& dc, cairo_t* cr, const Path& path)
    {
        const Pen& pen = *dc.state.pen;
        cairo_new_path(cr);
        if (pen.geometric()) {
            path.appendTo(cr);
            // The scale can be negative in a mirrored mapping, hence fabs. Lines do not get
            // thinner than one pixel.
            cairo_set_line_width(cr, std::max(1.0, pen.width * std::fabs(dc.scaleX())));
            DWORD cap = pen.style & PS_ENDCAP_MASK, join = pen.style & PS_JOIN_MASK;
            cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                                   : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                    : join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND);
            std::vector<double> dashes;
            double w = pen.width * std::fabs(dc.scaleX());
            // User dash lengths follow the DC's scale alone. The built-in patterns grow with the
            // pen instead: at a width of 4 pixels the dash 18, 6 becomes 24, 8.
            if (pen.dash() == PS_USERSTYLE)
                for (DWORD v : pen.userStyle)
                    dashes.push_back(v * std::fabs(dc.scaleX()));
            else
                for (double v : cosmeticDashes(pen.dash()))
                    dashes.push_back(v / 3 * w);
            cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        } else {
            cairo_save(cr);
            cairo_translate(cr, 0.5, 0.5);  // one-pixel lines run through pixel centres
            path.appendTo(cr);
            // Cairo keeps the path in device coordinates, so the half-pixel shift survives the
            // restore.
            cairo_restore(cr);
            cairo_set_line_width(cr, 1);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            const auto& dashes = cosmeticDashes(pen.dash());
            // A count of 0 turns dashing off, which gives the solid line.
            cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        }
        setRgb(cr, pen.color);
        cairo_stroke(cr);
    }

    // Runs a per-pixel operation over the visible part of `area`; a nullopt result leaves the pixel.
    template <class F>
    void pixels(Dc& dc, const Region& area, F op)
    {
        // Without a real bitmap the operation is dropped silently, so callers that go through here
        // still report success.
        if (!dc.state.bitmap || dc.state.bitmap->stock)
            return;
        cairo_surface_t* s = dc.state.bitmap->drawingSurface();
        // Cairo must finish pending drawing before the pixels are touched directly, and must be
        // told afterwards that they changed.
        cairo_surface_flush(s);
        BYTE* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (const RECT& r : area.rects())
            for (int y = r.top; y < r.bottom; ++y) {
                // There is no bounds check here: the area has to lie inside the bitmap, which
                // callers see to by intersecting it with dc.visible().
                auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
                // The operation sees the target as 0x00RRGGBB. Rows are written in place while it
                // runs, so it must not read the target bitmap through another view.
                for (int x = r.left; x < r.right; ++x)
                    if (auto v = op(x, y, row[x] & 0xFFFFFF))
                        row[x] = *v;
            }
        cairo_surface_mark_dirty(s);
    }
};

}  // namespace

std::unique_ptr<Surface> makeRasterSurface(Dc& dc)
{
    (void)dc;
    // The DC is not needed, because the surface looks up the bitmap on each call. Selecting
    // another bitmap therefore does not call for a new surface.
    return std::make_unique<RasterSurface>();
}

}  // namespace ps::gdi
