// Stand-in declarations of the display-list writers until they land (replaced by their own header).
#pragma once
#include <array>
#include <cstdint>
#include "base/types.h"
#include "span_row.h"
namespace driver {
// Declares the calls that take display-list commands and their data, and builds the eight-byte
// records that carry the commands. The builders place each field at a fixed byte, low byte first
// whatever the host's byte order, except that a text record moves the top offset byte to its
// front.
struct PDEV;
struct DLCMF_CONTEXT;
using MCMD_RECORD = std::array<uint8_t, 8>;
int DLCMF_PutCmd(int band, const MCMD_RECORD& command, int n, DLCMF_CONTEXT* ctx);
int DLCMF_PutColorRop(PDEV* pdev, int band, const MCMD_RECORD& command, int n);
DWORD DLCMF_PutBitBltData(PDEV* pdev, int band, const void* bytes, DWORD length, BOOL header);
DWORD DLCMF_PutBitBltRows(PDEV* pdev, int band, const BYTE* source, DWORD length, int rows, int reserved, LONG stride,
                          DWORD rowLength);
DWORD DLCMF_PutFontData(PDEV* pdev, int band, const void* bytes, DWORD length);
DWORD DLCMF_PutColorRopData(PDEV* pdev, int band, const void* bytes, DWORD length, BOOL header);
void DLCMF_MarkBandRop2(PDEV* pdev, int band, DWORD rop2);
void DLCMF_MarkBandRop3(PDEV* pdev, int band, DWORD rop3);
DWORD GX_PutPixel(PDEV* pdev, LONG x, LONG y, DWORD color, const BYTE* mix);
void GX_FlushPixels(PDEV* pdev);
void FlushScanline(PDEV* pdev);
int GX_PutSpanRow(SpanRequest* request);
void GX_PutRectangle(PDEV* pdev, DWORD colour, const BYTE* mix, LONG x, LONG y, LONG w, LONG h);
}  // namespace driver
namespace driver {
inline constexpr uint8_t kColorFlagWatermark = 0x01;
inline constexpr uint8_t kWatermarkRop = 0x80;
// Shifts fix the byte order of the operand: 0x00112233 ends the record as 33 22 11 00.
inline MCMD_RECORD mcmdColorRop(uint8_t rop, uint8_t flags, uint8_t background, uint32_t operand)
{
    return {0x11, rop, flags, background, uint8_t(operand), uint8_t(operand >> 8), uint8_t(operand >> 16), uint8_t(operand >> 24)};
}
// The first byte joins the mark 0x80 to offset bits 24 to 30, so bit 31 of an offset is lost in
// the mark. Offset 0x01020304 with top 5 and left 6 gives 81 04 03 02 05 00 06 00.
inline MCMD_RECORD mcmdText(uint32_t offset, uint16_t top, uint16_t left)
{
    return {uint8_t(0x80 | (offset >> 24)), uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(top), uint8_t(top >> 8), uint8_t(left), uint8_t(left >> 8)};
}
inline MCMD_RECORD mcmdBitBlt(uint8_t kind, uint32_t offset)
{
    return {0x22, kind, 0, 0, uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24)};
}
}  // namespace driver
