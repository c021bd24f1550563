// The uninstall engine: removes one printer queue, or everything the package installed, on a worker
// thread of the uninstall progress page, which hears of its progress through WM_UNINSTALL_PROGRESS.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace ps::setup {

// Posted by the engine to the page: wParam 289 with lParam the percentage done, then 530 (lParam 0)
// when the engine has finished.
inline constexpr UINT WM_UNINSTALL_PROGRESS = 2119;
inline constexpr WPARAM kUninstallPercent = 289;
inline constexpr WPARAM kUninstallFinished = 530;

// One model of the package: the printer-driver name ("text") and its short name ("ID").
struct UninstallModel {
    std::u16string text;
    std::u16string id;
};

// The package's PriName/PriModel records, then its FaxName/FaxModel records, in document order.
std::vector<UninstallModel> ReadModels();

// What the selection page chose, as the engine reads it; written before the thread starts.
struct UninstallRequest {
    int m_bDeleteAll = 1;             // 1 everything, 0 one queue
    std::u16string m_strPrinter;      // the queue of delete-one
    int m_nDriverQueues = 0;          // listed queues with that queue's driver, itself included
    std::u16string m_strDriver;       // that queue's driver
    std::vector<UninstallModel> m_models;
    std::u16string m_szLanguage;
};

// The engine half of the uninstall progress page: its copy of the request, the way progress reaches
// the page, and the all-users programs folder kept for the last folder clean-up.
class CDlg_UinstallDoing {
public:
    using Notify = std::function<void(WPARAM, LPARAM)>;

    CDlg_UinstallDoing(UninstallRequest request, Notify notify);

    // Thread procedure: UninstallAll or DeleteOnePrinter, then 530; 1 for a null page, else 0.
    static DWORD UninstallThread(LPVOID page);

    void DeleteOnePrinter(std::u16string_view printerName, int queueCount, std::u16string_view driverName);
    void UninstallAll();
    void RemovePrintersAndFiles();
    void CleanupModels();

    const UninstallRequest& request() const { return m_request; }
    const std::u16string& commonProgramsFolder() const { return m_szCommonPrograms; }

private:
    void post(WPARAM code, LPARAM value);

    UninstallRequest m_request;
    Notify m_notify;
    std::u16string m_szCommonPrograms;
};

// One queue the selection page lists: name, port and driver.
struct UninstallPrinter {
    std::u16string name;
    std::u16string port;
    std::u16string driver;
};
// The local queues (level 2) that the first model whose text begins the queue's driver name (letter
// case counts) admits, when the queue opens with full access.
std::vector<UninstallPrinter> ListPackagePrinters(const std::vector<UninstallModel>& models);
// The uninstaller's language library: the first DLL_UNSETUP file found in the program's own folder,
// made the resource module; its "ID" goes to `language` (at most 127 characters). nullptr when none
// is there or it does not load.
HMODULE LoadUninstallLibrary(std::u16string& language);

// The product folder path: the "CreateFolder/Folder/Dir" texts joined by single separators (empty
// when they name nothing).
std::u16string productFolderPath();
// The printer UI's removal of one queue ("printui.dll,PrintUIEntry /dl /n") through rundll32.exe of
// the system folder, waited for. A name holding '"' would change the arguments: nothing runs then.
void RunPrintUiDelete(std::u16string_view printerName);

// Driver packages out of the driver store, through the package's DIFx library in the install folder.
void UninstallPrinterPackages();
void UninstallFaxPackage();
void UninstallScannerPackages();

// Registry steps.
void DeleteV3DriverKeys(const std::vector<UninstallModel>& models);
void DeletePrinterKeys(const std::vector<UninstallModel>& models);
void DeleteUserSoftwareKey();
void DeleteMonitorRunValue();
void DeleteStartUpRunValues();

// File and key steps.
void DeleteProgramFiles();
int DeleteProductKeyValues(std::u16string_view modelText);
// The all-users programs folder with the model's folder removed below it; empty when it cannot be read.
std::u16string DeleteStartMenuFolder(std::u16string_view modelId);
void DeleteModelKey(std::u16string_view modelText);
void RemoveEmptyProductFolders(std::u16string_view commonPrograms);
void DeleteUserDataFile(std::u16string_view fileName);
void MarkModelDevicesForReinstall(const std::vector<UninstallModel>& models);

// The uninstaller's last act: "DelSelf.bat" in the temporary folder, which deletes the program once
// it can and then itself. scriptText gives its text; WriteSelfDeleteScript writes it (ANSI, no
// terminator) and opens it hidden through the shell. False when it could not be written.
std::string selfDeleteScriptText(std::u16string_view programPath, std::u16string_view scriptPath);
bool WriteSelfDeleteScript(std::u16string_view programPath);

}  // namespace ps::setup
