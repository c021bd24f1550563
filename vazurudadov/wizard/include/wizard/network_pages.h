// The network search page (page 4: a wait while the main window searches) and the manual address page
// (page 5: found printers to tick, or an address or host name to type).
#pragma once

#include <string_view>
#include <vector>

#include "setup/net_printer_info.h"

#include "uicontrols/list_ctrl_link.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "wizard/setup_page.h"

class CDlg_SearchNetPrint : public CSetupPage {
public:
    explicit CDlg_SearchNetPrint(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    static DWORD SearchThread(LPVOID page);
    int counter() const { return m_nCounter; }

private:
    void OnTimer(UINT_PTR id);
    void OnShowWindow(BOOL show, UINT status);
    LRESULT OnSearchDone(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    HANDLE m_hThread = nullptr;
    UINT_PTR m_nTimer = 0;
    int m_nCounter = 0;
    CProgressCtrl m_progress;  // 1017
    CStaticTrans m_text;       // 1018
};

class CDlg_NetPrintInfo : public CSetupPage {
public:
    explicit CDlg_NetPrintInfo(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnShowWindow(BOOL show, UINT status);
    void OnChoiceChange();
    void OnTypedChange();
    void OnRefresh();
    void OnNext();
    void OnBack();
    void OnExit();
    void OnListDraw(NMHDR* header, LRESULT* result);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void FillList();
    void enableNext(bool enable);
    int tickedRows();

    CListCtrlLink m_list;                       // 1026
    int m_nChoice = 0;                          // 0 printers of the list, 1 typed address
    CxSkinButton m_refresh, m_next, m_back, m_exit;  // 1022, 1020, 1019, 1021
    BOOL m_bReady = FALSE;
    int m_nHostName = 0;                        // 1053
    std::vector<ps::setup::NetPrinterInfo> m_shown;  // the records behind the list's rows
};

namespace wizard {
// The typed address or host name of the address page: true when Next may be enabled for it.
bool IsTypedAddressValid(std::u16string_view text);
}  // namespace wizard
