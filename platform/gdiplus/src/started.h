// Whether GDI+ has been started (GdiplusStartup without its GdiplusShutdown).
#pragma once

namespace Gdiplus::detail {
bool started();
}
