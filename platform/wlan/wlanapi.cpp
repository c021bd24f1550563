// The built-in "wlanapi.dll": the WLAN client calls over the machine that PRINTSUITE_WLAN describes.
// Each client handle keeps the machine as it was when the handle was opened.
#include "wlan/wlanapi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "base/case_map.h"
#include "base/debug_channel.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "module/builtin.h"

namespace {

using ps::wlan::Interface;
using ps::wlan::Machine;

// Profiles carry network keys: nothing here writes a profile's text to this channel.
constexpr ps::debug::Channel kLog("wlan");

// The machine as the settings file describes it now: none when the setting or its file is absent,
// nullopt (with a line in the sink) when the file cannot be read as one.
std::optional<Machine> currentMachine()
{
    const char* file = std::getenv("PRINTSUITE_WLAN");
    if (!file || !*file) return Machine{};
    std::error_code ec;
    // The error_code overload does not throw; a path whose existence cannot be determined also
    // yields false and so counts as absent.
    if (!std::filesystem::exists(file, ec)) return Machine{};
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The buffer iterators do not touch the stream's state, so this catches a file that could not
    // be opened. An empty file passes on to the parser.
    if (!in && !in.eof()) {
        kLog.err(std::string("PRINTSUITE_WLAN: ") + file + " cannot be read");
        return std::nullopt;
    }
    std::string why;
    auto machine = ps::wlan::parseMachine(text, &why);
    if (!machine) kLog.err(std::string("PRINTSUITE_WLAN: ") + file + ": " + why);
    return machine;
}

// Answers whether the module, or one export of it, should appear to exist. A null name asks about
// the DLL itself. The settings file is read afresh on each call, independently of any open client.
bool present(const char* exportName)
{
    auto machine = currentMachine();
    // An unreadable file leaves everything present, so a caller can still reach WlanOpenHandle and
    // get ERROR_INVALID_DATA from it.
    if (!machine) return true;
    for (const auto& name : machine->missing) {
        // The DLL name is matched without regard to case, as Windows file names are, while export
        // names must match exactly.
        if (!exportName && ps::equalNoCase(ps::to_utf16(name), u"wlanapi.dll")) return false;
        if (exportName && name == exportName) return false;
    }
    return true;
}

// An error code the settings file asks `function` to answer with, or 0.
DWORD forcedFailure(const Machine& machine, const char* function)
{
    // The key is the literal export name that each call passes in. WlanCloseHandle and
    // WlanFreeMemory do not ask, so entries for them change nothing.
    auto it = machine.failures.find(function);
    return it == machine.failures.end() ? 0 : it->second;
}

// Owns its own copy of the machine. Nothing here changes it after WlanOpenHandle fills it, so
// calls on the same handle can read it without a lock.
struct Client : ps::KernelObject {
    Machine machine;
};

// The shared pointer keeps the client and its machine alive until the calling function ends, even
// if another thread closes the handle meanwhile.
std::shared_ptr<Client> clientOf(HANDLE handle) { return ps::lookupHandleAs<Client>(handle); }

// What these calls hand out, so WlanFreeMemory frees only its own.
struct Allocations {
    // Held for every read or change of `blocks`, since any thread may allocate or free.
    std::mutex lock;
    std::set<void*> blocks;
};
Allocations& allocations()
{
    // Created on first use and deliberately not deleted, so calls made while the process shuts
    // down still find the lock and the set.
    static auto* a = new Allocations;
    return *a;
}

// Returns zeroed memory and records it for WlanFreeMemory. Callers depend on the zeros: fields
// they don't set read as 0, and WlanGetProfile gets its terminator from them.
void* allocate(size_t size)
{
    void* block = std::calloc(1, size);
    if (!block) return nullptr;
    std::lock_guard guard(allocations().lock);
    allocations().blocks.insert(block);
    return block;
}

// Compares all bytes of the GUID and returns the first match, so a second interface with the same
// GUID is never reached. The result points into the machine and is valid only while that machine
// lives.
const Interface* findInterface(const Machine& machine, const GUID* guid)
{
    for (const auto& i : machine.interfaces)
        if (std::memcmp(&i.guid, guid, sizeof(GUID)) == 0) return &i;
    return nullptr;
}

void copyName(WCHAR* field, std::u16string_view text)
{
    // The field must have room for 256 units. At most 255 are copied and the last is kept for the
    // zero; names read through the parser already fit, so they are not cut.
    size_t n = std::min<size_t>(text.size(), WLAN_MAX_NAME_LENGTH - 1);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

// The length must already be at most 32, since nothing is checked here. Both the length and the
// bytes are needed because an SSID has no terminator.
void copySsid(DOT11_SSID& field, const std::string& bytes)
{
    field.uSSIDLength = static_cast<ULONG>(bytes.size());
    std::memcpy(field.ucSSID, bytes.data(), bytes.size());
}

// The common start of the calls on an interface: a client, an interface GUID and the forced failure.
DWORD interfaceCall(HANDLE handle, const GUID* guid, const char* function, std::shared_ptr<Client>& client,
                    const Interface*& found)
{
    // The client goes back to the caller along with `found`, which points into its machine. A
    // caller that dropped the client while still using `found` could be left with a dangling
    // pointer.
    client = clientOf(handle);
    if (!client) return ERROR_INVALID_HANDLE;
    if (!guid) return ERROR_INVALID_PARAMETER;
    // Asked before the interface is looked up, so a forced code is returned even for a GUID the
    // machine does not have. A bad handle or null GUID still wins over it.
    if (DWORD forced = forcedFailure(client->machine, function)) return forced;
    found = findInterface(client->machine, guid);
    return found ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

// The XML as a caller without the plain-text request sees it: a readable key becomes an opaque text
// and the key is marked protected.
std::u16string withProtectedKey(std::u16string xml)
{
    constexpr std::u16string_view keyOpen = u"<keyMaterial>", keyClose = u"</keyMaterial>";
    constexpr std::u16string_view protOpen = u"<protected>", protClose = u"</protected>";
    size_t protStart = xml.find(protOpen);
    size_t protEnd = protStart == std::u16string::npos ? protStart : xml.find(protClose, protStart);
    if (protEnd != std::u16string::npos) {
        std::u16string value = xml.substr(protStart + protOpen.size(), protEnd - protStart - protOpen.size());
        // Lowers ASCII letters only, so TRUE and True count as well. Searching for the word
        // instead of comparing the whole value also tolerates spaces around it. A profile already
        // marked protected is returned unchanged.
        for (auto& c : value) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        if (value.find(u"true") != std::u16string::npos) return xml;
    }
    size_t keyStart = xml.find(keyOpen);
    size_t keyEnd = keyStart == std::u16string::npos ? keyStart : xml.find(keyClose, keyStart);
    // Without a complete key element there is nothing to hide, so an open network's profile comes
    // back as it was.
    if (keyEnd == std::u16string::npos) return xml;
    keyStart += keyOpen.size();
    // The replacement has 80 characters (8 + 72) whatever the real key was, so neither the key nor
    // its length shows in the result.
    xml.replace(keyStart, keyEnd - keyStart, u"01000000" + std::u16string(72, u'0'));
    // The replacement usually changes the text's length, so positions behind the key have moved.
    // The key's end and the protected element are therefore searched again before either is used.
    // An existing protected value is overwritten with true; otherwise a new element is inserted
    // after the key.
    keyEnd = xml.find(keyClose, keyStart);
    protStart = xml.find(protOpen);
    protEnd = protStart == std::u16string::npos ? protStart : xml.find(protClose, protStart);
    if (protEnd != std::u16string::npos)
        xml.replace(protStart + protOpen.size(), protEnd - protStart - protOpen.size(), u"true");
    else
        xml.insert(keyEnd + keyClose.size(), u"<protected>true</protected>");
    return xml;
}

}  // namespace

extern "C" DWORD WlanOpenHandle(DWORD clientVersion, PVOID, PDWORD negotiatedVersion, PHANDLE clientHandle)
{
    // Versions 1 and 2 are accepted, and the version asked for is the one reported back. The out
    // parameters are written only once nothing more can be refused.
    if (!negotiatedVersion || !clientHandle || clientVersion < 1 || clientVersion > 2) return ERROR_INVALID_PARAMETER;
    // The file is read at each open, so a changed file shows up in later handles while those
    // already open keep their copy.
    auto machine = currentMachine();
    if (!machine) return ERROR_INVALID_DATA;
    if (DWORD forced = forcedFailure(*machine, "WlanOpenHandle")) return forced;
    auto client = std::make_shared<Client>();
    client->machine = std::move(*machine);
    *clientHandle = ps::insertHandle(client);
    *negotiatedVersion = clientVersion;
    return ERROR_SUCCESS;
}

extern "C" DWORD WlanCloseHandle(HANDLE clientHandle, PVOID)
{
    // The type check comes first, so a handle to some other kind of object is refused and stays
    // open.
    if (!clientOf(clientHandle)) return ERROR_INVALID_HANDLE;
    ps::removeHandle(clientHandle);
    return ERROR_SUCCESS;
}

extern "C" void WlanFreeMemory(PVOID memory)
{
    if (!memory) return;
    {
        // The block leaves the set before it is freed. In the other order, another thread could be
        // given the same address by allocate() and then have its fresh record erased. A pointer
        // not in the set, such as one already freed, is logged and left alone.
        std::lock_guard guard(allocations().lock);
        if (!allocations().blocks.erase(memory)) {
            kLog.err("WlanFreeMemory: the block was not handed out here");
            return;
        }
    }
    std::free(memory);
}

extern "C" DWORD WlanEnumInterfaces(HANDLE clientHandle, PVOID, PWLAN_INTERFACE_INFO_LIST* list)
{
    auto client = clientOf(clientHandle);
    if (!client) return ERROR_INVALID_HANDLE;
    if (!list) return ERROR_INVALID_PARAMETER;
    if (DWORD forced = forcedFailure(client->machine, "WlanEnumInterfaces")) return forced;
    const auto& interfaces = client->machine.interfaces;
    // The Windows list type already contains one row. The rows are therefore counted from the
    // array's offset: three interfaces need the offset plus three rows. With none, that sum is
    // smaller than the type itself, and max keeps the block at full size. The other lists are
    // sized the same way.
    size_t size = std::max(sizeof(WLAN_INTERFACE_INFO_LIST),
                           offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) + interfaces.size() * sizeof(WLAN_INTERFACE_INFO));
    auto* out = static_cast<WLAN_INTERFACE_INFO_LIST*>(allocate(size));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(interfaces.size());
    for (size_t i = 0; i < interfaces.size(); ++i) {
        WLAN_INTERFACE_INFO& row = out->InterfaceInfo[i];
        row.InterfaceGuid = interfaces[i].guid;
        copyName(row.strInterfaceDescription, interfaces[i].description);
        row.isState = interfaces[i].state;
    }
    *list = out;
    return ERROR_SUCCESS;
}

extern "C" DWORD WlanGetAvailableNetworkList(HANDLE clientHandle, const GUID* guid, DWORD, PVOID,
                                             PWLAN_AVAILABLE_NETWORK_LIST* list)
{
    std::shared_ptr<Client> client;
    const Interface* found = nullptr;
    if (!list) return ERROR_INVALID_PARAMETER;
    if (DWORD error = interfaceCall(clientHandle, guid, "WlanGetAvailableNetworkList", client, found)) return error;
    const auto& networks = found->networks;
    size_t size = std::max(sizeof(WLAN_AVAILABLE_NETWORK_LIST),
                           offsetof(WLAN_AVAILABLE_NETWORK_LIST, Network) + networks.size() * sizeof(WLAN_AVAILABLE_NETWORK));
    auto* out = static_cast<WLAN_AVAILABLE_NETWORK_LIST*>(allocate(size));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(networks.size());
    for (size_t i = 0; i < networks.size(); ++i) {
        WLAN_AVAILABLE_NETWORK& row = out->Network[i];
        copyName(row.strProfileName, networks[i].profile);
        copySsid(row.dot11Ssid, networks[i].ssid);
        row.dot11BssType = dot11_BSS_type_infrastructure;
        // Access points are tied to a network only by equal SSID bytes. Two bss entries with the
        // network's SSID give 2; a network with no such entry is still listed, with 0.
        row.uNumberOfBssids = static_cast<ULONG>(std::count_if(found->accessPoints.begin(), found->accessPoints.end(),
                                                               [&](const auto& p) { return p.ssid == networks[i].ssid; }));
        row.bNetworkConnectable = TRUE;
        // Signal quality, security and connectability are fixed values, not taken from the
        // settings file. Fields not set here stay 0 from allocate().
        row.wlanSignalQuality = 80;
        row.bSecurityEnabled = TRUE;
        // The two flags are independent: a connected network without a profile name gets only the
        // connected one.
        row.dwFlags = (networks[i].connected ? WLAN_AVAILABLE_NETWORK_CONNECTED : 0) |
                      (networks[i].profile.empty() ? 0 : WLAN_AVAILABLE_NETWORK_HAS_PROFILE);
    }
    *list = out;
    return ERROR_SUCCESS;
}

extern "C" DWORD WlanGetNetworkBssList(HANDLE clientHandle, const GUID* guid, const DOT11_SSID* ssid, DOT11_BSS_TYPE bssType,
                                       BOOL, PVOID, PWLAN_BSS_LIST* list)
{
    std::shared_ptr<Client> client;
    const Interface* found = nullptr;
    // The caller's length is checked before the filter below reads that many bytes from the
    // 32-byte array.
    if (!list || (ssid && ssid->uSSIDLength > DOT11_SSID_MAX_LENGTH)) return ERROR_INVALID_PARAMETER;
    if (DWORD error = interfaceCall(clientHandle, guid, "WlanGetNetworkBssList", client, found)) return error;
    // Collected first because the block's size depends on how many match. The pointers lead into
    // the client's machine, which `client` keeps alive. A BSS type other than infrastructure or
    // any leaves this empty, and the call succeeds with an empty list.
    std::vector<const ps::wlan::AccessPoint*> points;
    if (bssType == dot11_BSS_type_infrastructure || bssType == dot11_BSS_type_any)
        for (const auto& p : found->accessPoints)
            if (!ssid || p.ssid == std::string(reinterpret_cast<const char*>(ssid->ucSSID), ssid->uSSIDLength))
                points.push_back(&p);
    size_t size = std::max(sizeof(WLAN_BSS_LIST), offsetof(WLAN_BSS_LIST, wlanBssEntries) + points.size() * sizeof(WLAN_BSS_ENTRY));
    auto* out = static_cast<WLAN_BSS_LIST*>(allocate(size));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwTotalSize = static_cast<DWORD>(size);
    out->dwNumberOfItems = static_cast<DWORD>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        WLAN_BSS_ENTRY& row = out->wlanBssEntries[i];
        copySsid(row.dot11Ssid, points[i]->ssid);
        row.dot11Bssid[0] = 0x02;  // a locally administered address, one per access point
        row.dot11Bssid[5] = static_cast<UCHAR>(i + 1);
        row.dot11BssType = dot11_BSS_type_infrastructure;
        row.lRssi = -50;
        row.uLinkQuality = 80;
        row.bInRegDomain = 1;
        row.usBeaconPeriod = 100;
        row.ulChCenterFrequency = points[i]->frequency;
        // The offset counts from the start of the entry and points just past it. No information
        // elements follow, and their size stays 0 from allocate().
        row.ulIeOffset = sizeof(WLAN_BSS_ENTRY);
    }
    *list = out;
    return ERROR_SUCCESS;
}

extern "C" DWORD WlanQueryInterface(HANDLE clientHandle, const GUID* guid, WLAN_INTF_OPCODE opCode, PVOID, PDWORD dataSize,
                                    PVOID* data, WLAN_OPCODE_VALUE_TYPE* valueType)
{
    std::shared_ptr<Client> client;
    const Interface* found = nullptr;
    if (!dataSize || !data) return ERROR_INVALID_PARAMETER;
    if (DWORD error = interfaceCall(clientHandle, guid, "WlanQueryInterface", client, found)) return error;
    if (opCode != wlan_intf_opcode_current_connection) {
        kLog.fixme("WlanQueryInterface: only the current connection is answered (opcode " + std::to_string(opCode) + ")");
        return ERROR_NOT_SUPPORTED;
    }
    // Both conditions are needed: a connection object is ignored while the state says otherwise,
    // and a connected state without the object has nothing to report.
    if (found->state != wlan_interface_state_connected || !found->connection) return ERROR_INVALID_STATE;
    auto* out = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(allocate(sizeof(WLAN_CONNECTION_ATTRIBUTES)));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    const auto& connection = *found->connection;
    out->isState = found->state;
    out->wlanConnectionMode = connection.mode;
    copyName(out->strProfileName, connection.profile);
    auto& association = out->wlanAssociationAttributes;
    copySsid(association.dot11Ssid, connection.ssid);
    association.dot11BssType = dot11_BSS_type_infrastructure;
    association.wlanSignalQuality = 80;
    out->wlanSecurityAttributes.bSecurityEnabled = TRUE;
    *dataSize = sizeof(WLAN_CONNECTION_ATTRIBUTES);
    *data = out;
    // The value type is optional for the caller, unlike the size and data pointers checked at the
    // start.
    if (valueType) *valueType = wlan_opcode_value_type_query_only;
    return ERROR_SUCCESS;
}

extern "C" DWORD WlanGetProfile(HANDLE clientHandle, const GUID* guid, LPCWSTR profileName, PVOID, LPWSTR* profileXml,
                                DWORD* flags, DWORD* grantedAccess)
{
    std::shared_ptr<Client> client;
    const Interface* found = nullptr;
    if (!profileName || !profileXml) return ERROR_INVALID_PARAMETER;
    if (DWORD error = interfaceCall(clientHandle, guid, "WlanGetProfile", client, found)) return error;
    // Profiles belong to the machine, not to an interface, so every known GUID gives the same
    // answer. The name must match exactly, including case.
    auto it = client->machine.profiles.find(std::u16string(ps::wview(profileName)));
    if (it == client->machine.profiles.end()) return ERROR_NOT_FOUND;
    // The flags carry the request in and the answer out, so the plain-text bit has to be read
    // before they are overwritten below. With a null pointer the key is returned protected.
    bool plainKey = flags && (*flags & WLAN_PROFILE_GET_PLAINTEXT_KEY);
    std::u16string xml = plainKey ? it->second : withProtectedKey(it->second);
    // One extra unit is allocated and never written; its zero from allocate() ends the string.
    auto* out = static_cast<WCHAR*>(allocate((xml.size() + 1) * sizeof(WCHAR)));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    std::copy(xml.begin(), xml.end(), out);
    *profileXml = out;
    if (flags) *flags = 0;  // a profile of all users
    if (grantedAccess) *grantedAccess = WLAN_EXECUTE_ACCESS;
    return ERROR_SUCCESS;
}

namespace {

// The names listed here are what the settings file's missing list is compared with in present(). A
// new call needs a row here to be found through the module.
const ps::module::BuiltinExport kWlanapi[] = {
    PS_BUILTIN_EXPORT(WlanOpenHandle),        PS_BUILTIN_EXPORT(WlanCloseHandle),
    PS_BUILTIN_EXPORT(WlanFreeMemory),        PS_BUILTIN_EXPORT(WlanEnumInterfaces),
    PS_BUILTIN_EXPORT(WlanGetProfile),        PS_BUILTIN_EXPORT(WlanQueryInterface),
    PS_BUILTIN_EXPORT(WlanGetAvailableNetworkList), PS_BUILTIN_EXPORT(WlanGetNetworkBssList),
};

// The variable exists to run the registration during static initialization, before main. It must
// stay below kWlanapi, whose table it passes on together with present() as the test for what is
// there.
const bool kAdded = [] {
    ps::module::addBuiltinModule(u"wlanapi.dll", kWlanapi, std::size(kWlanapi), present);
    return true;
}();

}  // namespace
