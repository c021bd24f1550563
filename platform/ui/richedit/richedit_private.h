// What the rich edit library's files share.
#pragma once

#include "base/types.h"

namespace ps::ui::detail {

// The window procedure of "RichEdit20W" and "RICHEDIT50W" (the class rows of richedit_module.cpp).
LRESULT richEditProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace ps::ui::detail
