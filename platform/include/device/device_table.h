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
// The value "DeviceInstance" marks the interface present.

// "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}": upper-case hex in braces.
std::u16string guidText(const GUID& guid);

// The interface key's name: the device path with each "\" replaced by "#".
std::u16string interfaceKeyName(std::u16string_view devicePath);

// Registers a present interface, with its "Port Number" when given; false with the last error.
bool addInterface(const GUID& classGuid, std::u16string_view devicePath, std::optional<DWORD> portNumber = {});
// Removes the interface's key and all below it; false when it was not there.
bool removeInterface(const GUID& classGuid, std::u16string_view devicePath);

// The device paths of the class's present interfaces, in the table's order.
std::vector<std::u16string> presentInterfaces(const GUID& classGuid);

// The Unix stream socket in the root's "devices" folder that serves the interface.
std::filesystem::path endpointOf(std::u16string_view devicePath);

// The endpoint of the present USB printer interface whose "Port Number" is the port's number
// ("USB001" is 1); nullopt when no interface has it.
std::optional<std::filesystem::path> endpointOfPort(std::u16string_view portName);

// Test hook: SetupDiEnumDeviceInterfaces refuses `index` with `error` (in every set) until cleared.
void failEnumIndex(std::optional<DWORD> index, DWORD error = 0);

}  // namespace ps::device
