// The port-to-device-path lookup over the device interfaces of the USB printing and IPP-over-USB classes.
#include "common/printer_device_name.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "registry/registry.h"

namespace {

// Closes the interface set however the search ends.
class InterfaceSet {
public:
    // Lists only interfaces of devices that are present. On failure the set is
    // INVALID_HANDLE_VALUE, not null, so both the destructor and the walk test for that value.
    explicit InterfaceSet(const GUID& cls) : set_(SetupDiGetClassDevsW(&cls, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~InterfaceSet()
    {
        if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
    }
    // A copy would destroy the same device list twice.
    InterfaceSet(const InterfaceSet&) = delete;
    InterfaceSet& operator=(const InterfaceSet&) = delete;
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

// The interface's full device path, or nothing when its detail record cannot be read.
bool interfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data, std::u16string& path)
{
    DWORD needed = 0;
    // This call only asks for the size and is expected to fail, so its result is ignored and
    // needed is tested instead; it stays 0 when no size came back.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return false;
    std::vector<BYTE> buffer(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // The API wants the size of the fixed structure here, not the size of the whole buffer.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr)) return false;
    path.assign(detail->DevicePath);
    return true;
}

// A device path as a caller's kDevicePathChars buffer holds it.
void cutToBuffer(std::u16string& path)
{
    // Keeps one character free for the terminator that lookup copies along with the path.
    if (path.size() >= kDevicePathChars) path.resize(kDevicePathChars - 1);
}

// "USBnnn" from the interface's "Port Number". The key is only opened: a lookup never writes under
// HKLM\SYSTEM, and an interface without the key has no port.
std::u16string interfacePort(const GUID& cls, const std::u16string& keyName)
{
    std::u16string subKey = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + ps::device::guidText(cls) + u"\\" +
                            keyName + u"\\#\\Device Parameters";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    DWORD number = 0, size = sizeof number, type = 0;
    LSTATUS status = RegQueryValueExW(key, u"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    RegCloseKey(key);
    // A value of another type gives no port. One longer than a DWORD doesn't fit number, so the
    // query itself fails.
    if (status != ERROR_SUCCESS || type != REG_DWORD) return {};
    char text[16];
    // Pads to at least three digits: 1 gives USB001 and 1000 gives USB1000. The longest DWORD
    // needs 13 characters plus the terminator, which fits text.
    std::snprintf(text, sizeof text, "USB%03u", number);
    return ps::to_utf16(text);
}

struct LookupRules {
    const GUID& cls;
    bool skipEnumFaults;
    bool ippRules;  // debug texts and the "MI_00" test of the IPP-over-USB class
};

// Walks the class until an interface's port equals portName, then copies its path out. devicePath
// must hold kDevicePathChars characters, and it is an empty string whenever the search fails after
// the argument check.
bool lookup(const LookupRules& rules, LPCWSTR portName, LPWSTR devicePath)
{
    if (!portName || !devicePath) return ps::fail(false, ERROR_INVALID_PARAMETER);
    devicePath[0] = 0;
    InterfaceWalkRules walk;
    walk.skipEnumFaults = rules.skipEnumFaults;
    // The first interface whose path can't be read ends the search as not found; the ones behind
    // it are not tried.
    walk.stopAtUnreadable = true;
    auto end = WalkDeviceInterfaces(rules.cls, walk, [&](const std::u16string& fullPath) {
        std::u16string path = fullPath;
        cutToBuffer(path);
        if (rules.ippRules) {
            OutputDebugStringW(path.c_str());
            // A composite device lists one interface per function; only the first function (MI_00)
            // carries the printer.
            if (path.find(u"MI_00") == std::u16string::npos && path.size() > 21 && path[21] == u'&') {
                OutputDebugStringW(u"functionClassDeviceData->DevicePath No MI_00 continue");
                return false;
            }
        }
        // The key name comes from the cut path, the same text that the caller receives.
        std::u16string keyName = ps::device::interfaceKeyName(path);
        // Returning false moves the walk on to the next interface, here before the registry is
        // read.
        if (keyName.find(u"#dot4#") != std::u16string::npos) return false;
        std::u16string port = interfacePort(rules.cls, keyName);
        // An interface without a port is passed over even when portName is empty, and usb001
        // matches USB001.
        if (port.empty() || !ps::equalNoCase(port, portName)) return false;
        // The extra character is the terminator; cutToBuffer has made sure that it fits.
        std::char_traits<char16_t>::copy(devicePath, path.c_str(), path.size() + 1);
        if (rules.ippRules) OutputDebugStringW(u"GetPrinterDeviceName_IPP bIPPFalg is TRUE");
        return true;
    });
    // Only a stop by the visitor means that devicePath was filled. The end of the list and an
    // unreadable interface both count as not found.
    return end == InterfaceWalkEnd::Visitor;
}

}  // namespace

// Hands each readable device path to the visitor, in the order of enumeration, until it returns
// true. The result tells why the walk ended, but a device list that can't be opened looks the same
// as an empty one.
InterfaceWalkEnd WalkDeviceInterfaces(const GUID& cls, const InterfaceWalkRules& rules,
                                      const std::function<bool(const std::u16string& devicePath)>& visitor)
{
    InterfaceSet set(cls);
    if (set.get() == INVALID_HANDLE_VALUE) return InterfaceWalkEnd::ListEnd;
    // The limit counts indexes tried, not paths visited, so skipped entries use it up too. It also
    // bounds the loop when skipEnumFaults is set and the enumeration keeps failing with another
    // error than the end of the list.
    for (DWORD index = 0; index < rules.limit; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set.get(), nullptr, &cls, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS || !rules.skipEnumFaults) return InterfaceWalkEnd::ListEnd;
            continue;
        }
        std::u16string path;
        if (!interfacePath(set.get(), data, path)) {
            if (rules.stopAtUnreadable) return InterfaceWalkEnd::Unreadable;
            continue;
        }
        if (visitor(path)) return InterfaceWalkEnd::Visitor;
    }
    return InterfaceWalkEnd::ListEnd;
}

// Empty when the interface has no key or no usable port number.
std::u16string InterfacePortName(const GUID& cls, const std::u16string& devicePath)
{
    return interfacePort(cls, ps::device::interfaceKeyName(devicePath));
}

bool GetPrinterDeviceName(LPCWSTR portName, LPWSTR devicePath)
{
    return lookup({GUID_DEVINTERFACE_USBPRINT, true, false}, portName, devicePath);
}

bool GetPrinterDeviceName_IPP(LPCWSTR portName, LPWSTR devicePath)
{
    return lookup({GUID_DEVINTERFACE_IPPUSB, false, true}, portName, devicePath);
}

// The path is cut as in lookup, but the port may be empty here, so the visitor has to expect that.
// True means that the visitor stopped the walk.
bool VisitUsbPrintInterfaces(DWORD limit,
                             const std::function<bool(const std::u16string& devicePath, const std::u16string& port)>& visitor)
{
    InterfaceWalkRules walk;
    walk.limit = limit;
    return WalkDeviceInterfaces(GUID_DEVINTERFACE_USBPRINT, walk, [&](const std::u16string& fullPath) {
               std::u16string path = fullPath;
               cutToBuffer(path);
               return visitor(path, InterfacePortName(GUID_DEVINTERFACE_USBPRINT, path));
           }) == InterfaceWalkEnd::Visitor;
}
