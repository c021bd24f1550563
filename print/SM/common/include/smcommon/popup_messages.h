// What the status monitor and its pop-up agree on: the pop-up's window class, by which the monitor
// finds it, and the messages the monitor sends it.
#pragma once

#include "base/types.h"

inline constexpr char16_t kPopupClass[] = u"ShowDlg";

inline constexpr UINT WM_SD_CLOSE = 1030;          // wParam 1: close in any case; 0: unless the user opened it
inline constexpr UINT WM_SD_STATUS_CHANGE = 1031;  // wParam 0
inline constexpr UINT PRINTINFO_REFRESH = 1031;    // wParam 1
inline constexpr WPARAM kStatusChanged = 0, kTonerChanged = 1;
