// IsSupportIPPOverUSB: whether any present device offers IPP over USB, kept process-wide for the device page.
#include <atomic>

#include "base/debug.h"
#include "common/printer_device_name.h"
#include "device/setupapi.h"
#include "driverui/acl.h"

namespace driverui {
namespace {
// Asks the Windows device setup API for a present IPP-over-USB interface and stores the answer in
// an atomic flag, which IppOverUsbFlag returns without a new search and which is false until the
// first one.
std::atomic<bool> ippOverUsb{false};
}

BOOL IsSupportIPPOverUSB()
{
    OutputDebugStringW(u"IsSupportIPPOverUSB -->in");
    bool found = false;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IPPUSB, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set != INVALID_HANDLE_VALUE) {
        SP_DEVICE_INTERFACE_DATA data{};
        // The enumeration fails unless cbSize is set beforehand.
        data.cbSize = sizeof data;
        // One interface at index 0 is enough to answer yes.
        found = SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_IPPUSB, 0, &data);
        SetupDiDestroyDeviceInfoList(set);
    }
    ippOverUsb = found;
    OutputDebugStringW(found ? u"IsSupportIPPOverUSB ON" : u"IsSupportIPPOverUSB OFF");
    return found ? TRUE : FALSE;
}

bool IppOverUsbFlag() { return ippOverUsb; }

}  // namespace driverui
