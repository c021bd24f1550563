// Where a WSD printer lives: its address from the registry places the system keeps for WSD and IP-bus
// devices and for the printer queues.
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "module/library.h"
#include "registry/registry.h"
#include "statusmonitor/addresses.h"
#include "statusmonitor/item_data.h"

namespace {

constexpr char16_t kBusKey[] = u"SYSTEM\\ControlSet001\\Enum\\PrinterBusEnumerator\\UMB";
constexpr char16_t kIpBusKey[] = u"SYSTEM\\ControlSet001\\Enum\\IPBusEnumRoot\\UMB";
constexpr char16_t kPrintersKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers";
constexpr char16_t kPrintersKey32[] = u"SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers";
constexpr char16_t kPrintEnumKey[] = u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\PRINTENUM";
constexpr char16_t kProviderKey[] = u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider";

// A registry key opened for reading, closed however the lookup ends.
class Key {
public:
    Key(HKEY parent, std::u16string_view path)
    {
        // A string_view need not end in a null, so the path is copied before its c_str goes to the
        // API.
        std::u16string p(path);
        // A failed open leaves a null handle, which both operator bool and the destructor test.
        if (RegOpenKeyExW(parent, p.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key()
    {
        if (key_) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    // Subkey names in order, each read up to 1,023 characters.
    std::vector<std::u16string> subkeys() const
    {
        std::vector<std::u16string> names;
        for (DWORD index = 0;; ++index) {
            WCHAR name[1024] = {};
            // RegEnumKeyExW overwrites the size with the length it read, so it must be set anew
            // for each name.
            DWORD size = 1024;
            // An error of whatever kind ends the list, not just the end of the subkeys; the names
            // read so far are kept.
            if (RegEnumKeyExW(key_, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(ps::wview(name));
        }
        return names;
    }

    // A text value read into 256 bytes: at most 127 characters; a longer value is unreadable.
    std::optional<std::u16string> text(std::u16string_view value) const
    {
        WCHAR buffer[128] = {};
        DWORD type = 0, size = sizeof buffer;
        std::u16string v(value);
        if (RegQueryValueExW(key_, v.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            return std::nullopt;
        // A value of another type counts as absent, just like a missing one.
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
        // Registry data may be stored without a terminator, so the last character is forced to
        // null.
        buffer[127] = 0;
        return std::u16string(ps::wview(buffer));
    }

private:
    HKEY key_ = nullptr;
};

// Stores what a location gives, when it gives an address.
void storeAddress(std::u16string_view location, LPWSTR address)
{
    std::u16string found = AddressFromLocation(location);
    // The caller's buffer stays as it was, which lets LookUpWsdAddress see that nothing was found.
    if (found.empty()) return;
    // copy writes no terminator, so the next line adds it. The buffer must have room for the
    // address and that null.
    found.copy(address, found.size());
    address[found.size()] = 0;
}

bool wow64View()
{
    HMODULE kernel32 = GetModuleHandleW(u"kernel32");
    // The presence of the export is what counts; the function itself is not called.
    return kernel32 && GetProcAddress(kernel32, "IsWow64Process") != nullptr;
}

}  // namespace

std::u16string GetIpBusLocation(std::u16string_view printerName)
{
    if (printerName.empty()) return {};
    Key bus(HKEY_LOCAL_MACHINE, kIpBusKey);
    if (!bus) return {};
    for (const auto& name : bus.subkeys()) {
        Key device(bus.get(), name);
        // The name must match exactly. A device without a FriendlyName yields nullopt, which
        // equals no string, and is passed over.
        if (!device || device.text(u"FriendlyName") != std::u16string(printerName)) continue;
        return device.text(u"LocationInformation").value_or(std::u16string());
    }
    return {};
}

void GetWsdAddressFromBus(LPCWSTR portName, LPWSTR address, LPCWSTR printerName)
{
    std::u16string_view port = ps::wview(portName);
    if (port.empty() || !address) return;
    Key bus(HKEY_LOCAL_MACHINE, kBusKey);
    if (!bus) return;
    std::optional<std::u16string> location;
    for (const auto& name : bus.subkeys()) {
        // The port name may stand anywhere in the key name, so "x-WSD-1-y" matches "WSD-1".
        if (name.find(port) == std::u16string::npos) continue;
        Key device(bus.get(), name);
        if (device) location = device.text(u"LocationInformation");
        // The first matching name decides, even when its key or its location cannot be read; later
        // ones are not tried.
        break;
    }
    // The fallback runs when no location was read. One that was read but holds no address does not
    // lead here.
    if (!location && printerName && *printerName) location = GetIpBusLocation(ps::wview(printerName));
    if (location) storeAddress(*location, address);
}

void GetPrinterLocationAddress(LPCWSTR portName, LPWSTR address, LPCWSTR printerName)
{
    std::u16string_view port = ps::wview(portName);
    if (port.empty() || !address) return;
    Key printers(HKEY_LOCAL_MACHINE, wow64View() ? kPrintersKey32 : kPrintersKey);
    if (!printers) return;
    std::u16string_view printer = ps::wview(printerName);
    std::u16string location;
    for (const auto& name : printers.subkeys()) {
        // An empty printer name is found in every key name, which leaves the choice to the Port
        // comparison below.
        if (name.find(printer) == std::u16string::npos) continue;
        Key queue(printers.get(), name);
        // The key name needs only to contain the printer name, but Port must equal the port name.
        if (!queue || queue.text(u"Port") != std::u16string(port)) continue;
        location = queue.text(u"Location").value_or(std::u16string());
        break;
    }
    // This also covers the case of no matching queue, where `location` is still empty.
    if (AddressFromLocation(location).empty()) {
        GetWsdProviderAddress(portName, address);
        return;
    }
    storeAddress(location, address);
}

void GetWsdProviderAddress(LPCWSTR portName, LPWSTR address)
{
    std::u16string_view port = ps::wview(portName);
    if (port.empty() || !address) return;
    Key printEnum(HKEY_LOCAL_MACHINE, kPrintEnumKey);
    if (!printEnum) return;
    std::optional<std::u16string> container;
    for (const auto& name : printEnum.subkeys()) {
        if (name.find(port) == std::u16string::npos) continue;
        Key device(printEnum.get(), name);
        // The assignment inside the condition is intended: a device without a ContainerID is
        // skipped and the search goes on.
        if (device && (container = device.text(u"ContainerID"))) break;
    }
    if (!container) return;
    size_t open = container->find(u'{'), close = container->find(u'}');
    // A closing brace before the opening one would make the length below wrap around.
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) return;
    // "{1234-5678}" has its braces at 0 and 10, so 9 characters from 1 are taken and the result is
    // "urn:uuid:1234-5678".
    std::u16string wanted = u"urn:uuid:" + container->substr(open + 1, close - open - 1);
    Key provider(HKEY_LOCAL_MACHINE, kProviderKey);
    if (!provider) return;
    for (const auto& name : provider.subkeys()) {
        if (name.find(wanted) == std::u16string::npos) continue;
        Key device(provider.get(), name);
        if (!device) continue;
        // The first matching device with a readable location ends the search, even if storeAddress
        // finds no address in it.
        if (auto location = device.text(u"LocationInformation")) {
            storeAddress(*location, address);
            return;
        }
    }
}

std::u16string LookUpWsdAddress(const std::u16string& portName, const std::u16string& printerName)
{
    // The zeroed buffer matters: an empty first character is how the next step knows that the bus
    // gave nothing.
    WCHAR address[kPortChars] = {};
    GetWsdAddressFromBus(portName.c_str(), address, printerName.c_str());
    // The order is bus, then the queue's Location, then the provider, which
    // GetPrinterLocationAddress tries itself.
    if (!address[0]) GetPrinterLocationAddress(portName.c_str(), address, printerName.c_str());
    return std::u16string(ps::wview(address));
}
