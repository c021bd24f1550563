// Start-up of StatusPopup, step by step; every failure ends the program before the window exists.
#include "showdlg/showdlg_app.h"

#include "base/handle.h"
#include "base/message_box.h"
#include "base/text.h"
#include "module/library.h"
#include "showdlg/showdlg_dlg.h"
#include "smcommon/language_dll.h"
#include "sync/mutex.h"
#include "ui/common_controls.h"

namespace {

void initializationFailed()
{
    MessageBoxW(nullptr, u"Initialization failed, please re-start the printer status monitor.", u"Status Show", MB_OK);
}

}  // namespace

std::u16string PopupMutexName(std::u16string_view printer)
{
    // Not the bare printer name: the status monitor's own mutex carries the name of a queue of this
    // driver, and any other object named after a queue would stop its pop-up.
    return u"StatusPopup:" + std::u16string(printer);
}

CShowDlgApp::~CShowDlgApp()
{
    if (instance_) CloseHandle(instance_);
}

BOOL CShowDlgApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();

    if (m_lpCmdLine.IsEmpty()) return FALSE;
    const std::u16string printer = m_lpCmdLine.str();

    WCHAR language[260] = {};
    ChooseLanguageDll(language);
    g_hLanguageLibrary = LoadLibraryW(language);
    if (!g_hLanguageLibrary) {
        initializationFailed();
        return FALSE;
    }
    AfxSetResourceHandle(g_hLanguageLibrary);
    g_bPercentFirst = ps::wview(language).find(u"StatusWatchtr.dll") != std::u16string_view::npos;

    g_hPictureLibrary = LoadLibraryW((ProgramFolder() + u"StatusWatchgifrc.dll").c_str());
    if (!g_hPictureLibrary) {
        initializationFailed();
        return FALSE;
    }

    // One pop-up per printer. A name the system cannot give a mutex (one with a backslash) fails
    // otherwise than as an existing one, and the pop-up starts.
    instance_ = CreateMutexW(nullptr, FALSE, PopupMutexName(printer).c_str());
    if (instance_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(instance_);
        instance_ = nullptr;
        return FALSE;
    }
    RegisterShowDlgClass();

    CShowDlgDlg popup(printer);
    m_pMainWnd = &popup;
    popup.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
