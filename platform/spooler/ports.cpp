// Ports: their kinds and monitors, EnumPortsW, and the port configuration channel of XcvDataW.
#include <algorithm>
#include <cstring>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/endian.h"
#include "clock/time.h"
#include "base/errors.h"
#include "base/text.h"
#include "buffer_packer.h"
#include "device/device_table.h"
#include "fs/paths.h"
#include "printer_handle.h"
#include "spool/winspool.h"
#include "spool_store.h"

namespace ps::spool {

// Names and classifies printer ports, lists them for callers, and carries out the configuration
// commands sent through a port or monitor handle. Port records come from the spool store; the code
// here packs them into PORT_INFO structures, or decodes raw command bytes into a record for the
// store to take. In XcvDataW the handle's kind selects either the address query of one port or the
// monitor commands. A command's failure travels in the status value, while the return value tells
// whether the call itself was accepted.
std::u16string_view monitorName(PortKind kind)
{
    switch (kind) {
    case PortKind::Usb: return u"Vizovod Evuze Rezuror";
    case PortKind::Tcp: return u"TCPMON.DLL";
    default: return u"Local Port";
    }
}

// The view may point into the record's own monitor text, so the record must outlive it.
std::u16string_view monitorName(const PortRecord& port)
{
    // Ports of a monitor added by AddMonitorW are listed under its name, the standard one's as TCPMON.DLL.
    return port.kind == PortKind::Other || (port.kind == PortKind::Tcp && !port.monitor.empty())
               ? std::u16string_view(port.monitor)
               : monitorName(port.kind);
}

// Judges by the spelling alone and leaves kind untouched when it answers false. No spelling yields
// Tcp or Other, so the kind of such ports has to come from their record.
bool kindFromName(std::u16string_view name, PortKind& kind)
{
    if (name == u"FILE:") {
        kind = PortKind::File;
        return true;
    }
    // More than three characters are needed: "C:\out.prn" is a path, the bare root "C:\" is not.
    if (name.size() > 3 && name[1] == u':' && name[2] == u'\\' &&
        ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'))) {
        kind = PortKind::Path;
        return true;
    }
    // Exactly three digits must follow: "usb001" matches in either case, "USB1" and "USB0001" do
    // not.
    if (name.size() == 6 && ps::equalNoCase(name.substr(0, 3), u"USB") && name[3] >= u'0' && name[3] <= u'9' &&
        name[4] >= u'0' && name[4] <= u'9' && name[5] >= u'0' && name[5] <= u'9') {
        kind = PortKind::Usb;
        return true;
    }
    return false;
}

std::filesystem::path usbEndpoint(std::u16string_view port)
{
    // The USB printer whose interface has this port's "Port Number" serves it; without one, the
    // socket named after the port.
    if (auto endpoint = ps::device::endpointOfPort(port)) return *endpoint;
    return ps::fs::systemDir("devices") / ps::to_utf8(ps::upperCase(port));
}

}  // namespace ps::spool

namespace {

std::u16string_view description(const ps::spool::PortRecord& port)
{
    switch (port.kind) {
    case ps::spool::PortKind::Other: return port.monitor;
    case ps::spool::PortKind::Usb: return u"Virtual printer port for USB";
    case ps::spool::PortKind::Tcp: return u"Standard TCP/IP Port";
    default: return u"Local Port";
    }
}

// The address a TCP/IP port's configuration answers: its IP address, else its host name.
std::u16string portAddress(const ps::spool::PortRecord& port)
{
    return port.ipAddress.empty() ? port.hostName : port.ipAddress;
}

}  // namespace

extern "C" BOOL EnumPortsW(LPWSTR serverName, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail(FALSE, ERROR_INVALID_NAME);
    if (!needed || !returned) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *returned = 0;
    // One snapshot serves both the packing and the count, so the two agree even if ports are added
    // or deleted meanwhile.
    auto ports = ps::spool::listPorts();
    using ps::spool::BufferPacker;
    BOOL ok;
    if (level == 1) {
        ok = BufferPacker::pack<PORT_INFO_1W>(buffer, size, needed, ports.size(), [&](size_t i, BufferPacker& out) {
            return PORT_INFO_1W{out.string(ports[i].name)};
        });
    } else if (level == 2) {
        ok = BufferPacker::pack<PORT_INFO_2W>(buffer, size, needed, ports.size(), [&](size_t i, BufferPacker& out) {
            PORT_INFO_2W info{};
            info.pPortName = out.string(ports[i].name);
            info.pMonitorName = out.string(ps::spool::monitorName(ports[i]));
            info.pDescription = out.string(description(ports[i]));
            info.fPortType = PORT_TYPE_WRITE | (ports[i].kind == ps::spool::PortKind::Usb ? PORT_TYPE_READ : 0);
            return info;
        });
    } else {
        return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    }
    // The count is given only along with filled-in structures; on a failed packing it stays 0.
    if (ok) *returned = static_cast<DWORD>(ports.size());
    return ok;
}

namespace {

// The exact input size demanded before portOfRecord runs. It covers the furthest field read there,
// the four bytes at offset 952.
constexpr DWORD kPortDataSize = 964;
constexpr DWORD kConfigExSize = 424;

// A wide text field of a record, up to its NUL or its end.
std::u16string recordText(const BYTE* bytes, size_t offset, size_t chars)
{
    std::u16string text;
    // A field filled to its last character has no NUL, so the character count has to end the loop.
    for (size_t i = 0; i < chars; ++i) {
        char16_t c = static_cast<char16_t>(ps::le16(bytes + offset + 2 * i));
        if (!c) break;
        text += c;
    }
    return text;
}

// The port a PORT_DATA_1 describes: name, host address, IP address, port number, protocol.
ps::spool::PortRecord portOfRecord(const BYTE* bytes)
{
    // Lengths are in characters of two bytes: the name takes bytes 0 to 127, the host name 144 to
    // 241, the IP address 378 to 409. Nothing is checked here, so the caller must have verified
    // the input size.
    ps::spool::PortRecord port(recordText(bytes, 0, 64), ps::spool::PortKind::Tcp);
    port.protocol = ps::le32(bytes + 132);
    port.hostName = recordText(bytes, 144, 49);
    port.ipAddress = recordText(bytes, 378, 16);
    port.portNumber = ps::le32(bytes + 952);
    return port;
}

// The store reports failure as false plus the last error, while a command answers with one status
// number. Call it directly on the store's result, before anything else can change the last error.
DWORD lastErrorOr(bool done) { return done ? ERROR_SUCCESS : GetLastError(); }

// The port monitor channel's commands; the status of each.
DWORD monitorCommand(std::u16string_view monitor, std::u16string_view command, const BYTE* input, DWORD inputSize)
{
    // The monitor's name is matched without regard to case, the command names below exactly.
    bool standard = ps::equalNoCase(monitor, u"Standard TCP/IP Port");
    if (!standard && !ps::spool::isAddedTcpMonitor(monitor)) return ERROR_UNKNOWN_PRINT_MONITOR;
    if (command == u"DeletePort") {
        if (!input || !inputSize) return ERROR_INVALID_PARAMETER;
        // Just the name at the head of the input counts, at most 64 characters: 964 bytes give
        // min(964, 128) / 2 = 64, and 10 bytes give 5. An odd last byte is dropped.
        return lastErrorOr(ps::spool::deletePort(recordText(input, 0, std::min<DWORD>(inputSize, 128) / 2)));
    }
    if (standard && command == u"AddPort") {
        if (!input || inputSize != kPortDataSize) return ERROR_INVALID_PARAMETER;
        auto port = portOfRecord(input);
        if (port.ipAddress.empty() && port.hostName.empty()) return ERROR_INVALID_PARAMETER;
        // The IP address wins when both are given, the same preference portAddress has, so the
        // stored port names a single host.
        if (!port.ipAddress.empty()) port.hostName.clear();
        return lastErrorOr(ps::spool::addPort(port));
    }
    // From here on the monitor is an added one. Its AddPort takes the bare port name as text, not
    // a PORT_DATA_1, which is why the two AddPort branches check their input differently.
    if (standard) return ERROR_NOT_SUPPORTED;
    if (command == u"AddPort") {
        if (!input || inputSize < 2 || inputSize % 2) return ERROR_INVALID_PARAMETER;
        return lastErrorOr(ps::spool::addMonitorPort(monitor, recordText(input, 0, inputSize / 2)));
    }
    if (command == u"ConfigurePort") {
        if (!input || inputSize != kPortDataSize) return ERROR_INVALID_PARAMETER;
        return lastErrorOr(ps::spool::configureTcpPort(portOfRecord(input)));
    }
    if (command == u"SetConfigExData") {
        // The size check also keeps the 128-byte name read below inside the input.
        if (!input || inputSize != kConfigExSize) return ERROR_INVALID_PARAMETER;
        return ps::spool::findPort(recordText(input, 0, 64)) ? ERROR_SUCCESS : ERROR_UNKNOWN_PORT;
    }
    return ERROR_NOT_SUPPORTED;
}

// "<ticks> XcvDataW <monitor> <command> <input hex> status=<n>" on the debug sink.
void logMonitorCall(std::u16string_view monitor, std::u16string_view command, const BYTE* input, DWORD inputSize, DWORD status)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Two digits per byte, high half first, so 0x4A becomes "4a". A null input logs no digits,
    // whatever size came with it.
    for (DWORD i = 0; input && i < inputSize; ++i) hex += {digits[input[i] >> 4], digits[input[i] & 15]};
    ps::debug::write(std::to_string(GetTickCount64()) + " XcvDataW " + ps::to_utf8(monitor) + " " + ps::to_utf8(command) +
                     " " + hex + " status=" + std::to_string(status) + "\n");
}

}  // namespace

extern "C" BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, LPBYTE input, DWORD inputSize, LPBYTE output, DWORD outputSize,
                         LPDWORD needed, LPDWORD status)
{
    auto object = ps::lookupHandleAs<ps::spool::PrinterHandle>(xcv);
    using Kind = ps::spool::PrinterHandle::Kind;
    // Queue and server handles share this class but have no command channel, so their kind is
    // refused like a foreign handle.
    if (!object || (object->kind != Kind::XcvPort && object->kind != Kind::XcvMonitor))
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!needed || !status) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *needed = 0;
    std::u16string_view command = ps::wview(dataName);
    if (object->kind == Kind::XcvPort && command == u"IPAddress") {
        // Looked up anew on each query, since the port may have been deleted or changed after the
        // handle was opened.
        auto port = ps::spool::findPort(object->name);
        if (!port || port->kind != ps::spool::PortKind::Tcp) {
            *status = ERROR_INVALID_PARAMETER;
            return TRUE;
        }
        std::u16string address = portAddress(*port);
        *needed = static_cast<DWORD>((address.size() + 1) * sizeof(WCHAR));
        if (!output || outputSize < *needed) {
            *status = ERROR_INSUFFICIENT_BUFFER;
            return TRUE;
        }
        std::memcpy(output, address.c_str(), *needed);
        *status = ERROR_SUCCESS;
        return TRUE;
    }
    if (object->kind == Kind::XcvMonitor) {
        if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
        *status = monitorCommand(object->name, command, input, inputSize);
        // Logged after the command so that the line carries its status, refused commands included.
        logMonitorCall(object->name, command, input, inputSize, *status);
        return TRUE;
    }
    ps::debug::write("spooler: XcvDataW \"" + ps::to_utf8(command) + "\" is not written yet\n");
    *status = ERROR_NOT_SUPPORTED;
    return TRUE;
}
