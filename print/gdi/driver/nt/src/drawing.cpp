// The drawing entry points not yet recorded: the calls run the common frame and draw nothing.
#include "draw_frame.h"
#include "drv_log.h"
#include "entry_points.h"

namespace driver {
namespace {

BOOL frame(const char* name, SURFOBJ* pso)
{
    BOOL result;
    if (enterDrawing(name, pso, result))
        logLeave(name);
    return result;
}

}  // namespace

BOOL TextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX)
{
    return frame("DrvTextOut", pso);
}
ULONG GetGlyphMode(DHPDEV, FONTOBJ*) { return 0; }

}  // namespace driver
