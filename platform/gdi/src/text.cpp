// Text calls: layout of a string into glyphs and device positions, metrics, extents and font families.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "dc.h"

using namespace ps::gdi;

namespace {

// Lays out a string on the DC: glyphs from the realised font, advances (or the caller's lpDx in
// logical units) along the escapement, the alignment applied to the reference point.
bool layout(Dc& dc, int x, int y, UINT options, const WCHAR* str, UINT count, const INT* dx, TextRun* run)
{
    auto font = dc.realizedFont();
    if (!font)
        return false;
    run->font = font;
    run->glyphIndexText = (options & ETO_GLYPH_INDEX) != 0;
    run->glyphs.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        if (run->glyphIndexText) {
            run->glyphs.push_back(str[i]);
        } else {
            char32_t ch = str[i];
            if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < count && str[i + 1] >= 0xDC00 && str[i + 1] < 0xE000) {
                ch = 0x10000 + ((ch - 0xD800) << 10) + (str[i + 1] - 0xDC00);
                ++i;
            }
            run->glyphs.push_back(font->glyphIndex(ch));
        }
    }
    if (!run->glyphIndexText)
        run->text.assign(str, str + count);
    double c = std::cos(font->escapement()), s = std::sin(font->escapement());
    // Advances along the baseline, in device pixels (26.6 accumulated, positions rounded).
    std::vector<double> advances;
    double total = 0;
    bool pdy = (options & ETO_PDY) != 0;
    for (size_t i = 0; i < run->glyphs.size(); ++i) {
        double a;
        if (dx)
            a = dx[pdy ? 2 * i : i] * std::fabs(dc.scaleX());
        else {
            GlyphEntry& g = font->glyph(run->glyphs[i]);
            a = std::hypot(static_cast<double>(g.advanceX), static_cast<double>(g.advanceY)) / 64.0;
        }
        advances.push_back(a);
        total += a;
    }
    if (font->fixedPitch() && !dx && !run->glyphs.empty())
        run->charInc = static_cast<ULONG>(std::lround(advances[0]));
    PointD ref = dc.toDeviceD(x, y);
    if (dc.state.textAlign & TA_UPDATECP)
        ref = dc.toDeviceD(dc.state.current.x, dc.state.current.y);
    double along = 0, across = 0;  // offset of the first glyph's origin from the reference point
    UINT h = dc.state.textAlign & 6, v = dc.state.textAlign & 24;
    bool rtl = (options & ETO_RTLREADING) || (dc.state.textAlign & TA_RTLREADING);
    if (h == TA_RIGHT)
        along = -total;
    else if (h == TA_CENTER)
        along = -total / 2;
    // TA_UPDATECP moves the current position this far along the baseline.
    double endAlong = along + total;
    // A mirrored layout reflects the whole run about its reference point: TA_LEFT puts the string's
    // right end there and the glyphs run leftwards from it, TA_RIGHT the other way round. The glyphs
    // keep their reading order; only a right-to-left reading lays them out reversed.
    if (dc.mirrored()) {
        along = -endAlong;
        endAlong = along;
    }
    if (v == TA_TOP)
        across = font->ascent;
    else if (v == TA_BOTTOM)
        across = -font->descent;
    // Baseline direction (c, −s) on the page; "down" from the baseline is (s, c).
    auto place = [&](double a, double d) { return PointD{ref.x + a * c + d * s, ref.y - a * s + d * c}; };
    double pen = along;
    run->positions.resize(run->glyphs.size());
    for (size_t i = 0; i < run->glyphs.size(); ++i) {
        size_t k = rtl ? run->glyphs.size() - 1 - i : i;  // right-to-left reading lays the string out reversed
        PointD p = place(pen, across);
        run->positions[k] = POINT{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
        pen += advances[k];
    }
    // The string's box: from the cell top to its bottom along the whole advance.
    PointD corners[4] = {place(along, across - font->ascent), place(along + total, across - font->ascent),
                         place(along, across + font->descent), place(along + total, across + font->descent)};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (PointD p : corners) {
        x0 = std::min(x0, p.x); y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x); y1 = std::max(y1, p.y);
    }
    run->background = RECT{static_cast<LONG>(std::floor(x0)), static_cast<LONG>(std::floor(y0)),
                           static_cast<LONG>(std::ceil(x1)), static_cast<LONG>(std::ceil(y1))};
    const LOGFONTW& lf = dc.state.font->logfont;
    auto bar = [&](double offset, double thickness) {
        PointD a = place(along, across + offset), b = place(along + total, across + offset + thickness);
        run->extras.push_back(normalizedRect(RECT{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                                                  static_cast<LONG>(std::lround(b.x)), static_cast<LONG>(std::lround(b.y))}));
    };
    if (lf.lfUnderline)
        bar(font->underlinePosition, font->underlineThickness);
    if (lf.lfStrikeOut)
        bar(-font->strikeoutPosition, font->underlineThickness);
    if (dc.state.textAlign & TA_UPDATECP) {
        PointD end = place(endAlong, 0);
        dc.state.current = dc.toLogical(POINT{static_cast<LONG>(std::lround(end.x)), static_cast<LONG>(std::lround(end.y))});
    }
    return true;
}

}  // namespace

extern "C" {

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (c > 0 && !lpString)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    TextRun run;
    if (!layout(*dc, x, y, options, lpString, c, lpDx, &run))
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (lprect && (options & ETO_OPAQUE))
        run.opaque = dc->toDeviceRect(*lprect);
    if (lprect && (options & ETO_CLIPPED))
        run.clipRect = dc->toDeviceRect(*lprect);
    if (dc->inPath) {
        for (size_t i = 0; i < run.glyphs.size(); ++i)
            dc->path.append(run.font->outline(run.glyphs[i], PointD{static_cast<double>(run.positions[i].x),
                                                                    static_cast<double>(run.positions[i].y)}));
        return TRUE;
    }
    PixelLocks hold{dc->state.bitmap.get()};
    return dc->surface->textOut(*dc, run) ? TRUE : FALSE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    if (c < 0)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!psizl || c < 0 || (c > 0 && !lpString))
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto font = dc->realizedFont();
    if (!font)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // The extent runs along the baseline: a turned font's advances are measured along its escapement,
    // as the text is laid out.
    double width = 0;
    for (int i = 0; i < c; ++i) {
        const GlyphEntry& g = font->glyph(font->glyphIndex(lpString[i]));
        width += std::hypot(static_cast<double>(g.advanceX), static_cast<double>(g.advanceY));
    }
    double w = width / 64.0 / std::fabs(dc->scaleX());
    double h = (font->ascent + font->descent) / std::fabs(dc->scaleY());
    *psizl = SIZE{static_cast<LONG>(std::lround(w)), static_cast<LONG>(std::lround(h))};
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    auto font = dc->realizedFont();
    if (!tm || !font)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    double sy = std::fabs(dc->scaleY()), sx = std::fabs(dc->scaleX());
    auto ly = [&](LONG v) { return static_cast<LONG>(std::lround(v / sy)); };
    auto lx = [&](LONG v) { return static_cast<LONG>(std::lround(v / sx)); };
    *tm = TEXTMETRICW{};
    tm->tmAscent = ly(font->ascent);
    tm->tmDescent = ly(font->descent);
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = ly(font->internalLeading);
    tm->tmExternalLeading = ly(font->externalLeading);
    tm->tmAveCharWidth = lx(font->avgCharWidth);
    tm->tmMaxCharWidth = lx(font->maxCharWidth);
    tm->tmWeight = font->weight;
    tm->tmDigitizedAspectX = dc->dpiX;
    tm->tmDigitizedAspectY = dc->dpiY;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = font->italic;
    tm->tmUnderlined = dc->state.font->logfont.lfUnderline;
    tm->tmStruckOut = dc->state.font->logfont.lfStrikeOut;
    // The platform's TMPF_FIXED_PITCH bit is set for variable-pitch fonts.
    tm->tmPitchAndFamily = static_cast<BYTE>((font->fixedPitch() ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD)
{
    auto dc = lookupDc(hdc);
    if (!dc || !lpLogfont || !lpProc)
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    std::u16string want(lpLogfont->lfFaceName,
                        std::find(lpLogfont->lfFaceName, lpLogfont->lfFaceName + LF_FACESIZE, u'\0'));
    int last = 1;
    for (const std::u16string& family : fontFamilies()) {
        if (!want.empty() && want != family)
            continue;
        ENUMLOGFONTEXW elf{};
        elf.elfLogFont.lfHeight = -16;
        elf.elfLogFont.lfWeight = FW_NORMAL;
        elf.elfLogFont.lfCharSet = ANSI_CHARSET;
        size_t n = std::min<size_t>(family.size(), LF_FACESIZE - 1);
        std::memcpy(elf.elfLogFont.lfFaceName, family.data(), n * 2);
        std::memcpy(elf.elfFullName, family.data(), n * 2);
        NEWTEXTMETRICEXW ntm{};
        ntm.ntmTm.tm.tmWeight = FW_NORMAL;
        ntm.ntmTm.ntmSizeEM = 2048;
        last = lpProc(&elf.elfLogFont, &ntm.ntmTm.tm, TRUETYPE_FONTTYPE, lParam);
        if (!last)
            break;
    }
    return last;
}

}  // extern "C"
