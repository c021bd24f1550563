// The scanner and fax steps of the install engine: scanner INFs as driver packages or through the
// device installer, the scan application's desktop links, and the fax driver over USB, as a driver
// package, or with one fax queue per network printer.
#include <cstdio>
#include <string>
#include <vector>

#include "clock/time.h"
#include "device/newdev.h"
#include "setup/file_copy.h"
#include "setup/common.h"
#include "setup/install_engine.h"
#include "setup/processes.h"
#include "setup/shortcuts.h"
#include "setup/tcpip_ports.h"
#include "spool/winspool.h"
#include "difx_library.h"

namespace ps::setup {

namespace {

// Installs the scanner and fax parts of a package from the INF names, model keys and module names
// in its configuration. The scanner step takes one of two ways, driver package or device
// installer, and both end with the desktop shortcuts. The fax has three separate ways: USB, driver
// package and network, the last making a driver, a port and a queue for each target in that order.
// Missing configuration makes a step return early or skip its part. Most failures of system calls
// are only logged or passed over, so later steps still run.
constexpr char16_t kEnvironment[] = u"Windows x64";

// The scanner INFs of the package, each name once, "%Systembit%" replaced.
std::vector<std::u16string> distinctScannerInfs()
{
    std::vector<std::u16string> names;
    for (const auto& inf : cfgListTexts(cfg::kScannerInf)) {
        // Names are compared after the replacement, so two entries that become the same file are
        // installed once. The order of the configuration is kept.
        std::u16string name = replaceSystembit(inf);
        bool seen = false;
        for (const auto& n : names) seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
    return names;
}

// "a#b" as a list of terminated names with the list's own end.
std::u16string dependentList(std::u16string text)
{
    for (auto& c : text)
        if (c == u'#') c = u'\0';
    // "a.dll#b.dll" becomes a.dll, null, b.dll, null, null. The first added null ends the last
    // name and the second ends the list, as the spooler expects.
    text.push_back(u'\0');
    text.push_back(u'\0');
    return text;
}

std::u16string moduleName(std::u16string_view key)
{
    // Only the file name is returned, without its folder. Callers take an empty result to mean
    // that the package has no such module.
    return std::u16string(fileNamePart(replaceSystembit(cfgTextByKey(cfg::kNormalDll, key))));
}

}  // namespace

void CDlg_Install::InstallScanner()
{
    if (IsDriverPackageSystem()) InstallScannerPackage();
    else InstallScannerLegacy();
    // Runs after either way, even if that way returned early because of the package kind.
    RegisterScanRelay();
}

void CDlg_Install::InstallScannerPackage()
{
    if (packageKind() != u"1") return;
    {
        // The block limits the library's lifetime, so the object is gone before the shortcuts are
        // made. If it did not load, or lacks one of the two functions, the INFs are skipped but
        // the shortcuts are still created.
        DifxLibrary difx(m_request.m_szProgramFiles);
        if (difx && difx.preinstall && difx.install)
            for (const auto& name : distinctScannerInfs()) {
                std::u16string inf = joinPath(installFolder(m_request.m_szProgramFiles), name);
                // An INF that is named in the configuration but absent from the install folder is
                // passed over.
                if (!fileExists(inf)) continue;
                // The package goes into the driver store first, then it is installed on the
                // devices. Neither result is tested, so one failing INF does not stop the next.
                difx.preinstall(inf.c_str(), kDifxForce);
                Sleep(100);
                BOOL reboot = FALSE;
                difx.install(inf.c_str(), kDifxForce, nullptr, &reboot);
                debugLine(u"正在执行m_pfnInstallPrinterByDifx ====  INF:");
                debugLine(inf);
            }
    }
    CreateScanShortcuts();
}

void CDlg_Install::InstallScannerLegacy()
{
    if (packageKind() != u"1") return;
    std::vector<UsbPrinterInfo> found;
    SearchUSBPrint(found, false);
    const std::u16string folder = installFolder(m_request.m_szProgramFiles);
    const std::u16string inf = replaceSystembit(cfgTextByKey(cfg::kScannerInf, m_request.m_szModel));
    const std::u16string hardwareId = cfgTextByKey(cfg::kScannerHid, m_request.m_szModel);
    // The update call works on devices that are present, so it is made only when the USB search
    // found a printer and the model has a scanner INF.
    if (!found.empty() && !inf.empty()) {
        BOOL reboot = FALSE;
        UpdateDriverForPlugAndPlayDevicesW(nullptr, hardwareId.c_str(), joinPath(folder, inf).c_str(), INSTALLFLAG_FORCE, &reboot);
    }
    for (const auto& name : distinctScannerInfs()) {
        std::u16string path = joinPath(folder, name);
        debugLine(path);
        WCHAR published[1024] = {};
        // Registers each INF with Windows, so a scanner connected later can be matched without the
        // package. SP_COPY_NEWER keeps an older INF from replacing a newer one.
        SetupCopyOEMInfW(path.c_str(), nullptr, SPOST_PATH, SP_COPY_NEWER, published, 1024, nullptr, nullptr);
        debugLine(ps::wview(published));
        Sleep(500);
    }
    CreateScanShortcuts();
}

void CDlg_Install::CreateScanShortcuts()
{
    const std::u16string appExe = cfgText(cfg::kAppExe);
    // The first path component of the application's path: leading repetitions of its first character
    // dropped, cut before the next backslash; none without a further backslash.
    std::u16string_view rest = appExe;
    // For "\Scan\app.exe" the leading backslash is dropped, "Scan\app.exe" remains, and the cut at
    // the next backslash gives "Scan".
    if (!rest.empty()) {
        const char16_t first = rest.front();
        while (!rest.empty() && rest.front() == first) rest.remove_prefix(1);
    }
    const size_t slash = rest.find(u'\\');
    const std::u16string component(slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(0, slash));
    const std::u16string programFolder = joinPath(installFolder(m_request.m_szProgramFiles), component) + u"\\";
    std::u16string baseName = cfgTextByKey(cfg::kScanAppName, m_request.m_szLanguage);
    // A language without its own application name falls back to the resource text.
    if (baseName.empty()) baseName = loadResText(243);
    debugLine(u"CreateDesktopShotCut");

    std::vector<std::u16string> devices;
    // Keeps each model once, so two printers of the same model share one desktop shortcut.
    auto add = [&](const std::u16string& name) {
        for (const auto& d : devices)
            if (d == name) return;
        devices.push_back(name);
    };
    const int method = m_request.m_nInstallMethod;
    if (method == 1) {
        // With no USB printers listed, the model chosen in the request stands in.
        if (m_request.m_usbInstallPrinters.empty()) add(m_request.m_szModel);
        for (const auto& p : m_request.m_usbInstallPrinters) add(p.model);
    } else if (method == 2 || method == 4) {
        // The Wi-Fi printers count only when there are no network targets. Install methods other
        // than 1, 2 and 4 leave the list empty, and no shortcut is made.
        for (const auto& t : m_request.m_netInstallTargets) add(t.modelKey);
        if (m_request.m_netInstallTargets.empty())
            for (const auto& p : m_request.m_wifiConfigPrinters) add(p.model);
    }
    for (const auto& device : devices) CreateScanDesktopShortcut(baseName, programFolder, device);
}

namespace Varnoth {

// Returns 0 when a fax module or the fax INF is not configured. Otherwise it returns 1, whatever
// the calls to Windows gave, so 1 does not prove that the driver was installed.
int UpdateDriver(CDlg_Install& page)
{
    InstallRequest& request = page.request();
    debugLine(u"FAX Start ============");
    const std::u16string faxModel = cfgTextByKey(cfg::kFaxQueue, request.m_szModel);
    if (moduleName(u"FaxDR").empty() || moduleName(u"FaxUI").empty()) return 0;
    const std::u16string infName = replaceSystembit(cfgTextByKey(cfg::kInfInPackage, u"FAX"));
    const std::u16string hardwareId = cfgTextByKey(cfg::kFaxHid, request.m_szModel);
    if (infName.empty()) return 0;
    const std::u16string inf = joinPath(installFolder(request.m_szProgramFiles), infName);
    if (!cfgText(cfg::kFaxDepFile).empty()) {
        debugLine(u"FAX intsalling============");
        // The device part needs both a fax model and a USB install. The INF copy at the end runs
        // without either.
        if (!faxModel.empty() && request.m_bUsbInstall) {
            debugLine(u"This is Fax model");
            std::vector<UsbPrinterInfo> found;
            SearchUSBFaxPrint(found);
            // The first fax port found is taken, cut to 259 characters.
            if (!found.empty()) request.m_szFaxPort = found.front().port.substr(0, 259);
            // A port that does not begin with "USB" is replaced: "LPT1" or an empty text becomes
            // "USB001", while "USB003" stays. If nothing was found, a USB port already in the
            // request is kept.
            if (request.m_szFaxPort.compare(0, 3, u"USB") != 0) request.m_szFaxPort = u"USB001";
            debugLine(request.m_szFaxPort);
            // Without a connected device there is nothing to update, and only the port choice
            // above remains.
            if (!found.empty()) {
                BOOL reboot = FALSE;
                BOOL done = UpdateDriverForPlugAndPlayDevicesW(nullptr, hardwareId.c_str(), inf.c_str(), INSTALLFLAG_FORCE, &reboot);
                char line[96];
                std::snprintf(line, sizeof line, "Varnoth::UpdateDriver bret=%d, Err=%d", done ? 1 : 0, static_cast<int>(GetLastError()));
                OutputDebugStringA(line);
            }
            debugLine(u"fax size = 0");
        }
    }
    WCHAR published[256] = {};
    // Registers the fax INF with Windows even if no device was updated, so that a fax connected
    // later can be matched.
    SetupCopyOEMInfW(inf.c_str(), nullptr, SPOST_PATH, SP_COPY_NEWER, published, 256, nullptr, nullptr);
    debugLine(u"FAX  over============");
    return 1;
}

}  // namespace Varnoth

void CDlg_Install::InstallFaxPackage()
{
    const std::u16string infName = replaceSystembit(cfgTextByKey(cfg::kInfInPackage, u"FAX"));
    if (infName.empty()) return;
    DifxLibrary difx(m_request.m_szProgramFiles);
    if (!difx || !difx.preinstall || !difx.install) return;
    const std::u16string inf = joinPath(installFolder(m_request.m_szProgramFiles), infName);
    // Reads GetLastError when it runs, so it has to be called directly after the call it reports
    // on.
    auto log = [&](DWORD result) {
        char line[600];
        std::snprintf(line, sizeof line, "%s Fax get dwErr=%d,ret=%d", ps::to_utf8(inf).c_str(), static_cast<int>(GetLastError()),
                      static_cast<int>(result));
        OutputDebugStringA(line);
    };
    log(difx.preinstall(inf.c_str(), kDifxForce));
    Sleep(300);
    BOOL reboot = FALSE;
    // The result is stored because it is needed twice, for the log and for the test below.
    const DWORD result = difx.install(inf.c_str(), kDifxForce, nullptr, &reboot);
    log(result);
    // No matching device was present. The reinstall flag is then set for each model in the fax
    // list, not just the chosen one, under its device flag name with "_Fax" added to keep it apart
    // from the plain name.
    if (result == kNoSuchDevinst) {
        std::vector<CfgRecord> models;
        CfgGetList(cfg::kFaxQueue, u"ID", models);
        for (const auto& m : models) SetDeviceReinstallFlag(cfgTextByKey(cfg::kDeviceFlag, ps::wview(m.attribute)) + u"_Fax", true);
    }
}

void CDlg_Install::InstallNetworkFax()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The buffer size is given in bytes, hence sizeof and not the number of characters.
    GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(kEnvironment), 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed);
    const std::u16string depFiles = cfgText(cfg::kFaxDepFile);
    const std::u16string faxDriver = moduleName(u"FaxDR"), faxUi = moduleName(u"FaxUI");
    const std::u16string infName = replaceSystembit(cfgTextByKey(cfg::kInfInPackage, u"FAX"));
    const std::u16string inf = infName.empty() ? std::u16string() : joinPath(installFolder(m_request.m_szProgramFiles), infName);

    // Driver and queues need the dependent files and both modules. The INF copy at the end does
    // not depend on them.
    if (!depFiles.empty() && !faxDriver.empty() && !faxUi.empty()) {
        // These strings are declared outside the loop because the structures below hold only
        // pointers to them. They must stay alive and unchanged until the spooler calls return.
        std::u16string dependent = dependentList(depFiles);
        std::u16string driverPath = std::u16string(ps::wview(folder)) + u"\\" + faxDriver;
        std::u16string uiPath = std::u16string(ps::wview(folder)) + u"\\" + faxUi;
        std::u16string datatype = u"RAW", monitor;
        std::u16string processor = cfgText(cfg::kProcessor);
        for (const auto& target : m_request.m_netInstallTargets) {
            std::u16string faxModel = cfgTextByKey(cfg::kFaxQueue, target.modelKey);
            // A target whose model has no fax queue name has no fax and is skipped.
            if (faxModel.empty()) continue;
            Sleep(300);
            DRIVER_INFO_3W driver{};
            driver.cVersion = 3;
            driver.pName = faxModel.data();
            driver.pEnvironment = const_cast<LPWSTR>(kEnvironment);
            driver.pDriverPath = driverPath.data();
            // The fax UI module serves as both the data file and the configuration file.
            driver.pDataFile = uiPath.data();
            driver.pConfigFile = uiPath.data();
            driver.pDependentFiles = dependent.data();
            driver.pMonitorName = monitor.data();
            driver.pDefaultDataType = datatype.data();
            // The result is only logged. Port and queue are tried even after a failure, which
            // still works when the driver is already installed.
            AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
            char line[64];
            std::snprintf(line, sizeof line, "=== AddPrinterDriver error : %d  ===", static_cast<int>(GetLastError()));
            OutputDebugStringA(line);

            std::u16string port;
            std::u16string tcpMonitor = cfgText(cfg::kTcpMonitor);
            std::u16string tcpModule = moduleName(u"Tcp");
            std::u16string address = target.address.substr(0, 48);
            // AddTcpipPort is used only if a monitor and its module are configured and the model
            // has no extra monitor entry. Otherwise ReplaceTcpipPort makes the port. Both report
            // the port's name through the last argument.
            if (!tcpMonitor.empty() && !tcpModule.empty() && cfgTextByKey(cfg::kTcpMonExtra, m_request.m_szModel).empty())
                AddTcpipPort(address, tcpMonitor, tcpModule, port);
            else
                ReplaceTcpipPort(address, port);
            // A queue cannot be added without a port. Only this target is given up, and the loop
            // goes on with the next.
            if (port.empty()) {
                debugLine(u"no port was made for the network fax: its queue is not added");
                continue;
            }
            Sleep(200);
            const std::u16string& queue = target.queueName;
            // The last five characters of the printer's queue name are added to the fax model:
            // "Laser_AB123" and "Fax" give "FaxAB123". This separates the fax queues of two
            // printers of one model when their endings differ. A name of five characters or fewer
            // is used whole.
            std::u16string faxQueue = faxModel + (queue.size() > 5 ? queue.substr(queue.size() - 5) : queue);
            PRINTER_INFO_2W info{};
            info.pPrinterName = faxQueue.data();
            info.pPortName = port.data();
            // Must be the same name the driver was registered under above, as the spooler looks
            // the driver up by it.
            info.pDriverName = faxModel.data();
            info.pPrintProcessor = processor.data();
            info.pDatatype = datatype.data();
            HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
            std::snprintf(line, sizeof line, "=== AddPrinter error : %d  ===", static_cast<int>(GetLastError()));
            OutputDebugStringA(line);
            // AddPrinterW returns an open handle that has to be closed; closing it does not remove
            // the queue. On failure it is null.
            if (handle) ClosePrinter(handle);
        }
    }
    const int method = m_request.m_nInstallMethod;
    // Done once after all targets, and only for the network methods 2 and 4. It registers the fax
    // INF with Windows even when no queue was made.
    if (!inf.empty() && (method == 2 || method == 4)) {
        Sleep(200);
        WCHAR published[256] = {};
        SetupCopyOEMInfW(inf.c_str(), nullptr, SPOST_PATH, SP_COPY_NEWER, published, 256, nullptr, nullptr);
    }
}

}  // namespace ps::setup
