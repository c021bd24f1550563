// Whether GDI+ has been started (GdiplusStartup without its GdiplusShutdown).
#pragma once

#include "gdiplus/gdiplus.h"

namespace Gdiplus::detail {
bool started();

// One DrawImage into a metafile being recorded (metafile.cpp).
Status recordDrawImage(Recording& recording, Image& image, const Rect& dest, INT srcx, INT srcy, INT srcwidth,
                       INT srcheight);
}
