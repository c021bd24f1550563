// Device nodes of the package: removed through the class installer or newdev.dll, or marked so that
// they install afresh when next connected.
#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "device/newdev.h"
#include "device/setupapi.h"
#include "module/library.h"
#include "setup/cfg_paths.h"
#include "setup/removal.h"
#include "setup/results.h"
#include "setup/setup_cfg.h"
#include "setup/usb_search.h"
#include "base/message_box.h"

namespace ps::setup {

namespace {

// Walks the system's device nodes with SetupAPI and either removes the package's nodes or marks
// nodes for reinstallation. DeleteDevices and DeleteScannerDevices share deleteNodes, which
// compares instance ids with prefixes from the configuration and passes each match to
// RemoveDeviceNode. UninstallUsbPrintDevices chooses its nodes with CheckPrintHardIdGetName and
// removes them through newdev.dll, while SetUsbReinstallFlag changes a registry property of the
// nodes under one enumerator. Whoever opens a device list destroys it before returning.
constexpr DWORD kInstanceIdMax = 200;

// The copy supplies the terminating NUL, which a view need not have.
void debugLine(std::u16string_view text) { OutputDebugStringW(std::u16string(text).c_str()); }

// A failure gives empty text, which beginsWithNoCase then matches to no prefix.
std::u16string instanceIdOf(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    WCHAR id[kInstanceIdMax] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, kInstanceIdMax, nullptr)) return {};
    return id;
}

// An empty prefix must match nothing: as a plain prefix test it would match every id, and
// deleteNodes would remove every node of the enumerator.
bool beginsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return !prefix.empty() && text.size() >= prefix.size() && ps::equalNoCase(text.substr(0, prefix.size()), prefix);
}

// The nodes of the enumerator whose ids begin with the key's text in the list, or with any text of it.
int deleteNodes(const char16_t* listPath, const char16_t* enumerator, std::u16string_view modelKey)
{
    std::vector<std::u16string> prefixes;
    if (!modelKey.empty()) {
        std::u16string prefix = cfgTextByKey(listPath, modelKey);
        // A key without an entry stops here, before any device is touched.
        if (prefix.empty()) {
            debugLine(u"atchDrvHID is NULL_CONTEXT");
            return kNothingToWorkOn;
        }
        prefixes.push_back(std::move(prefix));
    } else {
        std::vector<CfgRecord> list;
        CfgGetList(listPath, u"ID", list);
        for (const auto& record : list) prefixes.emplace_back(ps::wview(record.text));
    }
    // Without DIGCF_PRESENT the list also holds nodes of devices that are not connected now, so
    // those are removed too.
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, enumerator, nullptr, DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) return kNothingToWorkOn;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size, so it has to be set before the first enumeration call.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        std::u16string id = instanceIdOf(set, device);
        debugLine(id + u"\n");
        bool matches = false;
        for (const auto& prefix : prefixes) matches = matches || beginsWithNoCase(id, prefix);
        if (!matches) continue;
        RemoveDeviceNode(set, &device);
        debugLine(u"DeleteDevices: deleted successfully : " + id);
    }
    SetupDiDestroyDeviceInfoList(set);
    // Tells that the list was walked, not that a node matched: the text RemoveDeviceNode returns
    // is not passed on.
    return kDone;
}

}  // namespace

int DeleteDevices(std::u16string_view modelKey) { return deleteNodes(cfg::kDeviceFlag, u"USBPRINT", modelKey); }

int DeleteScannerDevices(std::u16string_view modelKey) { return deleteNodes(cfg::kScannerHid, u"USB", modelKey); }

// Returns "success", "reboot" when the removal needs a restart to finish, or "fail". The device
// must be an element of the given set, which stays the caller's to destroy.
std::u16string RemoveDeviceNode(HDEVINFO set, SP_DEVINFO_DATA* device)
{
    SP_DEVINFO_LIST_DETAIL_DATA_W detail{};
    detail.cbSize = sizeof detail;
    // The detail and the id below serve as checks: their contents are not used, but failing to get
    // either ends the call before the removal.
    if (!SetupDiGetDeviceInfoListDetailW(set, &detail)) return u"fail";
    WCHAR id[kInstanceIdMax] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, device, id, kInstanceIdMax, nullptr)) return u"fail";
    if (!SetupDiCallClassInstaller(DIF_REMOVE, set, device)) return u"fail";
    SP_DEVINSTALL_PARAMS_W params{};
    params.cbSize = sizeof params;
    // The node is already removed at this point, so parameters that cannot be read still give
    // "success".
    if (SetupDiGetDeviceInstallParamsW(set, device, &params) && (params.Flags & (DI_NEEDREBOOT | DI_NEEDRESTART)))
        return u"reboot";
    return u"success";
}

// Returns 1 when no removal failed, which includes finding no matching node, and 0 otherwise. A
// node that fails does not stop the walk; the ones after it are still tried.
int UninstallUsbPrintDevices()
{
    HMODULE newdev = LoadLibraryW(u"newdev.dll");
    if (!newdev) {
        MessageBoxW(nullptr, u"LoadLibrary fail", nullptr, MB_OK);
        return 0;
    }
    using Uninstall = BOOL (*)(HWND, HDEVINFO, SP_DEVINFO_DATA*, DWORD, BOOL*);
    // Bound by name at run time, so the program still starts where newdev.dll lacks the routine.
    // From here on each way out has to free the library.
    auto uninstall = reinterpret_cast<Uninstall>(reinterpret_cast<void*>(GetProcAddress(newdev, "DiUninstallDevice")));
    if (!uninstall) {
        debugLine(u"GetProcAddress fail");
        FreeLibrary(newdev);
        return 0;
    }
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) {
        debugLine(u"SetupDiGetClassDevs fail");
        FreeLibrary(newdev);
        return 0;
    }
    int result = 1;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        std::u16string model;
        // The model name is a by-product; only whether the id matches counts here.
        if (!CheckPrintHardIdGetName(instanceIdOf(set, device), model)) continue;
        BOOL reboot = FALSE;
        if (!uninstall(nullptr, set, &device, 0, &reboot)) {
            char line[48];
            std::snprintf(line, sizeof line, "faile error %lu", static_cast<unsigned long>(GetLastError()));
            OutputDebugStringA(line);
            result = 0;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    FreeLibrary(newdev);
    return result;
}

// Stops at the first node that cannot be read or written and returns 0; the nodes before it keep
// their mark.
int SetUsbReinstallFlag(std::u16string_view enumerator)
{
    std::u16string selector(enumerator);
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, selector.c_str(), nullptr, DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) return 0;
    int result = 1;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        DWORD flags = 0, type = 0;
        if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, &type, reinterpret_cast<BYTE*>(&flags),
                                               sizeof flags, nullptr)) {
            result = 0;
            break;
        }
        // Added to the value just read, so the node's other flags survive: 0x01 becomes 0x21.
        flags |= CONFIGFLAG_REINSTALL;
        if (!SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, reinterpret_cast<const BYTE*>(&flags), sizeof flags)) {
            result = 0;
            break;
        }
    }
    // Both breaks lead here, so the list is released after a failure too.
    SetupDiDestroyDeviceInfoList(set);
    return result;
}

}  // namespace ps::setup
