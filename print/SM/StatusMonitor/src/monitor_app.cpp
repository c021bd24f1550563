// Start-up of StatusWatch, step by step; every failure ends the program before the window exists.
#include "statusmonitor/monitor_app.h"

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/message_box.h"
#include "base/text.h"
#include "module/library.h"
#include "smcommon/language_dll.h"
#include "statusmonitor/monitor_dlg.h"
#include "statusmonitor/monitor_ids.h"
#include "statusmonitor/os_version.h"
#include "statusmonitor/panel_kind.h"
#include "statusmonitor/sm_trace.h"
#include "sync/mutex.h"
#include "sysinfo/sysinfo.h"
#include "ui/common_controls.h"

// Brings the monitor up and runs its dialog until that closes. InitInstance takes the printer from
// the command line, loads the language library, claims the single-instance mutex, and fills the
// panel list before the dialog is built. It returns FALSE on every path, because the modal run is
// the program's whole life and no message loop is to follow. The library and the mutex stay open
// through that run and are released by the destructor.
CStatusMonitorApp::~CStatusMonitorApp()
{
    if (m_hLanguage) FreeLibrary(m_hLanguage);
    if (instance_) CloseHandle(instance_);
}

BOOL CStatusMonitorApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    if (m_lpCmdLine.IsEmpty()) return FALSE;
    const std::u16string commandLine = m_lpCmdLine.str();
    // The cut applies to the stored name alone; the dialog gets the whole command line.
    std::u16string printer = commandLine.substr(0, 259);
    printer.copy(m_szPrinterName, printer.size());
    m_szPrinterName[printer.size()] = 0;
    SMTrace(0, "-------SM-----SM get the Argument is %s\n", ps::to_utf8(printer).c_str());

    WCHAR language[260] = {};
    ChooseLanguageDll(language);
    m_hLanguage = LoadLibraryW(language);
    if (!m_hLanguage) {
        MessageBoxW(nullptr, u"Initialization failed, please re-start the printer status monitor.", u"Status Monitor", MB_OK);
        return FALSE;
    }
    // Set before the dialog is built, since its constructor already loads a string resource.
    AfxSetResourceHandle(m_hLanguage);

    // WM_SM_ACTIVATE from lower-integrity senders, on systems that filter messages.
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExW(&version) && version.dwMajorVersion > 5) AllowMessageFromLowerIntegrity(WM_SM_ACTIVATE);

    // One monitor at a time: a second start has no effect.
    instance_ = CreateMutexW(nullptr, FALSE, kMonitorMutex);
    // The error code has to be read straight after CreateMutexW, which also succeeds when the
    // mutex exists. Without a handle, start-up goes on.
    if (instance_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(instance_);
        // Cleared so that the destructor does not close it a second time.
        instance_ = nullptr;
        return FALSE;
    }
    RegisterMonitorClass();

    DWORD size = 32;
    GetComputerNameW(m_szComputerName, &size);
    LoadPanelKindList(PanelKindList());

    CStatusMonitorDlg monitor(commandLine, std::u16string(ps::wview(m_szComputerName)));
    m_pMainWnd = &monitor;
    monitor.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
