// The printer's Wi-Fi configuration pages: the question (page 2), the network and password input, and
// the progress while the package's Wi-Fi tool configures the printer and the printer is found again on
// the network under its new address (page 3).
#pragma once

#include <string>
#include <vector>

#include "afx/controls.h"
#include "setup/net_printer_info.h"
#include "setup/wifi_result.h"
#include "uicontrols/picture_ex.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "wizard/setup_page.h"
#include "wizard/wifi_tool.h"

// The running tool: started by the question page or the progress page and closed by them.
extern ps::setup::WifiToolProcess g_wifiTool;

// The tool's call from the main window's Wi-Fi settings: its model and language, the first printer
// chosen for Wi-Fi (its port), the network name, encryption and password, and its tool-running flag.
ps::setup::WifiToolCall WifiToolCallFrom(CDlg_MainManage& main, int mode);

class Dlg_AskShowWIFI : public CSetupPage {
public:
    explicit Dlg_AskShowWIFI(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnBack();
    void OnNext();
    void OnExit();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    int m_nChoice = 0;  // 0 configure the printer's Wi-Fi (1047), 1 already on the network (1048)
    CxSkinButton m_back, m_next, m_exit;  // 1019, 1020, 1021
};

class CDlg_WIFI_INPUT : public CSetupPage {
public:
    explicit CDlg_WIFI_INPUT(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Empties the fields and restores the first encryption before the page is shown again.
    void Reset();

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    void OnShowWindow(BOOL show, UINT status);
    void OnEncryptionChange();
    void OnTextChange();
    void OnShowPassword();
    void OnPrintWirelessInfo();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    int selectedCode() const;
    bool encryptionShown() const;
    void updateOk();

    std::vector<int> m_codes;  // the encryption code of each combo item
    WCHAR m_passwordChar = u'*';
    CPictureEx m_picture;                  // 1096
    CxSkinButton m_print, m_ok, m_back;    // 1087, 1, 2
};

class Dlg_Wificonfig : public CSetupPage {
public:
    explicit Dlg_Wificonfig(CDlg_MainManage* main);
    ~Dlg_Wificonfig() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    static DWORD ToolThread(LPVOID page);
    static DWORD SearchThread(LPVOID page);
    // One search for the configured printer at the addresses of the tool's result; true when it was
    // found and made the printer to install.
    bool SearchConfiguredPrinter(const ps::setup::WifiResult& result);

    int progress() const { return m_nProgress; }
    const ps::setup::WifiResult& result() const { return m_result; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnShowWindow(BOOL show, UINT status);
    void OnTimer(UINT_PTR id);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void startSearchThread(bool suspended);
    void closeThread(HANDLE& thread);
    void failed();

    HANDLE m_hToolThread = nullptr;
    HANDLE m_hSearchThread = nullptr;
    UINT_PTR m_nTimer = 0;
    int m_nProgress = 0;
    bool m_bAskedAgain = false;            // the question 259 was asked once
    ps::setup::WifiResult m_result;        // written by the tool thread before it posts 1
    CProgressCtrl m_progressBar;           // 1028
    CPictureEx m_marks[4];                 // 1124-1127
    CPictureEx m_links[3];                 // 1134-1136
};
