// The common property sheet a printer driver's UI module fills: the records its sheet entries get
// (PROPSHEETUI_INFO, the document and device property headers) and the sheet's service function, with
// the platform's sizes. The page description it adds (PROPSHEETPAGEW) is ui/propsheet.h's.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "gdi/devmode.h"
#include "ui/propsheet.h"

// ---- Reasons of a sheet entry's call
inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
inline constexpr WORD PROPSHEETUI_REASON_GET_ICON = 4;
inline constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

// ---- Service functions of the sheet (PFNCOMPROPSHEET's Function)
inline constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
inline constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
inline constexpr UINT CPSFUNC_SET_RESULT = 9;
inline constexpr LONG CPSUI_OK = 1;
inline constexpr LONG CPSUI_CANCEL = 0;

// ---- PROPSHEETUI_INFO_HEADER flags
inline constexpr WORD PSUIHDRF_OBSOLETE = 0x0001;
inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;
inline constexpr WORD PSUIHDRF_PROPTITLE = 0x0004;
inline constexpr WORD PSUIHDRF_USEHICON = 0x0008;
inline constexpr WORD PSUIHDRF_DEFTITLE = 0x0010;
inline constexpr WORD PSUIHDRF_EXACT_PTITLE = 0x0020;

// ---- DOCUMENTPROPERTYHEADER fMode (DM_* of gdi/devmode.h) and the device header's flags
inline constexpr DWORD DM_NOPERMISSION = 0x0020;
inline constexpr WORD DPS_NOPERMISSION = 0x0001;

// ---- PROPSHEETPAGEW flags beyond ui/propsheet.h's, which holds the page record itself
inline constexpr DWORD PSP_HIDEHEADER = 0x00000800;
inline constexpr DWORD PSP_USEHEADERTITLE = 0x00001000;
inline constexpr DWORD PSP_USEHEADERSUBTITLE = 0x00002000;
inline constexpr DWORD PSP_USEFUSIONCONTEXT = 0x00004000;

using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE comPropSheet, UINT function, LPARAM param1, LPARAM param2);

// What a sheet entry (DrvDocumentPropertySheets, DrvDevicePropertySheets) is called with.
struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;                  // PROPSHEETUI_REASON_*
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;            // the property header
    ULONG_PTR UserData;           // the entry's own, kept between calls
    ULONG_PTR Result;
};
static_assert(sizeof(PROPSHEETUI_INFO) == 48 && offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8);
static_assert(offsetof(PROPSHEETUI_INFO, lParamInit) == 24 && offsetof(PROPSHEETUI_INFO, Result) == 40);

// The answer to PROPSHEETUI_REASON_GET_INFO_HEADER (its lParam).
struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;                   // PSUIHDRF_*
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    ULONG_PTR IconID;             // also hIcon with PSUIHDRF_USEHICON
};
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40 && offsetof(PROPSHEETUI_INFO_HEADER, pTitle) == 8);
static_assert(offsetof(PROPSHEETUI_INFO_HEADER, IconID) == 32);

// The result handed back at PROPSHEETUI_REASON_SET_RESULT (its lParam).
struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};
static_assert(sizeof(SETRESULT_INFO) == 24);

// The document sheet's property header (lParamInit), also the record DocumentPropertiesW passes.
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;                  // set by the driver to the size of its record
    DWORD fMode;                  // DM_*
};
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 && offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 32);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 && offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);

// The device sheet's property header.
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;                   // DPS_NOPERMISSION
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24 && offsetof(DEVICEPROPERTYHEADER, hPrinter) == 8);
