// Window geometry on the virtual screen: positions, sizes, z-order, coordinate mapping, system metrics.
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"

// ---- SetWindowPos
inline const HWND HWND_TOP = nullptr;
// These markers go in the insertAfter argument of SetWindowPos; they are not windows and must not
// be dereferenced. The step through intptr_t makes -1 and -2 fill the whole pointer width. A
// reinterpret_cast is not allowed in a constant expression, hence inline const here and constexpr
// for the integers below.
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
// Several of these bits switch a default action off, so flags of 0 mean move, size and reorder
// together. SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER is 0x0007 and leaves the place, size and order
// arguments unused.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

// ---- GetSystemMetrics
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
// Shares index 7 with SM_CXDLGFRAME, so a switch over metrics can hold a case for one of the two
// names but not both.
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_SERVERR2 = 89;  // non-zero on Windows Server 2003 R2 (the version setting's ";r2")
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
// At 4096 this lies far above the other indices, so a table sized for those does not reach it.
inline constexpr int SM_REMOTESESSION = 0x1000;

// ---- SystemParametersInfoW
inline constexpr UINT SPI_GETWORKAREA = 0x0030;

// ---- WINDOWPLACEMENT
inline constexpr UINT WPF_SETMINPOSITION = 0x0001;
// Matters for a minimized window: its next restore goes to the maximized state instead of
// rcNormalPosition.
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
// Three UINTs take 12 bytes and two POINTs 16, which puts the RECT at 28; its own 16 bytes end at
// 44, the value callers must store in length.
static_assert(sizeof(WINDOWPLACEMENT) == 44 && offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28);

// ---- AnimateWindow
inline constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
inline constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
inline constexpr DWORD AW_VER_POSITIVE = 0x00000004;
inline constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
inline constexpr DWORD AW_CENTER = 0x00000010;
// Directions and centring sit in the low word, the bits from here on in the high word, so they
// combine with OR: AW_HIDE | AW_BLEND is 0x00090000.
inline constexpr DWORD AW_HIDE = 0x00010000;
inline constexpr DWORD AW_ACTIVATE = 0x00020000;
inline constexpr DWORD AW_SLIDE = 0x00040000;
inline constexpr DWORD AW_BLEND = 0x00080000;

extern "C" {
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// FALSE with ERROR_INVALID_PARAMETER unless length is sizeof(WINDOWPLACEMENT) (44).
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
// Shows (or with AW_HIDE hides) the window once the animation's time has passed on the clock; no
// frames are drawn in between. Showing a visible window or hiding a hidden one fails.
BOOL AnimateWindow(HWND hwnd, DWORD milliseconds, DWORD flags);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);  // screen coordinates, frame included
BOOL GetClientRect(HWND hwnd, LPRECT rect);  // 0, 0, width, height
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// A null window stands for the screen. A RECT can be mapped as two points with a count of 2, which
// moves both corners by the same offset.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// The rectangle goes in as the wanted client area and comes back as the window around it, so one
// starting at 0, 0 can return with a negative left and top. The menu is passed separately because
// the style bits do not tell whether there is one.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni);

// Rectangle helpers.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);
// The left and top edges belong to the rectangle, the right and bottom ones do not: 0, 0, 10, 10
// holds the point 9, 9 but not 10, 10.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL EqualRect(const RECT* a, const RECT* b);
}

namespace ps::ui {

// The virtual screen: PRINTSUITE_SCREEN=WxH[@DPI], else 1920x1080 at 96 dpi. The work area leaves a
// 40-pixel taskbar at the bottom.
struct Screen {
    int width = 1920;
    int height = 1080;
    int dpi = 96;
};
Screen screen();
// With the default screen the bottom edge is 1080 - 40 = 1040.
RECT workArea();

}  // namespace ps::ui
