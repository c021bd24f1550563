// CScanManagerApp: the push-scan manager's one application object. It prepares the process, starts the
// button monitor and runs the action its command line asks for: registration, one push-scan job or the
// settings window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "page_transfer.h"
#include "relay_flags.h"

namespace scanrelay {

class CScanManagerApp : public CWinApp {
public:
    CScanManagerApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    // The actions of the command line.
    void runPushScan(const std::u16string& devicePath, const std::u16string& characters);
    void runStillImage();
    void runJob(const common::relay::EventData& event, const std::u16string& devicePath);
    void runSettingsWindow();
    // The page-transfer object's windows and shell calls.
    void wire(CPageTransfer& transfer);
    // Log-off while registered for restart: held until the registration is 60 seconds old.
    void holdLogOff();

    std::u16string iniPath_;
    std::u16string moduleFolder_;
    std::u16string prefix_;
    std::u16string languageSuffix_;
    RelayFlags flags_;
    HMODULE m_hResourceHandle = nullptr;
    HANDLE m_hMutex = nullptr;
    ULONG_PTR m_gdiplusToken = 0;
    bool comStarted_ = false;
    bool m_bRestartRegistered = false;
    long long m_registerTime = 0;  // seconds
};

}  // namespace scanrelay
