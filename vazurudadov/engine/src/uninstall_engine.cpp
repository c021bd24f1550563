// The uninstall engine's sequences: one queue, or everything of the package (printers and files, then
// the models' keys and folders), with the fixed waits that let the spooler, the still-image service
// and the device manager settle between steps.
#include "setup/uninstall_engine.h"

#include <cstdio>
#include <string>

#include "afx/app.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/service_restart.h"
#include "device/newdev.h"
#include "fs/files.h"
#include "module/library.h"
#include "setup/file_copy.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_routines.h"
#include "setup/oem_inf.h"
#include "setup/paths.h"
#include "setup/processes.h"
#include "setup/removal.h"
#include "setup/services.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "spool/winspool.h"

namespace ps::setup {

namespace {

// Carries out an uninstall from start to finish and reports its progress through a callback.
// UninstallThread takes the stored request and runs either DeleteOnePrinter or UninstallAll, then
// posts the finished code. The full run calls RemovePrintersAndFiles first and CleanupModels
// second, both driven by the request's model list and the setup configuration. Order matters
// throughout: queues go before their drivers, drivers before their files, and a model's subkeys
// before its key, because the later item is refused or still in use while the earlier one exists.
constexpr UINT kScanAppName = 243;
constexpr char16_t kScannerClass[] = u"SYSTEM\\%s\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

void debugLine(std::u16string_view text) { OutputDebugStringW(std::u16string(text).c_str()); }

bool isMultiFunction() { return packageKind() == u"1"; }

// The local queues at level 2: name, port and driver of each.
struct LocalQueue {
    std::u16string name, port, driver;
};
std::vector<LocalQueue> localQueues()
{
    std::vector<LocalQueue> queues;
    DWORD needed = 0, count = 0;
    // With no buffer the call only reports the size needed. A size of 0 means no queues or a
    // failed call, and both give an empty list.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return queues;
    std::vector<BYTE> buffer(needed);
    // A queue added since the first call can make the buffer too small; the call then fails and
    // the list comes back empty, not cut short.
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return queues;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // The strings in each record point into the buffer, so they are copied out before it is freed.
    for (DWORD i = 0; i < count; ++i)
        queues.push_back({std::u16string(ps::wview(info[i].pPrinterName)), std::u16string(ps::wview(info[i].pPortName)),
                          std::u16string(ps::wview(info[i].pDriverName))});
    return queues;
}

// Opens the queue with full access and deletes it; a queue already gone is no error.
bool deleteQueue(const std::u16string& name)
{
    // DeletePrinter needs administer rights on the handle, which the default access of
    // OpenPrinterW does not include.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    std::u16string queue = name;
    if (!OpenPrinterW(queue.data(), &printer, &defaults)) return false;
    bool deleted = DeletePrinter(printer);
    ClosePrinter(printer);
    return deleted;
}

// A folder built from the product folder path, with everything in it, and its parents left empty.
void deleteProductFolderBelow(const std::u16string& base)
{
    const std::u16string product = productFolderPath();
    // Without a product path the joined folder could be the base itself, and the callers pass
    // roots such as the Windows, system and Program Files folders.
    if (product.empty()) return;
    std::u16string folder = joinPath(base, product);
    DeleteFolderTree(folder);
    RemoveEmptyFolders(folder);
}

}  // namespace

// Puts the printer models first and the fax models after them. Each entry holds the record's text,
// which is compared with driver names, and its ID, which forms folder, shortcut and key names;
// both are cut at 255 characters.
std::vector<UninstallModel> ReadModels()
{
    std::vector<UninstallModel> models;
    for (const char16_t* path : {cfg::kPrinterQueue, cfg::kFaxQueue}) {
        std::vector<CfgRecord> list;
        CfgGetList(path, u"ID", list);
        for (const auto& record : list)
            models.push_back({std::u16string(ps::wview(record.text)).substr(0, 255), std::u16string(ps::wview(record.attribute)).substr(0, 255)});
    }
    return models;
}

// Matches by prefix: a model text "ABC 100" also lists a queue whose driver is "ABC 100 Fax".
// RemovePrintersAndFiles compares the whole driver name instead, so the two can select different
// queues.
std::vector<UninstallPrinter> ListPackagePrinters(const std::vector<UninstallModel>& models)
{
    std::vector<UninstallPrinter> listed;
    for (const auto& queue : localQueues()) {
        for (const auto& model : models) {
            if (model.text.empty() || queue.driver.compare(0, model.text.size(), model.text) != 0) continue;
            debugLine(queue.driver);
            debugLine(model.text);
            char line[64];
            std::snprintf(line, sizeof line, "长度是：%d", static_cast<int>(model.text.size()));
            OutputDebugStringA(line);
            PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
            HANDLE printer = nullptr;
            std::u16string name = queue.name;
            // The open is only a test: a queue that this process may not administer is left off
            // the list.
            if (OpenPrinterW(name.data(), &printer, &defaults)) {
                ClosePrinter(printer);
                listed.push_back({queue.name, queue.port, queue.driver});
            }
            // The first fitting model settles the queue, so one that fits two models is listed
            // once.
            break;
        }
    }
    return listed;
}

// Takes the first configured library whose file lies beside the program; only the file name part
// of the entry counts. If that file exists but does not load, the search ends with null and later
// entries are not tried. The language changes only when the entry has an ID, so the caller's value
// is otherwise kept.
HMODULE LoadUninstallLibrary(std::u16string& language)
{
    std::vector<CfgRecord> libraries;
    CfgGetList(cfg::kUnsetupDll, u"ID", libraries);
    const std::u16string folder(folderPart(programPath()));
    for (const auto& library : libraries) {
        std::u16string file = joinPath(folder, fileNamePart(ps::wview(library.text)));
        if (!fileExists(file)) continue;
        HMODULE module = LoadLibraryW(file.c_str());
        if (!module) return nullptr;
        // MFC looks up later strings and dialogs in this module, so it has to stay loaded for as
        // long as they are used.
        AfxSetResourceHandle(module);
        std::u16string id = std::u16string(ps::wview(library.attribute)).substr(0, 127);
        if (!id.empty()) language = id;
        return module;
    }
    return nullptr;
}

// Callers put this path below a base folder and delete the tree found there, so an empty result
// has to mean "delete nothing" and is checked before use.
std::u16string productFolderPath()
{
    // Joined with one separator each, as the install made the folders; without separators at its
    // ends, so that texts of nothing but separators leave it empty.
    std::u16string path = joinPath(u"", cfgListTexts(cfg::kFolderDir));
    while (!path.empty() && path.front() == u'\\') path.erase(0, 1);
    while (!path.empty() && path.back() == u'\\') path.pop_back();
    return path;
}

CDlg_UinstallDoing::CDlg_UinstallDoing(UninstallRequest request, Notify notify)
    : m_request(std::move(request)), m_notify(std::move(notify))
{
}

// The callback is optional and is called directly, so it runs on the thread that does the
// uninstall.
void CDlg_UinstallDoing::post(WPARAM code, LPARAM value)
{
    if (m_notify) m_notify(code, value);
}

// The argument is the CDlg_UinstallDoing object itself, which must outlive the thread. A null
// argument returns 1 without a finished notice. Otherwise the notice comes after either path,
// whatever the single steps achieved, because their results are not gathered.
DWORD CDlg_UinstallDoing::UninstallThread(LPVOID page)
{
    if (!page) return 1;
    auto* doing = static_cast<CDlg_UinstallDoing*>(page);
    const UninstallRequest& request = doing->m_request;
    if (request.m_bDeleteAll == 1) doing->UninstallAll();
    else doing->DeleteOnePrinter(request.m_strPrinter, request.m_nDriverQueues, request.m_strDriver);
    doing->post(kUninstallFinished, 0);
    return 0;
}

// Removes the queue in two ways, first through the printer UI and then through the spooler, and
// prepares the devices for a later install. The driver and its files stay.
void CDlg_UinstallDoing::DeleteOnePrinter(std::u16string_view printerName, int queueCount, std::u16string_view driverName)
{
    post(kUninstallPercent, 5);
    debugLine(u"The Prt Name : " + std::u16string(printerName));
    debugLine(u"The Drv Name : " + std::u16string(driverName));
    RunPrintUiDelete(printerName);
    post(kUninstallPercent, 20);
    // The printer UI has normally removed the queue by now; this catches one it left behind, so
    // the result is not needed.
    deleteQueue(std::u16string(printerName));
    post(kUninstallPercent, 50);
    Sleep(200);
    // Covers all models of the request, not just the one behind this queue.
    MarkModelDevicesForReinstall(m_request.m_models);
    Sleep(80);
    // Devices go only when the request counts a single queue for the driver; with two, the other
    // queue still needs them.
    if (queueCount == 1 && isMultiFunction()) DeleteDevices(driverName);
    post(kUninstallPercent, 80);
    Sleep(200);
    post(kUninstallPercent, 100);
    Sleep(200);
}

// Model keys and folders are cleaned only after the queues, drivers and files are gone. The 80
// posted here follows the 75 that RemovePrintersAndFiles posts last, so the progress never runs
// backwards.
void CDlg_UinstallDoing::UninstallAll()
{
    post(kUninstallPercent, 5);
    RemovePrintersAndFiles();
    post(kUninstallPercent, 80);
    CleanupModels();
    Sleep(2000);
    DeleteUserDataFile(cfgText(cfg::kUiDat));
    DeleteUserDataFile(cfgText(cfg::kFaxDat));
    Sleep(2000);
    MarkModelDevicesForReinstall(m_request.m_models);
    post(kUninstallPercent, 100);
    Sleep(200);
}

// Results are mostly dropped on purpose of the sequence: a step that finds nothing or fails does
// not keep the later ones from running. The percentages stay between the 5 and 80 of UninstallAll.
void CDlg_UinstallDoing::RemovePrintersAndFiles()
{
    const bool multiFunction = isMultiFunction();
    // 1. The package's programs that may hold its files.
    for (const auto& file : cfgListTexts(cfg::kStopProcessFiles)) {
        KillProcessByName(file);
        Sleep(50);
    }
    post(kUninstallPercent, 20);
    RestartSpooler();

    // 3. The queues of the package's drivers, then the drivers with the files no other driver needs.
    for (const auto& queue : localQueues()) {
        bool ours = false;
        // The whole driver name must be equal: for the model text "ABC 100", a queue with the
        // driver "ABC 100 PS" stays.
        for (const auto& model : m_request.m_models) ours = ours || queue.driver == model.text;
        if (!ours) continue;
        // Ports with WSD in their name go through the printer UI first; the spooler deletion below
        // still follows.
        if (queue.port.find(u"WSD") != std::u16string::npos) RunPrintUiDelete(queue.name);
        debugLine(u" ====  DeletePrinter..... ==== ");
        if (deleteQueue(queue.name)) debugLine(u" ====  DeletePrinter success ==== ");
        std::u16string environment = u"Windows x64", driver = queue.driver;
        // The spooler refuses to delete a driver that a queue still uses. With two queues on one
        // driver, the call fails after the first queue and can succeed after the second.
        DeletePrinterDriverExW(nullptr, environment.data(), driver.data(), DPD_DELETE_UNUSED_FILES, 0);
    }
    if (IsWindows8OrLater()) UninstallUsbPrintDevices();

    // 5. Driver packages on Windows 7 workstations, Windows 8 or later and unknown versions.
    int code = 0;
    GetOSVersion(&code);
    // Codes 7 to 10 and 12 to 14 skip the packages; 11 and 15 reach them, and so does the initial
    // 0.
    if (!((code >= 7 && code <= 10) || (code >= 12 && code <= 14))) {
        // These three steps take their INF files from the install folder, so they have to run
        // before the program files and product folders are deleted.
        UninstallPrinterPackages();
        UninstallFaxPackage();
        UninstallScannerPackages();
    }
    post(kUninstallPercent, 30);

    // 6. Windows' numbered INF copies of the printer and the fax.
    RemoveOemInfs(cfgText(cfg::kPrinterQueue), cfgText(cfg::kInfData));
    Sleep(200);
    std::u16string faxModel = cfgText(cfg::kFaxQueue), faxInf = cfgText(cfg::kFaxInfData);
    // The fax is optional: without both a model and an INF name there is nothing to look for.
    if (!faxModel.empty() && !faxInf.empty()) {
        RemoveOemInfs(faxModel, faxInf);
        Sleep(200);
    }

    // 7. Scanner and push-scan parts.
    if (multiFunction) {
        std::vector<CfgRecord> oems;
        CfgGetList(cfg::kScannerOem, u"ID", oems);
        // The record's ID is passed as the model and its text as the INF data, the same argument
        // order as for the printer above.
        for (const auto& oem : oems) RemoveOemInfs(ps::wview(oem.attribute), ps::wview(oem.text));
        DeleteScannerDevices(u"");
        DeleteDevices(u"");
        std::u16string base = cfgTextByKey(cfg::kScanAppName, m_request.m_szLanguage);
        // Falls back to the resource string when the configuration has no name for the request's
        // language.
        if (base.empty()) base = loadResText(kScanAppName);
        const std::u16string desktop = specialFolder(CSIDL_DESKTOPDIRECTORY);
        for (const auto& model : m_request.m_models) {
            if (!desktop.empty() && !base.empty()) {
                // With the base "Scan" and the ID "M100" this names "Scan M100.lnk" on the
                // desktop.
                std::u16string link = joinPath(desktop, base + u" " + model.id + u".lnk");
                DeleteFileW(link.c_str());
            }
            Sleep(10);
        }
        // The still-image service can have scanner driver files loaded, and a loaded file cannot
        // be deleted. It is started again further down, once the deletions are over.
        common::StopAService(u"stisvc");
        debugLine(u"pause stisvc sucess");
        Sleep(1000);
        DeleteCopiedFiles();
        DeleteTwainFiles();
    }

    // 8. The drivers' files with the spooler stopped.
    post(kUninstallPercent, 40);
    debugLine(u"delete PRT files start!");
    RemoveDriverFiles();
    debugLine(u"delete PRT files over!");

    // 9-12. Program files and the product's data folders.
    DeleteProgramFiles();
    deleteProductFolderBelow(specialFolder(CSIDL_APPDATA));
    // Every profile's product folder is built from the same texts: without them it would name the
    // users' whole application-data folders.
    if (!productFolderPath().empty()) DeleteProfileFolders();
    const std::u16string driverFolder = printerDriverFolder();
    for (const auto& store : cfgListTexts(cfg::kStoreInfo))
        if (!store.empty()) DeleteFolderTree(joinPath(driverFolder, store));
    post(kUninstallPercent, 50);

    if (multiFunction) common::StartAService(u"stisvc");
    deleteProductFolderBelow(windowsFolder());

    // 15. Registry.
    DeleteV3DriverKeys(m_request.m_models);
    DeletePrinterKeys(m_request.m_models);
    DeleteUserSoftwareKey();
    DeleteMonitorRunValue();
    DeleteStartUpRunValues();
    if (Is64BitWindows() && multiFunction) DeleteProductKeys();
    post(kUninstallPercent, 60);

    for (const auto& flag : cfgListTexts(cfg::kDeviceFlag)) SetUsbReinstallFlag(flag);
    DeletePrinterClassDrivers();
    // Comes late because the package steps and DeleteProgramFiles still work with files below
    // Program Files.
    deleteProductFolderBelow(specialFolder(CSIDL_PROGRAM_FILES));
    post(kUninstallPercent, 75);
}

// Removes what belongs to each single model, then what the models share. The shared folders have
// to wait until after the loop, since they are removed only when empty.
void CDlg_UinstallDoing::CleanupModels()
{
    // The uninstaller's own files in the system folder stay while it runs; its window removes them
    // at the end.
    deleteProductFolderBelow(systemFolder());
    const bool multiFunction = isMultiFunction();
    for (const auto& model : m_request.m_models) {
        // Empties the model's key of its subkeys; DeleteModelKey below can remove only a key that
        // has none left.
        DeleteProductKeyValues(model.text);
        char line[600];
        std::snprintf(line, sizeof line, "***Delete %s returun is %d***", ps::to_utf8(model.text).c_str(),
                      static_cast<int>(GetLastError()));
        OutputDebugStringA(line);
        std::u16string programs = DeleteStartMenuFolder(model.id);
        // Keeps the last folder found, because a later model may return an empty one and
        // RemoveEmptyProductFolders needs it after the loop.
        if (!programs.empty()) m_szCommonPrograms = programs;
        DeleteModelKey(model.text);
        DeleteUpdateToolKey(model.id);
        std::u16string uninstall = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + model.id;
        // An empty ID would address the Uninstall key that all installed programs share.
        if (!model.id.empty()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, uninstall.c_str());
        if (multiFunction)
            for (const char16_t* set : {u"ControlSet001", u"ControlSet002", u"CurrentControlSet"}) {
                std::u16string path = kScannerClass;
                // Swaps the two characters "%s" for the control set, giving for example
                // "SYSTEM\ControlSet001\Control\Class\" and the class ID.
                path.replace(path.find(u"%s"), 2, set);
                DeleteScannerElement(path, model.id);
            }
    }
    DEVINST root = 0;
    // Re-enumerating from the root device makes Windows look at the whole device tree again after
    // the removals.
    if (CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS) CM_Reenumerate_DevNode(root, 0);
    Sleep(3000);
    RemoveEmptyProductFolders(m_szCommonPrograms);
    DeleteUserSoftwareKey();
}

}  // namespace ps::setup
