// The display-list writers: commands with their band cost, colours, the four data blocks, band
// destination marks, and the pending pixel list and span batch that single pixels, span rows and
// rectangles go through.
#pragma once

#include <cassert>
#include <cstdint>

#include "base/records.h"
#include "base/types.h"
#include "mcmd.h"
#include "pdev.h"
#include "span_row.h"

namespace driver {

struct DLCMF_CONTEXT;

// Records one 8-byte command in a band: 1 when recorded (or dropped by the white-area rule), 0 when
// the band is out of range or a chunk cannot be allocated.
int DLCMF_PutCmd(int band, const MCMD_RECORD& command, int n, DLCMF_CONTEXT* ctx);

// Records a COLOR_ROP command {0x11, rop, flags, background, colour}; n = -1 marks a text colour.
// 0 when nothing was recorded (the band's current colour repeated, band out of range, not a colour).
int DLCMF_PutColorRop(PDEV* pdev, int band, const MCMD_RECORD& command, int n);

// Data writers: the offset of the bytes in their block (tag included), or 0 when nothing was stored.
DWORD DLCMF_PutBitBltData(PDEV* pdev, int band, const void* bytes, DWORD length, BOOL headerFlag);
DWORD DLCMF_PutGraphData(PDEV* pdev, int band, const void* bytes, DWORD length);
DWORD DLCMF_PutColorRopData(PDEV* pdev, int band, const void* bytes, DWORD length, BOOL headerFlag);
DWORD DLCMF_PutFontData(PDEV* pdev, int band, const void* bytes, DWORD length);
// Appends length bytes gathered from rows of rowLength bytes, stride apart, as one new piece.
DWORD DLCMF_PutBitBltRows(PDEV* pdev, int band, const BYTE* source, DWORD length, int rows, int reserved,
                          LONG stride, DWORD rowLength);
// Room for length bytes of bitmap rows that the caller writes in place at once (converted or turned
// rows), charged to the band as DLCMF_PutBitBltData charges them. Its offset goes to *offset; nullptr
// when there is no room (nothing charged).
BYTE* DLCMF_ReserveBitBltData(PDEV* pdev, int band, DWORD length, DWORD* offset);

// Marks a band whose destination must be read: every ROP2 (mix - 1) but 0, 3, 10, 12 and 15, every
// ROP3 but 0x00, 0xCC and 0xFF.
void DLCMF_MarkBandRop2(PDEV* pdev, int band, DWORD rop2);
void DLCMF_MarkBandRop3(PDEV* pdev, int band, DWORD rop3);

// mix points at the mix record {mix, 0, background, 0}. 0xFFFFFF when it is missing, else 1.
DWORD GX_PutPixel(PDEV* pdev, LONG x, LONG y, DWORD color, const BYTE* mix);
void GX_FlushPixels(PDEV* pdev);
void GX_PutRectangle(PDEV* pdev, DWORD color, const BYTE* mix, LONG x, LONG y, LONG width, LONG height);
int GX_PutSpanRow(SpanRequest* request);
void FlushScanline(PDEV* pdev);
void FlushVerticalLine(PDEV* pdev);

// Empties the pending pixel list and span batch without recording them (a new sheet starts).
void GX_ResetPending(PDEV* pdev);

// Lines per band. The page set-up keeps it within 1..256 and the page within 200 bands, so a line of
// a band always fits the commands' line byte.
inline LONG bandHeightOf(const PDEV& pdev)
{
    assert(pdev.wBandHeight >= 1 && pdev.wBandHeight <= 256);
    return pdev.wBandHeight;
}

// Shared by the writers: widening of the page's drawn extent, the ROP byte and flags a fill in a mix
// records (watermark and transparent kind-2 brushes included), and the band mark of a mix.
void widenDrawn(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
BYTE fillRop(const PDEV* pdev, DWORD color, BYTE mix, bool transparent, BYTE* flags);
DWORD markOfMix(const PDEV* pdev, BYTE mix);

}  // namespace driver
