// The printer steps of the install engine: monitor, print processor, driver, port and queue, the
// embedded-web-server device, and the driver packages through the package's DIFx library.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "device/newdev.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "module/library.h"
#include "profile/profile.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_copy.h"
#include "setup/file_routines.h"
#include "setup/install_engine.h"
#include "setup/paths.h"
#include "setup/processes.h"
#include "setup/services.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "setup/tcpip_ports.h"
#include "spool/winspool.h"
#include "difx_library.h"

namespace ps::setup {

namespace {

// One name for the driver folder, monitor, print processor and driver, so that they are all
// registered for the same architecture. The Windows calls take a non-const pointer, hence the
// casts at their use.
constexpr char16_t kEnvironment[] = u"Windows x64";

// Joins the folder with the bare file name from the configuration. If none is configured the
// result is empty, not a folder path ending in a backslash.
std::u16string driverFile(std::u16string_view folder, std::u16string_view key)
{
    std::u16string name(fileNamePart(replaceSystembit(cfgTextByKey(cfg::kNormalDll, key))));
    return name.empty() ? std::u16string() : std::u16string(folder) + u"\\" + name;
}

// Takes in every listed INF, the one for the web server device included; InstallDriverFromPackage
// does its own filtering.
std::vector<std::u16string> packageInfPaths(std::u16string_view programFiles)
{
    std::vector<std::u16string> paths;
    for (const auto& inf : cfgListTexts(cfg::kInfInPackage)) paths.push_back(joinPath(installFolder(programFiles), replaceSystembit(inf)));
    return paths;
}

}  // namespace

// Registers the port monitor, then follows one of two ways: a USB queue with a device update, or a
// driver, port and queue for each network target. DoInstall brings method 1 here only on systems
// without driver packages. Most results are not checked, so a part that is already present does
// not stop the rest.
void CDlg_Install::InstallPrinter()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The size is given in bytes, not characters. The buffer starts zeroed, so a failed call
    // leaves an empty folder text.
    GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(kEnvironment), 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed);
    std::u16string driverPath = driverFile(folder, u"DRV"), dataPath = driverFile(folder, u"DATA"), uiPath = driverFile(folder, u"UI");
    const std::u16string infPath = joinPath(installFolder(m_request.m_szProgramFiles),
                                            replaceSystembit(cfgTextByKey(cfg::kInfInPackage, u"PRINTER")));

    std::u16string monitorModule = replaceSystembit(cfgTextByKey(cfg::kNormalDll, u"LM"));
    // A monitor module configured for this model wins over the general LM entry. Only its file
    // name is passed on, as AddMonitorW expects the DLL by name.
    std::u16string extra = cfgTextByKey(cfg::kLmExtra, m_request.m_szModel);
    if (!extra.empty()) monitorModule = extra;
    monitorModule = std::u16string(fileNamePart(monitorModule));
    std::u16string monitor = cfgText(cfg::kLmMonitor);
    // Both the module and the monitor name are needed; without either one no monitor is
    // registered.
    if (!monitorModule.empty() && !monitor.empty()) {
        MONITOR_INFO_2W info{monitor.data(), const_cast<LPWSTR>(kEnvironment), monitorModule.data()};
        AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }

    std::u16string model = cfgTextByKey(cfg::kPrinterQueue, m_request.m_szModel);
    std::vector<CfgRecord> hardwareIds;
    CfgGetRecord(cfg::kHardwareInfo, m_request.m_szModel, hardwareIds);
    // "a#b#c" becomes a, b, c, each ended, and the list's own end.
    std::u16string dependent = cfgText(cfg::kDepFiles);
    for (auto& c : dependent)
        if (c == u'#') c = u'\0';
    // The spooler reads this list up to two nulls in a row. The first ends the last name and the
    // second ends the list.
    dependent.push_back(u'\0');
    dependent.push_back(u'\0');
    std::u16string datatype = u"RAW";
    // The fields point into the local strings above, which must stay unchanged while the structure
    // is in use. Only pName is filled in later, once for each network target.
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pEnvironment = const_cast<LPWSTR>(kEnvironment);
    driver.pDriverPath = driverPath.data();
    driver.pDataFile = dataPath.data();
    driver.pConfigFile = uiPath.data();
    driver.pDependentFiles = dependent.data();
    driver.pMonitorName = monitor.data();
    driver.pDefaultDataType = datatype.data();
    // Code 1 moves the bar to 40, unless the timer has already carried it further.
    post(1, 40);

    const int method = m_request.m_nInstallMethod;
    if (method == 1 && m_request.m_bUsbInstall) {
        // Anything that does not begin with USB is replaced: LPT1: becomes USB001, while USB003
        // stays. The change is made in the request itself, so later steps see it too.
        if (m_request.m_szPort.compare(0, 3, u"USB") != 0) m_request.m_szPort = u"USB001";
        std::u16string port = m_request.m_szPort, processor = u"WinPrint";
        PRINTER_INFO_2W info{};
        info.pPrinterName = model.data();
        info.pPortName = port.data();
        info.pDriverName = model.data();
        info.pPrintProcessor = processor.data();
        info.pDatatype = datatype.data();
        HANDLE queue = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        post(1, 50);
        // The ids are tried in order until one update succeeds. INSTALLFLAG_FORCE installs this
        // INF even when the device already has a better matching driver.
        for (const auto& id : hardwareIds) {
            BOOL reboot = FALSE;
            if (UpdateDriverForPlugAndPlayDevicesW(nullptr, id.text, infPath.c_str(), INSTALLFLAG_FORCE, &reboot)) break;
        }
        // Closing the handle does not remove the queue.
        if (queue) ClosePrinter(queue);
    } else if (method == 2 || method == 4) {
        const std::u16string netType = cfgText(cfg::kNetType);
        std::u16string processor = cfgText(cfg::kProcessor);
        // The file has to be in place before AddPrintProcessorW registers it by name.
        CopyPrintProcessorFile();
        std::u16string processorModule(fileNamePart(replaceSystembit(cfgTextByKey(cfg::kNormalDll, u"Pro"))));
        if (!processorModule.empty() && !processor.empty())
            AddPrintProcessorW(nullptr, const_cast<LPWSTR>(kEnvironment), processorModule.data(), processor.data());
        int code = 0;
        GetOSVersion(&code);
        // The opposite of IsDriverPackageSystem: code 8 is legacy, 11 and 15 are not.
        const bool legacy = (code >= 7 && code <= 10) || (code >= 12 && code <= 14);
        for (const auto& target : m_request.m_netInstallTargets) {
            // Targets can be of different models, so the driver name is looked up for each one.
            std::u16string targetModel = cfgTextByKey(cfg::kPrinterQueue, target.modelKey);
            // Legacy systems register the driver from the file names gathered above; the others
            // install it from its package. Either way it comes before the queue, since AddPrinterW
            // refers to the driver by name.
            if (legacy) {
                driver.pName = targetModel.data();
                AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
            } else {
                InstallDriverFromPackage(targetModel);
            }
            std::u16string port;
            if (netType == u"1") {
                // Opens the configuration channel of the standard TCP/IP monitor on this computer.
                // Adding and deleting ports through it requires the administer right asked for in
                // the defaults.
                std::u16string channel = u",XcvMonitor Standard TCP/IP Port";
                PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
                HANDLE xcv = nullptr;
                if (OpenPrinterW(channel.data(), &xcv, &defaults)) {
                    DELETE_PORT_DATA_1 remove = makeDeletePortData(target.portName);
                    PORT_DATA_1 add = makeStandardPortData(target.portName, target.address);
                    BYTE output[100] = {};
                    DWORD status = 0;
                    // An old port of the same name goes first, so that the new one carries the
                    // current address. On a first installation there is nothing to delete, and
                    // that outcome is passed over.
                    XcvDataW(xcv, u"DeletePort", reinterpret_cast<LPBYTE>(&remove), sizeof remove, output, sizeof output, &needed, &status);
                    Sleep(200);
                    XcvDataW(xcv, u"AddPort", reinterpret_cast<LPBYTE>(&add), sizeof add, output, sizeof output, &needed, &status);
                    ClosePrinter(xcv);
                }
                // 63 characters and the terminator fill the name field of the port data, so the
                // queue uses the same limit.
                port = std::u16string(target.portName.substr(0, 63));
            } else {
                std::u16string tcpMonitor = cfgText(cfg::kTcpMonitor);
                std::u16string tcpModule(fileNamePart(replaceSystembit(cfgTextByKey(cfg::kNormalDll, u"Tcp"))));
                std::u16string tcpInfo = cfgTextByKey(cfg::kTcpMonExtra, m_request.m_szModel);
                std::u16string address = target.address.substr(0, 48);
                // The configured monitor is used only when its name and module are both present
                // and the model has no extra entry; every other case goes to ReplaceTcpipPort.
                // Both calls report the port name through the last argument.
                if (!tcpMonitor.empty() && !tcpModule.empty() && tcpInfo.empty()) AddTcpipPort(address, tcpMonitor, tcpModule, port);
                else ReplaceTcpipPort(address, port);
            }
            // Only this target is dropped; the loop goes on with the next one, and the driver
            // added for it stays.
            if (port.empty()) {
                debugLine(u"no port was made for the network printer: its queue is not added");
                continue;
            }
            std::u16string queueName = target.queueName;
            PRINTER_INFO_2W info{};
            info.pPrinterName = queueName.data();
            info.pPortName = port.data();
            info.pDriverName = targetModel.data();
            info.pPrintProcessor = processor.data();
            info.pDatatype = datatype.data();
            if (HANDLE queue = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) ClosePrinter(queue);
        }
    }
    WCHAR published[256] = {};
    // Copies the INF to the system's INF folder, so that a device plugged in later can be matched.
    // The buffer size counts characters here, unlike the byte sizes of the spooler calls.
    SetupCopyOEMInfW(infPath.c_str(), nullptr, SPOST_PATH, SP_COPY_NEWER, published, 256, nullptr, nullptr);
}

// Needs both a hardware id for the model and an INF in the package; otherwise it does nothing.
void CDlg_Install::InstallEwsDevice()
{
    std::u16string hardwareId = cfgTextByKey(cfg::kEwsHid, m_request.m_szModel);
    std::u16string inf = cfgTextByKey(cfg::kInfInPackage, u"EWS");
    if (hardwareId.empty() || inf.empty()) return;
    std::u16string path = joinPath(installFolder(m_request.m_szProgramFiles), replaceSystembit(inf));
    // Only a USB installation updates a connected device at once. The INF is copied below in
    // either case, for devices that appear later.
    if (m_request.m_bUsbInstall) {
        BOOL reboot = FALSE;
        UpdateDriverForPlugAndPlayDevicesW(nullptr, hardwareId.c_str(), path.c_str(), INSTALLFLAG_FORCE, &reboot);
    }
    WCHAR published[1024] = {};
    SetupCopyOEMInfW(path.c_str(), nullptr, SPOST_PATH, SP_COPY_NEWER, published, 1024, nullptr, nullptr);
}

// Puts the packages into the driver store without installing a device. InstallDriverFromPackage
// later asks for the store path of the same INFs, so this has to run first.
void CDlg_Install::PreinstallDriverPackages()
{
    DifxLibrary difx(m_request.m_szProgramFiles);
    // Without the library or its preinstall entry the step is skipped and the installation
    // continues.
    if (!difx || !difx.preinstall) return;
    for (const auto& inf : packageInfPaths(m_request.m_szProgramFiles)) {
        debugLine(u" printer inf..");
        debugLine(inf);
        difx.preinstall(inf.c_str(), kDifxForce);
    }
}

// Handles each INF in two steps, first into the driver store, then onto matching devices. All
// three checks come before the loop, so no package is left half treated for want of an entry.
void CDlg_Install::InstallUsbDriverPackages()
{
    DifxLibrary difx(m_request.m_szProgramFiles);
    if (!difx || !difx.preinstall || !difx.install) return;
    DWORD result = 0;
    for (const auto& inf : packageInfPaths(m_request.m_szProgramFiles)) {
        debugLine(u"printer inf..");
        debugLine(inf);
        difx.preinstall(inf.c_str(), kDifxForce);
        Sleep(300);
        BOOL reboot = FALSE;
        result = difx.install(inf.c_str(), kDifxForce, nullptr, &reboot);
        // Read straight after the install call, because the debug output that follows could change
        // the last error.
        const DWORD error = GetLastError();
        debugLine(u"正在执行 m_pfnInstallPrinterByDifx ====  INF:");
        debugLine(inf);
        char line[600];
        // The buffer limits the line: a very long path is cut off in the output, not written past
        // the end.
        std::snprintf(line, sizeof line, "Varnoth::inf=%s,Error=%d,bret=%d", ps::to_utf8(inf).c_str(), static_cast<int>(error),
                      static_cast<int>(result));
        OutputDebugStringA(line);
        Sleep(300);
    }
    // When the install call found no device, the model's device entry gets the reinstall flag
    // instead.
    if (result == kNoSuchDevinst) SetDeviceReinstallFlag(cfgTextByKey(cfg::kDeviceFlag, m_request.m_szModel), true);
}

// Installs one printer driver by its model name from the packages of the install folder. It offers
// the name to each INF except those of the web server device, and goes on to the next whatever the
// result, which is only logged.
void CDlg_Install::InstallDriverFromPackage(std::u16string_view modelName)
{
    DifxLibrary difx(m_request.m_szProgramFiles);
    if (!difx) return;
    const std::vector<std::u16string> names = cfgListTexts(cfg::kInfInPackage);
    for (const auto& name : names) {
        // The comparison is made in upper case, so names with ews or Ews are left out as well.
        if (ps::upperCase(name).find(u"EWS") != std::u16string::npos) {
            debugLine(u"Got the EWS inf in unintall");
            debugLine(name);
            continue;
        }
        std::u16string inf = joinPath(installFolder(m_request.m_szProgramFiles), replaceSystembit(name));
        if (!fileExists(inf)) continue;
        // The spooler is given the copy in the driver store, not the file in the install folder.
        std::u16string store = difx.storePath(inf);
        // Finds the spooler library only if it is already loaded and takes no reference, so there
        // is nothing to free afterwards.
        HMODULE spooler = GetModuleHandleW(u"Winspool.drv");
        if (!spooler) continue;
        using FromPackage = HRESULT (*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD);
        // Looked up at run time because systems before Windows Vista lack this export; a direct
        // import would keep the program from loading there.
        auto install = reinterpret_cast<FromPackage>(reinterpret_cast<void*>(GetProcAddress(spooler, "InstallPrinterDriverFromPackageW")));
        if (!install) continue;
        std::u16string model(modelName);
        // The null server and environment mean this computer and its own architecture.
        HRESULT result = install(nullptr, store.c_str(), model.c_str(), nullptr, 0);
        char line[64];
        std::snprintf(line, sizeof line, "intall printer return is %d", static_cast<int>(result));
        OutputDebugStringA(line);
    }
}

// Removes earlier packages of the web server device before DoInstall brings in the new ones. It
// searches the oem*.inf files for one particular entry, uninstalls the matches and has the devices
// detected again.
void CleanEwsOemInfs()
{
    const std::u16string infFolder = windowsFolder() + u"\\inf";
    SetFileAttributesW(infFolder.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::vector<std::u16string> names;
    forEachEntry(infFolder + u"\\oem*.inf", [&](const WIN32_FIND_DATAW& data) {
        std::u16string file = infFolder + u"\\" + std::u16string(ps::wview(data.cFileName));
        WCHAR value[128] = {};
        // The quotation marks belong to the key, as the INF writes them, and the lookup compares
        // them too. An empty default means that a filled value marks a match.
        GetPrivateProfileStringW(u"Tavrin", u"\"V7700FD USB EWS Device Driver\"", u"", value, 128, file.c_str());
        if (value[0]) {
            debugLine(ps::wview(data.cFileName));
            // The names are only gathered here and uninstalled after the search has ended, so the
            // folder does not change while it is being listed.
            names.emplace_back(ps::wview(data.cFileName));
        }
    });
    // Without a match the new detection and the two-second pause are spared.
    if (names.empty()) return;
    UninstallOemDriverPackages(names);
    DEVINST root = 0;
    // A null device id stands for the root of the device tree, so the whole tree is scanned again.
    if (CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS) CM_Reenumerate_DevNode(root, 0);
    Sleep(2000);
}

// Takes bare file names: oem12.inf is looked for in the inf folder under the Windows folder. Files
// that are gone are passed over, and a failed uninstall is logged without stopping the others.
void UninstallOemDriverPackages(const std::vector<std::u16string>& oemInfNames)
{
    // The uninstaller reads the same install folder; the page's request is not at hand here.
    DifxLibrary difx(specialFolder(CSIDL_PROGRAM_FILES));
    if (!difx || !difx.getPath || !difx.uninstall) return;
    const std::u16string infFolder = windowsFolder() + u"\\inf";
    for (const auto& name : oemInfNames) {
        SetFileAttributesW(infFolder.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::u16string path = infFolder + u"\\" + name;
        debugLine(path);
        if (!fileExists(path)) continue;
        std::u16string store = difx.storePath(path);
        BOOL reboot = FALSE;
        if (difx.uninstall(store.c_str(), kDifxForce, nullptr, &reboot) != ERROR_SUCCESS) debugLine(u"DriverPackageUninstall fail !!!");
    }
}

}  // namespace ps::setup
