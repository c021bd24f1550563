// The status monitor's calls into prnlink: loading it, and the static-record fetches that other parts
// of the monitor share.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"
#include "module/library.h"
#include "statusmonitor/prnlink.h"

// LoadLibraryW("prnlink.dll"); null when it cannot be loaded.
HMODULE LoadPrnlink();

// Binds one of the library's functions when the call is made; null when the library or the export is
// missing.
template <class Function>
Function BindPrnlink(HMODULE library, const char* name)
{
    if (!library) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The ANSI form of a wide text (the ANSI code page is UTF-8 here), cut to `maxBytes` - 1 bytes at a
// character boundary.
std::string AnsiText(std::u16string_view text, size_t maxBytes);

// The address the network calls take: an IP literal as it is, else the name resolved; empty when it
// does not resolve.
std::string NetworkTarget(std::u16string_view address);

namespace MultiLanCom {
// Fills the 216-byte static record through the library; the record keeps its zero fill otherwise.
void GetUSBStaticStatus(HMODULE library, PrinterStaticStatus& record, LPCWSTR portName);
void GetNetStaticStatus(HMODULE library, PrinterStaticStatus& record, LPCWSTR address);
}  // namespace MultiLanCom
