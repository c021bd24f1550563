// The rectangles of a complex clip region, one at a time in the engine's order.
#pragma once

#include "ddi/engine.h"

namespace driver {

// Calls f(rect) for each rectangle; f returns false to stop. False when f stopped the walk.
template <class F>
bool forEachClipRect(CLIPOBJ* clip, F&& f)
{
    CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    ENUMRECTS er{};
    BOOL more;
    do {
        er.c = 0;
        more = CLIPOBJ_bEnum(clip, sizeof er, reinterpret_cast<ULONG*>(&er));
        if (er.c && !f(er.arcl[0]))
            return false;
    } while (more);
    return true;
}

}  // namespace driver
