// The images page: 1-, 8- and 24-bit DIBs, StretchDIBits scaled and mirrored, BitBlt from a memory DC.
#include <cmath>
#include <vector>

#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {
namespace {

// A packed DIB: header, colour table and bits, built in memory.
struct Dib {
    std::vector<BYTE> header;  // BITMAPINFOHEADER + colour table
    std::vector<BYTE> bits;
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

Dib makeDib(int w, int h, int bpp)
{
    Dib d;
    int colors = bpp <= 8 ? 1 << bpp : 0;
    d.header.assign(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER bih{sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
    std::copy_n(reinterpret_cast<BYTE*>(&bih), sizeof bih, d.header.data());
    auto* table = reinterpret_cast<RGBQUAD*>(d.header.data() + sizeof bih);
    for (int i = 0; i < colors; ++i) {
        // 8 bits: a colour ramp; 1 bit: dark blue on pale yellow.
        if (bpp == 1)
            table[i] = i ? RGBQUAD{200, 250, 255, 0} : RGBQUAD{120, 20, 0, 0};
        else
            table[i] = RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>((i * 3) & 0xFF), static_cast<BYTE>(i), 0};
    }
    int stride = ((w * bpp + 31) / 32) * 4;
    d.bits.assign(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* row = d.bits.data() + static_cast<size_t>(y) * stride;
            if (bpp == 1) {
                bool on = ((x / 8) + (y / 8)) % 2 == 0 || std::hypot(x - w / 2, y - h / 2) < w / 4;
                if (on)
                    row[x / 8] |= 0x80 >> (x % 8);
            } else if (bpp == 8) {
                row[x] = static_cast<BYTE>((x * 255 / w + y * 255 / h) / 2);
            } else {
                row[3 * x] = static_cast<BYTE>(x * 255 / w);        // blue across
                row[3 * x + 1] = static_cast<BYTE>(y * 255 / h);    // green up (rows are bottom-up)
                row[3 * x + 2] = static_cast<BYTE>(255 - x * 255 / w);
            }
        }
    return d;
}

void stretch(HDC dc, const Dib& d, int x, int y, int w, int h)
{
    const BITMAPINFOHEADER& bih = d.info()->bmiHeader;
    StretchDIBits(dc, x, y, w, h, 0, 0, bih.biWidth, bih.biHeight, d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

void drawImagesPage(HDC dc)
{
    useTenthsOfMillimetres(dc);
    drawTitle(dc, u"Images");
    Dib mono = makeDib(64, 64, 1), ramp = makeDib(64, 64, 8), colour = makeDib(96, 64, 24);
    stretch(dc, mono, 150, 250, 500, 500);
    stretch(dc, ramp, 750, 250, 500, 500);
    stretch(dc, colour, 1350, 250, 600, 400);
    // Mirrored left to right, and flipped upside down, by negative destination sizes.
    stretch(dc, colour, 950, 850, -800, 500);
    stretch(dc, colour, 1150, 1350, 800, -500);
    // A memory DC picture, copied one to one and enlarged.
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 120, 80, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, picture);
    RECT all{0, 0, 120, 80};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH orange = CreateSolidBrush(RGB(255, 140, 0));
    HGDIOBJ oldBrush = SelectObject(mem, orange);
    Ellipse(mem, 10, 10, 110, 70);
    MoveToEx(mem, 0, 0, nullptr);
    LineTo(mem, 120, 80);
    SelectObject(mem, oldBrush);
    GdiFlush();
    SetMapMode(dc, MM_TEXT);
    int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    BitBlt(dc, w / 10, h * 3 / 4, 120, 80, mem, 0, 0, SRCCOPY);
    StretchBlt(dc, w * 4 / 10, h * 3 / 4, w / 2, h / 5, mem, 0, 0, 120, 80, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(orange);
    DeleteObject(picture);
    DeleteDC(mem);
}

}  // namespace printsample
