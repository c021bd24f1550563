// The manager's start, its four actions and its end.
#include "scanrelay_app.h"

#include <iterator>

#include "base/debug.h"
#include "base/handle.h"
#include "base/format.h"
#include "base/text.h"
#include "clock/time.h"
#include "command_line.h"
#include "common/crash_dump.h"
#include "common/family_ini.h"
#include "common/relay_config.h"
#include "common/relay_language.h"
#include "device/sti.h"
#include "gdiplus/gdiplus.h"
#include "message_windows.h"
#include "memory/global_memory.h"
#include "module/library.h"
#include "process/command_line.h"
#include "process/shell.h"
#include "push_event.h"
#include "progress_windows.h"
#include "push_job.h"
#include "registration.h"
#include "relay_transfer.h"
#include "relay_settings.h"
#include "resource_ids.h"
#include "restart_registration.h"
#include "scan_utility.h"
#include "scanner.h"
#include "settings_dlg.h"
#include "temp_folder.h"
#include "shell/shell_link.h"
#include "sync/mutex.h"
#include "ui/common_controls.h"
#include "ui/message_queue.h"
#include "ui/messages.h"

namespace scanrelay {

namespace {

// Runs the whole program from InitInstance: it finds the ini file, the language and the resource
// library, starts COM and GDI+, launches the monitor and then carries out the one action
// ChooseAction picks. A push scan and a still-image start both turn their input into EventData and
// meet in runJob, which ties the scanner utility, the page saving and the progress window together
// through callbacks. A log-off query that reaches PreTranslateMessage is held while the restart
// registration is young. ExitInstance gives back what was taken, also after a start that stopped
// early.
constexpr std::u16string_view kCrashDumpStem = u"VEXOXXXXScanRelay";
constexpr ULONGLONG kRestartAgeMs = 60'000;

LONG CrashDumpFilter(EXCEPTION_POINTERS* exception) { return common::CrashDumpFilter(kCrashDumpStem, exception); }

std::u16string loadString(UINT id)
{
    CString text;
    text.LoadString(id);
    return text.str();
}

}  // namespace

CScanManagerApp::CScanManagerApp() : CWinApp(u"ScanRelay") {}

BOOL CScanManagerApp::InitInstance()
{
    OutputDebugStringW(GetCommandLineW());

    WCHAR ini[260] = {};
    common::GetIniFilePath(ini, common::relay::kScanRelayTail.size());
    iniPath_ = ini;
    flags_ = ReadRelayFlags(ini);
    languageSuffix_ = common::relay::ChooseManagerLanguage(ini).suffix;
    WCHAR module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    moduleFolder_ = module;
    // Keeps the last backslash, so names can be appended directly: C:\Apps\x.exe becomes C:\Apps\.
    // Without a backslash, npos + 1 wraps to 0 and the folder becomes empty.
    moduleFolder_.erase(moduleFolder_.rfind(u'\\') + 1);
    prefix_ = common::relay::ReadIniText(u"TWAIN", u"File Prefix", ini);
    std::u16string resources = common::relay::ResourceLibraryPath(moduleFolder_, prefix_, languageSuffix_);
    m_hResourceHandle = LoadLibraryW(resources.c_str());
    if (!m_hResourceHandle) {
        OutputDebugStringW(
            ps::format(u"m_hResourceHandle =0 ;GetLastError:%d", static_cast<int>(GetLastError())).c_str());
        return FALSE;
    }
    // Strings, dialogs and icons are loaded through this handle, so it has to be set before the
    // first window or LoadString.
    AfxSetResourceHandle(m_hResourceHandle);

    // The folder browser of the settings window needs a single-threaded apartment. comStarted_
    // remembers the success, because CoUninitialize may only answer a CoInitializeEx that
    // succeeded; S_FALSE counts as one too.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    if (RegisterForRestart()) {
        // Kept in milliseconds, the unit of kRestartAgeMs; holdLogOff measures the age from this
        // tick.
        m_registerTime = static_cast<long long>(GetTickCount64());
        m_bRestartRegistered = true;
    }

    CWinApp::InitInstance();
    Gdiplus::GdiplusStartupInput gdiplus;
    GdiplusStartup(&m_gdiplusToken, &gdiplus, nullptr);
    AfxEnableControlContainer();
    SetUnhandledExceptionFilter(CrashDumpFilter);

    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) {
        OutputDebugStringW(u"CommandLineToArgvW error");
        return FALSE;
    }
    // The argument array is one block holding both pointers and text, so the strings are copied
    // before the single LocalFree.
    std::vector<std::u16string> args(argv, argv + count);
    LocalFree(argv);

    WCHAR watch[260] = {};
    // The monitor is started hidden and not waited for. If it isn't found, that is only logged and
    // the action still runs.
    if (common::relay::GetRelayWatchPath(ini, watch))
        ShellExecuteW(nullptr, nullptr, watch, nullptr, nullptr, SW_HIDE);
    else
        OutputDebugStringW(u"RelayWatch not found");

    switch (ChooseAction(args)) {
    case RelayAction::Register: RunRegistration(moduleFolder_, prefix_, false); break;
    case RelayAction::Unregister: RunRegistration(moduleFolder_, prefix_, true); break;
    case RelayAction::StillImage: runStillImage(); break;
    // Needs at least four arguments, the program's name included, so ChooseAction may answer
    // PushScan only when args[3] exists.
    case RelayAction::PushScan: runPushScan(args[2], args[3]); break;
    case RelayAction::Settings: runSettingsWindow(); break;
    }
    // FALSE after a finished action too: the work is already done, so the framework goes on to
    // ExitInstance instead of a message loop.
    return FALSE;
}

// Supplies the page object with its user interface. The lambdas capture nothing, so they stay
// valid whatever becomes of this object.
void CScanManagerApp::wire(CPageTransfer& transfer)
{
    transfer.errorWindow = [](int, int stringId) { ShowErrorWindow(CString(loadString(stringId))); };
    transfer.openImage = [](const std::u16string& file) {
        // This notice is modeless and covers only the launch: it goes as soon as ShellExecuteExW
        // returns, without waiting for the viewer to close.
        CMsgDlg opening;
        opening.Create(IDD_OPENING_IMAGE);
        opening.ShowWindow(SW_SHOW);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.lpVerb = u"open";
        info.lpFile = file.c_str();
        info.nShow = SW_SHOWNORMAL;
        ShellExecuteExW(&info);
        opening.DestroyWindow();
    };
    transfer.openFolder = [](const std::u16string& folder) {
        ShellExecuteW(nullptr, u"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    };
}

// Runs one scan from the decoded event to the end of the scan thread. The callbacks refer to the
// locals of this method, so the objects must not be used through them once it returns.
void CScanManagerApp::runJob(const common::relay::EventData& event, const std::u16string& devicePath)
{
    CScanUtility utility(flags_);
    utility.scanner().InitDevmonInterfaces(ScanLibraryPath(moduleFolder_, prefix_).c_str());
    ScanRelaySettings settings = UpdateScanRelaySettings(common::relay::ScanRelaySettingsPath(iniPath_.c_str()).c_str());
    PageTransferSettings pageSettings{settings.saveFolder, settings.autoOpenImage, settings.openFolder};
    // Starts with a default PushJob; the last callback in start puts the decoded one in its place
    // through setJob.
    CPageTransfer pages(flags_, pageSettings, PushJob{});
    wire(pages);
    pages.duplexFronts = [&] { return utility.frontCount(); };

    CProgressDlg::Options progress;
    std::u16string language(common::relay::ManagerLanguageName());
    progress.title = common::relay::ReadIniText(language.c_str(), u"Push UI Title", iniPath_.c_str());
    // These scanners stop at once when cancelled; the others at the next band.
    if (flags_.qt4410 || flags_.ambit || flags_.platformN) progress.stopScanner = [&] { utility.scanner().Stop(); };
    CRelayTransfer transfer(pages, progress);
    // Asks transfer and not the window, so a cancel is still reported after the window has been
    // released.
    utility.SetProgressGone([&] { return transfer.Cancelled(); });
    utility.SetDuplexClose([] { HideManualDuplexDlg(); });

    TransferContext context;
    PushJob job;
    // The first two members are bare pointers into devicePath and pageSettings, so both strings
    // must stay unchanged while the job uses them.
    PushJobStart start{devicePath.c_str(), pageSettings.saveFolder.c_str(), &transfer,
                       [&](int status) { pages.ShowErrorMsg(status); },
                       [&](const PushJob& decoded) {
                           pages.setJob(decoded);
                       }};
    if (DecodeScanRelayEvent(event, start, flags_, utility, context, job)) {
        // Keeps this frame, and with it everything the callbacks refer to, alive until the scan
        // thread has ended.
        utility.WaitScanThread();
        OutputDebugStringW(u"Exit application");
    }
}

void CScanManagerApp::runPushScan(const std::u16string& devicePath, const std::u16string& characters)
{
    common::relay::EventData event;
    if (!EventFromCharacters(characters, flags_, event)) return;
    // Cuts a longer path to 259 characters, the most that the 260-character buffer in
    // runStillImage holds beside its terminator.
    std::u16string device = devicePath.substr(0, 259);
    runJob(event, device);
}

// Asks the still image service which device started the program, reads that device's EventData and
// DevicePath values and runs the job with them. Each early return releases the interface before it
// unloads sti.dll, because the interface's code lives in that library.
void CScanManagerApp::runStillImage()
{
    HMODULE sti = LoadLibraryW(u"sti.dll");
    auto create = sti ? reinterpret_cast<StiCreateInstanceProc>(reinterpret_cast<void*>(GetProcAddress(sti, "StiCreateInstance"))) : nullptr;
    if (!create) {
        if (sti) FreeLibrary(sti);
        return;
    }
    IStillImageW* still = nullptr;
    if (FAILED(create(AfxGetInstanceHandle(), STI_VERSION, &still, nullptr)) || !still) {
        FreeLibrary(sti);
        return;
    }
    WCHAR device[STI_MAX_INTERNAL_NAME_LENGTH] = {};
    WCHAR eventName[40] = {};
    DWORD eventCode = 0;
    if (FAILED(still->GetSTILaunchInformation(device, &eventCode, eventName))) {
        still->Release();
        FreeLibrary(sti);
        return;
    }
    BYTE data[64] = {};
    DWORD size = sizeof data, type = 0;
    // A failed read is passed on as zero bytes, so EventFromStillImage decides about it as about
    // an empty value.
    if (FAILED(still->GetDeviceValue(device, const_cast<LPWSTR>(u"EventData"), &type, data, &size))) size = 0;
    OutputDebugStringW(ps::format(u"CBDATA value %d", static_cast<int>(size)).c_str());
    common::relay::EventData event;
    if (!EventFromStillImage(data, size, flags_, event)) {
        still->Release();
        FreeLibrary(sti);
        return;
    }
    WCHAR path[260] = {};
    // The size is in bytes, not characters: 260 characters of two bytes make 520.
    DWORD pathSize = sizeof path;
    if (FAILED(still->GetDeviceValue(device, const_cast<LPWSTR>(u"DevicePath"), &type, reinterpret_cast<BYTE*>(path),
                                     &pathSize)))
        path[0] = u'\0';
    // A stored value may fill the buffer without a terminator, so the last character is forced to
    // zero. A failed read gives an empty path, and the job still runs.
    path[259] = u'\0';
    still->Release();
    runJob(event, path);
    FreeLibrary(sti);
}

void CScanManagerApp::runSettingsWindow()
{
    OutputDebugStringW(u"Scan Manager:show window\n");
    m_hMutex = CreateMutexW(nullptr, TRUE, u"Local\\SKV5900_SCANMANAGER");
    // GetLastError must be read right after CreateMutexW, before another call changes it. A second
    // settings window in the same session ends here, and ExitInstance closes its handle. If the
    // mutex can't be created at all, the window opens anyway.
    if (m_hMutex && GetLastError() == ERROR_ALREADY_EXISTS) return;
    std::u16string language(common::relay::ManagerLanguageName());
    std::u16string title = common::relay::ReadIniText(language.c_str(), u"Push UI Title", iniPath_.c_str());
    CScanManagerDlg window(common::relay::ScanRelaySettingsPath(iniPath_.c_str()),
                           common::relay::HelpFilePath(moduleFolder_, prefix_, languageSuffix_), title);
    m_pMainWnd = &window;
    window.DoModal();
    // The window is a local object, so the pointer is cleared before it is destroyed.
    m_pMainWnd = nullptr;
}

BOOL CScanManagerApp::PreTranslateMessage(MSG* msg)
{
    // TRUE marks the query as handled, so it isn't dispatched after the hold.
    if (m_bRestartRegistered && msg->message == WM_QUERYENDSESSION) {
        holdLogOff();
        return TRUE;
    }
    return CWinApp::PreTranslateMessage(msg);
}

void CScanManagerApp::holdLogOff()
{
    // The system restarts only programs that ran 60 seconds after registering: the log-off waits for the
    // rest of that time, the queue kept moving in 100 ms slices.
    for (;;) {
        ULONGLONG age = GetTickCount64() - static_cast<ULONGLONG>(m_registerTime);
        if (age >= kRestartAgeMs) break;
        // The last slice is shortened to end on time: at an age of 45,000 ms the slice is 100, at
        // 59,970 ms it is 30.
        DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(100, kRestartAgeMs - age));
        // With no handles to wait for, this is a sleep that new input or messages cut short.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT);
        MSG pending;
        while (PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) {
            // Messages taken here don't pass through PreTranslateMessage, so a repeated query
            // would otherwise be dispatched before the time is up.
            if (pending.message == WM_QUERYENDSESSION) continue;
            TranslateMessage(&pending);
            DispatchMessageW(&pending);
        }
    }
}

// Each resource is tested and then cleared, so this works after InitInstance gave up halfway and a
// repeated call frees nothing twice. GDI+, COM and the resource library go in the reverse of the
// order they were taken.
int CScanManagerApp::ExitInstance()
{
    if (m_gdiplusToken) GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
    if (comStarted_) CoUninitialize();
    comStarted_ = false;
    if (m_hMutex) CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    RemoveProcessTempFolder();
    if (m_hResourceHandle) FreeLibrary(m_hResourceHandle);
    m_hResourceHandle = nullptr;
    return CWinApp::ExitInstance();
}

}  // namespace scanrelay
