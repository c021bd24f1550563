// The drawing entry points' common frame: log lines, the device-instance check, the abort check and the
// stress-tool short cut. What each call records arrives with the display-list drawing code.
#include <chrono>
#include <thread>

#include "base/errors.h"
#include "ddi/engine.h"
#include "drv_log.h"
#include "entry_points.h"
#include "pdev.h"

namespace driver {
namespace {

// Runs the frame; true when the call is to be worked on (and then it is, in full, by the caller).
BOOL frame(const char* name, SURFOBJ* pso)
{
    logEnter(name);
    auto* pdev = pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!IsValidPDEV(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (EngCheckAbort(pso))
        pdev->flPageState |= kJobAborted;
    if (pdev->bStressMode)
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
    logLeave(name);
    return TRUE;
}

}  // namespace

BOOL BitBlt(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4)
{
    return frame("DrvBitBlt", pso);
}
BOOL StretchBlt(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG)
{
    return frame("DrvStretchBlt", pso);
}
BOOL CopyBits(SURFOBJ* pso, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return frame("DrvCopyBits", pso); }
BOOL TextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX)
{
    return frame("DrvTextOut", pso);
}
BOOL Paint(SURFOBJ* pso, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) { return frame("DrvPaint", pso); }
BOOL StrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX)
{
    return frame("DrvStrokePath", pso);
}
BOOL FillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return frame("DrvFillPath", pso); }
BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG)
{
    return frame("DrvStrokeAndFillPath", pso);
}
ULONG GetGlyphMode(DHPDEV, FONTOBJ*) { return 0; }
BOOL StretchBltROP(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*,
                   ULONG, BRUSHOBJ*, DWORD)
{
    return frame("DrvStretchBltROP", pso);
}

}  // namespace driver
