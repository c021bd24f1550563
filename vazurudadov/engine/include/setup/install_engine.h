// The install engine: the steps that turn the wizard's choices into an installed printer (with its
// scanner, fax and push-scan parts for a multi-function package), run on a worker thread of the
// installation page, which hears of its progress through WM_INSTALL_NOTIFY.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "afx/controls.h"
#include "afx/dialog.h"
#include "base/types.h"
#include "setup/usb_search.h"
#include "uicontrols/picture_ex.h"
#include "uicontrols/static_trans.h"

namespace ps::setup {

// Posted by the engine to the page: wParam 11 started, 1 progress (lParam percent), 12 drivers, ports
// and queues done, 13 shortcuts and start-up entries done, 2 finished.
inline constexpr UINT WM_INSTALL_NOTIFY = 1539;

// A network printer to install: queue name, address (the port's address), port name, model key.
struct NetInstallTarget {
    std::u16string queueName;
    std::u16string address;
    std::u16string portName;
    std::u16string modelKey;
};

// One model of the package: its type and its name.
struct ModelType {
    std::u16string type;
    std::u16string model;
};

// The wizard's choices as the engine reads them, copied from the main window when the page starts.
struct InstallRequest {
    std::u16string m_szLanguage;
    std::u16string m_szSuffix;
    std::u16string m_szProgramFiles;
    std::u16string m_szModel;
    std::u16string m_szPort;     // the USB printer step may replace it
    std::u16string m_szFaxPort;  // the USB fax step sets it
    int m_nInstallMethod = 0;    // 1 USB, 2 network, 4 network through the one-key wireless path
    int m_bUsbInstall = 0;
    int m_bInstallWithoutPrinter = 0;
    std::vector<ModelType> m_modelTypes;
    std::vector<NetInstallTarget> m_netInstallTargets;
    std::vector<UsbPrinterInfo> m_usbInstallPrinters;
    std::vector<UsbPrinterInfo> m_wifiConfigPrinters;
    HMODULE m_hLangRes = nullptr;
    HMODULE m_hBitmapRes = nullptr;
    int m_bUseBitmapRes = 0;
};

// The models of the package ("/SERTUP_INFO/MODEL/Model_Info"), as the main window lists them.
std::vector<ModelType> packageModelTypes();

// True for the driver-package generation: every Windows version code but 7-10 and 12-14.
bool IsDriverPackageSystem();

// The page's progress value: timer 1 adds 3 below 20, 2 below 60 and 1 below 95; an engine value
// only moves it forward.
class InstallProgress {
public:
    int value() const { return m_value; }
    void tick();
    bool engineValue(int percent);  // true when the bar moved

private:
    int m_value = 0;
};

// The installation page (dialog 133). It runs the engine and the new-hardware wizard closer on threads
// of their own, follows the engine's WM_INSTALL_NOTIFY codes with its step pictures and stage text,
// and hands over to the main window's finish page once the engine has ended. In the notify form there
// is no window: the engine's codes go to a sink instead.
class CDlg_Install : public CDialog {
public:
    using Notify = std::function<void(WPARAM, LPARAM)>;
    static constexpr UINT IDD = 133;

    // The engine without a page: each code goes to `notify`.
    CDlg_Install(InstallRequest request, Notify notify);
    // The page of the main window `parent`, which learns of the end through `showInstallCompletePage`.
    CDlg_Install(InstallRequest request, HWND parent, std::function<void()> showInstallCompletePage);
    ~CDlg_Install() override;

    // Makes the page from dialog 133 of the current resource module as a child of the parent (hidden
    // until the parent places it); the engine starts as it opens.
    BOOL CreatePage();

    // Thread procedure: 1 at once for a null page, else DoInstall on it and 0.
    static DWORD InstallThread(LPVOID page);
    // Thread procedure: closes the system's new-hardware wizard windows (two for a multi-function
    // package, none otherwise) in at most 50 passes of 150 ms; 1 for a null page, else 0.
    static DWORD CloseHardwareWizardThread(LPVOID page);
    // The seventeen steps; 1 when the end was reached.
    int DoInstall();

    int CopyPackageFiles();
    void CopyProgramFiles();
    void RunRuntimeInstaller(std::u16string_view folder);
    void InstallFlashControl();
    void WriteModelKeys();
    void InstallScanner();
    void InstallScannerPackage();
    void InstallScannerLegacy();
    // The scan application's desktop links, one per installed device name.
    void CreateScanShortcuts();
    int RegisterScanRelay();
    void InstallPrinter();
    void InstallEwsDevice();
    void PreinstallDriverPackages();
    void InstallUsbDriverPackages();
    void InstallDriverFromPackage(std::u16string_view modelName);
    void InstallFaxPackage();
    void InstallNetworkFax();
    void WriteInstalledPrinterInfo();

    // WM_INSTALL_NOTIFY: 1 progress, 2 the end, 11-13 the stages; other codes are ignored.
    LRESULT HandleMsg(WPARAM code, LPARAM value);

    InstallRequest& request() { return m_request; }
    HANDLE installMutex() const { return m_hMutex; }
    HWND window() const { return m_hWnd; }
    int progressValue() const { return m_progressValue.value(); }

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnTimer(UINT_PTR id);

private:
    void post(WPARAM code, LPARAM value);
    void deviceFlagPass(bool set);
    void LayoutStepPictures();
    void ShowStage(WPARAM code);
    void UsePictureModule() const;
    void UseLanguageModule() const;

    InstallRequest m_request;
    Notify m_notify;
    HWND m_hParent = nullptr;
    std::function<void()> m_showInstallCompletePage;
    HANDLE m_hMutex;

    HWND m_hNotifyWnd = nullptr;  // the page's window as the engine thread posts to it, set before it starts
    HANDLE m_hThread = nullptr;
    HANDLE m_hCloseThread = nullptr;
    UINT_PTR m_nTimer = 0;
    InstallProgress m_progressValue;
    CBrush m_brush;
    CProgressCtrl m_progress;
    CButton m_note;
    CStaticTrans m_stage;
    CPictureEx m_stepFirst, m_stepWifi, m_stepSecond, m_stepThird;
    CPictureEx m_linkFirst, m_linkWifi, m_linkSecond;
    CStatic m_labelWifi, m_labelFirst, m_labelSecond, m_labelThird;
};

// The new-hardware wizard's title for a UI language name.
std::u16string hardwareWizardTitle(std::u16string_view languageName);

// The default-printer step: the installed queue becomes the default; the earlier default comes back
// when that fails.
void SetInstalledPrinterDefault(const InstallRequest& request);
// The package copy's sub-steps without the page.
void CopyTwainFiles();
void CopyProgramFolder(std::u16string_view source, std::u16string_view target);
bool IsFlashControlRegistered();
// 0 keep, 3 install over the registered module (path returned), 2 install (version unreadable).
int GetFlashControlState(std::u16string& modulePath);
// The folder the program-file copy put the runtime installer in (empty when none).
std::u16string runtimeInstallerFolder();
void setRuntimeInstallerFolder(std::u16string folder);
// Earlier embedded-web-server packages out of the driver store.
void CleanEwsOemInfs();
void UninstallOemDriverPackages(const std::vector<std::u16string>& oemInfNames);
// "StartUp/Process" programs started, each with its log-on start value.
void RunStartUpProcesses();
// HKLM ...\Run\<value name> = the quoted program path; 0 or 3.
int SetRelayWatchRunValue(std::u16string_view path, std::u16string_view valueName);
// Varnoth: the USB fax through the device installer; 1 when the fax INF was handled.
namespace Varnoth {
int UpdateDriver(CDlg_Install& page);
}

}  // namespace ps::setup
