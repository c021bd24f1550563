// The bitmap watermark: a 24-bit bitmap file at its physical size (scaled) on the page, placed on the
// 3 x 3 grid or repeated over the page.
#include "bitmap_watermark.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/endian.h"
#include "driverui/page_marks.h"
#include "driverui/printer_escapes.h"
#include "fs/files.h"

namespace driverui {

namespace marks {

// Draws a bitmap file as a page watermark at its physical size times a percentage. The file is
// loaded and read into 24-bit rows, its resolution is taken from the file headers, and the two
// together give a size in device pixels. A single mark is centred, clipped and moved to its place
// on the grid. A repeated one is stretched over the page tile by tile, with an escape telling the
// driver about each tile before its pixels arrive.
int DotsPerInch(LONG pixelsPerMetre)
{
    // The integer division drops the fraction first: 3780 gives 37, then 37 * 2.54 + 0.5 = 94.48,
    // so 94. In the same way 11811 gives 118 and then 300.
    int dpi = static_cast<int>(std::floor(pixelsPerMetre / 100) * 2.54 + 0.5);
    return dpi > 0 ? dpi : 96;
}

LONG DrawnSize(LONG longerSide, LONG pixels, int dpi, int scale)
{
    // 64-bit: an A3 page at 600 dpi and a large bitmap overflow 32 bits long before the division.
    int64_t numerator = static_cast<int64_t>(longerSide) * (pixels + 1) * 254 * scale;
    // 254 / 297000 joins 25.4 mm to the inch, the 297 mm side and the per cent. With a longer side
    // of 7016, 299 pixels, 300 dpi and a scale of 100 the quotient is 600: one inch of bitmap
    // becomes one inch of a 600 dpi page.
    int64_t denominator = static_cast<int64_t>(dpi) * 297000;
    return denominator > 0 ? static_cast<LONG>(numerator / denominator) : 0;
}

std::optional<FittedRect> FitBitmapRect(const RECT& page, SIZE drawn, SIZE bitmap, int position)
{
    if (drawn.cx <= 0 || drawn.cy <= 0 || bitmap.cx <= 0 || bitmap.cy <= 0 || position < 1 || position > 9)
        return std::nullopt;
    const LONG P = page.right - page.left, Q = page.bottom - page.top;
    FittedRect f;
    // Centred, then clipped to the page; the source loses the same share of its side.
    LONG left = page.left + (P - drawn.cx) / 2, top = page.top + (Q - drawn.cy) / 2;
    f.dst = RECT{std::max(left, page.left), std::max(top, page.top), std::min(left + drawn.cx, page.right),
                 std::min(top + drawn.cy, page.bottom)};
    double sx = static_cast<double>(bitmap.cx) / drawn.cx, sy = static_cast<double>(bitmap.cy) / drawn.cy;
    // Worked out before the move to the grid place, since the cut is measured from the centred
    // position. On a page 1000 wide, a drawn width of 1200 from 600 pixels starts at -100 and is
    // cut to 0..1000, so the source runs from 50 to 550. The 0.005 keeps a product just below a
    // whole number from losing a pixel.
    f.src = RECT{static_cast<LONG>((f.dst.left - left) * sx + 0.005), static_cast<LONG>((f.dst.top - top) * sy + 0.005),
                 static_cast<LONG>((f.dst.right - left) * sx + 0.005), static_cast<LONG>((f.dst.bottom - top) * sy + 0.005)};
    f.src.right = std::min(f.src.right, bitmap.cx);
    f.src.bottom = std::min(f.src.bottom, bitmap.cy);
    const LONG w = f.dst.right - f.dst.left, h = f.dst.bottom - f.dst.top;
    // Position 6 gives column 2 and row 1: right edge, middle height.
    const int column = (position - 1) % 3, row = (position - 1) / 3;
    LONG x = column == 0 ? page.left : column == 1 ? page.left + (P - w) / 2 : page.right - w;
    LONG y = row == 0 ? page.top : row == 1 ? page.top + (Q - h) / 2 : page.bottom - h;
    f.dst = RECT{x, y, x + w, y + h};
    if (w <= 0 || h <= 0) return std::nullopt;
    return f;
}

}  // namespace marks

namespace {

// The file's own pixels per metre, read from its headers (the bitmap handle does not keep them).
bool filePixelsPerMetre(const WCHAR* file, LONG& x, LONG& y)
{
    HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BYTE headers[54] = {};
    DWORD read = 0;
    BOOL ok = ReadFile(h, headers, sizeof headers, &read, nullptr);
    CloseHandle(h);
    // On failure x and y stay as the caller set them; DrawBitmapWatermark starts them at 0, which
    // DotsPerInch takes as 96.
    if (!ok || read != sizeof headers) return false;
    x = static_cast<LONG>(ps::le32(headers + 14 + 24));
    y = static_cast<LONG>(ps::le32(headers + 14 + 28));
    return true;
}

struct Pixels {
    BITMAPINFO info{};
    std::vector<BYTE> rows;
};

// The bitmap as bottom-up 24-bit rows.
bool readPixels(HBITMAP bitmap, Pixels& out)
{
    BITMAP bm{};
    if (!GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
    out.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    out.info.bmiHeader.biWidth = bm.bmWidth;
    out.info.bmiHeader.biHeight = bm.bmHeight;
    out.info.bmiHeader.biPlanes = 1;
    out.info.bmiHeader.biBitCount = 24;
    out.info.bmiHeader.biCompression = BI_RGB;
    // DIB rows are padded to 4 bytes: 5 pixels take 15 bytes and a stride of 16. A smaller stride
    // would let GetDIBits write past the buffer.
    size_t stride = (static_cast<size_t>(bm.bmWidth) * 3 + 3) & ~size_t(3);
    out.rows.assign(stride * static_cast<size_t>(bm.bmHeight), 0);
    HDC screen = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), out.rows.data(), &out.info, DIB_RGB_COLORS);
    DeleteDC(screen);
    return lines == bm.bmHeight;
}

// With 100 rows, a source cut to 10..60 from the top starts 40 rows from the bottom.
void stretch(HDC dc, const RECT& dst, const RECT& src, const Pixels& p, DWORD rop)
{
    const LONG height = p.info.bmiHeader.biHeight;
    // StretchDIBits counts the source's y from the bottom row of a bottom-up DIB.
    StretchDIBits(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, src.left, height - src.bottom,
                  src.right - src.left, src.bottom - src.top, p.rows.data(), &p.info, DIB_RGB_COLORS, rop);
}

}  // namespace

bool DrawBitmapWatermark(HDC dc, const RECT& page, const WatermarkData& wm)
{
    if (wm.PageWMScale <= 1) return true;
    auto bitmap = static_cast<HBITMAP>(
        LoadImageW(nullptr, wm.PageWMFileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    // False is kept for a bitmap that cannot be loaded; the other cases that draw nothing return
    // true.
    if (!bitmap) return false;
    LONG ppmX = 0, ppmY = 0;
    filePixelsPerMetre(wm.PageWMFileName, ppmX, ppmY);
    Pixels pixels;
    bool read = readPixels(bitmap, pixels);
    DeleteObject(bitmap);
    if (!read) return true;
    const int dpiX = marks::DotsPerInch(ppmX), dpiY = marks::DotsPerInch(ppmY);
    const LONG bw = pixels.info.bmiHeader.biWidth, bh = pixels.info.bmiHeader.biHeight;
    const LONG P = page.right - page.left, Q = page.bottom - page.top;
    const LONG longer = std::max(P + 1, Q + 1);
    SIZE drawn{marks::DrawnSize(longer, bw, dpiX, wm.PageWMScale), marks::DrawnSize(longer, bh, dpiY, wm.PageWMScale)};
    if (drawn.cx <= 0 || drawn.cy <= 0) return true;

    // SRCAND leaves the page as it is wherever the bitmap is white, while SRCCOPY covers it.
    const DWORD rop = wm.PageWMTransparent ? SRCAND : SRCCOPY;
    int oldMode = SetStretchBltMode(dc, STRETCH_DELETESCANS);  // COLORONCOLOR
    if (!wm.PageWMRepeat) {
        if (auto fitted = marks::FitBitmapRect(page, drawn, SIZE{bw, bh}, wm.PageWMPosition))
            stretch(dc, fitted->dst, fitted->src, pixels, rop);
    } else {
        // The extra tile covers the remainder: 1001 / 300 + 1 = 4 columns, the last one running
        // over the page edge.
        LONG columns = (P + 1) / drawn.cx + 1, rows = (Q + 1) / drawn.cy + 1;
        if (columns * rows > 1) {
            for (LONG c = 0; c < columns; ++c)
                for (LONG r = 0; r < rows; ++r) {
                    WatermarkTile tile;
                    tile.column = c;
                    tile.row = r;
                    tile.offsetX = c * drawn.cx;
                    tile.offsetY = r * drawn.cy;
                    auto bytes = tile.bytes();
                    ExtEscape(dc, WATERMARKTILE, static_cast<int>(bytes.size()), reinterpret_cast<LPCSTR>(bytes.data()), 0,
                              nullptr);
                    RECT dst{page.left + tile.offsetX, page.top + tile.offsetY, page.left + tile.offsetX + drawn.cx,
                             page.top + tile.offsetY + drawn.cy};
                    stretch(dc, dst, RECT{0, 0, bw, bh}, pixels, rop);
                }
        } else if (auto fitted = marks::FitBitmapRect(page, drawn, SIZE{bw, bh}, 1)) {
            // A single tile means the bitmap is larger than the page both ways, so the centred
            // clipping shows its middle part over the whole page.
            auto bytes = WatermarkTile{}.bytes();
            ExtEscape(dc, WATERMARKTILE, static_cast<int>(bytes.size()), reinterpret_cast<LPCSTR>(bytes.data()), 0, nullptr);
            stretch(dc, fitted->dst, fitted->src, pixels, rop);
        }
    }
    SetStretchBltMode(dc, oldMode);
    return true;
}

}  // namespace driverui
