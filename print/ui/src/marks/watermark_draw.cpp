// The text watermark on the printer DC: the font, the text as a filled path and its ring or frame,
// tile by tile, between the driver's watermark escapes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "driverui/page_marks.h"
#include "driverui/printer_escapes.h"
#include "driverui/settings.h"
#include "watermark_geometry.h"
#include "watermark_text.h"

namespace driverui {

namespace {

using marks::TextLayout;

// Draws a page's watermark between the driver's start and stop escapes, with settings that also
// come from the driver through escapes. A bitmap goes to DrawBitmapWatermark; a text is composed,
// measured in its turned font, laid out and drawn once or tile by tile. In each pass the text is
// recorded as a path and filled, then its ring or frame, if it has one, as a second path, with a
// tile escape ahead of each step. Two scope classes put back the DC state and the font; brush, pen
// and extents are put back by hand.
int escape(HDC dc, int code, int inSize = 0, const void* in = nullptr, int outSize = 0, void* out = nullptr)
{
    return ExtEscape(dc, code, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
}

void sendTile(HDC dc, bool withPayload, const WatermarkTile& tile)
{
    if (!withPayload) {
        escape(dc, WATERMARKTILE);
        return;
    }
    auto bytes = tile.bytes();
    escape(dc, WATERMARKTILE, static_cast<int>(bytes.size()), bytes.data());
}

// The five greys of the watermark page's palette each have a name in the debug output.
void traceBrushColour(COLORREF colour)
{
    switch (colour & 0xFFFFFF) {
    case 0x0D0D0D: OutputDebugStringA("#watermark-0x0d0d0d-zuinong\n"); break;
    case 0x323232: OutputDebugStringA("#watermark-0x323232-jiaonong\n"); break;
    case 0x575757: OutputDebugStringA("#watermark-0x575757-putong\n"); break;
    case 0x7C7C7C: OutputDebugStringA("#watermark-0x7c7c7c-jiaodan\n"); break;
    case 0xA1A1A1: OutputDebugStringA("#watermark-0xa1a1a1-zuidan\n"); break;
    default: OutputDebugStringA("#watermark-moren\n"); break;
    }
}

HBRUSH watermarkBrush(const WatermarkData& wm)
{
    // Both branches make a solid brush of the same colour; only the second also names it in the
    // debug output. The caller deletes the brush.
    if (wm.BrushSwitch < 0) {
        LOGBRUSH lb{BS_SOLID, wm.PageWMColor, 0};
        return CreateBrushIndirect(&lb);
    }
    traceBrushColour(wm.PageWMColor);
    return CreateSolidBrush(wm.PageWMColor);
}

// The DC state the watermark changes, put back when it is done.
class SavedDcState {
public:
    // Besides saving, this moves both origins to 0. The extents are not held here: DrawWatermark
    // saves and restores them itself.
    explicit SavedDcState(HDC dc) : dc_(dc)
    {
        SetWindowOrgEx(dc, 0, 0, &windowOrg_);
        SetViewportOrgEx(dc, 0, 0, &viewportOrg_);
        bkMode_ = GetBkMode(dc);
        bkColour_ = GetBkColor(dc);
        textColour_ = GetTextColor(dc);
        align_ = GetTextAlign(dc);
        fillMode_ = GetPolyFillMode(dc);
    }
    ~SavedDcState()
    {
        SetWindowOrgEx(dc_, windowOrg_.x, windowOrg_.y, nullptr);
        SetViewportOrgEx(dc_, viewportOrg_.x, viewportOrg_.y, nullptr);
        SetBkMode(dc_, bkMode_);
        SetBkColor(dc_, bkColour_);
        SetTextColor(dc_, textColour_);
        SetTextAlign(dc_, align_);
        SetPolyFillMode(dc_, fillMode_);
    }
    SavedDcState(const SavedDcState&) = delete;
    SavedDcState& operator=(const SavedDcState&) = delete;

private:
    HDC dc_;
    POINT windowOrg_{}, viewportOrg_{};
    int bkMode_, fillMode_;
    COLORREF bkColour_, textColour_;
    UINT align_;
};

// A GDI object selected into a DC for a scope, deleted afterwards.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~Selected()
    {
        // The old object goes back first, since a GDI object must not be deleted while it is
        // selected. A null object, from a failed creation, is neither selected nor deleted.
        if (old_) SelectObject(dc_, old_);
        if (object_) DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_, old_;
};

int firstCharset(HDC dc, const WCHAR* face)
{
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // The face name array holds 32 characters; cutting at 31 leaves the zeroed last one as
    // terminator.
    std::u16string name(ps::wview(face).substr(0, 31));
    name.copy(lf.lfFaceName, name.size());
    // Stays the answer when the enumeration finds no such face.
    int charset = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &lf,
        [](const LOGFONTW* found, const TEXTMETRICW*, DWORD, LPARAM param) -> int {
            *reinterpret_cast<int*>(param) = found->lfCharSet;
            return 0;  // the first face is enough
        },
        reinterpret_cast<LPARAM>(&charset), 0);
    return charset;
}

}  // namespace

// The four corners of a rectangle turned by (sine, cosine) about `centre`.
void RotatePoints(POINT (&points)[4], double sine, double cosine, POINT centre)
{
    for (POINT& p : points) {
        // Both differences are taken before p.x is overwritten, as the new y needs the old x. With
        // sine 1 and cosine 0 about the origin, (10, 0) goes to (0, -10): a counterclockwise
        // quarter turn where y grows downwards.
        double dx = p.x - centre.x, dy = p.y - centre.y;
        p.x = centre.x + static_cast<LONG>(std::lround(dx * cosine + dy * sine));
        p.y = centre.y + static_cast<LONG>(std::lround(-dx * sine + dy * cosine));
    }
}

// The rectangle `corners` (turned) narrowed by `thickness` on every side: turned upright about its
// first corner, moved inwards, turned back.
void InsetRotatedRect(const POINT (&corners)[4], LONG thickness, double sine, double cosine, POINT (&inner)[4])
{
    std::copy(std::begin(corners), std::end(corners), inner);
    RotatePoints(inner, -sine, cosine, corners[0]);
    // Upright: corner 0 top left, 1 top right, 2 bottom right, 3 bottom left.
    inner[0].x += thickness, inner[0].y += thickness;
    inner[1].x -= thickness, inner[1].y += thickness;
    inner[2].x -= thickness, inner[2].y -= thickness;
    inner[3].x += thickness, inner[3].y -= thickness;
    // The pivot has to be the outer corner again; the inner one has moved by now and would shift
    // the result. Each turn rounds to whole units, so the inner corners can be slightly off.
    RotatePoints(inner, sine, cosine, corners[0]);
}

// A ring between two ellipses of the box widened and narrowed by half the thickness; filled in
// alternate mode, only the band between them is painted.
void DrawRing(HDC dc, POINT a, POINT b, LONG thickness)
{
    // The corners may come in any order: for angles past 90 degrees the caller passes b to the
    // left of a.
    RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // A box from 100 to 200 with a thickness of 10 gives ellipses over 95..205 and 105..195.
    LONG half = thickness / 2;
    Ellipse(dc, box.left - half, box.top - half, box.right + half, box.bottom + half);
    Ellipse(dc, box.left + half, box.top + half, box.right - half, box.bottom - half);
}

HFONT CreateWatermarkFont(HDC dc, const WCHAR* face, int tenths, UINT style, int escapement)
{
    LOGFONTW lf{};
    // The size is in tenths of a point, so y is in tenths of a pixel: 720 at 600 dpi gives 6000,
    // and the division by 10 below makes that a height of 600 when logical and device units are
    // equal.
    int y = static_cast<int>(static_cast<double>(tenths) * GetDeviceCaps(dc, LOGPIXELSY) / 72 + 0.5);
    POINT p[2] = {{0, 0}, {0, y}};
    DPtoLP(dc, p, 2);
    // The difference of two converted points cancels the DC's origin. The negative sign asks for
    // character height rather than cell height.
    lf.lfHeight = -static_cast<LONG>(std::floor(std::abs(p[1].y - p[0].y) / 10.0 + 0.5));
    lf.lfWidth = 0;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = (style & kFontBold) ? FW_BOLD : 0;
    lf.lfItalic = (style & kFontItalic) ? 1 : 0;
    lf.lfUnderline = (style & kFontUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style & kFontStrikeOut) ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(firstCharset(dc, face));
    lf.lfOutPrecision = 7;  // OUT_TT_ONLY_PRECIS
    std::u16string name(ps::wview(face).substr(0, 31));
    name.copy(lf.lfFaceName, name.size());
    return CreateFontIndirectW(&lf);
}

void DrawWatermark(HDC dc, const RECT& page, const WatermarkData& wm, LONG orientation, double scale, SIZE pageSize,
                   const WCHAR* printerName, const UiResources* resources)
{
    if (wm.PageWMFlag == 2) {
        // A bitmap is ordinary colour content for the driver, not watermark drawing.
        ExtEscape(dc, STOPWATERMARK, 0, nullptr, 0, nullptr);
        DrawBitmapWatermark(dc, page, wm);
        return;
    }
    LONG pageNumber = 0;
    if (wm.AutoText && wm.StampPageNumber)
        ExtEscape(dc, GETPAGENUMBER, 0, nullptr, sizeof pageNumber, reinterpret_cast<LPSTR>(&pageNumber));
    std::u16string text = marks::ComposeWatermarkText(wm, pageNumber, printerName, resources);
    if (text.empty()) return;

    const LONG P = pageSize.cx, Q = pageSize.cy;
    const int angle = marks::WatermarkEscapement(wm.PageWMAngle);
    UINT style = (wm.PageWMBold ? kFontBold : 0) | (wm.PageWMItalic ? kFontItalic : 0);
    // The font has to be selected before the text is measured. Being declared before the saved
    // state, it is destroyed after it.
    Selected font(dc, CreateWatermarkFont(dc, wm.PageWMTypeface, marks::WatermarkFontTenths(wm.PageWMSize, scale), style,
                                          angle));
    SavedDcState saved(dc);
    SIZE oldWindowExt{}, oldViewportExt{};
    // Window and viewport get the same extents, so the scale is 1 and the minus signs cancel.
    SetWindowExtEx(dc, P, -Q, &oldWindowExt);
    SetViewportExtEx(dc, P, -Q, &oldViewportExt);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, wm.PageWMColor);

    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    bool atOrigin = false;
    if (wm.PageWMRepeat) {
        // A repeated text must fit the driver's coordinate range: it loses a character at each end
        // until it does.
        while ((extent.cx > 24000 || extent.cy > 24000) && text.size() >= 2) {
            text = text.substr(1, text.size() - 2);
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            // Any cut also switches off the repeat below and puts the text at 0, 0. ABCDEF becomes
            // BCDE and then CD; a text of two characters becomes empty, which ends the loop.
            atOrigin = true;
        }
        if (atOrigin && orientation == 1 && !text.empty()) {
            text.erase(0, 1);
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        }
    }
    TextLayout l;
    l.w = extent.cx;
    l.h = extent.cy;
    if (wm.PageWMItalic) l.pads = marks::ItalicPads(l.w, l.h, P);
    l.angle = angle;
    l.border = wm.PageWMBorder;
    l.textChars = ps::wlen(wm.PageWMText);
    l.points = wm.PageWMSize;
    // The fields above are input and must be set first; the tile, ring and frame sizes used from
    // here on are read from l after this call.
    marks::LayOut(l);

    POINT place = atOrigin ? POINT{0, 0} : marks::TilePlace(l, wm.PageWMPosition, P, Q);
    LONG columns = 1, rows = 1;
    if (wm.PageWMRepeat && !atOrigin && l.tileW > 0 && l.tileH > 0) {
        // One more than fits, so the rest of the page is covered too: 5000 / 1200 + 1 = 5 columns.
        columns = P / l.tileW + 1;
        rows = Q / l.tileH + 1;
        // Angles are in tenths of a degree. Past 90 degrees the ring and frame extend to the left
        // of x, so the first tile starts one tile width further in.
        place = POINT{2 * l.t + (angle > 900 ? l.tileW : 0), l.t};
    }
    const bool payload = wm.PageWMRepeat != 0;
    const bool bordered = l.border == 1 || l.border == 2;
    HBRUSH brush = watermarkBrush(wm);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (LONG col = 0; col < columns; ++col) {
        for (LONG row = 0; row < rows; ++row) {
            LONG x = place.x + col * (payload ? l.tileW : 0), y = place.y + row * (payload ? l.tileH : 0);
            POINT origin = atOrigin ? POINT{0, 0} : marks::TextOrigin(l, x, y);
            WatermarkTile tile;
            tile.tileWidth = l.tileW;
            tile.tileHeight = l.tileH;
            tile.column = col;
            tile.row = row;
            // With t = 10, column 2 has a stepX of 30 for the text and 20 for the border tile
            // below.
            tile.stepX = bordered ? (col + 1) * l.t : 0;
            tile.stepY = bordered ? row * l.t + l.t : 0;
            sendTile(dc, payload, tile);
            if (wm.PageWMPosition == 10) {
                // 50 is the neutral value: with P = 5000, a PositionX of 75 moves the text by 25 *
                // 5000 / 100 = 1250.
                origin.x += (wm.PositionX - 50) * P / 100;
                origin.y += (wm.PositionY - 50) * (Q - l.tileH) / 100;
            }
            // Between BeginPath and EndPath the text is recorded as outlines instead of being
            // drawn, so the fill takes the brush and not the text colour.
            BeginPath(dc);
            ExtTextOutW(dc, origin.x, origin.y, ETO_OPAQUE, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
            EndPath(dc);
            // Set in every pass, because the border part leaves ALTERNATE behind. WINDING keeps
            // overlapping strokes of a glyph filled.
            SetPolyFillMode(dc, WINDING);
            FillPath(dc);

            WatermarkTile border = tile;
            border.stepX = col * l.t;
            border.stepY = row * l.t;
            border.step = l.t;
            // Goes out in every pass; without a border or without repeat it carries no data.
            sendTile(dc, payload && bordered, border);
            if (!bordered) continue;
            BeginPath(dc);
            if (l.border == 1) {
                LONG right = angle > 900 ? x - l.D : x + l.D;
                DrawRing(dc, POINT{x, y}, POINT{right, y + l.D}, l.t0);
            } else {
                // The frame's rectangle along the baseline, turned by the angle, its bounding box
                // starting at (x, y) (ending there on the left side for angles past 90 degrees).
                double radians = angle * 3.14159 / 1800, sine = std::sin(radians), cosine = std::cos(radians);
                POINT corners[4] = {{0, 0}, {l.bw, 0}, {l.bw, l.bh}, {0, l.bh}};
                RotatePoints(corners, sine, cosine, POINT{0, 0});
                LONG minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y;
                for (const POINT& p : corners) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y);
                // For a frame of 100 by 20 turned by 90 degrees the corners span x 0..20 and y
                // -100..0, so dy = y + 100 brings the top of the box to y.
                LONG dx = angle > 900 ? x - maxX : x - minX, dy = y - minY;
                for (POINT& p : corners) p.x += dx, p.y += dy;
                POINT inner[4];
                InsetRotatedRect(corners, l.t0, sine, cosine, inner);
                Polygon(dc, corners, 4);
                Polygon(dc, inner, 4);
            }
            EndPath(dc);
            SetPolyFillMode(dc, ALTERNATE);
            FillPath(dc);
        }
    }
    SelectObject(dc, oldPen);
    // The brush must leave the DC before it is deleted; the stock pen is not deleted at all.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SetWindowExtEx(dc, oldWindowExt.cx, oldWindowExt.cy, nullptr);
    SetViewportExtEx(dc, oldViewportExt.cx, oldViewportExt.cy, nullptr);
}

void DrawPageWatermark(HDC dc, const WCHAR* printerName)
{
    RECT page{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    // Zeroed first: if the driver fills nothing in, PageWMIndex stays 0 and no watermark is drawn.
    WatermarkData wm{};
    ExtEscape(dc, GETWATERMARKDATA, 0, nullptr, sizeof wm, reinterpret_cast<LPSTR>(&wm));
    LONG orientation = 0, skip = 0;
    ExtEscape(dc, GETORIENTATION, 0, nullptr, sizeof orientation, reinterpret_cast<LPSTR>(&orientation));
    ExtEscape(dc, GETWATERMARKSKIP, 0, nullptr, sizeof skip, reinterpret_cast<LPSTR>(&skip));
    if (wm.PageWMIndex == 0 || skip != 0) return;
    ExtEscape(dc, STARTWATERMARK, 0, nullptr, 0, nullptr);
    DrawWatermark(dc, page, wm, orientation, 1.0, SIZE{page.right, page.bottom}, printerName, ProcessUiResources());
    ExtEscape(dc, STOPWATERMARK, 0, nullptr, 0, nullptr);
}

void CopySubstring(WCHAR* out, size_t capacity, std::u16string_view text, size_t first, size_t count)
{
    if (!out || capacity == 0) return;
    // A start past the end gives an empty string. With a capacity of 4, ABCDEF from 2 for 10
    // characters gives CDE, as one place is kept for the terminator.
    std::u16string_view part = first < text.size() ? text.substr(first, count) : std::u16string_view();
    size_t n = std::min(part.size(), capacity - 1);
    part.copy(out, n);
    out[n] = u'\0';
}

}  // namespace driverui
