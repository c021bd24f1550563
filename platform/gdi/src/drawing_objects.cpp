// Creation, selection and deletion of pens, brushes, fonts and bitmaps; stock objects; GetObjectW.
#include "drawing_objects.h"

#include <cstring>
#include <mutex>

#include "base/errors.h"
#include "dc.h"
#include "region.h"

namespace ps::gdi {

// Indexed directly by the HS_ value stored in Brush::hatch, so the row order must follow those
// constants. CreateHatchBrush refuses values outside HS_HORIZONTAL to HS_DIAGCROSS, which keeps a
// brush made there within the six rows.
const BYTE kHatchPatterns[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

namespace {

// Accepts any shared GDI object and returns the untyped handle, which the creating functions cast
// to HPEN, HBRUSH or HFONT. Fill in the object before the call, because its handle can be looked
// up from then on.
template <class T>
HGDIOBJ publish(std::shared_ptr<T> object)
{
    return insertObject(std::move(object));
}

// Builds the stock objects together on the first request and hands out the same handles
// afterwards. The cached handles stay valid because DeleteObject leaves objects marked stock in
// place.
HGDIOBJ stockObject(int i)
{
    static HGDIOBJ stock[20] = {};
    static std::once_flag once;
    // Concurrent first callers wait here until the table is complete, so none of them can read a
    // half-filled one.
    std::call_once(once, [] {
        auto brush = [](UINT style, COLORREF c) {
            auto b = std::make_shared<Brush>();
            b->style = style;
            b->color = c;
            b->stock = true;
            return publish(b);
        };
        auto pen = [](DWORD style, COLORREF c) {
            auto p = std::make_shared<Pen>(false);
            p->style = style;
            p->color = c;
            p->stock = true;
            return publish(p);
        };
        auto font = [](const char16_t* face, BYTE pitch) {
            LOGFONTW lf{};
            // A negative height asks for a character height of 16 units; a positive one would mean
            // the cell height, including internal leading.
            lf.lfHeight = -16;
            lf.lfWeight = FW_NORMAL;
            lf.lfPitchAndFamily = pitch;
            // Copies the name without its terminator; the zero-initialised LOGFONTW supplies it.
            // The factor 2 turns UTF-16 units into bytes.
            std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
            auto f = std::make_shared<FontObject>(lf);
            f->stock = true;
            return publish(f);
        };
        stock[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
        stock[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
        stock[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
        stock[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
        stock[BLACK_BRUSH] = brush(BS_SOLID, 0);
        stock[NULL_BRUSH] = brush(BS_NULL, 0);
        stock[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
        stock[BLACK_PEN] = pen(PS_SOLID, 0);
        stock[NULL_PEN] = pen(PS_NULL, 0);
        stock[ANSI_FIXED_FONT] = font(u"Courier New", FIXED_PITCH | FF_MODERN);
        stock[ANSI_VAR_FONT] = font(u"Arial", VARIABLE_PITCH | FF_SWISS);
        stock[SYSTEM_FONT] = font(u"Arial", VARIABLE_PITCH | FF_SWISS);
        stock[DEFAULT_GUI_FONT] = font(u"Arial", VARIABLE_PITCH | FF_SWISS);
        stock[DC_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
        stock[DC_PEN] = pen(PS_SOLID, 0);
    });
    // Slots not filled above, such as 9, stay null just as out-of-range indices give null, and
    // GetStockObject reports both as ERROR_INVALID_PARAMETER.
    return (i >= 0 && i < 20) ? stock[i] : nullptr;
}

}  // namespace

}  // namespace ps::gdi

using namespace ps::gdi;

extern "C" {

HGDIOBJ GetStockObject(int i)
{
    HGDIOBJ h = stockObject(i);
    return h ? h : ps::fail<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    // PS_INSIDEFRAME is the highest style accepted here, so PS_USERSTYLE and PS_ALTERNATE are left
    // to ExtCreatePen.
    if ((iStyle & PS_STYLE_MASK) > static_cast<int>(PS_INSIDEFRAME))
        return ps::fail<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
    auto p = std::make_shared<Pen>(false);
    p->style = static_cast<DWORD>(iStyle) & PS_STYLE_MASK;
    p->width = cWidth < 0 ? 0 : cWidth;
    // Pen::geometric() treats any width above 1 as geometric. PS_DASH with width 5 is therefore
    // stored as 1 and stays cosmetic, while PS_SOLID keeps its 5 and is widened.
    if (p->width > 1 && p->dash() != PS_SOLID && p->dash() != PS_INSIDEFRAME && p->dash() != PS_NULL)
        p->width = 1;  // styled cosmetic pens are always one pixel wide
    // Keeps the red, green and blue bytes and drops the top byte, where a COLORREF can carry
    // palette flags: 0x020000FF becomes 0x0000FF.
    p->color = color & 0xFFFFFF;
    return static_cast<HPEN>(publish(p));
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle)
{
    bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    DWORD dash = iPenStyle & PS_STYLE_MASK;
    // A cosmetic pen must have width 1, and PS_ALTERNATE exists only for cosmetic pens.
    // PS_USERSTYLE needs 1 to 16 lengths and a non-null array; other styles must pass a count of
    // 0. A cosmetic PS_USERSTYLE pen of width 1 with lengths {4, 2} and count 2 passes.
    if (!plbrush || (!geometric && cWidth != 1) || dash > PS_ALTERNATE || (dash == PS_ALTERNATE && geometric) ||
        (dash == PS_USERSTYLE && (cStyle == 0 || cStyle > 16 || !pstyle)) || (dash != PS_USERSTYLE && cStyle != 0))
        return ps::fail<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
    auto p = std::make_shared<Pen>(true);
    // Stores the whole style word, unlike CreatePen, because Pen::geometric() reads the type bits
    // from it.
    p->style = iPenStyle;
    p->width = static_cast<int>(cWidth);
    p->color = plbrush->lbColor & 0xFFFFFF;
    // The lengths are copied, so the caller's array need not outlive the call.
    if (dash == PS_USERSTYLE)
        p->userStyle.assign(pstyle, pstyle + cStyle);
    return static_cast<HPEN>(publish(p));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return ps::fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    // The meaning of lbHatch depends on the style: a hatch index, a bitmap handle or the address
    // of a packed DIB. For BS_DIBPATTERNPT, lbColor holds the colour usage instead of a colour.
    // BS_NULL returns the shared stock brush, so deleting that handle has no effect.
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor);
    default: return ps::fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    }
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto b = std::make_shared<Brush>();
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(publish(b));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color)
{
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS)
        return ps::fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->hatch = iHatch;
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(publish(b));
}

HBRUSH CreatePatternBrush(HBITMAP hbm)
{
    auto bm = lookupAs<Bitmap>(hbm);
    if (!bm)
        return ps::fail<HBRUSH>(nullptr, ERROR_INVALID_HANDLE);
    // Held until the function returns, so it spans both the flush and the row copy. The flush has
    // to come before the rows are read.
    PixelLocks hold{bm.get()};
    bm->flush();
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    // The brush keeps its own copy: the application may change or delete the bitmap afterwards.
    auto copy = std::make_shared<Bitmap>(bm->width(), bm->height(), bm->bpp(), bm->topDown());
    // Copies row by row, limited to the shorter stride, so differing row padding cannot overrun
    // either bitmap.
    for (int y = 0; y < bm->height(); ++y)
        std::memcpy(copy->row(y), bm->row(y), std::min(copy->stride(), bm->stride()));
    copy->colors = bm->colors;
    std::copy(bm->masks, bm->masks + 3, copy->masks);
    b->pattern = copy;
    return static_cast<HBRUSH>(publish(b));
}

HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT iUsage)
{
    if (!packed || iUsage != DIB_RGB_COLORS)
        return ps::fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    auto* info = static_cast<const BITMAPINFO*>(packed);
    DWORD error;
    // In a packed DIB the pixels directly follow the header data, so dibHeaderBytes gives their
    // offset. The error variable is read only when no bitmap comes back, and bitmapFromDib must
    // set it in that case.
    auto bm = bitmapFromDib(info, static_cast<const BYTE*>(packed) + dibHeaderBytes(info->bmiHeader), &error);
    if (!bm)
        return ps::fail<HBRUSH>(nullptr, error);
    auto b = std::make_shared<Brush>();
    // This style also keeps Brush::monochromePattern() false for a 1-bit DIB, since that test
    // requires BS_PATTERN.
    b->style = BS_DIBPATTERNPT;
    b->pattern = bm;
    return static_cast<HBRUSH>(publish(b));
}

HFONT CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (!lplf)
        return ps::fail<HFONT>(nullptr, ERROR_INVALID_PARAMETER);
    return static_cast<HFONT>(publish(std::make_shared<FontObject>(*lplf)));
}

// Drops the handle, not necessarily the object: a DC that has it selected holds its own shared_ptr
// in DcState and can go on drawing with it. DCs are refused because they end through DeleteDC,
// where the surface gets its deleting() call first.
BOOL DeleteObject(HGDIOBJ ho)
{
    auto obj = lookupObject(ho);
    if (!obj || obj->kind() == ObjectKind::Dc || obj->kind() == ObjectKind::MemoryDc)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // Reports success without removing anything, so the handles cached by stockObject survive.
    if (obj->stock)
        return TRUE;
    removeObject(ho);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ h)
{
    auto obj = lookupObject(h);
    if (!obj)
        return ps::fail<DWORD>(0, ERROR_INVALID_HANDLE);
    // With no default label, a compiler can warn when a new ObjectKind is not handled. Such a kind
    // would return 0 without setting an error.
    switch (obj->kind()) {
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::ExtPen: return OBJ_EXTPEN;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Region: return OBJ_REGION;
    case ObjectKind::Dc: return OBJ_DC;
    case ObjectKind::MemoryDc: return OBJ_MEMDC;
    }
    return 0;
}

int GetObjectW(HGDIOBJ h, int c, LPVOID pv)
{
    auto obj = lookupObject(h);
    if (!obj)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    // Shared size rules for the records below: a null buffer asks for the full size, otherwise at
    // most c bytes are copied and that count is returned. With c = 8 a larger record is cut to its
    // first 8 bytes; zero or negative c copies nothing and returns 0.
    auto give = [&](const void* rec, int size) {
        if (!pv)
            return size;
        int n = std::min(c, size);
        if (n <= 0)
            return 0;
        std::memcpy(pv, rec, n);
        return n;
    };
    // Both pen kinds share the Pen class, so the cast alone cannot tell them apart; kind() picks
    // between LOGPEN and EXTLOGPEN.
    if (auto p = std::dynamic_pointer_cast<Pen>(obj)) {
        if (obj->kind() == ObjectKind::Pen) {
            LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
            return give(&lp, sizeof lp);
        }
        EXTLOGPEN ep{};
        ep.elpPenStyle = p->style;
        ep.elpWidth = p->width;
        ep.elpColor = p->color;
        return give(&ep, offsetof(EXTLOGPEN, elpStyleEntry));
    }
    if (auto b = std::dynamic_pointer_cast<Brush>(obj)) {
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        return give(&lb, sizeof lb);
    }
    if (auto f = std::dynamic_pointer_cast<FontObject>(obj))
        return give(&f->logfont, sizeof f->logfont);
    if (auto bm = std::dynamic_pointer_cast<Bitmap>(obj)) {
        // The pixel address is given only for a DIB section; other bitmaps report null.
        BITMAP b{0, bm->width(), bm->height(), ((bm->width() * bm->bpp() + 15) / 16) * 2, 1,
                 static_cast<WORD>(bm->bpp()), bm->dibSection ? bm->bits() : nullptr};
        return give(&b, sizeof b);
    }
    // Reached by valid handles that have no record here, such as regions and DCs.
    return ps::fail(0, ERROR_INVALID_HANDLE);
}

}  // extern "C"
