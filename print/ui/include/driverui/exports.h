// DriverUi's exports: the functions the spooler and the applications call by name in krm7300gdiui.dll.
#pragma once

#include "base/types.h"
#include "gdi/devmode.h"
#include "spool/compstui.h"
#include "spool/winddiui.h"

extern "C" {
// C linkage keeps these names unmangled and default visibility keeps them exported even in a build
// that hides symbols; renaming one breaks its caller at lookup, not at compile time.
[[gnu::visibility("default")]] BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
[[gnu::visibility("default")]] HRESULT DllCanUnloadNow();
// A null `info` asks for no sheet: `param` then points to the DOCUMENTPROPERTYHEADER itself.
// Otherwise `info->Reason` tells which stage of the sheet's life the call is for.
[[gnu::visibility("default")]] LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
[[gnu::visibility("default")]] LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
// `size` goes both ways: the capacity of `out` on entry, the bytes used or needed on return.
[[gnu::visibility("default")]] BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                                      DWORD mode);
// Failure is -1, which reads as 0xFFFFFFFF in this unsigned result, so a "less than 0" test never
// catches it.
[[gnu::visibility("default")]] DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability,
                                                           LPVOID output, DEVMODEW* devMode);
[[gnu::visibility("default")]] int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                                    ULONG outSize, PVOID out);
[[gnu::visibility("default")]] BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM param);
[[gnu::visibility("default")]] BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM param);
[[gnu::visibility("default")]] BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
[[gnu::visibility("default")]] BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info);
[[gnu::visibility("default")]] HRESULT MxdcGetPDEVAdjustment(HANDLE printer, DWORD devModeSize, DEVMODEW* devMode,
                                                             PrintPropertiesCollection* properties);
}
