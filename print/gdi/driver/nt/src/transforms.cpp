// The page transform and the red/blue swap test.
#include "transforms.h"

#include "ddi/engine.h"
#include "drv_log.h"
#include "pdev.h"

namespace driver {

// Values between the limits lose their fraction toward zero, so 12.9 gives 12 and -12.9 gives -12,
// while 40000 gives 32767.
SHORT GX_ClampToShort(float value)
{
    if (value > 32767.0f)
        return 32767;
    if (value < -32768.0f)
        return -32768;
    return static_cast<SHORT>(value);
}

void GX_TransformPoint(const PDEV& pdev, SHORT& x, SHORT& y)
{
    const int32_t ox = pdev.lPageOrgX, oy = pdev.lPageOrgY;
    // The sums are formed in 32 bits from the old x and y before either reference is overwritten,
    // since the turned cases need both.
    int32_t nx = ox + x, ny = oy + y;
    switch (pdev.bAxesSwapped) {
    case 1:
        // With the origin at (0, 4000), the point (50, 30) lands on (30, 3950).
        nx = ox + y;
        ny = oy - x;
        break;
    case 2:
        nx = ox - y;
        ny = oy + x;
        break;
    default:
        break;
    }
    x = GX_ClampToShort(static_cast<float>(nx));
    y = GX_ClampToShort(static_cast<float>(ny));
}

void GX_TransformRect(const PDEV& pdev, RECTL* rect)
{
    if (!rect)
        return;
    // The origin is taken as the 16-bit value the display list keeps.
    const LONG ox = static_cast<SHORT>(pdev.lPageOrgX), oy = static_cast<SHORT>(pdev.lPageOrgY);
    // The turned forms mix all four old edges, so they are read from a copy.
    const RECTL r = *rect;
    switch (pdev.bAxesSwapped) {
    // With the origin at (0, 4000), {10, 20, 110, 50} becomes {20, 3890, 50, 3990}, with left
    // below right and top below bottom.
    case 1:
        *rect = {ox + r.top, oy - r.right, ox + r.bottom, oy - r.left};
        break;
    case 2:
        *rect = {ox - r.bottom, oy + r.left, ox - r.top, oy + r.right};
        break;
    default:
        *rect = {r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
        break;
    }
}

BOOL GX_IsSwapRBXlate(XLATEOBJ* xlo)
{
    if (!xlo)
        return FALSE;
    if (XLATEOBJ_iXlate(xlo, 0x0000FF) != 0xFF0000 || XLATEOBJ_iXlate(xlo, 0x00FF00) != 0x00FF00 ||
        XLATEOBJ_iXlate(xlo, 0xFF0000) != 0x0000FF || XLATEOBJ_iXlate(xlo, 0xFF000000) != 0)
        return FALSE;
    DrvDbgPrintA("****BGR occured!\r\n");
    return TRUE;
}

}  // namespace driver
