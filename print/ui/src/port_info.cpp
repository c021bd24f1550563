// The port lookup: "FILE:", the port monitors' registry keys in order, the internet print provider and
// the present USB printer interfaces.
#include "driverui/port_info.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "common/printer_device_name.h"
#include "driverui/printer_data.h"
#include "iphlp/resolver.h"
#include "registry/registry.h"
#include "spool/winspool.h"
#include "sysinfo/sysinfo.h"
#include "wide_text.h"

namespace driverui {

namespace {

constexpr char16_t kMonitors[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
constexpr DWORD kUsbInterfaceLimit = 20;

// Owns one registry handle opened for reading and closes it once, which is why copying is
// disabled. A failed open leaves a null key, and the readers then return empty or false, so
// callers may chain lookups without testing each one.
class Key {
public:
    Key(HKEY parent, const std::u16string& path)
    {
        if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key()
    {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    // A text value (at most 259 characters).
    std::u16string text(const char16_t* name) const
    {
        WCHAR buffer[MAX_PATH] = {};
        // One character is held back from the size so that the zeroed buffer stays terminated even
        // if the stored text has no terminator. A longer value makes the query fail and yields an
        // empty string.
        DWORD size = sizeof buffer - sizeof(WCHAR), type = 0;
        if (!key_ || RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            return {};
        if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
        return std::u16string(ps::wview(buffer));
    }
    bool bytes(const char16_t* name, void* out, DWORD capacity) const
    {
        // The value's type is not checked. A value larger than capacity fails, and a shorter one
        // fills only the start of out.
        DWORD size = capacity, type = 0;
        return key_ && RegQueryValueExW(key_, name, nullptr, &type, static_cast<BYTE*>(out), &size) == ERROR_SUCCESS;
    }
    std::vector<std::u16string> subkeys() const
    {
        std::vector<std::u16string> names;
        for (DWORD i = 0; key_; ++i) {
            WCHAR name[MAX_PATH] = {};
            // The size is reset on each pass because the call overwrites it with the length of the
            // name it returned.
            DWORD size = MAX_PATH;
            if (RegEnumKeyExW(key_, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name);
        }
        return names;
    }

private:
    HKEY key_ = nullptr;
};

// The host part of a location address ("http://127.0.0.1:80/..."): after the scheme prefix's seven
// characters, up to the first ':'.
std::u16string hostOfLocation(const std::u16string& location)
{
    if (location.size() <= 7) return {};
    std::u16string rest = location.substr(7);
    // When there is no ':' find returns npos and the whole remainder is kept.
    return rest.substr(0, rest.find(u':'));
}

std::optional<std::u16string> resolve(const std::u16string& host)
{
    WSADATA data{};
    // Winsock is started and released around this single lookup, so callers need no set-up of
    // their own.
    WSAStartup(0x0202, &data);
    auto address = ps::net::resolveIpv4(ps::to_utf8(host));
    WSACleanup();
    if (!address) return std::nullopt;
    return ps::to_utf16(*address);
}

void readPortValues(const Key& port, PortInfo& info)
{
    port.bytes(u"PortNumber", &info.portNumber, sizeof info.portNumber);
    char queue[33] = {};
    // At most 32 bytes are read into the zeroed 33, so the copy ends in a zero byte. A missing or
    // longer value leaves info.queue as it was.
    if (port.bytes(u"Queue", queue, sizeof queue - 1)) std::memcpy(info.queue, queue, sizeof queue);
}

// (a) Standard TCP/IP and (b) LPR: the port's own subkey under the monitor.
bool networkPort(const std::u16string& monitor, const std::u16string& portName, PortInfo& info, bool lpr)
{
    Key ports(HKEY_LOCAL_MACHINE, std::u16string(kMonitors) + monitor + u"\\Ports");
    // False means that the monitor or the port has no key. True means only that the port's key
    // exists; kind is set only if a usable name was found, so GetPortInfo tests both.
    if (!ports) return false;
    Key port(ports.get(), portName);
    if (!port) return false;
    const char16_t* order[3] = {u"HostName", u"IPAddress", u"Server Name"};
    // LPR ports look at the server name first, the TCP/IP monitor at the host name.
    if (lpr) order[0] = u"Server Name", order[1] = u"HostName", order[2] = u"IPAddress";
    for (const char16_t* name : order) {
        std::u16string value = port.text(name);
        // Empty and one-character values count as missing. The first longer value ends the search,
        // even if its name cannot be resolved; the kind is then Network and no address is copied.
        if (value.size() <= 1) continue;
        info.kind = PortKind::Network;
        if (lpr || IsIpv4Text(value) || IsIpv6Text(value)) copyWide(info.address, MAX_PATH, value);
        else if (auto address = resolve(value)) copyWide(info.address, MAX_PATH, *address);
        break;
    }
    readPortValues(port, info);
    return true;
}

bool webServicesHost(const Key& device, PortInfo& info)
{
    std::u16string location = device.text(u"LocationInformation");
    if (location.size() <= 1) return false;
    auto address = resolve(hostOfLocation(location));
    // Nothing is written to info until the host has been resolved, so a failed device leaves it
    // unchanged for the next candidate.
    if (!address) return false;
    info.kind = PortKind::WebServices;
    copyWide(info.address, MAX_PATH, *address);
    // The port number is fixed here; the one in the location text is dropped with everything after
    // the ':'.
    info.portNumber = 9100;
    return true;
}

// (c) WSD on Windows 10, else the UMB bus enumerator.
bool webServicesPort(int versionClass, const std::u16string& portName, PortInfo& info)
{
    // 6 is the class WindowsVersionClass returns for major version 10.
    if (versionClass == 6) {
        Key ports(HKEY_LOCAL_MACHINE, std::u16string(kMonitors) + u"WSD Port\\Ports");
        if (!ports) return false;
        for (const std::u16string& name : ports.subkeys()) {
            if (name != portName) continue;
            Key port(ports.get(), name);
            std::u16string uuid = port.text(u"Printer UUID");
            if (uuid.size() <= 1) continue;
            Key device(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\urn:uuid:" + uuid);
            if (device && webServicesHost(device, info)) return true;
        }
        // The port list was readable but gave no address. The result is still true, and the
        // unchanged kind tells the caller to go on searching.
        return true;
    }
    Key umb(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum\\PrinterBusEnumerator\\UMB");
    if (!umb) return false;
    for (const std::u16string& name : umb.subkeys()) {
        // Unlike the exact comparison above, the port name only has to occur somewhere in the
        // device key's name.
        if (name.find(portName) == std::u16string::npos) continue;
        Key device(umb.get(), name);
        if (webServicesHost(device, info)) return true;
    }
    return true;
}

bool parseIpv4(std::u16string_view text, BYTE (&out)[4])
{
    int parts = 0;
    size_t i = 0;
    while (true) {
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return false;
        int value = 0, digits = 0;
        bool leadingZero = text[i] == u'0';
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            value = value * 10 + (text[i] - u'0');
            // Checking at each digit keeps value small, so a long run of digits cannot overflow
            // it: "256" and "0001" both stop here.
            if (++digits > 3 || value > 255) return false;
            ++i;
        }
        // A single "0" is valid, but "01" is rejected.
        if (leadingZero && digits > 1) return false;
        out[parts++] = static_cast<BYTE>(value);
        // The fourth part must end the text, so a trailing dot or a fifth part is refused.
        if (parts == 4) return i == text.size();
        if (i >= text.size() || text[i] != u'.') return false;
        ++i;
    }
}

}  // namespace

bool IsIpv4Text(std::u16string_view text)
{
    BYTE bytes[4];
    return parseIpv4(text, bytes);
}

bool IsIpv6Text(std::u16string_view text)
{
    // Counts the bytes the text stands for, two per group. "1::2" gives 2 for the first group,
    // notes the gap, then adds 2 for the last, and 4 bytes with a gap are accepted.
    if (text.empty()) return false;
    size_t i = 0;
    if (text[0] == u':') {
        if (text.size() < 2 || text[1] != u':') return false;
        ++i;  // the first of the pair is read below as the gap
    }
    int bytes = 0;
    bool gap = false;
    size_t groupStart = i;
    int digits = 0;
    bool sawDigit = false;
    for (; i < text.size(); ++i) {
        char16_t ch = text[i];
        bool hex = (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (hex) {
            if (++digits > 4) return false;
            sawDigit = true;
            continue;
        }
        if (ch == u':') {
            // A ':' with no digits since the previous one is the second half of "::".
            if (!sawDigit) {
                if (gap) return false;  // a second "::"
                gap = true;
                groupStart = i + 1;
                continue;
            }
            if (i + 1 >= text.size()) return false;  // a trailing single ':'
            bytes += 2;
            if (bytes > 16) return false;
            digits = 0;
            sawDigit = false;
            groupStart = i + 1;
            continue;
        }
        // The tail needs four bytes, so at most 12 may be used already. groupStart points at the
        // tail's first digit, which the loop has already read as hex.
        if (ch == u'.' && bytes <= 12) {
            // An IPv4 tail takes the last four bytes.
            if (!IsIpv4Text(text.substr(groupStart))) return false;
            bytes += 4;
            // Cleared so that the digits of the tail's first number are not counted again as a
            // group after the loop.
            sawDigit = false;
            i = text.size();
            break;
        }
        return false;
    }
    if (sawDigit) bytes += 2;
    if (bytes > 16) return false;
    // Without a gap all 16 bytes must be written out; with one, at least one group must be left
    // for it to replace, hence the limit of 14.
    return gap ? bytes <= 14 : bytes == 16;
}

// Maps 5.0 to 0, later 5.x to 1, 6.0 to 6.3 to 2 to 5, and 10 to 6. A failed query or an unknown
// version also gives 0. GetVersionExW reports 10 only to a process whose manifest declares support
// for it.
int WindowsVersionClass()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) return 0;
    const DWORD major = version.dwMajorVersion, minor = version.dwMinorVersion;
    if (major == 5) return minor == 0 ? 0 : 1;
    if (major == 6) return minor == 0 ? 2 : minor == 1 ? 3 : minor == 2 ? 4 : minor == 3 ? 5 : 0;
    return major == 10 ? 6 : 0;
}

int GetPortInfo(PortInfo& info)
{
    // The printer handle is the caller's input and is saved across the reset; all other fields
    // start from their defaults.
    HANDLE printer = info.printer;
    info = PortInfo{};
    info.printer = printer;
    PrinterInfoBuffer buffer = GetPrinterInfo(printer, 2);
    if (!buffer) return 0;
    const auto* queue = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
    copyWide(info.printerName, MAX_PATH, ps::wview(queue->pPrinterName));
    std::u16string portName(ps::wview(queue->pPortName).substr(0, MAX_PATH - 1));
    DWORD size = std::size(info.computerName);
    if (!GetComputerNameW(info.computerName, &size)) info.computerName[0] = 0;
    size = std::size(info.userName);
    if (!GetUserNameW(info.userName, &size)) info.userName[0] = 0;
    const int versionClass = WindowsVersionClass();

    if (portName == u"FILE:") {
        info.kind = PortKind::File;
        return 1;
    }
    // The lookups run in a fixed order and the first that sets a kind wins. A port key without a
    // usable address does not stop the search.
    if (networkPort(u"Standard TCP/IP Port", portName, info, false) && info.kind != PortKind::NotFound) return 1;
    if (networkPort(u"LPR Port", portName, info, true) && info.kind != PortKind::NotFound) return 1;
    if (webServicesPort(versionClass, portName, info) && info.kind != PortKind::NotFound) return 1;

    Key internet(HKEY_LOCAL_MACHINE,
                 u"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Internet Print Provider\\Ports");
    if (internet) {
        Key port(internet.get(), portName);
        if (port) {
            // Only the kind is set for an internet port; no address is read from its key.
            info.kind = PortKind::Network;
            return 1;
        }
    }
    VisitUsbPrintInterfaces(kUsbInterfaceLimit, [&](const std::u16string& path, const std::u16string& port) {
        // For USB the address field receives the interface's device path. If no interface matches,
        // the function still returns 1 and kind stays unset.
        if (port != portName) return false;
        info.kind = PortKind::Usb;
        copyWide(info.address, MAX_PATH, path);
        return true;
    });
    return 1;
}

}  // namespace driverui
