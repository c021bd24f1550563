// The install engine's sequence and the steps of its own: product keys, default printer, uninstall
// entries with shortcuts, push-scan registration and start-up programs.
#include "setup/install_engine.h"

#include <cstdio>
#include <string>

#include "afx/app.h"
#include "base/debug.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/folders.h"
#include "module/library.h"
#include "process/process.h"
#include "process/shell.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/processes.h"
#include "setup/product_keys.h"
#include "setup/services.h"
#include "setup/setup_cfg.h"
#include "setup/shortcuts.h"
#include "setup/system_checks.h"
#include "setup/tcpip_ports.h"
#include "spool/winspool.h"
#include "sync/mutex.h"
#include "sync/wait.h"
#include "ui/window.h"
#include "base/message_box.h"

namespace ps::setup {

namespace {

// Ids for loadResText, which DoInstall calls for its message boxes while it holds the mutex.
constexpr UINT kSeriesCaption = 156;
constexpr UINT kDoesNotExist = 201;
constexpr UINT kNeedsStillImage = 248;

// The view is copied first because a string_view need not end in a null character, which
// OutputDebugStringW relies on.
void debugLine(std::u16string_view text) { OutputDebugStringW(std::u16string(text).c_str()); }

}  // namespace

// The record's attribute fills the first field of ModelType and its text the second. When the list
// can't be read the result is empty, so callers need no separate error check.
std::vector<ModelType> packageModelTypes()
{
    std::vector<CfgRecord> records;
    std::vector<ModelType> models;
    if (CfgGetList(cfg::kModelInfo, u"type", records))
        for (const auto& r : records) models.push_back({std::u16string(ps::wview(r.attribute)), std::u16string(ps::wview(r.text))});
    return models;
}

// False for codes 7 to 10 and 12 to 14, true for the rest: 8 gives false, while 11 and 15 give
// true. A code still at its starting 0 counts as true as well. InstallPrinter makes the same range
// test for its legacy flag, so a change to the ranges belongs in both places.
bool IsDriverPackageSystem()
{
    int code = 0;
    GetOSVersion(&code);
    return !((code >= 7 && code <= 10) || (code >= 12 && code <= 14));
}

// With a callback, post hands the codes to it on the engine's own thread. The mutex starts
// unowned, and because it is named, whoever creates a mutex of that name in the same session gets
// the same object.
CDlg_Install::CDlg_Install(InstallRequest request, Notify notify)
    : CDialog(IDD), m_request(std::move(request)), m_notify(std::move(notify)), m_hMutex(CreateMutexW(nullptr, FALSE, u"DoInstall"))
{
}

// Without a callback the codes travel as window messages, which needs the window that OnInitDialog
// stores. The function given here is called when code 2 arrives.
CDlg_Install::CDlg_Install(InstallRequest request, HWND parent, std::function<void()> showInstallCompletePage)
    : CDialog(IDD), m_request(std::move(request)), m_hParent(parent), m_showInstallCompletePage(std::move(showInstallCompletePage)),
      m_hMutex(CreateMutexW(nullptr, FALSE, u"DoInstall"))
{
}

void CDlg_Install::post(WPARAM code, LPARAM value)
{
    // Posted, never sent: the page's handler may wait for the mutex this thread holds.
    if (m_notify) m_notify(code, value);
    else if (m_hNotifyWnd) ::PostMessageW(m_hNotifyWnd, WM_INSTALL_NOTIFY, code, value);
}

DWORD CDlg_Install::InstallThread(LPVOID page)
{
    if (!page) return 1;
    static_cast<CDlg_Install*>(page)->DoInstall();
    return 0;
}

// Runs the whole installation in order on the calling thread. The mutex keeps it apart from
// ShowStage, which switches the shared resource module to the pictures and back; the texts loaded
// here must come from the language module. The engine therefore lets go of the mutex around each
// stage code so that the page can draw.
int CDlg_Install::DoInstall()
{
    post(11, 0);
    // Gives the page time to take the mutex and draw the stage for code 11. Without the pause the
    // engine could take it first, and the page would have to wait until the release before code
    // 12.
    Sleep(100);
    WaitForSingleObject(m_hMutex, INFINITE);

    const std::u16string printerInf = cfgTextByKey(cfg::kInfInPackage, u"PRINTER");
    const std::u16string caption = loadResText(kSeriesCaption);

    // Package kind 1 depends on the still image service. Without it the whole process ends after
    // the message, not just this thread.
    if (packageKind() == u"1" && !StartStiService()) {
        std::u16string text = loadResText(kNeedsStillImage);
        ShowMessageBox(MB_OK, m_request.m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
        ExitProcess(1);
    }
    // The message joins the bare file name of the printer INF with the resource text, so no folder
    // is shown to the user.
    if (!IsPrinterInfPresent()) {
        std::u16string text = std::u16string(fileNamePart(replaceSystembit(printerInf))) + loadResText(kDoesNotExist);
        std::u16string heading = headingText();
        ShowMessageBox(MB_ICONWARNING, m_request.m_szLanguage, m_hWnd, text.c_str(), heading.c_str());
        ExitProcess(1);
    }
    if (CopyPackageFiles() != 1) return 0;

    WriteModelKeys();
    CleanEwsOemInfs();
    InstallScanner();
    // The pass with false comes before the driver steps and the pass with true after them, so the
    // two enclose all the driver work.
    deviceFlagPass(false);

    // The two kinds of system differ in steps and in order. With driver packages the packages go
    // in first, and method 1 is served by them without InstallPrinter; other methods need them in
    // place before InstallPrinter asks for a driver. Without packages InstallPrinter runs for
    // every method, after the web server device.
    const bool packageSystem = IsDriverPackageSystem();
    if (packageSystem) {
        PreinstallDriverPackages();
        if (m_request.m_nInstallMethod == 1) {
            InstallUsbDriverPackages();
            if (IsSupportIPPOverUSB()) Varnoth::UpdateDriver(*this);
            else InstallFaxPackage();
        } else {
            InstallPrinter();
            InstallEwsDevice();
            InstallNetworkFax();
        }
    } else {
        InstallEwsDevice();
        InstallPrinter();
        if (m_request.m_nInstallMethod == 1) Varnoth::UpdateDriver(*this);
        else InstallNetworkFax();
    }
    Sleep(100);
    deviceFlagPass(true);

    // The mutex is released before code 12 is posted, because ShowStage waits for it. The default
    // printer is set while it is free, as that step loads no texts here.
    ReleaseMutex(m_hMutex);
    post(12, 0);
    Sleep(100);
    SetInstalledPrinterDefault(m_request);

    char line[128];
    std::snprintf(line, sizeof line, "[]%s AddShortCut: Waiting Mutex", "CDlg_Install::DoInstall");
    OutputDebugStringA(line);
    WaitForSingleObject(m_hMutex, INFINITE);
    std::snprintf(line, sizeof line, "[]%s AddShortCut: Get Mutex", "CDlg_Install::DoInstall");
    OutputDebugStringA(line);
    // ShowStage may have switched the resource module while the mutex was free, so the language
    // module is chosen again before the remaining steps.
    if (m_request.m_hLangRes) AfxSetResourceHandle(m_request.m_hLangRes);

    WriteInstalledPrinterInfo();
    RunStartUpProcesses();
    if (!CheckVCRuntime()) {
        debugLine(u"vc2008 run env install");
        InstallVCRuntime();
    }
    // Same pattern as before code 12: release, post, pause. Code 2 must stay the last post, since
    // its handler blocks until this thread has ended.
    ReleaseMutex(m_hMutex);
    std::snprintf(line, sizeof line, "[]%s AddShortCut: Release Mutex", "CDlg_Install::DoInstall");
    OutputDebugStringA(line);
    post(13, 0);
    Sleep(150);
    post(2, 0);
    return 1;
}

// Writes one set of keys for the main model, one for its fax queue if it has one, and one for each
// listed model type. All share one time value and one address, so they can be recognised as a
// single installation.
void CDlg_Install::WriteModelKeys()
{
    std::u16string ip;
    // Only the first network target counts, cut to 255 characters; without targets the address
    // stays empty.
    if (!m_request.m_netInstallTargets.empty()) ip = m_request.m_netInstallTargets.front().address.substr(0, 255);
    // The tick count is milliseconds since the system started, written as decimal digits, not a
    // calendar time.
    const std::u16string time = ps::to_utf16(std::to_string(GetTickCount()));
    auto write = [&](const std::u16string& key) {
        WriteProductKeys(time, key, m_request.m_szLanguage, m_request.m_szSuffix, ip);
    };
    write(cfgTextByKey(cfg::kPrinterQueue, m_request.m_szModel));
    std::u16string fax = cfgTextByKey(cfg::kFaxQueue, m_request.m_szModel);
    if (!fax.empty()) {
        debugLine(u"***write fax in regedit");
        write(fax);
    }
    for (const auto& type : m_request.m_modelTypes) write(cfgTextByKey(cfg::kPrinterQueue, type.model));
}

// Acts only for methods 2 and 4 on driver package systems. Each model leads to two calls, one with
// its configured flag text and one with _Fax added: ABC gives ABC and ABC_Fax.
void CDlg_Install::deviceFlagPass(bool set)
{
    const int method = m_request.m_nInstallMethod;
    if (!IsDriverPackageSystem() || (method != 2 && method != 4)) return;
    debugLine(u"Set USB device CONFIGFLAG_REINSTALL");
    for (const auto& type : m_request.m_modelTypes) {
        std::u16string flag = cfgTextByKey(cfg::kDeviceFlag, type.model);
        debugLine(flag);
        SetDeviceReinstallFlag(flag, set);
        std::u16string fax = flag + u"_Fax";
        debugLine(fax);
        SetDeviceReinstallFlag(fax, set);
    }
}

// Method 1 looks up the queue by the model and port of the first USB printer; other methods take
// the queue name of the first network target. Only the first entry of either list can become the
// default.
void SetInstalledPrinterDefault(const InstallRequest& request)
{
    if (request.m_bInstallWithoutPrinter) return;
    std::u16string queue;
    if (request.m_nInstallMethod == 1) {
        if (!request.m_usbInstallPrinters.empty())
            queue = GetPrinterNameByModelPort(request.m_usbInstallPrinters.front().model, request.m_usbInstallPrinters.front().port);
    } else if (!request.m_netInstallTargets.empty()) {
        queue = request.m_netInstallTargets.front().queueName.substr(0, 127);
    }
    DWORD size = 0;
    // The first call has no buffer and only reports the needed length, which includes the
    // terminator. The second fills the string, and resize then drops that terminator.
    GetDefaultPrinterW(nullptr, &size);
    std::u16string earlier;
    if (size > 0) {
        earlier.assign(size, u'\0');
        if (GetDefaultPrinterW(earlier.data(), &size)) earlier.resize(ps::wlen(earlier.c_str()));
        else earlier.clear();
    }
    // The earlier default is put back only if setting the new one fails and there was one before.
    if (!SetDefaultPrinterW(queue.c_str()) && !earlier.empty()) SetDefaultPrinterW(earlier.c_str());
}

void CDlg_Install::WriteInstalledPrinterInfo()
{
    // The uninstall entry gets at most 129 characters of the name, while the shortcuts get it as
    // it was passed in.
    auto entry = [&](std::u16string_view name) {
        WriteInstallInfo(name.substr(0, 129));
        CreateStartMenuShortcuts(m_request.m_szLanguage, m_request.m_szProgramFiles, name);
    };
    // Consecutive records of one name make one entry.
    auto each = [&](const auto& records, auto nameOf, std::u16string_view log) {
        std::u16string before;
        for (const auto& record : records) {
            std::u16string name = std::u16string(nameOf(record)).substr(0, 260);
            // Only neighbours are merged: A, A, B, A gives entries for A, B and A. Since before
            // starts empty, a leading record with an empty name is passed over.
            if (name == before) continue;
            before = name;
            debugLine(log);
            debugLine(name);
            entry(name);
        }
    };
    const int method = m_request.m_nInstallMethod;
    if (method == 1) {
        // Without a list of USB printers the chosen model itself gives the single entry.
        if (m_request.m_usbInstallPrinters.empty()) {
            WriteInstallInfo(m_request.m_szModel);
            CreateStartMenuShortcuts(m_request.m_szLanguage, m_request.m_szProgramFiles, m_request.m_szModel);
        } else {
            each(m_request.m_usbInstallPrinters, [](const UsbPrinterInfo& p) { return p.model; }, u"usb install printer");
        }
    } else if (method == 2 || method == 4) {
        // Network targets take precedence; the Wi-Fi printers serve only when there are none.
        if (!m_request.m_netInstallTargets.empty())
            each(m_request.m_netInstallTargets, [](const NetInstallTarget& t) { return t.modelKey; }, u"net install printer");
        else
            each(m_request.m_wifiConfigPrinters, [](const UsbPrinterInfo& p) { return p.model; },
                 u"auto wifi config -- net install printer");
    }
}

int SetRelayWatchRunValue(std::u16string_view path, std::u16string_view valueName)
{
    // Quoted: a program path with blanks would otherwise start another program.
    std::u16string command = u"\"" + std::u16string(path.substr(0, 512)) + u"\"";
    return AddRunValue(command, valueName);
}

// Registers the configured library from the system folder, then sets the Run value and starts the
// program at once. The library step is independent: if it is not configured or does not load, the
// rest still goes ahead. Returns 0 when the program or value name is not configured, otherwise the
// ShellExecuteW result, where a value above 32 means success.
int CDlg_Install::RegisterScanRelay()
{
    const std::u16string relayWatch = cfgText(cfg::kRelayWatch);
    const std::u16string valueName = cfgText(cfg::kMonitorKey);
    const std::u16string library = cfgText(cfg::kVindleDll);
    const std::u16string program = joinPath(m_request.m_szProgramFiles, relayWatch);

    if (!library.empty()) {
        std::u16string path = joinPath(systemFolder(), library).substr(0, 260);
        HMODULE module = LoadLibraryW(path.c_str());
        debugLine(u"dll here");
        debugLine(path);
        if (module) {
            using Register = HRESULT (*)();
            // A library without this export is simply freed again, and the result of the
            // registration does not stop the steps after it.
            if (auto registerServer = reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")))) {
                debugLine(u"pScanRelayRegister in");
                registerServer();
            }
            FreeLibrary(module);
        }
    }
    if (relayWatch.empty() || valueName.empty()) return 0;
    SetRelayWatchRunValue(program, valueName);
    return static_cast<int>(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, nullptr, program.c_str(), nullptr, nullptr, SW_HIDE)));
}

// Each record's text is a path that follows the drive of the Windows folder. Its attribute serves
// twice, as the program's argument and as the name of its Run value.
void RunStartUpProcesses()
{
    const std::u16string windows = windowsFolder();
    const std::u16string drive(folderPart(windows));
    std::vector<CfgRecord> list;
    CfgGetList(cfg::kStartUpProcess, u"Param", list);
    for (const auto& element : list) {
        // 259 characters and the terminator fill MAX_PATH.
        std::u16string program = (drive + std::u16string(ps::wview(element.text))).substr(0, 259);
        std::u16string param(ps::wview(element.attribute));
        ShellExecuteW(nullptr, nullptr, program.c_str(), param.c_str(), nullptr, SW_SHOWNORMAL);
        // The program path quoted as well, so that a path with blanks names this program only.
        AddRunValue(u"\"" + program + u"\" \"" + param + u"\"", param);
    }
}

}  // namespace ps::setup
