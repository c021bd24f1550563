// Property sheets: pages made from dialog templates, the sheet around them, and the notifications
// and messages between the two.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "ui/dialog.h"
#include "ui/messages.h"

using HPROPSHEETPAGE = struct _PSP*;
// Declared ahead of its definition because the callback type below takes a pointer to the record,
// while the record itself stores that callback.
struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lParam);

inline constexpr DWORD PSP_DEFAULT = 0x00000000;
// Several flags say which member of a union in PROPSHEETPAGEW is meant: this one selects pResource
// over pszTemplate, PSP_USEHICON selects hIcon and PSP_USEICONID selects pszIcon. Reading the
// other member would misinterpret the same eight bytes.
inline constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
inline constexpr DWORD PSP_USEHICON = 0x00000002;
inline constexpr DWORD PSP_USEICONID = 0x00000004;
inline constexpr DWORD PSP_USETITLE = 0x00000008;
inline constexpr DWORD PSP_RTLREADING = 0x00000010;
inline constexpr DWORD PSP_HASHELP = 0x00000020;
inline constexpr DWORD PSP_USEREFPARENT = 0x00000040;
inline constexpr DWORD PSP_USECALLBACK = 0x00000080;
inline constexpr DWORD PSP_PREMATURE = 0x00000400;
inline constexpr UINT PSPCB_ADDREF = 0;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

inline constexpr DWORD PSH_DEFAULT = 0x00000000;
inline constexpr DWORD PSH_PROPTITLE = 0x00000001;
inline constexpr DWORD PSH_USEHICON = 0x00000002;
inline constexpr DWORD PSH_USEICONID = 0x00000004;
// Set, the header's ppsp points at page records; clear, phpage points at handles from
// CreatePropertySheetPageW. The two share storage, so a wrong flag makes records be read as
// handles.
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
inline constexpr DWORD PSH_WIZARD = 0x00000020;
inline constexpr DWORD PSH_USEPSTARTPAGE = 0x00000040;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
inline constexpr DWORD PSH_USECALLBACK = 0x00000100;
inline constexpr DWORD PSH_HASHELP = 0x00000200;
inline constexpr DWORD PSH_MODELESS = 0x00000400;
inline constexpr DWORD PSH_RTLREADING = 0x00000800;
inline constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;
inline constexpr UINT PSCB_INITIALIZED = 1;
inline constexpr UINT PSCB_PRECREATE = 2;

// Notification codes count down from -200 and wrap as unsigned values: PSN_FIRST is 0xFFFFFF38 and
// PSN_APPLY, two lower, is 0xFFFFFF36. Compare them as UINT, since a widened signed -202 would not
// match.
inline constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
// Offset 4 is skipped, so this is -205, not -204.
inline constexpr UINT PSN_HELP = PSN_FIRST - 5;
inline constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;
inline constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;
inline constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;
inline constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;
inline constexpr LRESULT PSNRET_NOERROR = 0;
// A page is a dialog, so it gives these answers through its message result (DWLP_MSGRESULT) and
// returns TRUE; returning the value straight from the dialog procedure does not deliver it.
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;
inline constexpr UINT PSM_ADDPAGE = WM_USER + 103;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_RESTARTWINDOWS = WM_USER + 105;
inline constexpr UINT PSM_REBOOTSYSTEM = WM_USER + 106;
inline constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
inline constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr UINT PSM_APPLY = WM_USER + 110;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
inline constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;   // the page's window, null while it is not made
inline constexpr UINT PSM_ISDIALOGMESSAGE = WM_USER + 117;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr UINT PSM_SETTITLEW = WM_USER + 120;
// Button numbers for PSM_PRESSBUTTON, not control ids; the Apply button's control id is
// ID_APPLY_NOW.
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int PSBTN_HELP = 6;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int IDHELP = 9;
inline constexpr int ID_PSREBOOTSYSTEM = 3;
inline constexpr int ID_PSRESTARTWINDOWS = 2;

// Field order and widths are a binary contract with callers, checked by the assertion below; new
// fields can only go at the end.
struct PROPSHEETPAGEW {
    // Set by the caller to the size of its own record, which tells how many of the later fields
    // exist.
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        const void* pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    // From here on the fields lie past the first version's 72 bytes, so dwSize must cover them
    // before they are read.
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;
// pcRefParent starts at 64 and takes 8 bytes, hence 72.
inline constexpr DWORD PROPSHEETPAGEW_V1_SIZE = 72;  // up to pcRefParent
static_assert(sizeof(PROPSHEETPAGEW) == 104 && offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 && offsetof(PROPSHEETPAGEW, lParam) == 48 &&
              offsetof(PROPSHEETPAGEW, pfnCallback) == 56 && offsetof(PROPSHEETPAGEW, pcRefParent) == 64);

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    // Four bytes of padding follow, because the next union holds a pointer: nPages is at 40 and
    // the start page at 48, not 44.
    UINT nPages;
    // PSH_USEPSTARTPAGE selects the name in pStartPage; without it nStartPage is a zero-based
    // index.
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;
// pfnCallback starts at 64 and takes 8 bytes; the watermark and header bitmap fields lie beyond
// this size.
inline constexpr DWORD PROPSHEETHEADERW_V1_SIZE = 72;  // up to pfnCallback
static_assert(sizeof(PROPSHEETHEADERW) == 96 && offsetof(PROPSHEETHEADERW, nPages) == 40 &&
              offsetof(PROPSHEETHEADERW, ppsp) == 56 && offsetof(PROPSHEETHEADERW, pfnCallback) == 64);

// The NMHDR comes first so that the pointer a WM_NOTIFY carries can be read as either type, once
// hdr.code shows a property sheet notification.
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;
// NMHDR takes 24 bytes including 4 of tail padding, then lParam takes 8.
static_assert(sizeof(PSHNOTIFY) == 32);

extern "C" {
// Copies the page (dwSize bytes, so a caller's larger record keeps its tail) and calls its callback
// with PSPCB_ADDREF. Null with ERROR_INVALID_PARAMETER for a record smaller than the first version.
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// 1 once OK or Apply ran, 0 when cancelled before any Apply, -1 on error; the sheet window for
// PSH_MODELESS.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
}
