// What the common controls' files share, and what the test driver asks of them.
#pragma once

#include "base/records.h"
#include "base/types.h"

namespace ps::ui::detail {

// The controls' window procedures (the class rows of comctl32_module.cpp).
LRESULT tabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT progressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT trackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT upDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT tooltipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT linkProc(HWND, UINT, WPARAM, LPARAM);

// The centre of a link in client coordinates, where a user clicks it; false when there is none.
bool linkCentre(HWND hwnd, int index, POINT& centre);

}  // namespace ps::ui::detail
