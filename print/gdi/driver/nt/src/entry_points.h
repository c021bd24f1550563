// The entry points the engine reaches through the driver's function table, and the table itself.
#pragma once

#include <array>

#include "ddi/driver.h"

namespace driver {

// The engine drives the driver through the functions declared here, and kFunctionTable pairs each
// of the 23 with the index it is called by; DrvEnableDriver hands out that table's address and
// length. EnablePDEV yields the DHPDEV that the other device calls take, EnableSurface makes a
// surface for it, and the document, escape and drawing calls are then given a SURFOBJ. A new entry
// point needs its declaration, its table row and the array length changed together.
DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR logAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                  ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR deviceName, HANDLE hPrinter);
void CompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DisablePDEV(DHPDEV dhpdev);
HSURF EnableSurface(DHPDEV dhpdev);
void DisableSurface(DHPDEV dhpdev);
BOOL ResetPDEV(DHPDEV oldDev, DHPDEV newDev);

BOOL StartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId);
BOOL StartPage(SURFOBJ* pso);
BOOL SendPage(SURFOBJ* pso);
BOOL EndDoc(SURFOBJ* pso, FLONG fl);
// A null buffer is treated as one of size 0, whatever size comes with it.
ULONG Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
// Answers nothing but the support query, and does so without using the surface, clip or rectangle.
ULONG DrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);

BOOL BitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4);
BOOL StretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
BOOL CopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
BOOL TextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
BOOL Paint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
BOOL StrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
BOOL FillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
BOOL StrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG);
BOOL RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
ULONG GetGlyphMode(DHPDEV, FONTOBJ*);
BOOL StretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*,
                   ULONG, BRUSHOBJ*, DWORD);

// The cast drops the parameter list, so the compiler no longer checks a function against its
// index: a declaration here has to agree exactly with the engine's prototype for that index, or
// the call goes wrong at run time.
template <class F>
PFN entry(F f)
{
    return reinterpret_cast<PFN>(f);
}

// The function table, in the order the engine is given it.
inline const std::array<DRVFN, 23> kFunctionTable{{
    {INDEX_DrvEnablePDEV, entry(EnablePDEV)},
    {INDEX_DrvCompletePDEV, entry(CompletePDEV)},
    {INDEX_DrvDisablePDEV, entry(DisablePDEV)},
    {INDEX_DrvEnableSurface, entry(EnableSurface)},
    {INDEX_DrvDisableSurface, entry(DisableSurface)},
    {INDEX_DrvBitBlt, entry(BitBlt)},
    {INDEX_DrvStretchBlt, entry(StretchBlt)},
    {INDEX_DrvCopyBits, entry(CopyBits)},
    {INDEX_DrvTextOut, entry(TextOut)},
    {INDEX_DrvPaint, entry(Paint)},
    {INDEX_DrvStrokePath, entry(StrokePath)},
    {INDEX_DrvFillPath, entry(FillPath)},
    {INDEX_DrvStrokeAndFillPath, entry(StrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, entry(RealizeBrush)},
    {INDEX_DrvEscape, entry(Escape)},
    {INDEX_DrvDrawEscape, entry(DrawEscape)},
    {INDEX_DrvGetGlyphMode, entry(GetGlyphMode)},
    {INDEX_DrvResetPDEV, entry(ResetPDEV)},
    {INDEX_DrvStartDoc, entry(StartDoc)},
    {INDEX_DrvStartPage, entry(StartPage)},
    {INDEX_DrvSendPage, entry(SendPage)},
    {INDEX_DrvEndDoc, entry(EndDoc)},
    {INDEX_DrvStretchBltROP, entry(StretchBltROP)},
}};

}  // namespace driver
