// The USB search over the device table: instance ids matched against the hardware-id tables, ports
// read from the interfaces' "Port Number".
#include "setup/usb_search.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/printer_device_name.h"
#include "device/setupapi.h"
#include "setup/cfg_paths.h"
#include "setup/setup_cfg.h"
#include "device/overlapped.h"
#include "device/usbprint.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "setup/processes.h"
#include "setup/soc_probe.h"
#include "setup/usb_exchange.h"

namespace ps::setup {

namespace {

// Walks the present devices of a USB interface class, keeps those whose instance id matches a
// settings table, and records each one's model and port. The printer and fax searches try the
// IPP-over-USB class first and turn to the classic USB print class only when the first pass adds
// nothing. A device node and its interface path are read from one DeviceSet by the same index. The
// same table matching also selects the devices whose protocol is switched or which are restarted.
bool holds(std::u16string_view text, std::u16string_view part) { return upperCase(text).find(upperCase(part)) != std::u16string::npos; }

// An entry's rule: a prefix, or for "PID_" and "MI_" entries the part before "&MI_" plus the "MI_xx".
// The id is taken whole and after its enumerator ("USB\\"), as the tables name devices by their
// vendor and product part.
bool prefixMatches(std::u16string_view entry, std::u16string_view instanceId);
bool entryMatches(std::u16string_view entry, std::u16string_view instanceId)
{
    // Only the first backslash counts. For "USB\VID_1234&PID_5678\001" an entry "USB\VID_1234"
    // matches the whole id, while "VID_1234" matches the part after the enumerator. An id without
    // a backslash gets the first test alone.
    size_t slash = instanceId.find(u'\\');
    return prefixMatches(entry, instanceId) ||
           (slash != std::u16string_view::npos && prefixMatches(entry, instanceId.substr(slash + 1)));
}
bool prefixMatches(std::u16string_view entry, std::u16string_view instanceId)
{
    std::u16string id = upperCase(instanceId), key = upperCase(entry);
    // An empty entry would be a prefix of every id and match the first device seen.
    if (key.empty()) return false;
    if (id.starts_with(key)) return true;
    size_t mi = key.find(u"&MI_");
    if (key.find(u"PID_") == std::u16string::npos || mi == std::u16string::npos) return false;
    // For "VID_1234&PID_5678&MI_00" mi is 17, so the five characters from 18 are "MI_00". The id
    // must start with "VID_1234&PID_5678" but may hold the function anywhere, which lets
    // "VID_1234&PID_5678&REV_0100&MI_00" through.
    std::u16string function = key.substr(mi + 1, 5);  // "MI_xx"
    return id.starts_with(key.substr(0, mi)) && id.find(function) != std::u16string::npos;
}

bool matchTable(const char16_t* table, std::u16string_view instanceId, std::u16string& name, const char* found)
{
    std::vector<CfgRecord> list;
    if (!CfgGetList(table, u"ID", list)) return false;
    // The first matching record in table order wins, so a narrow entry has to stand before a
    // broader one that covers the same id. The caller's name is written only on a match and
    // otherwise keeps its value.
    for (const auto& record : list) {
        if (!entryMatches(record.attribute, instanceId)) continue;
        name = record.text;
        OutputDebugStringA(found);
        return true;
    }
    return false;
}

// The two series whose SoC family the hardware id tells.
constexpr std::u16string_view kSocSeriesA = u"Tavrin V5200-V5500-V5550-V5600-VS5000 Series";
constexpr std::u16string_view kSocSeriesB = u"Tavrin R3300-R3500-R3700-R3900 Series";

// Closes a device set on every path.
struct DeviceSet {
    HDEVINFO set;
    // DIGCF_DEVICEINTERFACE makes SetupAPI read the GUID as an interface class rather than a setup
    // class, and DIGCF_PRESENT leaves out devices that are not attached now. The handle belongs to
    // this object, so do not copy it.
    explicit DeviceSet(const GUID& cls) : set(SetupDiGetClassDevsW(&cls, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~DeviceSet()
    {
        if (set != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set);
    }
};

std::u16string interfacePath(HDEVINFO set, const GUID& cls, DWORD index)
{
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &cls, index, &data)) return {};
    DWORD needed = 0;
    // This call is meant to fail: with no buffer it only reports the size needed, so its result is
    // ignored. The check below it refuses a size too small for the fixed part of the structure.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return {};
    std::vector<BYTE> buffer(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // SetupAPI wants the size of the fixed structure here, not that of the whole buffer, and
    // rejects the call otherwise.
    detail->cbSize = sizeof *detail;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr)) return {};
    return detail->DevicePath;
}

// Calls `visit(index, instanceId)` for each device node of the set, in the set's order; an
// interface without a node, or a node whose id cannot be read, is passed over.
template <class Visit>
void forEachNode(HDEVINFO set, Visit visit)
{
    // The loop ends only at ERROR_NO_MORE_ITEMS; after another error it goes on to the next index.
    // Callers must therefore rule out INVALID_HANDLE_VALUE first, because such a handle never
    // reports the end. The index given to visit counts nodes that were passed over too.
    for (DWORD i = 0;; ++i) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!SetupDiEnumDeviceInfo(set, i, &device)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) return;
            continue;
        }
        WCHAR id[1024] = {};
        if (SetupDiGetDeviceInstanceIdW(set, &device, id, 1024, nullptr)) visit(i, std::u16string(id));
    }
}

// One pass over a class: every device of the package with a port, in the set's order.
bool searchPass(const GUID& cls, bool classic, bool queryAddresses, std::vector<UsbPrinterInfo>& found, const char* prefix)
{
    DeviceSet devices(cls);
    // A class that cannot be opened counts as nothing found, which sends SearchUSBPrint on to its
    // second class.
    if (devices.set == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    forEachNode(devices.set, [&](DWORD i, const std::u16string& instance) {
        if (!classic) OutputDebugStringW((u"WIN11--> lpDevInstance" + instance).c_str());
        // A device with several functions shows each as its own node, and only function 00 is
        // taken here. An id with "&MI_01" is skipped, one with "&MI_00" goes on, and so does one
        // with no "MI_" part.
        bool function = holds(instance, classic ? u"&MI_" : u"MI_");
        if (function && !holds(instance, classic ? u"&MI_00" : u"MI_00")) {
            OutputDebugStringA("lpDevInstance No MI_00 continue");
            return;
        }
        UsbPrinterInfo info;
        if (!CheckPrintHardIdGetName(instance, info.model)) return;
        if (holds(instance, u"PI_")) {
            OutputDebugStringA("lpDevInstance PI_ continue");
            return;
        }
        std::u16string path = interfacePath(devices.set, cls, i);
        if (path.empty()) {
            OutputDebugStringA((std::string(prefix) + " SetupDiGetInterfaceDeviceDetail fail").c_str());
            return;
        }
        // Unlike holds, this comparison is case-sensitive, so it relies on the path being in lower
        // case.
        if (path.find(u"#dot4#") != std::u16string::npos) return;
        info.port = InterfacePortName(cls, path);
        if (info.port.empty()) return;
        OutputDebugStringW(info.port.c_str());
        if (queryAddresses && IsPrinterAvailable(info.port)) {
            std::u16string series = cfgText(cfg::kCallInfo);
            // The flag changes only for the two series named above; for other series it keeps its
            // earlier value.
            if (series == kSocSeriesA || series == kSocSeriesB) g_bNewSocPrinter = JudgeSocByHardId(instance) ? 1 : 0;
            std::string ipv4, ipv6, host;
            GetPrinterIP(info.port, ipv4, ipv6);
            GetPrinterHostName(info.port, host);
            // The longest dotted IPv4 address has 15 characters and the longest IPv6 text 45, so
            // complete addresses pass uncut. A host name of 40 characters loses its last nine.
            info.ipv4 = to_utf16(ipv4.substr(0, 15));
            info.ipv6 = to_utf16(ipv6.substr(0, 63));
            info.hostName = to_utf16(host.substr(0, 31));
            if (cfgText(cfg::kSoc) == u"1") sendAclCommandToJudgeSoc(info.port);
        }
        info.model = info.model.substr(0, 259);
        // Entries are appended and the vector is never cleared, so the result says whether this
        // pass added something, not whether the vector holds anything.
        found.push_back(std::move(info));
        any = true;
    });
    return any;
}

// The instance id of the device at `index` of the set; empty when there is none.
std::u16string instanceAt(HDEVINFO set, DWORD index)
{
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, index, &device)) return {};
    WCHAR id[1024] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 1024, nullptr)) return {};
    return id;
}

// The fax function's interface part ("MI_xx") from the first fax entry that names one.
std::u16string faxFunction()
{
    std::vector<CfgRecord> list;
    CfgGetList(cfg::kFaxInfo, u"ID", list);
    for (const auto& record : list) {
        std::u16string id = upperCase(record.attribute);
        size_t mi = id.find(u"MI_");
        // An entry that ends right after "MI_" or has one digit is passed over. In
        // "VID_1234&PID_5678&MI_03" mi is 18 and the length 23, so 18 + 5 just fits.
        if (mi == std::u16string::npos || mi + 5 > id.size()) continue;
        OutputDebugStringW((u"SearchUSBPrint::FAX node name" + id.substr(mi, 5)).c_str());
        return id.substr(mi, 5);
    }
    OutputDebugStringA("SearchUSBPrint::FAX node use default value MI_03");
    return u"MI_03";
}

// One pass over a class for the fax function: devices whose id holds the function and matches the
// fax table, with their ports.
bool faxPass(const GUID& cls, std::u16string_view function, std::vector<UsbPrinterInfo>& found)
{
    DeviceSet devices(cls);
    if (devices.set == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    forEachNode(devices.set, [&](DWORD i, const std::u16string& instance) {
        UsbPrinterInfo info;
        // The function test comes before the table because an entry may name the device without
        // its function, and then the printer's own node would match as well.
        if (instance.empty() || !holds(instance, function) || !CheckFaxHardIdGetName(instance, info.model)) return;
        std::u16string path = interfacePath(devices.set, cls, i);
        if (path.empty() || path.find(u"#dot4#") != std::u16string::npos) return;
        info.port = InterfacePortName(cls, path);
        if (info.port.empty()) return;
        OutputDebugStringW(info.port.c_str());
        info.model = info.model.substr(0, 259);
        found.push_back(std::move(info));
        any = true;
    });
    return any;
}

}  // namespace

bool SearchUSBFaxPrint(std::vector<UsbPrinterInfo>& found)
{
    std::u16string function = faxFunction();
    bool any = faxPass(GUID_DEVINTERFACE_IPPUSB, function, found);
    if (!any) {
        OutputDebugStringA("SearchUSBFaxPrint No Support IPP Over USB-->in");
        any = faxPass(GUID_DEVINTERFACE_USBPRINT, function, found);
    }
    return any;
}

// Puts matching devices that speak IPP over USB back to the bidirectional protocol, then asks the
// driver for a child device whatever the protocol was. Failures are logged and the walk goes on
// with the next interface.
void JudgeCurrentPrinterCode()
{
    OutputDebugStringA("JudgeCurrentPrinterCode -->in");
    DeviceSet devices(GUID_DEVINTERFACE_IPPUSB);
    if (devices.set == INVALID_HANDLE_VALUE) return;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(devices.set, nullptr, &GUID_DEVINTERFACE_IPPUSB, i, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
            continue;
        }
        // The enumeration above only finds the end of the list; interfacePath repeats it with the
        // same index to get the path.
        std::u16string path = interfacePath(devices.set, GUID_DEVINTERFACE_IPPUSB, i);
        std::u16string instance = instanceAt(devices.set, i);
        OutputDebugStringW((u"DevicePath=" + path + u", lpDevInstance=" + instance).c_str());
        std::u16string name;
        bool fax = CheckFaxHardIdGetName(instance, name);
        // Both tables are always asked, and one match is enough. The name itself is not used.
        bool printer = CheckPrintHardIdGetName(instance, name);
        if (path.empty() || (!fax && !printer) || holds(instance, u"PI_")) continue;
        HANDLE device = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        char line[96];
        if (device == INVALID_HANDLE_VALUE) {
            std::snprintf(line, sizeof line, "JudgeCurrentPrinterCode CreteFile Fail,ErrNum = %u", GetLastError());
            OutputDebugStringA(line);
            continue;
        }
        // Starting from 0 means a failed query does not look like IPP, so the switch below is
        // skipped.
        DWORD protocol = 0, returned = 0;
        BOOL ok = DeviceIoControl(device, IOCTL_USBPRINT_GET_PROTOCOL, nullptr, 0, &protocol, sizeof protocol, &returned, nullptr);
        std::snprintf(line, sizeof line, "IOCTL_USBPRINT_GET_PROTOCOL getvalue = %u, ret = %d", protocol, ok);
        OutputDebugStringA(line);
        if (protocol == USB_PRINTER_PROTOCOL_IPP) {
            DWORD classic = USB_PRINTER_PROTOCOL_BIDIRECTIONAL;
            ok = DeviceIoControl(device, IOCTL_USBPRINT_SET_PROTOCOL, &classic, sizeof classic, nullptr, 0, &returned, nullptr);
            // Gives the device 100 ms to settle after the switch before the next request goes out
            // on the same handle.
            Sleep(100);
            std::snprintf(line, sizeof line, "IOCTL_USBPRINT_SET_PROTOCOL , ret = %d", ok);
            OutputDebugStringA(line);
        }
        OutputDebugStringA("IOCTL Add Child Device");
        DeviceIoControl(device, IOCTL_USBPRINT_ADD_CHILD_DEVICE, nullptr, 0, nullptr, 0, &returned, nullptr);
        CloseHandle(device);
    }
}

void RestartFaxDevice()
{
    OutputDebugStringA("RestartFaxDevice -->in");
    for (const GUID* cls : {&GUID_DEVINTERFACE_IPPUSB, &GUID_DEVINTERFACE_USBPRINT}) {
        DeviceSet devices(*cls);
        // Both classes are visited whatever the first one brings, unlike in SearchUSBFaxPrint, so
        // a failed open moves on instead of returning.
        if (devices.set == INVALID_HANDLE_VALUE) continue;
        forEachNode(devices.set, [](DWORD, const std::u16string& instance) {
            std::u16string name;
            if (instance.empty() || !CheckFaxHardIdGetName(instance, name) || holds(instance, u"PI_")) return;
            // The wait blocks the caller before each restart: three matching devices add 1.5
            // seconds.
            Sleep(500);
            RestartDeviceByCommand(instance);
        });
    }
}

bool CheckPrintHardIdGetName(std::u16string_view instanceId, std::u16string& model)
{
    return matchTable(cfg::kUsbInfo, instanceId, model, "CheckPrintHardIdGetName TRUE");
}

bool CheckFaxHardIdGetName(std::u16string_view instanceId, std::u16string& name)
{
    return matchTable(cfg::kFaxInfo, instanceId, name, "CheckFaxHardIdGetName TRUE");
}

bool SearchUSBPrint(std::vector<UsbPrinterInfo>& found, bool queryAddresses)
{
    OutputDebugStringA("SearchUSBPrint -->in");
    bool any = searchPass(GUID_DEVINTERFACE_IPPUSB, false, queryAddresses, found, "win11");
    if (!any) {
        OutputDebugStringA("SearchUSBPrint No win11-->in");
        any = searchPass(GUID_DEVINTERFACE_USBPRINT, true, queryAddresses, found, "searchUSBPrint");
    }
    return any;
}

void SearchUSB28dPort(std::u16string& port)
{
    OutputDebugStringA("enter::SearchUSB28dPort-->");
    std::vector<UsbPrinterInfo> found;
    // Only the classic class is searched and no addresses are queried, so this leaves
    // g_bNewSocPrinter alone. The first device in the set's order supplies the port; with none,
    // the port is emptied.
    searchPass(GUID_DEVINTERFACE_USBPRINT, true, false, found, "28d::");
    port = found.empty() ? u"" : found.front().port;
}

bool IsSupportIPPOverUSB()
{
    OutputDebugStringA("IsSupportIPPOverUSB -->in");
    DeviceSet devices(GUID_DEVINTERFACE_IPPUSB);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // One interface at index 0 is enough. The settings tables are not consulted, so a device of
    // another maker counts too.
    return devices.set != INVALID_HANDLE_VALUE &&
           SetupDiEnumDeviceInterfaces(devices.set, nullptr, &GUID_DEVINTERFACE_IPPUSB, 0, &data);
}

int IsTypeOneModel(const std::vector<std::pair<std::u16string, std::u16string>>& models, std::u16string_view name)
{
    // The pair holds the type first and the model second. The model must match exactly, case
    // included, and a name listed several times counts if one of its rows has type "1".
    for (const auto& [type, model] : models)
        if (model == name && type == u"1") return 1;
    return 0;
}

std::u16string GetModelShortName(std::u16string_view printerName)
{
    std::u16string name(printerName);
    if (name.starts_with(u"Tavrin ")) name.erase(0, 7);
    // Cuts at the first blank left after the prefix is gone: "X100 Series" becomes "_X100". An
    // empty name gives "_".
    size_t blank = name.find(u' ');
    if (blank != std::u16string::npos) name.erase(blank);
    return u"_" + name;
}

}  // namespace ps::setup
