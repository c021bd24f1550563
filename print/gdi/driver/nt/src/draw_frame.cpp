// The drawing entry points' common frame.
#include "draw_frame.h"

#include "base/errors.h"
#include "clock/time.h"
#include "ddi/engine.h"
#include "display_list.h"
#include "drv_log.h"
#include "pdev.h"
#include "region_fill.h"

namespace driver {
namespace {

// Decides at the start of a drawing call whether there is an instance to draw on, and otherwise
// gives the caller the answer to return. Both entry functions check the instance first, then the
// abort and the stress mode, in an order a transfer can choose. A transfer also flushes pending
// work before it hands back the instance.
PDEV* validPdev(const char* name, SURFOBJ* pso, BOOL& result)
{
    logEnter(name);
    auto* pdev = pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!IsValidPDEV(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        result = FALSE;
        return nullptr;
    }
    return pdev;
}

bool aborted(PDEV& pdev, SURFOBJ* pso)
{
    // The abort bit is tested first, so once the engine has reported an abort, later calls stop
    // here without asking it again.
    if ((pdev.flPageState & kJobAborted) || EngCheckAbort(pso)) {
        pdev.flPageState |= kJobAborted;
        return true;
    }
    return false;
}

// The stress tool only checks that every call comes back; it gets no drawing and no leaving line.
bool stressShortCut(const PDEV& pdev)
{
    if (!pdev.bStressMode)
        return false;
    Sleep(350);
    return true;
}

}  // namespace

PDEV* enterDrawing(const char* name, SURFOBJ* pso, BOOL& result)
{
    PDEV* pdev = validPdev(name, pso, result);
    if (!pdev)
        return nullptr;
    result = TRUE;
    if (aborted(*pdev, pso)) {
        logLeave(name);
        return nullptr;
    }
    if (stressShortCut(*pdev))
        return nullptr;
    return pdev;
}

PDEV* enterTransfer(const char* name, SURFOBJ* pso, BOOL& result, bool stressFirst)
{
    PDEV* pdev = validPdev(name, pso, result);
    if (!pdev)
        return nullptr;
    result = TRUE;
    if (stressFirst) {
        if (stressShortCut(*pdev))
            return nullptr;
        // Flushing before the abort test means earlier work is flushed even when this call then
        // stops on an abort.
        GX_FlushPending(*pdev);
        GX_FlushPixels(pdev);
        if (aborted(*pdev, pso)) {
            logLeave(name);
            return nullptr;
        }
        return pdev;
    }
    if (aborted(*pdev, pso)) {
        logLeave(name);
        return nullptr;
    }
    if (stressShortCut(*pdev))
        return nullptr;
    // Reached only when neither test stopped the call, so in this order an aborted job flushes
    // nothing.
    GX_FlushPending(*pdev);
    GX_FlushPixels(pdev);
    return pdev;
}

}  // namespace driver
