// SetupDi* over the device table: a set is a snapshot of the class's present interfaces (with their
// nodes) or of the device nodes an enumerator selects; properties are read and written at the call.
#include "device/setupapi.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "device/device_table.h"
#include "device/newdev.h"
#include "device_private.h"
#include "fs/paths.h"
#include "registry/registry.h"

namespace {

// Serves device enumeration, properties and removal through handles to a DeviceSet.
// SetupDiGetClassDevsW fills the set from the device table, and the enumeration calls put an index
// into the caller's record as Reserved, by which later calls find the member again. The vectors
// used by one kind of set run in parallel, so an index must mean the same device in each of them.
// Membership is fixed when the set is taken, while properties and removal go to the live table, so
// a member may name a node that is gone. Removal leaves its flags in installFlags for a later
// SetupDiGetDeviceInstallParamsW.
class DeviceSet : public ps::KernelObject {
public:
    bool interfaces = false;
    GUID classGuid{};
    std::vector<std::u16string> paths;  // interface sets only
    std::vector<std::u16string> nodes;  // the node of each interface, or each node of a device set
    std::vector<DWORD> installFlags;    // what the last class-installer call left on each device
    std::vector<GUID> classes;          // each node's class when the set was taken (device sets)
};

// Callers take an empty pointer as a bad handle. The shared pointer also keeps the set alive until
// the call ends, even if the handle is removed meanwhile.
std::shared_ptr<DeviceSet> setOf(HDEVINFO set) { return ps::lookupHandleAs<DeviceSet>(set); }

// A GUID is 16 bytes without padding, so comparing the raw bytes is exact.
bool sameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The node a device record names, checked against its set.
const std::u16string* nodeOf(const DeviceSet& set, const SP_DEVINFO_DATA* device)
{
    // Reserved is the index the enumeration stored, and it is checked before it is used. An empty
    // id belongs to an interface that has no node, and counts as no device. The table is not
    // asked, so a removed node still passes here.
    if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA) || device->Reserved >= set.nodes.size() ||
        set.nodes[device->Reserved].empty())
        return nullptr;
    // The pointer leads into the set's vector, so it must not outlive the caller's shared pointer
    // to the set.
    return &set.nodes[device->Reserved];
}

}  // namespace

extern "C" HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR enumerator, HWND, DWORD flags)
{
    auto set = std::make_shared<DeviceSet>();
    if (flags & DIGCF_DEVICEINTERFACE) {
        // An interface set is for exactly one class, so asking for all classes or giving none is
        // refused before classGuid is dereferenced.
        if ((flags & DIGCF_ALLCLASSES) || !classGuid) return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_FLAGS);
        // Every interface in the table is present: a fake device removes its entry when it goes away.
        set->interfaces = true;
        set->classGuid = *classGuid;
        // Path and node id are pushed together, also when the id is empty, which keeps index i on
        // the same interface in both vectors.
        for (auto& entry : ps::device::interfaceEntries(*classGuid)) {
            set->paths.push_back(std::move(entry.devicePath));
            set->nodes.push_back(std::move(entry.instanceId));
        }
    } else {
        // Past this check a null classGuid implies DIGCF_ALLCLASSES, which the filter below relies
        // on.
        if (!classGuid && !(flags & DIGCF_ALLCLASSES)) return ps::fail(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
        std::u16string_view selector = enumerator ? std::u16string_view(enumerator) : std::u16string_view();
        for (const auto& node : ps::device::deviceNodes()) {
            // The flag is tested first, so a null classGuid is not dereferenced. With
            // DIGCF_ALLCLASSES a given class does not filter at all; only the enumerator does.
            if (!(flags & DIGCF_ALLCLASSES) && !sameGuid(node.classGuid, *classGuid)) continue;
            if (enumerator && !ps::device::enumeratorSelects(selector, node.instanceId)) continue;
            set->nodes.push_back(node.instanceId);
            set->classes.push_back(node.classGuid);
        }
        // The class is remembered even when it did not filter. Without one it stays all zero, and
        // SetupDiGetDeviceInfoListDetailW reports it that way.
        if (classGuid) set->classGuid = *classGuid;
    }
    // One entry a node, so that an index valid for nodes is valid here too; zero means no removal
    // has asked for a restart.
    set->installFlags.assign(set->nodes.size(), 0);
    // An empty set is a success too, so an error left from earlier must not be mistaken for this
    // call's result.
    SetLastError(ERROR_SUCCESS);
    return ps::insertHandle(std::move(set));
}

extern "C" BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA*, const GUID* classGuid, DWORD index,
                                            SP_DEVICE_INTERFACE_DATA* data)
{
    auto interfaces = setOf(set);
    if (!interfaces) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // The size field must be filled in by the caller beforehand; it is compared exactly, so a
    // record of another layout is refused before anything is written.
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || !classGuid)
        return ps::fail(FALSE, ERROR_INVALID_USER_BUFFER);
    // A device set or a different class looks like an empty enumeration, which ends a caller's
    // loop normally.
    if (!interfaces->interfaces || !sameGuid(*classGuid, interfaces->classGuid) || index >= interfaces->paths.size())
        return ps::fail(FALSE, ERROR_NO_MORE_ITEMS);
    // Asked after the range check, so an injected error shows up just for an index the set really
    // has and the end of the list is still reported as such.
    if (DWORD error = ps::device::injectedEnumError(index)) return ps::fail(FALSE, error);
    data->InterfaceClassGuid = interfaces->classGuid;
    data->Flags = SPINT_ACTIVE;
    // SetupDiGetDeviceInterfaceDetailW reads this index back to find the path.
    data->Reserved = index;
    return TRUE;
}

// Meant to be called twice: first without a buffer to learn the size, then with one. The record
// must come from SetupDiEnumDeviceInterfaces on the same set, since it carries just an index.
extern "C" BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                 SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                                                 LPDWORD required, SP_DEVINFO_DATA*)
{
    auto interfaces = setOf(set);
    if (!interfaces) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || data->Reserved >= interfaces->paths.size())
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const std::u16string& path = interfaces->paths[data->Reserved];
    // Counted in bytes from the start of the path member, not from the structure's size, which may
    // include padding. With the path at offset 4, ten characters need 4 + 11 * 2 = 26 bytes.
    DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR));
    // Stored before the buffer is judged, so a call that fails for lack of room still tells the
    // size.
    if (required) *required = needed;
    // A null buffer with size 0 is the size query; with another size the arguments contradict each
    // other. This must come before cbSize is read through the pointer.
    if (!detail) return ps::fail(FALSE, size ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER);
    // cbSize holds the fixed size of the structure, while the room for the whole path comes in
    // through size.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return ps::fail(FALSE, ERROR_INVALID_USER_BUFFER);
    if (size < needed) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

// Fills the record the other device calls take. In an interface set, a member without a live node
// fails with ERROR_NO_SUCH_DEVINST, which is not the end: a caller may go on with the next index
// until ERROR_NO_MORE_ITEMS.
extern "C" BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device)
{
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA)) return ps::fail(FALSE, ERROR_INVALID_USER_BUFFER);
    if (index >= devices->nodes.size()) return ps::fail(FALSE, ERROR_NO_MORE_ITEMS);
    GUID classGuid{};
    if (devices->interfaces) {
        // Interface sets keep no classes, so the class comes from the table and the node has to
        // exist now.
        auto node = ps::device::findNode(devices->nodes[index]);
        if (!node) return ps::fail(FALSE, ERROR_NO_SUCH_DEVINST);
        classGuid = node->classGuid;
    } else {
        // A device set keeps its members as taken, also those removed since.
        classGuid = devices->classes[index];
    }
    device->ClassGuid = classGuid;
    // Just the position plus one, so that it is never 0 for the first device; the calls here go by
    // Reserved.
    device->DevInst = index + 1;
    device->Reserved = index;
    return TRUE;
}

extern "C" BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO set, SP_DEVINFO_DATA* device, LPWSTR id, DWORD size, LPDWORD required)
{
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    const std::u16string* node = nodeOf(*devices, device);
    if (!node) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Sizes here are in characters with the terminator, not in bytes: an id of 34 characters needs
    // 35.
    DWORD needed = static_cast<DWORD>(node->size() + 1);
    if (required) *required = needed;
    if (!id || size < needed) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(id, node->c_str(), needed * sizeof(WCHAR));
    return TRUE;
}

// Picks the bytes, their count and their type by property, then shares one copy step. The node is
// looked up at the call, so a change made since the set was taken is seen and a node removed since
// is an error.
extern "C" BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, LPDWORD type,
                                                  LPBYTE buffer, DWORD size, LPDWORD required)
{
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    const std::u16string* id = nodeOf(*devices, device);
    if (!id) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto node = ps::device::findNode(*id);
    if (!node) return ps::fail(FALSE, ERROR_NO_SUCH_DEVINST);
    std::u16string multi;
    const BYTE* data = nullptr;
    DWORD bytes = 0, valueType = 0;
    if (property == SPDRP_CONFIGFLAGS) {
        // Flags that were never set are different from flags of 0: the first is an error, the
        // second a normal value.
        if (!node->configFlags) return ps::fail(FALSE, ERROR_INVALID_DATA);
        // Points into the local node, which has to live until the copy at the end.
        data = reinterpret_cast<const BYTE*>(&*node->configFlags);
        bytes = sizeof(DWORD);
        valueType = REG_DWORD;
    } else if (property == SPDRP_HARDWAREID) {
        if (node->hardwareIds.empty()) return ps::fail(FALSE, ERROR_INVALID_DATA);
        // Each id gets its own null and the list one more. Ids of 22 and 13 characters make 22 + 1
        // + 13 + 1 + 1 = 38 units, or 76 bytes.
        for (const auto& hardwareId : node->hardwareIds) multi += hardwareId + u'\0';
        multi += u'\0';
        data = reinterpret_cast<const BYTE*>(multi.data());
        bytes = static_cast<DWORD>(multi.size() * sizeof(char16_t));
        valueType = REG_MULTI_SZ;
    } else {
        return ps::fail(FALSE, ERROR_INVALID_REG_PROPERTY);
    }
    // Type and size are handed out before the room is checked, so a query with a null buffer gets
    // both along with ERROR_INSUFFICIENT_BUFFER.
    if (type) *type = valueType;
    if (required) *required = bytes;
    if (!buffer || size < bytes) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, data, bytes);
    return TRUE;
}

// Checks the shape of the new value and writes it straight to the table. The set itself is not
// changed, since it holds no properties.
extern "C" BOOL SetupDiSetDeviceRegistryPropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                                  const BYTE* buffer, DWORD size)
{
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    const std::u16string* id = nodeOf(*devices, device);
    if (!id) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (property == SPDRP_CONFIGFLAGS) {
        if (!buffer || size != sizeof(DWORD)) return ps::fail(FALSE, ERROR_INVALID_DATA);
        DWORD flags = 0;
        // Copied bytewise because a BYTE pointer promises no alignment for a DWORD.
        std::memcpy(&flags, buffer, sizeof flags);
        return ps::device::setConfigFlags(*id, flags) ? TRUE : FALSE;
    }
    if (property == SPDRP_HARDWAREID) {
        // A list of strings, each ended by a null, closed by an empty one.
        if (!buffer || size < 2 * sizeof(char16_t) || size % sizeof(char16_t)) return ps::fail(FALSE, ERROR_INVALID_DATA);
        // The size was checked to be a whole number of units, so the copy fills the string
        // exactly.
        std::u16string data(size / sizeof(char16_t), u'\0');
        std::memcpy(data.data(), buffer, size);
        std::vector<std::u16string> ids;
        // For "A", null, "BC", null, null: end is 1 and "A" is taken, from 2 the end is 4 and "BC"
        // is taken, and at 5 the empty string stops the loop.
        for (size_t from = 0; from < data.size();) {
            size_t end = data.find(u'\0', from);
            // Characters after the last null mean a string that was cut off, so the whole list is
            // refused and the table stays as it was.
            if (end == std::u16string::npos) return ps::fail(FALSE, ERROR_INVALID_DATA);
            // Whatever follows the empty string is ignored. Two nulls alone give an empty list.
            if (end == from) break;
            ids.push_back(data.substr(from, end - from));
            from = end + 1;
        }
        return ps::device::setHardwareIds(*id, ids) ? TRUE : FALSE;
    }
    return ps::fail(FALSE, ERROR_INVALID_REG_PROPERTY);
}

extern "C" BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set)
{
    // The type is checked first, so a handle that does not lead to a device set is refused before
    // anything is removed.
    if (!setOf(set) || !ps::removeHandle(set)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    return TRUE;
}

namespace {

// Removes the device's node and interfaces; the flags a removal leaves on the device.
bool removeDevice(DeviceSet& devices, const SP_DEVINFO_DATA* device, DWORD& flags)
{
    const std::u16string* id = nodeOf(devices, device);
    if (!id) return ps::fail(false, ERROR_INVALID_PARAMETER);
    // Fetched before the removal, because its busy mark is needed afterwards.
    auto node = ps::device::findNode(*id);
    if (!node) return ps::fail(false, ERROR_NO_SUCH_DEVINST);
    if (!ps::device::removeNodeWithInterfaces(*id)) return false;
    flags = node->busy ? DI_NEEDREBOOT : 0;
    // The index was checked by nodeOf. The id stays in the set, so a second removal gets as far as
    // the table lookup and fails there with ERROR_NO_SUCH_DEVINST.
    devices.installFlags[device->Reserved] = flags;
    return true;
}

std::string fileText(const std::filesystem::path& file)
{
    // Binary mode keeps line ends as they are, for an exact comparison. A file that cannot be
    // opened reads as empty text.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The published copies of an INF: itself when it is one, else every "oem*.inf" of the same text.
std::vector<std::u16string> publishedCopies(const std::u16string& infPath)
{
    std::vector<std::u16string> names;
    auto inf = ps::fs::toHostPath(infPath);
    auto published = ps::fs::toHostPath(u"C:\\Windows\\inf");
    // With an error code, a missing file or directory gives an empty result here instead of an
    // exception.
    std::error_code ec;
    if (!inf || !published || !std::filesystem::is_regular_file(*inf, ec)) return names;
    // More than 7 characters means something stands between "oem" and ".inf": "oem3.inf" has 8 and
    // passes, "oem.inf" has 7 and does not.
    auto isOemName = [](const std::string& name) { return name.size() > 7 && name.rfind("oem", 0) == 0 && name.ends_with(".inf"); };
    // Compares the directories themselves, so a different spelling of the same place still
    // matches.
    if (std::filesystem::equivalent(inf->parent_path(), *published, ec) && isOemName(inf->filename().string())) {
        names.push_back(ps::to_utf16(inf->filename().string()));
        return names;
    }
    // A package's own INF has another name than its published copy, so the content is what links
    // the two.
    const std::string text = fileText(*inf);
    for (const auto& entry : std::filesystem::directory_iterator(*published, ec))
        if (isOemName(entry.path().filename().string()) && fileText(entry.path()) == text)
            names.push_back(ps::to_utf16(entry.path().filename().string()));
    return names;
}

}  // namespace

// Handles removal in device sets. Any other function gets ERROR_DI_DO_DEFAULT, which by the setup
// API's convention leaves the default handling to the caller.
extern "C" BOOL SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA* device)
{
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (devices->interfaces) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (function != DIF_REMOVE) return ps::fail(FALSE, ERROR_DI_DO_DEFAULT);
    DWORD flags = 0;
    // The local flags are dropped; the caller reads the copy kept in the set through
    // SetupDiGetDeviceInstallParamsW.
    return removeDevice(*devices, device, flags) ? TRUE : FALSE;
}

extern "C" BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO set, SP_DEVINFO_DATA* device, SP_DEVINSTALL_PARAMS_W* params)
{
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!params || params->cbSize != sizeof(SP_DEVINSTALL_PARAMS_W)) return ps::fail(FALSE, ERROR_INVALID_USER_BUFFER);
    // Checked against the set alone, so the flags can still be read once the device is removed.
    if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA) || device->Reserved >= devices->installFlags.size())
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Clears what follows the leading cbSize, so the caller's size survives and no old content is
    // left in the other fields.
    std::memset(reinterpret_cast<BYTE*>(params) + sizeof(DWORD), 0, sizeof *params - sizeof(DWORD));
    params->Flags = devices->installFlags[device->Reserved];
    return TRUE;
}

extern "C" BOOL SetupDiGetDeviceInfoListDetailW(HDEVINFO set, SP_DEVINFO_LIST_DETAIL_DATA_W* detail)
{
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!detail || detail->cbSize != sizeof(SP_DEVINFO_LIST_DETAIL_DATA_W)) return ps::fail(FALSE, ERROR_INVALID_USER_BUFFER);
    detail->ClassGuid = devices->classGuid;
    detail->RemoteMachineHandle = nullptr;
    detail->RemoteMachineName[0] = 0;
    return TRUE;
}

// Removes the device first and its published INF copies after it, and reports a restart when the
// node was busy.
extern "C" BOOL DiUninstallDevice(HWND, HDEVINFO set, SP_DEVINFO_DATA* device, DWORD flags, BOOL* needReboot)
{
    // Set before any check, so the caller has a defined answer on failure too.
    if (needReboot) *needReboot = FALSE;
    auto devices = setOf(set);
    if (!devices) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (flags) return ps::fail(FALSE, ERROR_INVALID_FLAGS);
    if (devices->interfaces) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const std::u16string* id = nodeOf(*devices, device);
    if (!id) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Collected while the node still exists, since the INF path is looked up by its instance id.
    std::vector<std::u16string> copies = publishedCopies(ps::device::nodeInfPath(*id));
    DWORD removed = 0;
    if (!removeDevice(*devices, device, removed)) return FALSE;
    // Results are ignored: the device is already gone, so a copy that cannot be deleted does not
    // turn the uninstall into a failure.
    for (const auto& name : copies) SetupUninstallOEMInfW(name.c_str(), 0, nullptr);
    if (needReboot) *needReboot = (removed & DI_NEEDREBOOT) ? TRUE : FALSE;
    // Hides errors left by the deletions above.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
