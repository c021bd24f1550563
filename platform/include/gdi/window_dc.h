// What the window system sets on the DCs it makes over a top-level window's bitmap.
#pragma once

#include "gdi/gdi.h"

namespace ps::gdi {

// A window's DC draws on its top-level window's bitmap: a mirrored layout (LAYOUT_RTL) of that DC
// runs from the right end of the window's own device columns [left, right), not of the bitmap.
// FALSE with ERROR_INVALID_HANDLE for a bad DC.
BOOL setLayoutSpan(HDC hdc, LONG left, LONG right);

}  // namespace ps::gdi
