// The device table kept in the registry's DeviceClasses keys, and the endpoint each interface is served on.
#include "device/device_table.h"

#include <atomic>
#include <cstdio>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "device/setupapi.h"
#include "device_private.h"
#include "fs/paths.h"
#include "registry/registry.h"

namespace ps::device {
namespace {

// Records device interfaces as registry keys, one per device path beneath its class GUID, and
// derives from a path the socket file that serves it. addInterface writes the path, the owning
// node's id and optionally a port number; interfaceEntries reads the first two back, and
// presentInterfaces and endpointOfPort build on it. The endpoint is computed from the path alone,
// so it is stored nowhere and says nothing about whether a server is listening. Apart from the
// registry, the only state is a pair of atomics holding an enumeration error to inject.
constexpr std::u16string_view kDeviceClasses = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";
constexpr std::u16string_view kPathValue = u"DevicePath";
constexpr std::u16string_view kNodeValue = u"DeviceInstance";

std::u16string classKey(const GUID& classGuid) { return std::u16string(kDeviceClasses) + guidText(classGuid); }

// Hash of the lower-cased path, for a short endpoint name that fits a socket address.
uint64_t pathHash(std::u16string_view devicePath)
{
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (char16_t c : devicePath) {
        // Lower-casing first makes spellings that differ only in case hash to the same endpoint.
        char16_t lower = ps::lowerCase(c);
        // Both bytes of the character are mixed in, low byte first, so the result doesn't depend
        // on the machine's byte order.
        hash = (hash ^ (lower & 0xFF)) * 0x100000001b3ull;
        hash = (hash ^ (lower >> 8)) * 0x100000001b3ull;
    }
    return hash;
}

// Wider than a DWORD so that -1 can mean "off": even index 0xFFFFFFFF widens to 4294967295 and
// never equals it.
std::atomic<int64_t> failingIndex{-1};
std::atomic<DWORD> failingError{0};

}  // namespace

LSTATUS deleteTree(HKEY parent, const std::u16string& name)
{
    {
        Key key;
        if (LSTATUS status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, key.out()); status != ERROR_SUCCESS)
            return status;
        WCHAR child[256];
        // Index 0 is asked for each time because deleting a child moves the next one into its
        // place. A child that can't be deleted must end the loop, or the same name would come back
        // forever.
        while (RegEnumKeyW(key.get(), 0, child, 256) == ERROR_SUCCESS)
            if (LSTATUS status = deleteTree(key.get(), child); status != ERROR_SUCCESS) return status;
    }
    // The inner scope has closed this key's own handle by now.
    return RegDeleteKeyW(parent, name.c_str());
}

std::u16string guidText(const GUID& guid)
{
    // Room for the 38 characters of the braced form and the terminator. parseGuid reads this form
    // back.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return ps::to_utf16(text);
}

std::u16string interfaceKeyName(std::u16string_view devicePath)
{
    std::u16string name(devicePath);
    for (char16_t& c : name)
        if (c == u'\\') c = u'#';
    return name;
}

bool addInterface(const GUID& classGuid, std::u16string_view devicePath, std::optional<DWORD> portNumber,
                  std::u16string_view instanceId)
{
    if (devicePath.empty()) return ps::fail(false, ERROR_INVALID_PARAMETER);
    std::u16string path = classKey(classGuid) + u"\\" + interfaceKeyName(devicePath);
    Key key;
    // Opens the key if it is already there, so adding the same path again overwrites its values.
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS) return ps::fail(false, static_cast<DWORD>(status));
    // The owner goes in before the path. Readers skip a key without a path, so a new interface
    // isn't listed until its owner is recorded.
    status = setText(key.get(), kNodeValue, instanceId);
    if (status == ERROR_SUCCESS) status = setText(key.get(), kPathValue, devicePath);
    if (status != ERROR_SUCCESS) return ps::fail(false, static_cast<DWORD>(status));
    if (portNumber) {
        Key parameters;
        // Creates the "#" level and the key below it in one call; endpointOfPort reads the number
        // from the same place.
        status = RegCreateKeyExW(key.get(), u"#\\Device Parameters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 parameters.out(), nullptr);
        if (status == ERROR_SUCCESS)
            status = RegSetValueExW(parameters.get(), u"Port Number", 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&*portNumber), sizeof(DWORD));
        if (status != ERROR_SUCCESS) return ps::fail(false, static_cast<DWORD>(status));
    }
    return true;
}

// The port number's keys lie below the interface key and are deleted with it.
bool removeInterface(const GUID& classGuid, std::u16string_view devicePath)
{
    Key parent;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, classKey(classGuid).c_str(), 0, KEY_ALL_ACCESS, parent.out());
    if (status == ERROR_SUCCESS) status = deleteTree(parent.get(), interfaceKeyName(devicePath));
    return status == ERROR_SUCCESS ? true : ps::fail(false, static_cast<DWORD>(status));
}

std::vector<InterfaceEntry> interfaceEntries(const GUID& classGuid)
{
    std::vector<InterfaceEntry> entries;
    Key parent;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, classKey(classGuid).c_str(), 0, KEY_READ, parent.out()) != ERROR_SUCCESS)
        return entries;
    WCHAR name[512];
    for (DWORD i = 0; RegEnumKeyW(parent.get(), i, name, 512) == ERROR_SUCCESS; ++i) {
        Key key;
        if (RegOpenKeyExW(parent.get(), name, 0, KEY_READ, key.out()) != ERROR_SUCCESS) continue;
        auto path = readText(key.get(), kPathValue);
        // A key without a usable path is left out, while a missing owner only gives an empty id.
        if (!path || path->empty()) continue;
        entries.push_back({*path, readText(key.get(), kNodeValue).value_or(u"")});
    }
    return entries;
}

// "Present" here means registered in the table; no endpoint is contacted.
std::vector<std::u16string> presentInterfaces(const GUID& classGuid)
{
    std::vector<std::u16string> paths;
    for (auto& entry : interfaceEntries(classGuid)) paths.push_back(std::move(entry.devicePath));
    return paths;
}

std::filesystem::path endpointOf(std::u16string_view devicePath)
{
    char name[32];
    // The prefix and 16 hex digits take 19 characters, however long the device path is.
    std::snprintf(name, sizeof name, "if-%016llx", static_cast<unsigned long long>(pathHash(devicePath)));
    return ps::fs::systemDir("devices") / name;
}

// Rebuilds each USB printer interface's port name from its stored number and compares it without
// regard to case. The first match in enumeration order wins, and interfaces without a DWORD port
// number are passed over.
std::optional<std::filesystem::path> endpointOfPort(std::u16string_view portName)
{
    for (const auto& path : presentInterfaces(GUID_DEVINTERFACE_USBPRINT)) {
        std::u16string parameters = classKey(GUID_DEVINTERFACE_USBPRINT) + u"\\" + interfaceKeyName(path) +
                                    u"\\#\\Device Parameters";
        Key key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parameters.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) continue;
        DWORD number = 0, size = sizeof number, type = 0;
        if (RegQueryValueExW(key.get(), u"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            continue;
        char port[16];
        // Pads to at least three digits: 1 gives "USB001" and 1000 gives "USB1000". The largest
        // DWORD needs 13 characters, which fits.
        std::snprintf(port, sizeof port, "USB%03u", number);
        if (ps::equalNoCase(ps::to_utf16(port), portName)) return endpointOf(path);
    }
    return std::nullopt;
}

void failEnumIndex(std::optional<DWORD> index, DWORD error)
{
    // Stored before the index, so a thread that sees the new index also finds its error.
    failingError = error;
    failingIndex = index ? static_cast<int64_t>(*index) : -1;
}

DWORD injectedEnumError(DWORD index) { return failingIndex == static_cast<int64_t>(index) ? failingError.load() : 0; }

}  // namespace ps::device
