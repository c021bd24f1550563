// Stand-ins of the display-list writers until they land.
#include "dl_pending.h"
namespace driver {
// Each writer ignores its arguments and records nothing, so a caller sees only a fixed result: the
// DLCMF_Put functions answer 0, while GX_PutPixel and GX_PutSpanRow answer 1. The void ones, among
// them the pixel flush the transfer frame calls, change no state.
int DLCMF_PutCmd(int, const MCMD_RECORD&, int, DLCMF_CONTEXT*) { return 0; }
int DLCMF_PutColorRop(PDEV*, int, const MCMD_RECORD&, int) { return 0; }
DWORD DLCMF_PutBitBltData(PDEV*, int, const void*, DWORD, BOOL) { return 0; }
DWORD DLCMF_PutBitBltRows(PDEV*, int, const BYTE*, DWORD, int, int, LONG, DWORD) { return 0; }
DWORD DLCMF_PutFontData(PDEV*, int, const void*, DWORD) { return 0; }
DWORD DLCMF_PutColorRopData(PDEV*, int, const void*, DWORD, BOOL) { return 0; }
void DLCMF_MarkBandRop2(PDEV*, int, DWORD) {}
void DLCMF_MarkBandRop3(PDEV*, int, DWORD) {}
DWORD GX_PutPixel(PDEV*, LONG, LONG, DWORD, const BYTE*) { return 1; }
void GX_FlushPixels(PDEV*) {}
void FlushScanline(PDEV*) {}
int GX_PutSpanRow(SpanRequest*) { return 1; }
void GX_PutRectangle(PDEV*, DWORD, const BYTE*, LONG, LONG, LONG, LONG) {}
}  // namespace driver
