/*
 * Decides from the command line whether to install or uninstall, then runs the matching main
 * window as a modal dialog. InitInstance parses the line, refuses an uninstall started from the
 * wrong folder, takes the instance mutex and opens the window. A second copy sets
 * g_bAlreadyRunning and still opens its window; the uninstaller's window reads that flag and
 * closes itself. InitInstance returns FALSE on each path, so the application's own message loop is
 * not entered.
 */
#include "wizard/setup_app.h"

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/case_map.h"
#include "memory/global_memory.h"
#include "clock/time.h"
#include "module/library.h"
#include "process/command_line.h"
#include "setup/paths.h"
#include "smcommon/bitmap_dialog.h"
#include "sync/mutex.h"
#include "ui/common_controls.h"
#include "wizard/main_manage.h"
#include "wizard/uninstall_main.h"

BOOL g_bAlreadyRunning = FALSE;

namespace wizard {

// An empty optional means only that the line could not be split; an unknown or absent switch gives
// the default result.
std::optional<SetupCommandLine> ParseSetupCommandLine(LPCWSTR commandLine)
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine, &count);
    if (!argv) return std::nullopt;
    SetupCommandLine result;
    if (count > 1) {
        const std::u16string_view first = argv[1];
        if (ps::equalNoCase(first, u"-install")) {
            result.waitForRelauncher = true;
            // The value is argv[3], so at least four arguments must be present; characters past
            // the 199th are dropped.
            if (count > 3 && ps::equalNoCase(argv[2], u"-Languange"))
                result.language = std::u16string(std::u16string_view(argv[3]).substr(0, 199));
        } else if (ps::equalNoCase(first, u"-uninstall")) {
            result.mode = 0;
        }
    }
    LocalFree(argv);
    return result;
}

bool IsUninstallerPlace(std::u16string_view programPath, std::u16string_view systemFolder)
{
    std::u16string_view rest = programPath.substr(0, 1024);
    for (int cut = 0; cut < 4; ++cut) {
        const size_t slash = rest.rfind(u'\\');
        if (slash == std::u16string_view::npos) return false;
        rest = rest.substr(0, slash);
    }
    return ps::equalNoCase(rest, systemFolder);
}

}  // namespace wizard

BOOL CZivaRavevadApp::InitInstance()
{
    AfxInitRichEdit2();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    AfxOleInit();

    LPCWSTR commandLine = GetCommandLineW();
    OutputDebugStringW(commandLine);
    OutputDebugStringW(u"\n");
    const auto parsed = wizard::ParseSetupCommandLine(commandLine);
    if (!parsed) {
        OutputDebugStringA("CommandLineToArgvW error\n");
        return FALSE;
    }
    if (parsed->waitForRelauncher) Sleep(200);

    if (parsed->mode == 0) {
        WCHAR program[1024] = {};
        GetModuleFileNameW(nullptr, program, 1024);
        if (!wizard::IsUninstallerPlace(program, ps::setup::systemFolder())) return FALSE;
    }

    HANDLE mutex = CreateMutexW(nullptr, TRUE, wizard::kInstanceMutex);
    // The error code has to be read straight after CreateMutexW, before another call replaces it.
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        mutex = nullptr;
        g_bAlreadyRunning = TRUE;
    }
    RegisterDialogClassAs(wizard::kMainWindowClass);

    if (parsed->mode == 0) {
        {
            // The inner block destroys the window, and so waits for a running engine, before the
            // mutex handle is closed.
            CDlg_UnistallMainManage main;
            m_pMainWnd = &main;
            main.DoModal();
            m_pMainWnd = nullptr;
            // The window has closed: the script waits for the program's file to come free.
            if (main.selfDeletePending()) main.WriteSelfDeleteScript();
        }
        if (mutex) CloseHandle(mutex);
        return FALSE;
    }
    {
        CDlg_MainManage main(parsed->language);
        m_pMainWnd = &main;
        main.DoModal();
        m_pMainWnd = nullptr;
    }
    if (mutex) CloseHandle(mutex);
    return FALSE;
}
