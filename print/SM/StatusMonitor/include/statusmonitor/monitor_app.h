// StatusWatch's application: start-up checks, the single instance, the language library and the
// monitor window run modally for the whole life of the program.
#pragma once

#include "afx/afxwin.h"

class CStatusMonitorApp : public CWinApp {
public:
    CStatusMonitorApp() = default;
    ~CStatusMonitorApp() override;

    BOOL InitInstance() override;

    WCHAR m_szComputerName[32] = {};  // recognises jobs printed from this PC
    WCHAR m_szPrinterName[260] = {};  // from the command line; only logged
    HMODULE m_hLanguage = nullptr;    // the resource source of every dialog, string and picture

private:
    HANDLE instance_ = nullptr;       // the single-instance mutex, held for the whole run
};
