// Stand-in declarations of the display-list writers until they land (replaced by their own header).
#pragma once
#include "base/types.h"
namespace driver {
struct PDEV;
struct DLCMF_CONTEXT;
int DLCMF_PutCmd(int band, const BYTE* cmd, DWORD n, DLCMF_CONTEXT* ctx);
int DLCMF_PutColorRop(PDEV* pdev, int band, const BYTE* cmd, int length, int n);
DWORD DLCMF_PutBitBltData(PDEV* pdev, int band, const void* bytes, DWORD length, BOOL header);
DWORD DLCMF_PutBitBltRows(PDEV* pdev, int band, const BYTE* source, DWORD length, int rows, int reserved, LONG stride,
                          DWORD rowLength);
DWORD DLCMF_PutColorRopData(PDEV* pdev, int band, const void* bytes, DWORD length, BOOL header);
void DLCMF_MarkBandRop3(PDEV* pdev, int band, BYTE rop3);
void DLCMF_MarkBandRop2(PDEV* pdev, int band, BYTE value);
void GX_FlushPixels(PDEV* pdev);
void FlushScanline(PDEV* pdev);
struct SpanRequest;
int GX_PutSpanRow(const SpanRequest& request);
void GX_PutRectangle(PDEV* pdev, DWORD colour, const BYTE* mix, LONG x, LONG y, LONG w, LONG h);
}  // namespace driver
