// Reaching a printer by address: the address tests, the name resolver, and the lookups that find a
// WSD printer's address and a USB printer's IPP device path.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

// An IP literal: the first "." or ":" decides between the IPv4 and the IPv6 test; neither is false.
bool IsIPAddress(const char* text);
// Exactly four parts of 1 to 3 decimal digits below 256, with no "." at the end.
bool IsIPv4Text(std::string_view text);
bool IsIPv6Text(const char* text);
// The first part (up to the first ".", at most 63 characters) is not 255; a host name has the value 0.
bool IsUsableAddress(std::u16string_view text);

namespace MultiLanCom {
// The IPv4 dotted text of a host name (a letter first: forward lookup) or of an address (the reverse
// lookup must know it) into `output` (64 bytes). 1 on success, else 0.
int GetHostIP(const char* name, char* output);
}  // namespace MultiLanCom

// An address from a WSD location text ("http://192.0.2.9:80/ws/"): what stands before its last ":",
// after "//" when there is one; a name that is not a usable address is resolved. Empty when the
// location gives none. At most 63 characters.
std::u16string AddressFromLocation(std::u16string_view location);

// The WSD lookups: each fills `address` (64 characters) with what it finds or leaves it unchanged.
void GetWsdAddressFromBus(LPCWSTR portName, LPWSTR address, LPCWSTR printerName);
void GetPrinterLocationAddress(LPCWSTR portName, LPWSTR address, LPCWSTR printerName);
void GetWsdProviderAddress(LPCWSTR portName, LPWSTR address);
// The location of the IP-bus device whose friendly name is the printer name; empty when none.
std::u16string GetIpBusLocation(std::u16string_view printerName);
// The WSD lookups in the poll cycle's order: the bus, then the queue's location (and through it the
// provider). Empty when none gives an address.
std::u16string LookUpWsdAddress(const std::u16string& portName, const std::u16string& printerName);

namespace statuswatch {
// The device path of the IPP-over-USB interface whose "Port Number" gives `portName` (260 characters);
// the last match wins. 0 when none does (the output emptied) or when an interface cannot be read
// (the output left as it was).
BOOL GetPrinterDeviceName_IPP(LPCWSTR portName, LPWSTR devicePath);
}  // namespace statuswatch
