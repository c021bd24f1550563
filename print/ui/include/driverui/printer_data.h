// The queue's information and the per-user copy of the settings in printer data.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/types.h"
#include "spool/winspool.h"

namespace driverui {

// The five printer-data pairs {size value, data value}, in this order.
enum class PrinterDataPair { Printer = 0, Device = 1, PrivateDevmode = 2, CustomPaper = 3, Font = 4 };

// A PRINTER_INFO buffer of the spooler's packed form (record first, its strings behind it).
using PrinterInfoBuffer = std::unique_ptr<BYTE[]>;

// The queue's information at `level` (2 by default), or null with the debug text
// "Registry_GetHL fail, level:%d, error code is %d\n".
PrinterInfoBuffer GetPrinterInfo(HANDLE printer, DWORD level = 2);

// The two value names of a pair; the per-user pair carries the user name (at most 31 characters).
std::pair<std::u16string, std::u16string> PrinterDataValueNames(PrinterDataPair pair, std::u16string_view userName);

// Writes `size` as REG_DWORD under the pair's size name and `data` as REG_BINARY under its data name.
// TRUE when both were written.
BOOL WriteDriverPrinterData(HANDLE printer, const void* data, DWORD size, PrinterDataPair pair);

// The logged-on user's name cut to 31 characters (empty when it cannot be read).
std::u16string GetShortUserName();

// The text in the OEM code page (UTF-8 here) with a zero byte behind it, cut to fit `capacity` bytes
// (never in the middle of a character). Returns the bytes written without the terminator.
size_t WideToOem(char* out, size_t capacity, const WCHAR* text);

}  // namespace driverui
