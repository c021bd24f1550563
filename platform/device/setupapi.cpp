// SetupDi* over the device table: an interface set is a snapshot of the class's present interfaces.
#include "device/setupapi.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "device/device_table.h"
#include "device_private.h"

namespace {

class InterfaceSet : public ps::KernelObject {
public:
    InterfaceSet(GUID classGuid, std::vector<std::u16string> paths) : classGuid(classGuid), paths(std::move(paths)) {}
    GUID classGuid;
    std::vector<std::u16string> paths;
};

std::shared_ptr<InterfaceSet> setOf(HDEVINFO set) { return ps::lookupHandleAs<InterfaceSet>(set); }

bool sameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace

extern "C" HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR, HWND, DWORD flags)
{
    if (!(flags & DIGCF_DEVICEINTERFACE) || (flags & DIGCF_ALLCLASSES) || !classGuid)
        return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_FLAGS);
    // Every interface in the table is present: a fake device removes its entry when it goes away.
    auto set = std::make_shared<InterfaceSet>(*classGuid, ps::device::presentInterfaces(*classGuid));
    SetLastError(ERROR_SUCCESS);
    return ps::insertHandle(std::move(set));
}

extern "C" BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA*, const GUID* classGuid, DWORD index,
                                            SP_DEVICE_INTERFACE_DATA* data)
{
    auto interfaces = setOf(set);
    if (!interfaces) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || !classGuid)
        return ps::fail(FALSE, ERROR_INVALID_USER_BUFFER);
    if (!sameGuid(*classGuid, interfaces->classGuid) || index >= interfaces->paths.size())
        return ps::fail(FALSE, ERROR_NO_MORE_ITEMS);
    if (DWORD error = ps::device::injectedEnumError(index)) return ps::fail(FALSE, error);
    data->InterfaceClassGuid = interfaces->classGuid;
    data->Flags = SPINT_ACTIVE;
    data->Reserved = index;
    return TRUE;
}

extern "C" BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                 SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                                                 LPDWORD required, SP_DEVINFO_DATA*)
{
    auto interfaces = setOf(set);
    if (!interfaces) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || data->Reserved >= interfaces->paths.size())
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const std::u16string& path = interfaces->paths[data->Reserved];
    DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR));
    if (required) *required = needed;
    if (!detail) return ps::fail(FALSE, size ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER);
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return ps::fail(FALSE, ERROR_INVALID_USER_BUFFER);
    if (size < needed) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

extern "C" BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set)
{
    if (!setOf(set) || !ps::removeHandle(set)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    return TRUE;
}
