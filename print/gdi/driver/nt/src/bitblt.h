// The adapters between the engine's surfaces and the bitmap recorders, used by the transfer hooks.
#pragma once

#include "base/types.h"
#include "brush_records.h"
#include "ddi/objects.h"

namespace driver {

struct PDEV;
struct DeviceColorFormat;

// Unscaled: one recording per clip rectangle. TRUE when done or nothing to record; FALSE for a source
// format or colour table it cannot take.
BOOL GX_BltBitmap(PDEV& pdev, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, const RECTL* target, const POINTL* srcPt,
                  const REALBRUSH* brush, DWORD rop);

// Scaled: SRCCOPY, or SRCINVERT for a negative colour adjustment; the ROP form records the ROP4's high byte.
BOOL GX_StretchSurface(PDEV& pdev, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, POINTL* htOrg,
                       const RECTL* target, const RECTL* srcRect, POINTL* maskPt, COLORADJUSTMENT* ca);
BOOL GX_StretchSurfaceROP(PDEV& pdev, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, POINTL* htOrg,
                          const RECTL* target, const RECTL* srcRect, POINTL* maskPt, COLORADJUSTMENT* ca, DWORD rop4);

// Sends a transfer the unscaled path cannot take through DrvStretchBlt in halftone mode; FALSE while
// another such call runs. invertRop is the ROP3 (0x00RR0000) a source-inverting transfer records, or 0.
BOOL GX_CallStretchBlt(PDEV& pdev, SURFOBJ* target, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                       COLORADJUSTMENT* ca, RECTL* trg, RECTL* srcRect, POINTL* maskPt, DWORD invertRop,
                       DeviceColorFormat& cf);

}  // namespace driver
