// The engine services a graphics driver calls back: surfaces, palettes, abort check, the engine's own
// transfers, and the enumeration services of the engine objects.
#pragma once

#include "base/types.h"
#include "ddi/objects.h"

extern "C" {

// The new surface belongs to no device until EngAssociateSurface ties it to the HDEV and sets
// which drawing calls go to the driver. The driver owns the handle and ends it with
// EngDeleteSurface.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL EngDeleteSurface(HSURF hsurf);
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);
// TRUE means the job is being cancelled, so long rendering loops poll this and stop early.
BOOL EngCheckAbort(SURFOBJ* pso);
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
// The parameters match DrvBitBlt one for one, so a driver can pass on a call it does not want to
// handle itself.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// TRUE means more remains, so the last batch arrives together with FALSE; handle the data before
// testing the answer. PATHOBJ_bEnum and STROBJ_bEnum follow the same rule.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
void STROBJ_vEnumStart(STROBJ* pstro);
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);

}  // extern "C"
