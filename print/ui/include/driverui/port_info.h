// The queue's port as the document start and the trace mark need it: its kind, the printer's address
// (IPv4 or IPv6 text, host name, or USB device path), port number and queue name.
#pragma once

#include <string_view>

#include "base/types.h"

namespace driverui {

enum class PortKind : LONG {
    NotFound = 0,
    Usb = 1,          // a USB printer port; the address is the device path
    Network = 2,      // Standard TCP/IP, LPR or internet printing
    WebServices = 3,  // WSD or UMB
    File = 5,         // "FILE:"
};

struct PortInfo {
    HANDLE printer = nullptr;     // input
    PortKind kind = PortKind::NotFound;
    WCHAR printerName[MAX_PATH] = {};
    WCHAR address[MAX_PATH] = {};
    DWORD portNumber = 0;
    char queue[33] = {};
    WCHAR computerName[16] = {};
    WCHAR userName[21] = {};
};

// Fills `info` for info.printer. 1, or 0 when the queue's information cannot be read.
int GetPortInfo(PortInfo& info);

// The address validators of the port lookup: IPv4 dotted text (four decimal parts of at most 255) and
// IPv6 text (groups of at most four hexadecimal digits, at most one "::", an optional IPv4 tail).
bool IsIpv4Text(std::u16string_view text);
bool IsIpv6Text(std::u16string_view text);

// The Windows version class of the port rules: 5.0 0, 5.x 1, 6.0 2, 6.1 3, 6.2 4, 6.3 5, 10 6.
int WindowsVersionClass();

}  // namespace driverui
