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
BOOL StrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX)
{
    return frame("DrvStrokePath", pso);
}
BOOL FillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return frame("DrvFillPath", pso); }
BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG)
{
    BOOL result;
    if (enterDrawing("DrvStrokeAndFillPath", pso, result))
        logLeave("DrvStrokeAndFillPath");
    return FALSE;   // the engine strokes and fills the path itself
}
ULONG GetGlyphMode(DHPDEV, FONTOBJ*) { return 0; }

}  // namespace driver
