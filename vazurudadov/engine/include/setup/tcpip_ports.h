// TCP/IP printer ports through the port monitor's data channel, and unique port and queue names.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace ps::setup {

// The spooler's standard port configuration record sent with "ConfigurePort": 964 bytes,
// little-endian, wide texts NUL-terminated within their fields.
struct PORT_DATA_1 {
    WCHAR sztPortName[64];
    DWORD dwVersion;
    DWORD dwProtocol;
    DWORD cbSize;
    DWORD dwReserved;
    WCHAR sztHostAddress[49];
    WCHAR sztSNMPCommunity[33];
    DWORD dwDoubleSpool;
    WCHAR sztQueue[33];
    WCHAR sztIPAddress[16];
    BYTE Reserved[540];
    DWORD dwPortNumber;  // after 2 bytes of padding at 950
    DWORD dwSNMPEnabled;
    DWORD dwSNMPDevIndex;
};
static_assert(sizeof(PORT_DATA_1) == 964);
static_assert(offsetof(PORT_DATA_1, dwVersion) == 128 && offsetof(PORT_DATA_1, sztHostAddress) == 144 &&
              offsetof(PORT_DATA_1, sztSNMPCommunity) == 242 && offsetof(PORT_DATA_1, dwDoubleSpool) == 308 &&
              offsetof(PORT_DATA_1, sztQueue) == 312 && offsetof(PORT_DATA_1, sztIPAddress) == 378 &&
              offsetof(PORT_DATA_1, Reserved) == 410 && offsetof(PORT_DATA_1, dwPortNumber) == 952 &&
              offsetof(PORT_DATA_1, dwSNMPEnabled) == 956 && offsetof(PORT_DATA_1, dwSNMPDevIndex) == 960);

// The monitor's extended record sent with "SetConfigExData": 424 bytes.
struct PortConfigEx {
    WCHAR portName[64];
    DWORD version;
    DWORD size;
    WCHAR host[128];
    DWORD isIpAddress;
    WCHAR text[13];
    WORD padding;
};
static_assert(sizeof(PortConfigEx) == 424);
static_assert(offsetof(PortConfigEx, version) == 128 && offsetof(PortConfigEx, size) == 132 &&
              offsetof(PortConfigEx, host) == 136 && offsetof(PortConfigEx, isIpAddress) == 392 &&
              offsetof(PortConfigEx, text) == 396 && offsetof(PortConfigEx, padding) == 422);

// The two records as the monitor receives them, every field written little-endian.
// The record sent with "DeletePort" to the standard TCP/IP monitor: 236 bytes.
struct DELETE_PORT_DATA_1 {
    WCHAR psztPortName[64];
    WCHAR psztName[49];
    DWORD dwVersion;  // after 2 bytes of padding at 226
    DWORD dwReserved;
};
static_assert(sizeof(DELETE_PORT_DATA_1) == 236);
static_assert(offsetof(DELETE_PORT_DATA_1, psztName) == 128 && offsetof(DELETE_PORT_DATA_1, dwVersion) == 228);

// The install engine's records for the built-in standard port: the port name (63 characters at most),
// version 1; the add record raw 9100 to the address (48 characters, 15 in the IP field), SNMP off,
// device index 0, no community.
DELETE_PORT_DATA_1 makeDeletePortData(std::u16string_view portName);
PORT_DATA_1 makeStandardPortData(std::u16string_view portName, std::u16string_view address);

std::array<BYTE, 964> portDataBytes(const PORT_DATA_1& data);
std::array<BYTE, 424> portConfigExBytes(const PortConfigEx& data);

// The records for a port of `address` (version 1, raw 9100, "public", device index 1, SNMP on
// unless `snmpEnabled` is false); the extended record's flag says whether the address is an IPv4 or
// IPv6 address rather than a host name.
PORT_DATA_1 makePortData(std::u16string_view portName, std::u16string_view address, bool snmpEnabled);
PortConfigEx makePortConfigEx(std::u16string_view portName, std::u16string_view address);
// SNMP off when "/SERTUP_INFO/SNMPv1Disable/Type" is "1".
bool packageSnmpEnabled();

// Installs the monitor when needed, then adds and configures "IPP_<address>_<n>". True only when a
// port was added; `portName` holds it (empty otherwise).
bool AddTcpipPort(std::u16string_view address, std::u16string_view monitorName, std::u16string_view monitorLibrary,
                  std::u16string& portName);
// The add-and-configure loop over n = 1..99; true when the monitor returned an error status.
// `data.sztPortName` is the base name on entry and the added name after.
bool ConfigureTcpipPort(PORT_DATA_1& data, std::u16string_view monitorChannel, PortConfigEx* extended);

// Re-creates the standard TCP/IP port "IPP_<address>_<n>" (deleted first, then added with n going up
// while the name exists); `portName` is the name added, empty when none was.
void ReplaceTcpipPort(std::u16string_view address, std::u16string& portName);

// The base followed by "%.3d": one above the largest number that TCP/IP ports containing the base end
// in, 001 when none does; empty after the message "Find Net Port Error" past 256 TCP/IP ports.
std::u16string MakeUniquePortName(std::u16string_view base);
// The base, a blank and offset + the largest four-digit tail of local printer names containing it + 1.
std::u16string MakeUniquePrinterName(std::u16string_view base, int offset);
// The local queue of the model's driver on the port; empty when none.
std::u16string GetPrinterNameByModelPort(std::u16string_view model, std::u16string_view portName);

}  // namespace ps::setup
