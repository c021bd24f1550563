// Page 8, the one-key install page: three connection buttons (USB, wired, Wi-Fi) that turn into
// one-press installs as the page's threads find printers, and the threads themselves (a USB search
// per showing, a network search pass after pass, a monitor of the PC's addresses).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "afx/controls.h"
#include "setup/net_printer_info.h"
#include "uicontrols/picture_button.h"
#include "uicontrols/picture_ex.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "wizard/mac_lookup.h"
#include "wizard/key_filter.h"
#include "wizard/setup_page.h"

// Posted by the threads to the one-key page (lParam 0).
inline constexpr UINT WM_USB_SEARCH_DONE = 1541;  // wParam 0: m_usbPrinters and usbPrintWifi_Vec are current
inline constexpr UINT WM_NET_SEARCH_DONE = 1542;  // wParam one of the three below
inline constexpr WPARAM kWiredListChanged = 8;     // m_NetIPInfo changed
inline constexpr WPARAM kWirelessListChanged = 9;  // m_WifiIPInfo changed
inline constexpr WPARAM kSearchPassEnded = 10;     // a network search pass ended

// The one-key page's key filter: the setup keys, the arrow keys and 0x50 (the more-methods page's set).
inline constexpr auto kOneKeyKeys = wizard::kMoreMethodsKeys;

// The states of a connection button.
enum class OneKeyButtonState : int { Searching = 0, NotConnected = 1, Found = 2 };

class CDlg_InstallOneKey : public CSetupPage {
public:
    explicit CDlg_InstallOneKey(CDlg_MainManage* main);
    ~CDlg_InstallOneKey() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The threads: a USB search (handle m_hUsbThread), and the network search with the address
    // monitor (m_hNetThread, m_hMonitorThread).
    void CreateSearchUSBThread();
    void CreateSearchNetThread();
    static DWORD SearchUSBThread(LPVOID page);
    static DWORD SearchNetThread(LPVOID page);
    static DWORD LocalNetMonitorThread(LPVOID page);

    // The USB search of a pass: the IPP-over-USB fix-ups, the search with addresses into m_usbPrinters,
    // then the Wi-Fi-capable list.
    void SearchUSBDevice();

    // The PC's own network: whether it has one, is on a Wi-Fi network whose key can be used, and whether
    // that network is the printer's soft access point. Sets the main window's SSID and m_bPcWifiReady.
    // True when the PC has a network. Takes the list mutex for its run.
    bool CheckPcNetState();
    // Rebuilds the main window's usbPrintWifi_Vec from the connected USB printers of Wi-Fi-capable
    // models and the PC's network state (CheckPcNetState first, then the list mutex).
    void CheckUsbPrinterConfigWifi();

    // One network search pass and its three searches (1: ran to its end, 0: did not run or a send failed).
    void SearchNetPass();
    int SearchSlpIPv4();
    int SearchSlpIPv6();
    int SearchSnmp();
    // The found printer's queue name and model key from the main window's network models.
    bool MatchNetModel(ps::setup::NetPrinterInfo& record);
    // Files a found printer into the wired or wireless list (by its MAC) and announces it.
    void HandleNetPrinterInfo(ps::setup::NetPrinterInfo& record);
    // Files an SNMP responder when the reply names one of the package's models. `sysDescr` says the
    // reply answers the sysDescr question (its value is searched), else the sysName one (its tail).
    bool HandleSNMPPrinterInfo(ps::setup::NetPrinterInfo& record, const BYTE* reply, size_t length, bool sysDescr);
    // Drops from both network lists the printers not found again during the pass.
    void CleanNetPrinterInfo();
    // Drops from usbPrintWifi_Vec the USB printers that already answer on the wireless network.
    void ClearRepeatPrinterUsb();

    // The button updates and the state of a button (1070 USB, 1071 wired, 1072 Wi-Fi).
    void UpdateUsbButton();
    void UpdateNetButton();
    void UpdateWifiButton();
    void SetButtonState(int button, OneKeyButtonState state);
    OneKeyButtonState buttonState(int button) const;
    // The tooltip text a button shows now.
    const std::u16string& buttonTip(int button) const;

    // The list mutex ("PrinterList"); readers of the main window's lists lock it with wizard::ListLock.
    HANDLE m_hListMutex = nullptr;
    HANDLE m_hUsbThread = nullptr;
    HANDLE m_hNetThread = nullptr;
    HANDLE m_hMonitorThread = nullptr;
    BYTE m_bPcNetAlive = 0;
    BYTE m_bPcOnWifi = 0;
    BYTE m_bPcOnPrinterAp = 0;
    BYTE m_bUsbWifiModel = 0;
    BYTE m_bHasWlanAdapter = 1;  // cleared when the PC has no WLAN interface
    BYTE m_bFirstPassDone = 0;
    BYTE m_bWifiClickPending = 0;
    BYTE m_bHelpWaitsWired = 0;
    BYTE m_bHelpWaitsWifi = 0;
    BYTE m_bHelpWaitsUsb = 0;

private:
    void OnShowWindow(BOOL show, UINT status);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    LRESULT OnUsbSearchDone(WPARAM wParam, LPARAM);
    LRESULT OnNetSearchDone(WPARAM wParam, LPARAM);
    void OnBnClickedButtonUsb();
    void OnBnClickedButtonNet();
    void OnBnClickedButtonWifi();
    void InstallNetPrinter(const ps::setup::NetPrinterInfo& record);
    void OnPlayHelpUsb() { OnPlayHelp(0); }
    void OnPlayHelpWired() { OnPlayHelp(1); }
    void OnPlayHelpWifi() { OnPlayHelp(2); }
    void OnPlayHelp(int method);
    void NoteHelpWaits();
    void closeHelpWhenFilled();
    void OnMoreMethods(NMHDR*, LRESULT*);
    void OnUserGuide(NMHDR*, LRESULT*);
    void OnLicence(NMHDR*, LRESULT*);
    void lookUpMac(bool ipv6, ps::setup::NetPrinterInfo& record);
    void setStatePicture(int method, bool found);
    void postToPage(UINT message, WPARAM wParam);
    std::u16string wifiRule(UINT text) const;

    CxSkinButton m_buttons[3];        // 1070 USB, 1071 wired, 1072 Wi-Fi
    CPictureEx m_statePictures[3];    // 1064, 1065, 1066
    CPictureEx m_searching[3];        // animations of the wired (1121), USB (1122) and Wi-Fi (1123) button
    CPicButtonNoMove m_decorations[3];  // 1082-1084
    CPictureEx m_playIcon;            // 1097
    CPictureEx m_pictures[7];         // 1085, 1088-1091, 1112, 1113
    CStaticTrans m_title, m_hint, m_labels[3], m_helpHint;  // 1069, 1067, 1073-1075, 1076
    std::unique_ptr<CToolTipCtrl> m_tips[5];  // USB, wired, Wi-Fi buttons; state pictures; play icon
    std::u16string m_tipTexts[3];
    OneKeyButtonState m_states[3] = {OneKeyButtonState::Searching, OneKeyButtonState::Searching, OneKeyButtonState::Searching};
    HMODULE m_hIpHlp = nullptr;
    ps::setup::NeighbourFunctions m_neighbours;
    ULONG_PTR m_gdiplusToken = 0;
};
