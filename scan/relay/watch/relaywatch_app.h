// CRelayWatchApp: the monitor's start (one instance per File Prefix, the hidden main dialog, the poll
// thread) and its end.
#pragma once

#include "afx/afxwin.h"
#include "relaywatch_dlg.h"

namespace relaywatch {

class CRelayWatchApp : public CWinApp {
public:
    CRelayWatchApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

    HANDLE m_hMutex = nullptr;

private:
    CRelayWatchDlg* m_dialog = nullptr;
};

}  // namespace relaywatch
