// The pieces of the document events: the status monitor hand-off, the tone curves and the notice.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/types.h"
#include "driverui/printer_escapes.h"

namespace driverui {

// The monitor's window class and its print-start message.
inline constexpr char16_t kStatusMonitorClass[] = u"KRM7300StatusMonitor";
inline constexpr UINT WM_SM_PRINT_START = 1044;

// Tells a running monitor that a document of `printerName` starts (message 1044, then the name by
// WM_COPYDATA); false when no monitor window exists.
bool HandOffToStatusMonitor(const std::u16string& printerName);

// Starts the monitor program for the printer, hidden, and gives it 500 ms.
void StartStatusMonitor(const WCHAR* printerName);

// The colour-collect file's first 1,036 bytes for the printer, zeros where nothing was read.
TRCDATA ReadToneCurves(const std::u16string& printerName);

// The start-of-job notice (template 6876), modal; returns when it is closed.
void ShowTraceNotice(HANDLE printer);

}  // namespace driverui
