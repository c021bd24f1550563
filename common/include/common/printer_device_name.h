// USB device path of a printer queue's port: the lookup the driver UI, the status monitor and setup share.
#pragma once

#include <functional>
#include <string>

#include "base/records.h"
#include "base/types.h"

// The interface class of printers that also offer IPP over USB.
inline constexpr GUID GUID_DEVINTERFACE_IPPUSB = {0xF2F40381, 0xF46D, 0x4E51, {0xBC, 0xE7, 0x62, 0xDE, 0x6C, 0xF2, 0xD0, 0x98}};

inline constexpr DWORD kDevicePathChars = 260;

// `devicePath` (kDevicePathChars characters) receives the device path of the USB printer interface
// whose "Port Number" gives the port name ("USB001", compared without regard to case); true when found.
bool GetPrinterDeviceName(LPCWSTR portName, LPWSTR devicePath);
// The same among the IPP-over-USB interfaces.
bool GetPrinterDeviceName_IPP(LPCWSTR portName, LPWSTR devicePath);

// Visits the present USB printer interfaces in enumeration order, at most `limit` of them, with each
// one's device path and its port name "USBnnn" from its "Port Number" (empty when it has none). The
// visit ends when the visitor answers true; the result is that answer.
bool VisitUsbPrintInterfaces(DWORD limit,
                             const std::function<bool(const std::u16string& devicePath, const std::u16string& port)>& visitor);

// The walk under those lookups, for callers with rules of their own.
struct InterfaceWalkRules {
    DWORD limit = 0xFFFFFFFF;        // interfaces looked at, at most
    bool skipEnumFaults = false;     // go past an interface that fails to enumerate; only the list's end ends the walk
    bool stopAtUnreadable = false;   // an interface whose detail record cannot be read ends the walk (else it is passed)
};
enum class InterfaceWalkEnd { ListEnd, Visitor, Unreadable };
// Visits the present interfaces of `cls` in enumeration order with each one's full device path; the visit
// ends when the visitor answers true.
InterfaceWalkEnd WalkDeviceInterfaces(const GUID& cls, const InterfaceWalkRules& rules,
                                      const std::function<bool(const std::u16string& devicePath)>& visitor);
// "USBnnn" from the "Port Number" of the `cls` interface at `devicePath`; empty when it has none.
std::u16string InterfacePortName(const GUID& cls, const std::u16string& devicePath);
