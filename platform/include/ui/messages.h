// Window message numbers and the records that travel with them (MSG, COPYDATASTRUCT, NMHDR, ...).
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"

// ---- Window management
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
// Counts characters without the terminator, while the buffer size given to WM_GETTEXT includes it,
// so a caller allocates this length plus one.
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Produced from the window's invalid region rather than queued like a posted message; a handler
// that does not validate the region gets it again.
inline constexpr UINT WM_PAINT = 0x000F;
// A request that the window may decline; WM_DESTROY, by contrast, reports a destruction already
// under way.
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
// Ends a message loop by making GetMessageW return 0; it is not dispatched to a window procedure.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_POWER = 0x0048;
// Has to be sent, not posted: lParam points to a COPYDATASTRUCT that must stay valid until the
// receiver has answered.
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr WPARAM ICON_SMALL = 0, ICON_BIG = 1;  // WM_SETICON's wParam
// Arrives before WM_CREATE, and WM_NCDESTROY after WM_DESTROY, so data tied to a window's whole
// life is attached here and released there.
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;

// ---- Keyboard
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
// TranslateMessage makes this from a WM_KEYDOWN, so a loop that skips that call gets keys but no
// characters.
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
// With WM_KEYFIRST this bounds a filter range for GetMessageW or PeekMessageW; both ends are
// included.
inline constexpr UINT WM_KEYLAST = 0x0109;

// ---- Dialogs, commands, timers, scrolling
inline constexpr UINT WM_INITDIALOG = 0x0110;
// The low word of wParam is the item or control id, the high word the notification code, and
// lParam the control's window, or null for a menu.
inline constexpr UINT WM_COMMAND = 0x0111;
// The low four bits of wParam are used by the system, so mask with 0xFFF0 before comparing with an
// SC_ code: 0xF012 becomes 0xF010, SC_MOVE.
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_CHANGEUISTATE = 0x0127;
inline constexpr UINT WM_UPDATEUISTATE = 0x0128;
inline constexpr UINT WM_QUERYUISTATE = 0x0129;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// ---- Mouse
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
// The wheel movement is the signed high word of wParam, and lParam holds screen coordinates,
// unlike the client coordinates of the button messages.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_POWERBROADCAST = 0x0218;
inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;  // WM_DEVICECHANGE: a device node came or went
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
// Lies above WM_MOUSELAST (0x020E), as does WM_MOUSELEAVE, so a filter over the mouse range does
// not retrieve either.
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_WTSSESSION_CHANGE = 0x02B1;

// ---- Clipboard and the rest
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT WM_THEMECHANGED = 0x031A;
// Numbers from here to 0x7FFF belong to the window class, those from WM_APP to 0xBFFF to the
// application; registered messages start at 0xC000. A private message in the wrong range can
// collide with a control's own.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// ---- WM_SYSCOMMAND codes
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_NEXTWINDOW = 0xF040;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_RESTORE = 0xF120;
inline constexpr UINT SC_CONTEXTHELP = 0xF180;

// ---- WM_ACTIVATE, WM_SIZE, WM_SHOWWINDOW values
inline constexpr WORD WA_INACTIVE = 0;
// The state is the low word of WM_ACTIVATE's wParam; the high word tells whether the window is
// minimized, so comparing the whole wParam with these values can miss.
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// ---- WM_NCHITTEST answers
inline constexpr LRESULT HTERROR = -2;
// Passes the hit test on to a window underneath that belongs to the same thread.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;

// ---- WM_MOUSEACTIVATE answers
inline constexpr LRESULT MA_ACTIVATE = 1;
// The two answers ending in EAT also discard the mouse message, so the click that activates the
// window does not reach it.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// ---- Mouse key state in wParam
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) { return static_cast<LRESULT>(MAKELONG(lo, hi)); }
// Goes through SHORT to restore the sign, since points can lie left of or above the origin: x = -5
// is packed as 0xFFFB, and the cast gives -5 again where a plain LOWORD would give 65531.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))); }

// A retrieved message, as GetMessageW fills it.
struct MSG {
    // Null for a message posted to the thread instead of a window; DispatchMessageW has no
    // procedure to call for it, so the loop must handle it itself.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
};
using LPMSG = MSG*;
using PMSG = MSG*;
// On 64-bit, the 4-byte message after the 8-byte handle is followed by 4 bytes of padding, which
// puts wParam at 16. The point ends at 44 and lPrivate fills the rest up to 48.
static_assert(sizeof(MSG) == 48 && offsetof(MSG, message) == 8 && offsetof(MSG, wParam) == 16 &&
              offsetof(MSG, lParam) == 24 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36);

// WM_COPYDATA's payload: the receiver gets its own copy of the bytes, valid during the call.
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    // A size in bytes, not characters: five UTF-16 units count as 10.
    DWORD cbData;
    // Just the bytes pointed to are carried over; a pointer stored inside them means nothing in
    // another process.
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;
static_assert(sizeof(COPYDATASTRUCT) == 24 && offsetof(COPYDATASTRUCT, cbData) == 8 &&
              offsetof(COPYDATASTRUCT, lpData) == 16);

// The header of every WM_NOTIFY.
struct NMHDR {
    // Records of particular notifications begin with this header, so a handler reads code first
    // and then casts lParam to the larger type that the code implies.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
static_assert(sizeof(NMHDR) == 24 && offsetof(NMHDR, code) == 16);

// WM_HELP's record (F1).
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;
inline constexpr int HELPINFO_WINDOW = 0x0001;
// Three 4-byte fields end at 12 and padding moves the handle to 16; the context id follows at 24
// and the point at 32.
static_assert(sizeof(HELPINFO) == 40 && offsetof(HELPINFO, hItemHandle) == 16 && offsetof(HELPINFO, MousePos) == 32);

// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // The SWP_ bits of SetWindowPos. During WM_WINDOWPOSCHANGING the record may still be edited,
    // so setting SWP_NOSIZE there keeps the old size; in WM_WINDOWPOSCHANGED the change has
    // already been made.
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;
static_assert(sizeof(WINDOWPOS) == 40 && offsetof(WINDOWPOS, x) == 16 && offsetof(WINDOWPOS, flags) == 32);

// WM_GETMINMAXINFO passes this prefilled through lParam, and the window overwrites the limits it
// wants to change. Fields left alone keep the system's values.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
static_assert(sizeof(MINMAXINFO) == 40);
