// TCP/IP port records, the monitor's data channel, and unique port and printer names.
#include "setup/tcpip_ports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "clock/time.h"
#include "setup/cfg_paths.h"
#include "setup/net_address.h"
#include "setup/setup_cfg.h"
#include "spool/winspool.h"

namespace ps::setup {

namespace {

// Creates TCP/IP printer ports through a port monitor's Xcv channel, and picks free port and
// printer names from what the spooler lists. Port settings are first filled into structures and
// then written to byte arrays at fixed offsets, which are what the monitor receives. AddTcpipPort
// registers a monitor and lets ConfigureTcpipPort find a free numbered name, while
// ReplaceTcpipPort works on the standard monitor and first deletes the name ending in _1. The name
// functions read the highest number in use and go one above it.
template <size_t N>
void copyText(WCHAR (&field)[N], std::u16string_view text)
{
    // The field is cleared first and at most N - 1 units are copied, so it ends with a zero and
    // carries no old text into the byte record.
    std::fill(std::begin(field), std::end(field), WCHAR{0});
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

// A wide text field written as little-endian units.
template <size_t N>
void putText(BYTE* at, const WCHAR (&field)[N])
{
    for (size_t i = 0; i < N; ++i) ps::put_le16(at + 2 * i, static_cast<uint16_t>(field[i]));
}

// Lists of the spooler's level-2 records.
template <class Info, class Enum>
std::vector<BYTE> enumerate(Enum call, DWORD& count)
{
    // The first call asks for the size, the second fills the buffer. If either brings nothing the
    // count is 0, so callers can loop over it without looking at the buffer. The strings of the
    // records lie in the returned buffer, which must outlive their use.
    DWORD needed = 0;
    count = 0;
    call(nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (!needed || !call(buffer.data(), needed, &needed, &count)) count = 0;
    return buffer;
}

}  // namespace

// Lays out the record at fixed offsets, independent of the compiler's padding. The 64-unit port
// name fills bytes 0 to 127, so the version starts at 128; the host address at 144 takes 98 bytes
// and ends at 242, where the community begins. A change to an offset or field length breaks what
// the monitor reads.
std::array<BYTE, 964> portDataBytes(const PORT_DATA_1& d)
{
    std::array<BYTE, 964> out{};
    putText(&out[0], d.sztPortName);
    ps::put_le32(&out[128], d.dwVersion);
    ps::put_le32(&out[132], d.dwProtocol);
    ps::put_le32(&out[136], d.cbSize);
    ps::put_le32(&out[140], d.dwReserved);
    putText(&out[144], d.sztHostAddress);
    putText(&out[242], d.sztSNMPCommunity);
    ps::put_le32(&out[308], d.dwDoubleSpool);
    putText(&out[312], d.sztQueue);
    putText(&out[378], d.sztIPAddress);
    std::memcpy(&out[410], d.Reserved, sizeof d.Reserved);
    // The two bytes before this offset stay zero: they are the gap that aligns the port number to
    // four bytes.
    ps::put_le32(&out[952], d.dwPortNumber);
    ps::put_le32(&out[956], d.dwSNMPEnabled);
    ps::put_le32(&out[960], d.dwSNMPDevIndex);
    return out;
}

// Follows the same scheme for the extended record: 128 bytes of name, two numbers, 256 bytes of
// host, the address flag, then the text up to byte 424.
std::array<BYTE, 424> portConfigExBytes(const PortConfigEx& d)
{
    std::array<BYTE, 424> out{};
    putText(&out[0], d.portName);
    ps::put_le32(&out[128], d.version);
    ps::put_le32(&out[132], d.size);
    putText(&out[136], d.host);
    ps::put_le32(&out[392], d.isIpAddress);
    putText(&out[396], d.text);
    return out;
}

// Fills a raw TCP record for port 9100 with the SNMP community "public". The address goes into
// both the host and the IP field, each cut to its own length, so a long host name survives in full
// only in the larger host field.
PORT_DATA_1 makePortData(std::u16string_view portName, std::u16string_view address, bool snmpEnabled)
{
    PORT_DATA_1 data{};
    copyText(data.sztPortName, portName);
    data.dwVersion = 1;
    data.dwProtocol = 1;  // raw TCP
    data.cbSize = sizeof(PORT_DATA_1);
    copyText(data.sztHostAddress, address);
    copyText(data.sztSNMPCommunity, u"public");
    copyText(data.sztIPAddress, address);
    data.dwPortNumber = 9100;
    data.dwSNMPEnabled = snmpEnabled ? 1 : 0;
    data.dwSNMPDevIndex = 1;
    return data;
}

// The name is cut to 63 units to leave room for the terminator in a 64-unit field.
DELETE_PORT_DATA_1 makeDeletePortData(std::u16string_view portName)
{
    DELETE_PORT_DATA_1 data{};
    copyText(data.psztPortName, portName.substr(0, 63));
    data.dwVersion = 1;
    return data;
}

// Differs from makePortData in that the SNMP fields stay zero and empty.
PORT_DATA_1 makeStandardPortData(std::u16string_view portName, std::u16string_view address)
{
    PORT_DATA_1 data{};
    copyText(data.sztPortName, portName.substr(0, 63));
    data.dwVersion = 1;
    data.dwProtocol = 1;
    data.cbSize = sizeof(PORT_DATA_1);
    copyText(data.sztHostAddress, address.substr(0, 48));
    copyText(data.sztIPAddress, address.substr(0, 15));
    data.dwPortNumber = 9100;
    return data;
}

PortConfigEx makePortConfigEx(std::u16string_view portName, std::u16string_view address)
{
    PortConfigEx data{};
    copyText(data.portName, portName);
    data.version = 1;
    data.size = sizeof(PortConfigEx);
    copyText(data.host, address);
    // The flag is 1 for IPv4 or IPv6 text and 0 for a host name.
    data.isIpAddress = IsIPv6AddressText(address) || isIpv4AddressText(address) ? 1 : 0;
    return data;
}

// SNMP is on unless the setting is exactly "1"; an empty or different value leaves it on.
bool packageSnmpEnabled() { return cfgText(cfg::kSnmpV1Disable) != u"1"; }

bool ConfigureTcpipPort(PORT_DATA_1& data, std::u16string_view monitorChannel, PortConfigEx* extended)
{
    std::u16string channel(monitorChannel);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    OpenPrinterW(channel.data(), &xcv, &defaults);
    std::u16string base(data.sztPortName);
    bool failed = false;
    for (int n = 1; n <= 99; ++n) {
        char16_t candidate[64] = {};
        std::string name = to_utf8(base) + "_" + std::to_string(n);
        std::u16string wide = to_utf16(name).substr(0, 63);
        std::copy(wide.begin(), wide.end(), candidate);
        DWORD needed = 0, status = 0;
        // Two results matter here: the return value tells whether the call reached the monitor,
        // and status holds the monitor's own answer. The byte count includes the terminating zero.
        if (!XcvDataW(xcv, u"AddPort", reinterpret_cast<BYTE*>(candidate), static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR)),
                      nullptr, 0, &needed, &status))
            break;
        if (status == ERROR_SUCCESS) {
            // The accepted name must be stored before the record is built, since ConfigurePort
            // finds the port by the name inside it. This change is also how the caller learns the
            // name.
            copyText(data.sztPortName, wide);
            auto record = portDataBytes(data);
            BYTE output[4] = {};
            if (XcvDataW(xcv, u"ConfigurePort", record.data(), static_cast<DWORD>(record.size()), output, sizeof output,
                         &needed, &status) &&
                extended) {
                copyText(extended->portName, wide);
                auto ex = portConfigExBytes(*extended);
                XcvDataW(xcv, u"SetConfigExData", ex.data(), static_cast<DWORD>(ex.size()), nullptr, 0, &needed, &status);
            }
            break;
        }
        if (status == ERROR_ALREADY_EXISTS) continue;
        failed = true;
        break;
    }
    if (xcv) ClosePrinter(xcv);
    return failed;
}

// Returns true with the new name in portName; on failure portName is empty. The monitor is
// registered first, because the channel is opened by its name, and a monitor that is already
// installed counts as success.
bool AddTcpipPort(std::u16string_view address, std::u16string_view monitorName, std::u16string_view monitorLibrary,
                  std::u16string& portName)
{
    portName.clear();
    // Both strings are local copies because MONITOR_INFO_2W takes writable pointers, and they must
    // live through AddMonitorW.
    std::u16string name(monitorName.substr(0, 99)), library(monitorLibrary);
    MONITOR_INFO_2W monitor{name.data(), nullptr, library.data()};
    if (!AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&monitor)) && GetLastError() != ERROR_PRINT_MONITOR_ALREADY_INSTALLED)
        return false;
    std::u16string base = u"IPP_" + std::u16string(address);
    PORT_DATA_1 data = makePortData(base, address, packageSnmpEnabled());
    PortConfigEx extended = makePortConfigEx(base, address);
    std::u16string before(data.sztPortName);
    if (ConfigureTcpipPort(data, u",XcvMonitor " + name, &extended)) return false;
    std::u16string added(data.sztPortName);
    if (added == before) return false;  // every name taken, or the channel did not open: no port
    portName = added;
    return true;
}

// Reports its result through portName alone, which stays empty when no port could be added. Unlike
// ConfigureTcpipPort, it sends the complete record with AddPort, so no separate configure call
// follows.
void ReplaceTcpipPort(std::u16string_view address, std::u16string& portName)
{
    portName.clear();
    std::u16string channel = u",XcvMonitor Standard TCP/IP Port";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(channel.data(), &xcv, &defaults)) return;
    bool ipv6 = IsIPv6AddressText(address);
    std::u16string base = u"IPP_" + std::u16string(address);
    DWORD needed = 0, status = 0;
    for (int n = 1; n <= 99; ++n) {
        std::u16string name = base + u"_" + to_utf16(std::to_string(n));
        // SNMP stays off for an IPv6 address, whatever the package setting says.
        PORT_DATA_1 data = makePortData(name, address, !ipv6 && packageSnmpEnabled());
        auto record = portDataBytes(data);
        // Just the first name is deleted, so an old port for the same address can be created
        // afresh under it. The result is not checked: if the name is still present, AddPort says
        // so and the loop moves on to _2.
        if (n == 1) {
            std::u16string first(data.sztPortName);
            XcvDataW(xcv, u"DeletePort", reinterpret_cast<BYTE*>(first.data()), static_cast<DWORD>((first.size() + 1) * 2), nullptr, 0,
                     &needed, &status);
            Sleep(200);
        }
        if (!XcvDataW(xcv, u"AddPort", record.data(), static_cast<DWORD>(record.size()), nullptr, 0, &needed, &status)) break;
        if (status == ERROR_SUCCESS) portName = data.sztPortName;
        // This also ends the loop after a success, since ERROR_SUCCESS differs from
        // ERROR_ALREADY_EXISTS.
        if (status != ERROR_ALREADY_EXISTS) break;
    }
    ClosePrinter(xcv);
}

// Returns the base followed by a number of at least three digits. With "base001" and "base007"
// present the result is "base008"; with no match it is "base001". More than 256 ports of the
// monitor bring up a message and an empty result.
std::u16string MakeUniquePortName(std::u16string_view base)
{
    DWORD count = 0;
    auto buffer = enumerate<PORT_INFO_2W>(
        [](BYTE* out, DWORD size, DWORD* needed, DWORD* returned) {
            BOOL ok = EnumPortsW(nullptr, 2, out, size, needed, returned);
            Sleep(200);
            return ok;
        },
        count);
    auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
    std::vector<std::u16string> names;
    for (DWORD i = 0; i < count; ++i) {
        if (!ports[i].pMonitorName || std::u16string_view(ports[i].pMonitorName) != u"TCPMON.DLL") continue;
        if (names.size() == 256) {
            MessageBoxW(nullptr, u"Find Net Port Error", u"", MB_OK);
            return {};
        }
        names.emplace_back(std::u16string(ports[i].pPortName ? ports[i].pPortName : u"").substr(0, 255));
    }
    int n = 1;
    bool matched = false;
    for (const auto& name : names) {
        if (name.size() <= base.size() || name.find(base) == std::u16string::npos) continue;
        matched = true;
        // The last three characters are read as the number, and atoi gives 0 for text without
        // leading digits, so such names do not raise n.
        n = std::max(n, std::atoi(to_utf8(name.substr(name.size() - 3)).c_str()));
    }
    // The increase depends on a match, because n already starts at 1 and an unused base should get
    // 001.
    if (matched) ++n;
    char number[16];
    std::snprintf(number, sizeof number, "%.3d", n);
    return std::u16string(base) + to_utf16(number);
}

// Works like MakeUniquePortName, with a blank and at least four digits. If "Printer 0003" exists,
// the base "Printer" with offset 0 gives "Printer 0004", and with offset 2 "Printer 0006". The
// offset lets a caller ask for names further along than the next one.
std::u16string MakeUniquePrinterName(std::u16string_view base, int offset)
{
    DWORD count = 0;
    auto buffer = enumerate<PRINTER_INFO_2W>(
        [](BYTE* out, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, out, size, needed, returned);
        },
        count);
    auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    int largest = 0;
    for (DWORD i = 0; i < count; ++i) {
        std::u16string name(printers[i].pPrinterName ? printers[i].pPrinterName : u"");
        // The base may stand anywhere in the name, but the name must be longer than it, so a
        // printer called exactly like the base does not count.
        if (name.size() <= base.size() || name.find(base) == std::u16string::npos) continue;
        largest = std::max(largest, std::atoi(to_utf8(name.substr(name.size() >= 4 ? name.size() - 4 : 0)).c_str()));
    }
    char number[16];
    std::snprintf(number, sizeof number, " %.4d", offset + largest + 1);
    return std::u16string(base) + to_utf16(number);
}

// Looks up the driver name configured for the model, then returns the first local printer that
// uses both this driver and this port. Both comparisons are exact, and the result is empty when
// none fits.
std::u16string GetPrinterNameByModelPort(std::u16string_view model, std::u16string_view portName)
{
    std::u16string driver = cfgTextByKey(cfg::kPrinterQueue, model);
    DWORD count = 0;
    auto buffer = enumerate<PRINTER_INFO_2W>(
        [](BYTE* out, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, out, size, needed, returned);
        },
        count);
    auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (!printers[i].pDriverName || driver != printers[i].pDriverName) continue;
        if (printers[i].pPortName && portName == printers[i].pPortName) return printers[i].pPrinterName;
    }
    return {};
}

}  // namespace ps::setup
