// The pop-up's resource and control numbers, messages and timer.
#pragma once

#include "base/types.h"
#include "smcommon/popup_messages.h"

// Dialog template, icon and bitmaps of the language library.
inline constexpr UINT IDD_SHOWDLG = 103;
inline constexpr UINT IDI_SHOWDLG = 128;
inline constexpr UINT IDB_POPUP_BACKGROUND = 143;
inline constexpr UINT IDB_HIDE_NORMAL = 135, IDB_HIDE_HOVER = 136, IDB_HIDE_PRESSED = 137;
inline constexpr UINT IDB_MINIMISE_NORMAL = 147, IDB_MINIMISE_HOVER = 146;
inline constexpr UINT IDB_CLOSE_NORMAL = 145, IDB_CLOSE_HOVER = 144;

// Controls of template 103.
inline constexpr int IDC_STATIC_1005 = 1005;
inline constexpr int IDC_STATIC_1009 = 1009;
inline constexpr int IDC_STATIC_1023 = 1023;
inline constexpr int IDC_LINK = 1024;
inline constexpr int IDC_TITLE = 1019;
inline constexpr int IDC_DESCRIPTION = 1020;
inline constexpr int IDC_TONER = 1021;
inline constexpr int IDC_PRINTER = 1022;
inline constexpr int IDC_PICTURE = 1134;
inline constexpr int IDC_MINIMISE = 1015;
inline constexpr int IDC_CLOSE_HIDE = 1016;
inline constexpr int IDC_HIDE = 1113;
inline constexpr int IDC_NOTHING = 1017;

// Strings.
inline constexpr UINT IDS_TITLE_SUFFIX = 1014;
inline constexpr UINT IDS_LINK = 1011;
inline constexpr UINT IDS_STATIC_1023 = 1010;

// The window class and the messages from the status monitor: smcommon/popup_messages.h.

// Runs while the description last shown is too tall for its control.
inline constexpr UINT_PTR kDescriptionTimer = 2002;
inline constexpr UINT kDescriptionTimerMs = 1800;
