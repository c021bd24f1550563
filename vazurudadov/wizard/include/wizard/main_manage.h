// The installer main window: a frameless window that hosts one wizard page at a time over its
// placeholder control, keeps the state the pages share and offers them the services they call.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "setup/install_engine.h"
#include "setup/net_printer_info.h"
#include "setup/usb_search.h"
#include "uicontrols/picture_button.h"

// Message 1051: leave the ask-Wi-Fi page for the network search.
inline constexpr UINT WM_WIZARD_LEAVE_WIFI = 1051;

// Template and control ids of the main window.
inline constexpr UINT IDD_MAIN_MANAGE = 138;
inline constexpr int IDC_CLOSE_BUTTON = 1109;

class CDlg_Agreement;
class CDlg_InstallForAll;
class COnlyUsbInsatllDlg;
class CDlg_SearchNetPrint;
class CDlg_NetPrintInfo;
class CDlg_InstallComplete;
class CDlg_ShowWait;
class GifShowDialog;

class CDlg_MainManage : public CDialog {
public:
    // The page slots the creators fill: pages 0-8 by number, then the pages without a number.
    enum Slot : int {
        kOnlyUsb = 0, kInstallForAll, kAskWifi, kWificonfig, kSearchNet, kNetPrintInfo, kInstall, kInstallComplete,
        kOneKey, kAgreement, kSelectPrinter, kWifiInput, kShowWait, kSlotCount
    };

    explicit CDlg_MainManage(std::u16string requestedLanguage, CWnd* parent = nullptr);
    ~CDlg_MainManage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Navigation: the caller sets m_nCurPage (and m_nInstallMethod) first.
    void ShowPage(int page);
    void ShowOnlyUsbPage();
    void ShowInstallForAllPage();
    void ShowAskWifiPage();
    void ShowWificonfigPage();
    void ShowSearchNetPage();
    void ShowNetPrintInfoPage();
    void ShowInstallPage();
    void ShowInstallCompletePage();
    void ShowOneKeyPage();
    void ShowAgreementPage();
    void ShowSelectPrinterPage(int mode);
    void ShowWifiInputPage();
    void ShowWaitPage();
    void ShowGifHelp(short animation, int value);
    void CloseGifHelp();
    bool IsGifHelpOpen() const;
    // Lets a visible select-printer page merge the found-printer lists again.
    void RefreshSelectPrinterLists();
    void StopMonitor();
    void OpenManualInstall();
    int RelaunchWithLanguage(LPCWSTR language);
    // Ends the main window as with OK: the program ends.
    void EndWizard() { EndDialog(IDOK); }
    // Ends the program with the exit code (the package is incomplete, a second instance, no rights).
    void EndProgram(int exitCode);

    // Services of the pages (network search, pre-install checks, user guide).
    void SearchNetworkPrinters();
    bool PreInstallChecks();
    bool CheckWindowsDiskSpace();
    void OpenUserGuide();
    bool FindManualFile(LPWSTR path);
    void OpenGuideFile(LPCWSTR folder, LPCWSTR name);

    // Whether the PC is on a wireless network now; reads its band into m_fWifiFrequency.
    bool PcOnWirelessNetwork();

    // The install request the install page hands to the engine.
    ps::setup::InstallRequest BuildInstallRequest() const;
    // Test hook: called with the slot before a page is made or shown; true keeps it from both.
    std::function<bool(Slot)> m_pageHook;
    // The page object of a slot (null before its creator ran).
    CDialog* page(Slot slot) const { return m_pages[slot].get(); }

    // The shared wizard state.
    int m_nCurPage = 1;
    int m_nInstallMethod = 1;
    WCHAR m_szLanguage[256] = {};
    WCHAR m_szSuffix[256] = {};
    WCHAR m_szProgramFiles[260] = {};
    WCHAR m_szModel[200] = {};
    WCHAR m_szPort[200] = {};
    std::vector<ps::setup::ModelType> m_modelTypes;
    std::vector<std::pair<std::u16string, std::u16string>> m_netModels;  // {ID, model}
    std::vector<std::pair<std::u16string, std::u16string>> m_languages;  // {language name, display name}
    BYTE m_bLanguageLocked = 0;
    std::vector<ps::setup::NetPrinterInfo> m_netPrinters;
    std::vector<ps::setup::UsbPrinterInfo> m_usbPrinters;
    std::vector<ps::setup::NetPrinterInfo> m_NetIPInfo;   // found wired printers (maker's MAC)
    std::vector<ps::setup::NetPrinterInfo> m_WifiIPInfo;  // found wireless printers
    std::vector<ps::setup::UsbPrinterInfo> usbPrintWifi_Vec;
    std::vector<ps::setup::UsbPrinterInfo> m_usbInstallPrinters;
    std::vector<ps::setup::UsbPrinterInfo> m_wifiConfigPrinters;
    std::vector<ps::setup::NetInstallTarget> m_netInstallTargets;
    int m_bUsbInstall = 0;
    int m_bInstallWithoutPrinter = 0;
    int m_bWifiToolUsed = 0;
    int m_bPcWifiReady = 0;
    float m_fWifiFrequency = 0;  // band of the PC's wireless network: 2.4, 5.0, or 0 when not found
    HMODULE m_hLangRes = nullptr;
    HMODULE m_hBitmapRes = nullptr;
    int m_bUseBitmapRes = 0;
    std::u16string m_strWifiSsid;
    std::u16string m_strWifiPassword;
    int m_nWifiMode = -1;
    int m_nWifiSource = 0;
    HANDLE m_hStopEvent = nullptr;
    // Written on the UI thread, read by the one-key page's threads between passes.
    std::atomic<BYTE> m_bMonitorRunning = 0;
    std::atomic<BYTE> m_bUsbRechecked = 0;
    // Set by the one-key page's network thread while it is inside a search pass; the Wi-Fi tool waits
    // for the pass to end before it starts.
    std::atomic<int> m_bSearchPassRunning{0};

    CDlg_Agreement* agreementPage() const;
    CDlg_InstallForAll* installForAllPage() const;

private:
    void BuildLanguageList();
    void ChooseLanguage(const std::u16string& requested);
    void LoadLanguageLibrary();
    void FillLanguageNames();
    bool CheckPrerequisites();
    void ReadModelTypes();
    void ReadNetModels();
    void ChooseSuffix();
    // Creates the slot's page once (or anew), sets the close item, places and shows it.
    template <class Page, class... Args>
    Page* showChild(Slot slot, UINT closeItem, bool anew, Args&&... args);
    void setCloseItem(UINT state);
    void selectMoreMethodsModel(const std::u16string& model);
    void enableMoreMethodsModels();

    void OnClose();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    BOOL OnDeviceChange(UINT eventType, DWORD_PTR data);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnCloseButton();

    std::array<std::unique_ptr<CDialog>, kSlotCount> m_pages;
    std::unique_ptr<GifShowDialog> m_pGifHelp;
    bool m_bGifHelpClosed = false;
    HICON m_hIcon = nullptr;
    HBITMAP m_hBackground = nullptr;
    HBRUSH m_hWhiteBrush = nullptr;
    CPicButton m_closeButton;
    CStatic m_placeholder;
    ULONG_PTR m_gdiplusToken = 0;

};

// The suffix of a language's resource libraries when the package names none.
std::u16string DefaultLanguageSuffix(std::u16string_view language);
// The 28 language names and their native display names, in table order.
const std::vector<std::pair<std::u16string_view, std::u16string_view>>& LanguageDisplayNames();
