// The status monitor's own IPP-over-USB device path lookup: unlike the driver UI's, it walks every
// interface, keeps the last match and gives up at an interface it cannot read.
#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/text.h"
#include "common/printer_device_name.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "registry/registry.h"
#include "statusmonitor/addresses.h"

namespace {

// The interface list, released on every return.
class InterfaceList {
public:
    InterfaceList() : set_(SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IPPUSB, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT)) {}
    ~InterfaceList()
    {
        if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
    }
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

bool detailPath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data, std::u16string& path)
{
    DWORD needed = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return false;
    std::vector<BYTE> buffer(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr)) return false;
    path.assign(ps::wview(detail->DevicePath));
    return true;
}

// "USBnnn" of the interface's "Port Number"; the key is opened for reading only.
std::u16string portOf(const std::u16string& devicePath)
{
    std::u16string subKey = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" +
                            ps::device::guidText(GUID_DEVINTERFACE_IPPUSB) + u"\\" +
                            ps::device::interfaceKeyName(devicePath) + u"\\#\\Device Parameters";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    DWORD number = 0, size = sizeof number, type = 0;
    LSTATUS status = RegQueryValueExW(key, u"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD) return {};
    char text[16];
    std::snprintf(text, sizeof text, "USB%03u", number);
    return ps::to_utf16(text);
}

}  // namespace

namespace statuswatch {

BOOL GetPrinterDeviceName_IPP(LPCWSTR portName, LPWSTR devicePath)
{
    if (!portName || !devicePath) return 0;
    InterfaceList list;
    std::u16string found;
    bool matched = false;
    if (list.get() != INVALID_HANDLE_VALUE) {
        for (DWORD index = 0;; ++index) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInterfaces(list.get(), nullptr, &GUID_DEVINTERFACE_IPPUSB, index, &data)) break;
            std::u16string path;
            if (!detailPath(list.get(), data, path)) return 0;
            OutputDebugStringW(path.c_str());
            if (path.find(u"#dot4#") != std::u16string::npos) continue;
            std::u16string port = portOf(path);
            if (port.empty() || !ps::equalNoCase(port, ps::wview(portName))) continue;
            found = path.substr(0, kDevicePathChars - 1);
            matched = true;
            OutputDebugStringW(u"GetPrinterDeviceName_IPP bIPPFalg is TRUE");
        }
    }
    found.copy(devicePath, found.size());
    devicePath[found.size()] = 0;
    return matched && !found.empty();
}

}  // namespace statuswatch
