// The monitor's start.
#include "relaywatch_app.h"

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "common/family_ini.h"
#include "common/relay_config.h"
#include "instance.h"
#include "monitor.h"
#include "sync/thread.h"
#include "ui/common_controls.h"

namespace relaywatch {

// Brings the monitor up in a fixed order: ini path, instance claim, hidden dialog, poll thread.
// The path comes first because the claim and the threads read it, and the claim precedes the
// dialog and thread so that a second monitor of the family creates neither.
CRelayWatchApp::CRelayWatchApp() : CWinApp(u"RelayWatch") {}

BOOL CRelayWatchApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xFFFF};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    WCHAR ini[260] = {};
    common::GetIniFilePath(ini, common::relay::kRelayWatchTail.size());
    OutputDebugStringW(ps::format(u"ini path: %s", ini).c_str());
    SetFamilyIni(ini);
    if (common::relay::IsPlatformC(ini)) OutputDebugStringW(u"nEventLen = EVENTLEN_C");  // its events are 8 bytes
    // After a refused claim m_hMutex is null, which ExitInstance checks for.
    if (!ClaimInstance(ini, &m_hMutex)) return FALSE;  // the family's monitor runs already

    m_dialog = new CRelayWatchDlg;
    if (!m_dialog->Create(IDD_RELAYWATCH_DIALOG)) {
        delete m_dialog;
        m_dialog = nullptr;
        return FALSE;
    }
    m_pMainWnd = m_dialog;
    m_dialog->ShowWindow(SW_HIDE);

    // Started last, when the ini path is set and the main window exists.
    HANDLE thread = ::CreateThread(nullptr, 0, StartMonitor2, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
    return TRUE;
}

int CRelayWatchApp::ExitInstance()
{
    // Closing the handle gives up the name, so a new monitor can claim it.
    if (m_hMutex) CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return CWinApp::ExitInstance();
}

}  // namespace relaywatch
