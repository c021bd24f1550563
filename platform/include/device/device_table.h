// The device table: the device interfaces present in the sandbox, their "Port Number" and their endpoints.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "base/types.h"

namespace ps::device {

// Interfaces live in the registry where the platform keeps them: one key per interface under
// HKLM\SYSTEM\CurrentControlSet\Control\DeviceClasses\{class}, named after the device path with every
// "\" turned into "#"; its "#\Device Parameters" subkey holds the DWORD "Port Number" of a printer.
// The value "DevicePath" holds the path and marks the interface present; "DeviceInstance" names the
// device node the interface belongs to (empty for an interface without one).
//
// Device nodes live under HKLM\SYSTEM\CurrentControlSet\Enum\<instance id>, one key level per part
// of the id ("USBPRINT\VEXOKRM7300DW\7&1A2B&0&USB001"), with "ClassGUID", the REG_MULTI_SZ
// "HardwareID", the REG_DWORD "ConfigFlags" (when the node has them) and "Restarts", the restarts
// counted by the pnputil stand-in. A key with "ClassGUID" is a node. A node whose driver holds it in
// use carries the REG_DWORD "Busy" = 1: its removal asks for a restart. The device installer records
// the INF it installed the node from as "InfPath".

// "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}": upper-case hex in braces.
std::u16string guidText(const GUID& guid);

// The interface key's name: the device path with each "\" replaced by "#".
std::u16string interfaceKeyName(std::u16string_view devicePath);

// Registers a present interface, with its "Port Number" when given and the instance id of its device
// node; false with the last error.
bool addInterface(const GUID& classGuid, std::u16string_view devicePath, std::optional<DWORD> portNumber = {},
                  std::u16string_view instanceId = {});
// Removes the interface's key and all below it; false when it was not there.
bool removeInterface(const GUID& classGuid, std::u16string_view devicePath);

// The device paths of the class's present interfaces, in the table's order.
std::vector<std::u16string> presentInterfaces(const GUID& classGuid);

struct InterfaceEntry {
    std::u16string devicePath;
    std::u16string instanceId;  // its node, or empty
};
// The class's present interfaces with their nodes, in the table's order.
std::vector<InterfaceEntry> interfaceEntries(const GUID& classGuid);

// "{...}" in either letter case; nullopt for anything else.
std::optional<GUID> parseGuid(std::u16string_view text);

struct DeviceNode {
    std::u16string instanceId;
    GUID classGuid{};
    std::vector<std::u16string> hardwareIds;
    std::optional<DWORD> configFlags;
    DWORD restarts = 0;
    bool busy = false;
};

// Writes a node (replacing one of the same id); false with ERROR_INVALID_PARAMETER for an id with an
// empty part.
bool addNode(const DeviceNode& node);
// Removes the node's key with everything below it; false when there is no such node.
bool removeNode(std::u16string_view instanceId);
// Removes the node and every interface whose "DeviceInstance" names it (letter case ignored); false
// when there is no such node.
bool removeNodeWithInterfaces(std::u16string_view instanceId);
// The INF the device installer recorded on the node; empty when none.
std::u16string nodeInfPath(std::u16string_view instanceId);
// Every node, in the table's order (the registry's name order, part by part).
std::vector<DeviceNode> deviceNodes();
std::optional<DeviceNode> findNode(std::u16string_view instanceId);
// Rewrites one property of an existing node; false with ERROR_NO_SUCH_DEVINST when there is none.
bool setConfigFlags(std::u16string_view instanceId, DWORD flags);
bool setHardwareIds(std::u16string_view instanceId, const std::vector<std::u16string>& hardwareIds);
bool countRestart(std::u16string_view instanceId);

// A set's enumerator selects a node when it is the node's whole instance id or a leading part of it
// ending at a "" ("USBPRINT", "USBPRINT\VEXOKRM7300DW"), letter case ignored.
bool enumeratorSelects(std::u16string_view enumerator, std::u16string_view instanceId);

// The Unix stream socket in the root's "devices" folder that serves the interface.
std::filesystem::path endpointOf(std::u16string_view devicePath);

// The endpoint of the present USB printer interface whose "Port Number" is the port's number
// ("USB001" is 1); nullopt when no interface has it.
std::optional<std::filesystem::path> endpointOfPort(std::u16string_view portName);

// Test hook: SetupDiEnumDeviceInterfaces refuses `index` with `error` (in every set) until cleared.
void failEnumIndex(std::optional<DWORD> index, DWORD error = 0);

}  // namespace ps::device
