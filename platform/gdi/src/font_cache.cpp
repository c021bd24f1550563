// Font matching through a fontconfig configuration of our own, and FreeType realisations.
#include "font_cache.h"

#include <algorithm>
#include <atomic>
#include <cairo-ft.h>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <cwctype>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <map>
#include <mutex>
#include <tuple>

#include "base/text.h"

namespace ps::gdi {
namespace {

// Only Debian's fonts-liberation2 and fonts-dejavu-core are visible, so glyphs are the same on every
// machine whatever else is installed.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
};

// The platform's core font names and the metric-compatible faces that stand in for them.
constexpr std::pair<const char16_t*, const char*> kAliases[] = {
    {u"Arial", "Liberation Sans"},
    {u"Times New Roman", "Liberation Serif"},
    {u"Courier New", "Liberation Mono"},
};

// Two locks with separate duties: lock covers the fontconfig configuration and the cache,
// library_lock covers making and dropping FreeType faces. library_lock is the innermost: it may be
// taken while a font's own lock is held, and nothing else is locked under it.
struct Fonts {
    std::mutex lock;
    std::mutex library_lock;   // faces are made and dropped one at a time on the shared library
    FcConfig* config = nullptr;
    FT_Library library = nullptr;
    // Keyed by file, face index, em size, horizontal scale and escapement. The weak pointers let a
    // font go when its last user does, leaving an expired entry that realizeFont fills again.
    std::map<std::tuple<std::string, int, long, long, long>, std::weak_ptr<RealizedFont>> realized;
};

Fonts& fonts()
{
    // Built on first use and kept on the heap without being deleted, so fonts released late in the
    // exit can still lock the library.
    static Fonts* f = [] {
        auto* f = new Fonts;
        // A configuration of our own, without the system's: only the listed files are fonts.
        f->config = FcConfigCreate();
        for (const char* file : kFontFiles)
            FcConfigAppFontAddFile(f->config, reinterpret_cast<const FcChar8*>(file));
        // The configuration is released at exit (fontconfig's own bookkeeping is not traceable by
        // leak checkers); FreeType stays, realised fonts may outlive the exit handlers.
        std::atexit([] { FcConfigDestroy(fonts().config); });
        FT_Init_FreeType(&f->library);
        return f;
    }();
    return *f;
}

std::atomic<ULONG> nextUniq{1};

bool newFace(const std::string& file, int index, FT_Face* face)
{
    Fonts& f = fonts();
    std::lock_guard g(f.library_lock);
    if (FT_New_Face(f.library, file.c_str(), index, face) == 0) return true;
    *face = nullptr;
    return false;
}

void doneFace(FT_Face face)
{
    Fonts& f = fonts();
    std::lock_guard g(f.library_lock);
    FT_Done_Face(face);
}

// Compares whole names without regard to case: "ARIAL" becomes Liberation Sans, while "Arial
// Narrow" is passed on as it stands for fontconfig to match.
std::string familyFor(const std::u16string& name)
{
    for (auto& [alias, family] : kAliases)
        if (std::equal(name.begin(), name.end(), alias, alias + std::char_traits<char16_t>::length(alias),
                       [](char16_t a, char16_t b) { return std::towlower(a) == std::towlower(b); }))
            return family;
    return ps::to_utf8(name);
}

// Converts to 16.16 fixed point, as FreeType matrices need: 0.5 becomes 32768.
FT_Fixed fixed16(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

}  // namespace

bool matchFont(const std::u16string& family, int weight, bool italic, std::string* file, int* index)
{
    Fonts& f = fonts();
    std::lock_guard g(f.lock);
    FcPattern* p = FcPatternCreate();
    std::string fam = familyFor(family.empty() ? u"Arial" : family);
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
    // A second family makes the sans face the next choice when the requested family is not among
    // the listed files.
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("Liberation Sans"));
    // The listed files come in two weights only, so 600 and above asks for bold and 500 still gets
    // the regular face.
    FcPatternAddInteger(p, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // fontconfig needs both substitutions before a match; without them the pattern lacks values
    // the comparison relies on.
    FcConfigSubstitute(f.config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(f.config, p, &result);
    FcPatternDestroy(p);
    bool ok = false;
    FcChar8* path = nullptr;
    // The path belongs to the matched pattern, so it is copied out before the pattern is
    // destroyed. The index stays 0 if the pattern has none.
    if (m && FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch) {
        *file = reinterpret_cast<const char*>(path);
        *index = 0;
        FcPatternGetInteger(m, FC_INDEX, 0, index);
        ok = true;
    }
    if (m)
        FcPatternDestroy(m);
    return ok;
}

std::vector<std::u16string> fontFamilies()
{
    Fonts& f = fonts();
    std::lock_guard g(f.lock);
    std::vector<std::u16string> out;
    FcPattern* p = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(f.config, p, os);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* fam = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch)
            out.push_back(ps::to_utf16(reinterpret_cast<const char*>(fam)));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    // unique removes only neighbours, so the names are sorted first; a family with regular, bold
    // and italic files then appears once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // The alias names are added after the sort, so they stand at the end, outside the alphabetical
    // order.
    for (auto& [alias, family] : kAliases)
        out.push_back(alias);
    return out;
}

RealizedFont::RealizedFont(const std::string& file, int index, double emPx, double xScale, double escapement)
    : file_(file), index_(index), emPx_(emPx), xScale_(xScale), escapement_(escapement), uniq_(nextUniq++)
{
    // On failure face_ is null and the glyph table stays empty, which glyphIndex, glyph and
    // outline each handle.
    if (!newFace(file, index, &face_))
        return;
    // Sizes are 26.6 fixed point, and at 72 dpi a point is a pixel: an em of 100 is passed as
    // 6400. The horizontal scale goes into the width only.
    FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(std::lround(emPx * xScale * 64)),
                     static_cast<FT_F26Dot6>(std::lround(emPx * 64)), 72, 72);
    if (escapement != 0) {
        double c = std::cos(escapement), s = std::sin(escapement);
        // A counter-clockwise rotation in FreeType's upward y axis. It is applied whenever a glyph
        // is loaded, so bitmaps, outlines and advances all come out rotated.
        FT_Matrix m{fixed16(c), fixed16(-s), fixed16(s), fixed16(c)};
        FT_Set_Transform(face_, &m, nullptr);
    }
    // Sized once and not resized later, which is what keeps the references glyph() returns valid.
    glyphs_.resize(face_->num_glyphs);
    fixedPitch_ = FT_IS_FIXED_WIDTH(face_);
    italic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    weight = (face_->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    double upem = face_->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    // Without an OS/2 table the face's own ascender and descender serve; the descender is negative
    // below the baseline, hence the sign change.
    double winAscent = os2 ? os2->usWinAscent : face_->ascender;
    double winDescent = os2 ? os2->usWinDescent : -face_->descender;
    // Design units scale by em over units per em: 1800 of 2000 units at an em of 50 gives 45. With
    // a descent of 12 the internal leading is 45 + 12 - 50 = 7.
    ascent = std::lround(winAscent * emPx / upem);
    descent = std::lround(winDescent * emPx / upem);
    internalLeading = ascent + descent - std::lround(emPx);
    if (hhea) {
        // The part of the line gap that the taller Windows cell has not already used up: a gap of
        // 100, a cell of 2300 and a horizontal-header height of 2280 leave 80 units. Negative
        // results count as zero.
        double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        externalLeading = std::max(0L, std::lround(gap * emPx / upem));
    }
    // Widths take the horizontal scale as well; heights do not.
    avgCharWidth = std::lround((os2 ? os2->xAvgCharWidth : upem / 2) * emPx * xScale / upem);
    maxCharWidth = std::lround(face_->max_advance_width * emPx * xScale / upem);
    // FreeType gives a negative position below the baseline; here it becomes a positive distance
    // downwards.
    underlinePosition = std::lround(-face_->underline_position * emPx / upem);
    // At least one pixel, so small text does not lose its underline.
    underlineThickness = std::max(1L, std::lround(face_->underline_thickness * emPx / upem));
    strikeoutPosition = std::lround((os2 ? os2->yStrikeoutPosition : upem / 4) * emPx / upem);
}

RealizedFont::~RealizedFont()
{
    if (cairoFace_)
        cairo_font_face_destroy(cairoFace_);  // its FreeType face goes with it (see cairoFace)
    if (face_)
        doneFace(face_);
}

UINT RealizedFont::glyphIndex(char32_t ch) const
{
    // A FreeType face may not be used by two threads at once, so lookups share the lock with glyph
    // loading.
    std::lock_guard g(lock_);
    return face_ ? FT_Get_Char_Index(face_, ch) : 0;
}

GlyphEntry& RealizedFont::glyph(UINT index)
{
    static GlyphEntry none;
    // A loaded entry never changes again, so the reference stays good after the lock is gone.
    std::lock_guard g(lock_);
    // An index beyond the face is replaced by glyph 0, the face's missing-glyph shape.
    if (index >= glyphs_.size())
        index = 0;
    if (glyphs_.empty())
        return none;
    GlyphEntry& e = glyphs_[index];
    if (e.loaded)
        return e;
    // Set before loading, so a glyph that fails to load becomes a lasting blank entry and is not
    // tried again.
    e.loaded = true;
    int cx = 0, cy = 0, left = 0, top = 0, pitch = 0;
    const unsigned char* src = nullptr;
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face_->glyph;
        e.advanceX = slot->advance.x;
        e.advanceY = slot->advance.y;
        if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            cx = static_cast<int>(slot->bitmap.width);
            cy = static_cast<int>(slot->bitmap.rows);
            pitch = slot->bitmap.pitch;
            src = slot->bitmap.buffer;
        }
        left = slot->bitmap_left;
        top = slot->bitmap_top;
    }
    // A glyph without ink (a space) gets a blank 1×1 bitmap, as drivers expect a bitmap for every glyph.
    bool blank = cx == 0 || cy == 0;
    int outCx = blank ? 1 : cx, outCy = blank ? 1 : cy;
    // Rows are packed to whole bytes, unlike bitmap surfaces: 9 pixels take 2 bytes.
    size_t rowBytes = (outCx + 7) / 8;
    e.bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(rowBytes * outCy, 4), 0);
    // Points into e.bits, so that vector must not be resized after this.
    GLYPHBITS* gb = e.glyphBits();
    // FreeType measures the top upwards from the baseline, the driver interface downwards: a top
    // of 12 becomes y = -12.
    gb->ptlOrigin = POINTL{blank ? 0 : left, blank ? 0 : -top};
    gb->sizlBitmap = SIZEL{outCx, outCy};
    // The pitch is signed and may be wider than the packed row, so rows are copied one at a time.
    if (!blank)
        for (int y = 0; y < cy; ++y)
            std::copy_n(src + static_cast<ptrdiff_t>(y) * pitch, rowBytes, gb->aj + y * rowBytes);
    e.data.gdf.pgb = gb;
    e.data.hg = index;
    // An advance of 10 pixels is 640 in 26.6 and becomes 160.
    e.data.fxD = static_cast<FIX>(e.advanceX / 4);  // 26.6 to 28.4
    e.data.rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + outCx, gb->ptlOrigin.y + outCy};
    e.data.fxInkTop = -gb->ptlOrigin.y * 16;
    e.data.fxInkBottom = (outCy + gb->ptlOrigin.y) * 16;
    e.data.ptqD = POINTQF{static_cast<LONGLONG>(e.advanceX) << 26, static_cast<LONGLONG>(-e.advanceY) << 26};
    return e;
}

Path RealizedFont::outline(UINT index, PointD origin)
{
    std::lock_guard g(lock_);
    Path path;
    // Bitmaps are excluded because only an outline can be decomposed; a glyph that cannot be
    // loaded gives an empty path. The lock is held to the end because the outline lives in the
    // face's single glyph slot.
    if (!face_ || FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP) != 0 ||
        face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return path;
    struct Ctx {
        Path* path;
        PointD origin;
        PointD last;
        // Divides 26.6 units by 64 and turns y downwards: a point at y = 640 lies 10 pixels above
        // the origin.
        PointD at(const FT_Vector* v) const { return PointD{origin.x + v->x / 64.0, origin.y - v->y / 64.0}; }
    } ctx{&path, origin, origin};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        // FreeType does not announce the end of a contour, so each new one closes the one before,
        // and the call after the decomposition closes the last.
        c->path->closeFigure();
        c->path->moveTo(c->at(to));
        c->last = c->at(to);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        c->path->lineTo(c->at(to));
        c->last = c->at(to);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* ctl, const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        // Raises a quadratic curve to a cubic by placing each control point two thirds of the way
        // from an endpoint to q. With x values 0, 3 and 6 the controls are 2 and 4. The start
        // point is not passed in, which is why last is kept up to date by every callback.
        PointD q = c->at(ctl), e = c->at(to), s = c->last;
        c->path->bezierTo(PointD{s.x + 2.0 / 3 * (q.x - s.x), s.y + 2.0 / 3 * (q.y - s.y)},
                          PointD{e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)}, e);
        c->last = e;
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        c->path->bezierTo(c->at(c1), c->at(c2), c->at(to));
        c->last = c->at(to);
        return 0;
    };
    FT_Outline_Decompose(&face_->glyph->outline, &funcs, &ctx);
    path.closeFigure();
    return path;
}

cairo_font_face_t* RealizedFont::cairoFace()
{
    // cairo sizes and transforms the face it is given, so it gets a face of its own. cairo may keep
    // its font face cached after we let go of it: the FreeType face lives exactly as long.
    static cairo_user_data_key_t key;
    std::lock_guard g(lock_);
    // Made on first request; after a failure cairoFace_ stays null and the next call tries again.
    if (!cairoFace_ && newFace(file_, index_, &cairoFace_ft_)) {
        cairoFace_ = cairo_ft_font_face_create_for_ft_face(cairoFace_ft_, 0);
        // The callback releases the FreeType face when cairo drops its own. If it cannot be
        // attached, nothing else would release the face, so that is done by hand, after the cairo
        // face that uses it.
        if (cairo_font_face_set_user_data(cairoFace_, &key, cairoFace_ft_,
                                          [](void* face) { doneFace(static_cast<FT_Face>(face)); }) !=
            CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(cairoFace_);
            doneFace(cairoFace_ft_);
            cairoFace_ = nullptr;
        }
        // Ownership has passed to cairo or the face is gone, so the pointer is cleared.
        cairoFace_ft_ = nullptr;
    }
    // The caller borrows the font's reference and must take its own to keep the face longer than
    // this object.
    return cairoFace_;
}

std::shared_ptr<RealizedFont> realizeFont(const LOGFONTW& lf, double logToDevY, double logToDevX, int dpiY)
{
    // The name ends at the first zero or after LF_FACESIZE characters, so an unterminated name is
    // not read past its array.
    std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    std::string file;
    int index = 0;
    if (!matchFont(face, lf.lfWeight, lf.lfItalic != 0, &file, &index))
        return nullptr;
    double em;
    double heightDev = std::fabs(lf.lfHeight * logToDevY);
    // A negative height is the em size itself, a positive one the height of the whole cell.
    if (lf.lfHeight < 0) {
        em = heightDev;
    } else if (lf.lfHeight > 0) {
        // The cell rule: height × unitsPerEm / (usWinAscent + usWinDescent) of the face itself.
        em = heightDev;
        FT_Face face = nullptr;
        if (newFace(file, index, &face)) {
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            // A cell height of 115 pixels with 2000 units per em and a cell of 2300 units gives an
            // em of 100. The face is opened only to read these figures and dropped again.
            double cell = os2 ? os2->usWinAscent + os2->usWinDescent : face->ascender - face->descender;
            if (cell > 0)
                em = heightDev * face->units_per_EM / cell;
            doneFace(face);
        }
    } else {
        // Zero asks for the default of 12 points: 100 pixels at 600 dpi.
        em = 12.0 * dpiY / 72.0;
    }
    em = std::clamp(em, 1.0, 16384.0);
    double xScale = 1;
    if (lf.lfWidth != 0) {
        // An unscaled probe with an em of 1000 gives the natural average width. If it is 500, an
        // em of 100 is naturally 50 wide, and a requested width of 30 gives a scale of 0.6.
        RealizedFont probe(file, index, 1000, 1, 0);
        if (probe.valid() && probe.avgCharWidth > 0)
            xScale = std::clamp(std::fabs(lf.lfWidth * logToDevX) / (em * probe.avgCharWidth / 1000.0), 0.01, 100.0);
    }
    // Escapement is in tenths of a degree: 900 is a quarter turn.
    double esc = lf.lfEscapement / 10.0 * std::numbers::pi / 180.0;
    // The em is rounded to 1/64 pixel and the scale to 1/4096, so requests that differ only by
    // floating-point noise share one font.
    auto key = std::make_tuple(file, index, std::lround(em * 64), std::lround(xScale * 4096), long{lf.lfEscapement});
    Fonts& f = fonts();
    {
        std::lock_guard g(f.lock);
        // An expired or absent entry gives null, and a font is made below.
        if (auto hit = f.realized[key].lock())
            return hit;
    }
    // Made without the cache lock, so a slow font does not hold up others. Two threads may each
    // make the same font; both work, and the later one stays in the cache.
    auto made = std::make_shared<RealizedFont>(file, index, em, xScale, esc);
    if (!made->valid())
        return nullptr;
    std::lock_guard g(f.lock);
    f.realized[key] = made;
    return made;
}

}  // namespace ps::gdi
