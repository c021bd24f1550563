// Page 8 as far as the manual paths need it: the links to the more installation methods, the user
// guide and the licence agreement. The one-key searches come with the one-key page itself.
#pragma once

#include "wizard/setup_page.h"

class CDlg_InstallOneKey : public CSetupPage {
public:
    explicit CDlg_InstallOneKey(CDlg_MainManage* main);
    ~CDlg_InstallOneKey() override;

    BOOL OnInitDialog() override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The PC's own network: whether it has one, is on a Wi-Fi network whose key can be used, and whether
    // that network is the printer's soft access point. Sets the main window's SSID and m_bPcWifiReady.
    // True when the PC has a network. Takes the list mutex for its run.
    bool CheckPcNetState();
    // Rebuilds the main window's usbPrintWifi_Vec from the connected USB printers of Wi-Fi-capable
    // models and the PC's network state (CheckPcNetState first, then the list mutex).
    void CheckUsbPrinterConfigWifi();

    HANDLE m_hListMutex = nullptr;  // "PrinterList": the found-printer lists of the main window
    BYTE m_bPcNetAlive = 0;
    BYTE m_bPcOnWifi = 0;
    BYTE m_bPcOnPrinterAp = 0;
    BYTE m_bUsbWifiModel = 0;
    BYTE m_bHasWlanAdapter = 1;  // cleared when the PC has no WLAN interface

private:
    void OnMoreMethods(NMHDR*, LRESULT*);
    void OnUserGuide(NMHDR*, LRESULT*);
    void OnLicence(NMHDR*, LRESULT*);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
};
