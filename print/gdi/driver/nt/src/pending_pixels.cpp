// Single pixels: gathered per colour, mix and band into one pixel list, coded in place at the flush.
#include <algorithm>

#include "display_list.h"
#include "dl_context.h"

namespace driver {

// Adds one pixel to the pending list, starting a new list through GX_FlushPixels when the pixel
// cannot join the current one. A null mix returns 0xFFFFFF; every other call returns 1, even when
// the position is dropped.
DWORD GX_PutPixel(PDEV* pdev, LONG x, LONG y, DWORD color, const BYTE* mix)
{
    FlushScanline(pdev);
    if (!mix)
        return 0xFFFFFF;
    // The list holds 16-bit positions; nothing outside them can be on the sheet.
    if (x < -0x8000 || x > 0x7FFF || y < 0 || y > 0xFFFF)
        return 1;
    color &= 0xFFFFFF;
    DisplayListDrawing& d = pdev->Drawing;
    PendingPixels& list = d.Pixels;
    const LONG bandHeight = bandHeightOf(*pdev);
    // A flush emits one colour record and one band number for the whole list, so a pixel that
    // differs in colour, mix or band has to start another. With bands of 128 rows, for example, y
    // 127 and y 128 do not join. A full buffer also ends the list.
    const bool joins = list.dwCount > 0 && list.dwColor == color && list.byMix == mix[0] &&
                       list.dwCount < static_cast<DWORD>(kPointBufferEntries) &&
                       d.Buffer.Points[0].y / bandHeight == y / bandHeight;
    if (!joins) {
        GX_FlushPixels(pdev);
        list.dwColor = color;
        list.byMix = mix[0];
        list.byBk = mix[2];
    }
    d.Buffer.Points[list.dwCount++] = PixelPoint{static_cast<int16_t>(x), static_cast<uint16_t>(y)};
    widenDrawn(pdev, x, y, x + 1, y + 1);
    return 1;
}

void GX_FlushPixels(PDEV* pdev)
{
    PendingPixels& list = pdev->Drawing.Pixels;
    if (pdev->wOrientation == 0 || list.dwCount == 0)
        return;
    const DWORD count = list.dwCount;
    // Emptied up front, so that the early return further down also leaves nothing pending.
    list.dwCount = 0;
    const LONG bandHeight = bandHeightOf(*pdev);
    PixelPoint* points = pdev->Drawing.Buffer.Points;
    // Read before codePixelList overwrites the points with their coded form.
    const LONG firstY = points[0].y;
    const int band = static_cast<int>(firstY / bandHeight);
    BYTE flags = 0;
    const BYTE rop = fillRop(pdev, 0, list.byMix, false, &flags);
    DLCMF_MarkBandRop2(pdev, band, markOfMix(pdev, list.byMix));
    DLCMF_PutColorRop(pdev, band, mcmdColorRop(rop, flags, list.byBk, list.dwColor), 0);
    const size_t length = codePixelList(points, count);
    // The pixel command carries the length in 16 bits.
    if (length == 0 || length > 0xFFFF)
        return;
    const DWORD offset = DLCMF_PutGraphData(pdev, band, points, static_cast<DWORD>(length));
    if (offset)
        DLCMF_PutCmd(band, mcmdPixel(static_cast<uint8_t>(firstY % bandHeight), static_cast<uint16_t>(length), offset),
                     static_cast<int>(4 * count), displayList(pdev));
}

}  // namespace driver
