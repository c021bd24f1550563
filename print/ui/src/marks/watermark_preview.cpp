// The watermark page's preview: the page in miniature with the watermark drawn as the printed page
// would carry it, in outline where the page fills, and in greys for a black-and-white printer.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/text.h"
#include "driverui/page_marks.h"
#include "driverui/settings.h"
#include "bitmap_watermark.h"
#include "driverui/ui_language.h"
#include "watermark_geometry.h"
#include "watermark_text.h"

namespace driverui {

namespace {

constexpr COLORREF kFrame = 0x646464;
constexpr int kTileMargin = 3;

int previewFontTenths(int size, int dpiX)
{
    // Small sizes get fixed heights whatever the screen's resolution. Larger ones are scaled by
    // it: 36 at 96 dots per inch gives 1.17 * 95 / 96 * 36, cut to 41.
    if (size == 12) return 20;
    if (size < 25) return 33;
    double k = size == 36 ? 1.17 : size == 54 ? 1.31 : size > 199 ? 1.41 : 1.38;
    return static_cast<int>(std::floor(k * 95 / dpiX * size));
}

COLORREF previewTextColour(WatermarkData& wm)
{
    // The record is taken by reference because an unlisted switch value also blackens PageWMColor,
    // which the caller later uses for the pen.
    switch (wm.BrushSwitch) {
    case 0: return 0xC0C0C0;
    case 1: return 0x909090;
    case 2: return 0x606060;
    case 3: return 0x303030;
    default: wm.PageWMColor = 0; return 0;
    }
}

// The plain average of the three channels is copied into each of them: pure red gives 255 / 3 =
// 85, so 0x555555.
COLORREF grey(COLORREF c) { return ((GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3) * 0x010101; }

// The composed text cut to its middle where the preview has no room for it.
std::u16string previewText(std::u16string text, int size)
{
    // Equal amounts are dropped from both ends: 100 characters at size 300 keep 32, starting at
    // index 34.
    if (text.size() > 64 && size > 200) text = text.substr((text.size() - 32) / 2, 32);
    else if (text.size() > 20 && size > 900) text = text.substr((text.size() - 20) / 2, 20);
    return text;
}

void drawPreviewBitmap(HDC dc, const RECT& page, const WatermarkData& wm, bool colour)
{
    if (wm.PageWMScale <= 1) return;
    auto bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, wm.PageWMFileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) return;
    BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), bm.bmWidth, bm.bmHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Bitmap rows are padded to four bytes, so a width of 5 needs 15 bytes and takes 16. Clamping
    // at 0 keeps a negative width from turning into a huge unsigned size.
    size_t stride = (static_cast<size_t>(std::max<LONG>(bm.bmWidth, 0)) * 3 + 3) & ~size_t(3);
    std::vector<BYTE> rows(stride * static_cast<size_t>(std::max<LONG>(bm.bmHeight, 0)));
    HDC memory = CreateCompatibleDC(nullptr);
    // The positive height in the header asks for rows stored bottom-up, and the 24-bit format
    // makes the system convert other depths. The source offset used for drawing depends on this
    // row order.
    int lines = bm.bmWidth > 0 ? GetDIBits(memory, bitmap, 0, static_cast<UINT>(bm.bmHeight), rows.data(), &info, DIB_RGB_COLORS) : 0;
    DeleteDC(memory);
    DeleteObject(bitmap);
    // A partly read picture is not drawn. The bitmap and the memory DC are already released, so
    // leaving here leaks neither.
    if (lines != bm.bmHeight) return;
    if (!colour)
        for (size_t i = 0; i + 2 < rows.size(); i += 3) {
            BYTE v = static_cast<BYTE>((155 * rows[i + 1] + 27 * rows[i + 2] + 74 * rows[i]) / 256);
            rows[i] = rows[i + 1] = rows[i + 2] = v;
        }
    if (wm.PageWMTransparent) LightenBitmapGamma(rows.data(), rows.size());
    const LONG P = page.right - page.left, Q = page.bottom - page.top;
    const LONG longer = std::max(P + 1, Q + 1);
    // The preview is a screen picture: its bitmap is scaled as at 96 dots per inch.
    SIZE drawn{marks::DrawnSize(longer, bm.bmWidth, 96, wm.PageWMScale), marks::DrawnSize(longer, bm.bmHeight, 96, wm.PageWMScale)};
    auto fitted = marks::FitBitmapRect(page, drawn, SIZE{bm.bmWidth, bm.bmHeight}, wm.PageWMPosition ? wm.PageWMPosition : 5);
    if (!fitted) return;
    SetStretchBltMode(dc, STRETCH_DELETESCANS);
    const RECT& d = fitted->dst;
    const RECT& s = fitted->src;
    // The source offset counts from the bottom because the rows are bottom-up: with a height of
    // 100 and s.bottom at 60 it is 40. SRCAND lets white pixels leave the page beneath as it was,
    // while SRCCOPY covers it.
    StretchDIBits(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, bm.bmHeight - s.bottom, s.right - s.left,
                  s.bottom - s.top, rows.data(), &info, DIB_RGB_COLORS, wm.PageWMTransparent ? SRCAND : SRCCOPY);
}

}  // namespace

void LightenBitmapGamma(BYTE* pixels, size_t bytes)
{
    // The table is built on the first call and reused. The exponent below 1 lifts the middle tones
    // and keeps both ends: 0 stays 0, 128 becomes 205 and 255 stays 255.
    static const std::array<BYTE, 256> table = [] {
        std::array<BYTE, 256> t{};
        for (int v = 0; v < 256; ++v) t[v] = static_cast<BYTE>(255 * std::pow(v / 255.0, 0.3125));
        return t;
    }();
    for (size_t i = 0; i < bytes; ++i) pixels[i] = table[pixels[i]];
}

void PaintWatermarkPreview(HDC dc, const RECT& client, LONG orientation, bool colour, const WatermarkData& record,
                           const WCHAR* printerName)
{
    // The colours are changed further down, so the work is done on a copy and the caller's record
    // keeps its values.
    WatermarkData wm = record;
    if (RightToLeftUi()) SetLayout(dc, LAYOUT_RTL);
    RECT frame{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    HBRUSH frameBrush = CreateSolidBrush(kFrame);
    FillRect(dc, &frame, frameBrush);
    DeleteObject(frameBrush);
    // The white page is laid one pixel inside the grey fill, and the strip left showing is the
    // border.
    RECT page{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    FillRect(dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (wm.PageWMFlag == 0) return;
    // From here on every exit must restore this state, or the clip region would stay on the
    // caller's DC.
    int savedDc = SaveDC(dc);
    IntersectClipRect(dc, page.left, page.top, page.right, page.bottom);
    if (!colour) wm.PageWMColor = grey(wm.PageWMColor);
    if (wm.PageWMFlag == 2) {
        drawPreviewBitmap(dc, page, wm, colour);
        RestoreDC(dc, savedDc);
        return;
    }
    std::u16string text = previewText(marks::ComposeWatermarkText(wm, 1, printerName, ProcessUiResources()), wm.PageWMSize);
    // This exit comes before the font and pen exist, so only the DC state needs undoing.
    if (text.empty()) {
        RestoreDC(dc, savedDc);
        return;
    }
    // Must run before the pen is created, since it may reset PageWMColor.
    COLORREF textColour = previewTextColour(wm);
    const int angle = marks::WatermarkEscapement(wm.PageWMAngle);
    UINT style = (wm.PageWMBold ? kFontBold : 0) | (wm.PageWMItalic ? kFontItalic : 0);
    HFONT font = CreateWatermarkFont(dc, wm.PageWMTypeface, previewFontTenths(wm.PageWMSize, GetDeviceCaps(dc, LOGPIXELSX)),
                                     style, angle);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColour);
    SIZE extent{};
    // The extent is measured as if the text were level, even though the font is turned. LayOut
    // does the turning afterwards.
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    marks::TextLayout l;
    l.w = extent.cx;
    l.h = extent.cy;
    // Both pads are taken from the extent before it grows, with whole division: a width of 100
    // gets 7 and becomes 107.
    if (wm.PageWMItalic && wm.PageWMSize > 24) {
        // The preview widens italics without rounding.
        l.pads = marks::Pads{l.w / 14, l.h / 14};
        l.w += l.pads.px;
        l.h += l.pads.py;
    }
    l.angle = angle;
    l.border = wm.PageWMBorder;
    l.textChars = ps::wlen(wm.PageWMText);
    l.points = wm.PageWMSize;
    marks::LayOut(l);
    // The preview has its own ring size, judged by the composed text, so LayOut's diameter is
    // replaced. A longer side of 96 gives 112 up to three characters and 102 beyond. The tile must
    // follow D, or repeated rings would be spaced wrongly.
    if (l.border == 1) {
        LONG longer = std::max(l.w, l.h);
        l.D = longer + longer / (text.size() <= 3 ? 6 : 16);
        l.tileW = l.tileH = l.D;
    }
    // The printed thickness is far too large for the miniature. It can be replaced after LayOut
    // because the frame box and the tile do not depend on it; TilePlace then uses it as the page
    // margin. Size 250 gives 3.
    l.t = l.t0 = l.border ? std::max<LONG>(1, static_cast<LONG>(std::lround(wm.PageWMSize / 100.0))) : 1;
    const LONG P = page.right - page.left, Q = page.bottom - page.top;
    int penWidth = wm.PageWMSize > 100 ? wm.PageWMSize / 100 : 1;
    HPEN pen = CreatePen(PS_SOLID, penWidth, wm.PageWMTransparent ? textColour : wm.PageWMColor);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The outline is drawn after the text, so a filled shape would cover it.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    LONG columns = 1, rows = 1;
    POINT start = marks::TilePlace(l, wm.PageWMPosition, P, Q);
    // The size test guards the divisions. One extra column and row cover the remainder: a page 100
    // wide with tiles of 30 gets 4 columns, and the clip cuts off the overhang.
    if (wm.PageWMRepeat && l.tileW > 0 && l.tileH > 0) {
        columns = P / l.tileW + 1;
        rows = Q / l.tileH + 1;
        // Repeating ignores the chosen position. For downward text x is the right edge, so the
        // first column starts one tile further in.
        start = POINT{kTileMargin + (angle > 900 ? l.tileW : 0), kTileMargin};
    }
    UINT options = ETO_CLIPPED | (RightToLeftUi() ? ETO_RTLREADING : 0);
    for (LONG c = 0; c < columns; ++c)
        for (LONG r = 0; r < rows; ++r) {
            LONG x = page.left + start.x + c * l.tileW, y = page.top + start.y + r * l.tileH;
            POINT origin = marks::TextOrigin(l, x, y);
            ExtTextOutW(dc, origin.x, origin.y, options, &page, text.c_str(), static_cast<UINT>(text.size()), nullptr);
            if (l.border == 1) {
                LONG left = angle > 900 ? x - l.D : x;
                Ellipse(dc, left, y, left + l.D, y + l.D);
            } else if (l.border == 2) {
                // The signed sine and cosine are needed here, as the absolute ones in the layout
                // lose the direction. At 900 the corner (bw, 0) moves to about (0, -bw), which is
                // straight up on the screen.
                double radians = angle * 3.14159 / 1800, sine = std::sin(radians), cosine = std::cos(radians);
                POINT corners[4] = {{0, 0}, {l.bw, 0}, {l.bw, l.bh}, {0, l.bh}};
                for (POINT& p : corners) {
                    double px = p.x * cosine + p.y * sine, py = -p.x * sine + p.y * cosine;
                    p = POINT{static_cast<LONG>(std::lround(px)), static_cast<LONG>(std::lround(py))};
                }
                LONG minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y;
                for (const POINT& p : corners) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y);
                // The turned corners are moved so that their bounding box meets the tile: by its
                // right edge for downward text, else by its left, and by its top in both cases.
                LONG dx = angle > 900 ? x - maxX : x - minX, dy = y - minY;
                for (POINT& p : corners) p.x += dx, p.y += dy;
                Polygon(dc, corners, 4);
            }
        }
    // The old objects go back first, because GDI does not properly delete a pen or font that is
    // still selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(pen);
    DeleteObject(font);
    RestoreDC(dc, savedDc);
    (void)orientation;
}

}  // namespace driverui
