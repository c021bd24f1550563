// The status monitor's own IPP-over-USB device path lookup: unlike the driver UI's, it keeps the last
// match, gives up at an interface it cannot read and tests the whole path for a dot4 function.
#include <string>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/text.h"
#include "common/printer_device_name.h"
#include "statusmonitor/addresses.h"

namespace statuswatch {

BOOL GetPrinterDeviceName_IPP(LPCWSTR portName, LPWSTR devicePath)
{
    if (!portName || !devicePath) return 0;
    InterfaceWalkRules rules;
    rules.stopAtUnreadable = true;
    std::u16string found;
    bool matched = false;
    auto end = WalkDeviceInterfaces(GUID_DEVINTERFACE_IPPUSB, rules, [&](const std::u16string& path) {
        OutputDebugStringW(path.c_str());
        if (path.find(u"#dot4#") != std::u16string::npos) return false;
        std::u16string port = InterfacePortName(GUID_DEVINTERFACE_IPPUSB, path);
        if (port.empty() || !ps::equalNoCase(port, ps::wview(portName))) return false;
        found = path.substr(0, kDevicePathChars - 1);
        matched = true;
        OutputDebugStringW(u"GetPrinterDeviceName_IPP bIPPFalg is TRUE");
        return false;  // a later match replaces this one
    });
    if (end == InterfaceWalkEnd::Unreadable) return 0;
    found.copy(devicePath, found.size());
    devicePath[found.size()] = 0;
    return matched && !found.empty();
}

}  // namespace statuswatch
