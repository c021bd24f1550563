// The select-printer page: the choice among several printers the one-key page found, either network
// printers to install or one USB printer to give the PC's Wi-Fi. Its lists follow the one-key page's
// searches while it is shown.
#pragma once

#include <string>
#include <vector>

#include "afx/controls.h"
#include "setup/net_printer_info.h"
#include "setup/usb_search.h"
#include "uicontrols/list_ctrl_link.h"
#include "uicontrols/picture_ex.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "wizard/setup_page.h"

class CDlg_SelectPrinter : public CSetupPage {
public:
    explicit CDlg_SelectPrinter(CDlg_MainManage* main);
    ~CDlg_SelectPrinter() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Merges the main window's current lists into the rows, keeping the user's ticks.
    void RefreshLists();
    // Adds a network printer's row at `index`.
    void InsertIpPrinter(int index, const ps::setup::NetPrinterInfo& record);

    int m_nMode = 1;  // 1 wired printers; 2 wireless printers and Wi-Fi-capable USB printers

protected:
    void OnOK() override;
    void OnCancel() override {}

private:
    void OnShowWindow(BOOL show, UINT status);
    void OnBack();
    void UpdateChoiceState();
    void OnListCustomDraw(NMHDR* header, LRESULT* result);
    void OnUsbItemChanged(NMHDR* header, LRESULT* result);
    void OnBnClickedButtonSelRefresh();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void InstallSelectedNetPrinters();
    void ConfigureSelectedUsbPrinter();
    void MergeNetRows(const std::vector<ps::setup::NetPrinterInfo>& records);
    void MergeUsbRows(const std::vector<ps::setup::UsbPrinterInfo>& records);
    // Copies of the main window's lists, taken under the one-key page's list lock.
    std::vector<ps::setup::NetPrinterInfo> copyNetList();
    std::vector<ps::setup::UsbPrinterInfo> copyUsbList();
    int tickedRows(CListCtrlLink& list);

    HANDLE m_hSelectListMutex = nullptr;  // "SelectPrinterList": row insertion
    HANDLE m_hPrinterListMutex = nullptr;  // "PrinterList": the one-key page's lists
    int m_nChoice = 0;                     // 0 Wi-Fi through USB (1109), 1 network printers (1108)
    BOOL m_bReady = FALSE;
    CStaticTrans m_title;                  // 1068
    CListCtrlLink m_netList;               // 1063
    CListCtrlLink m_usbList;               // 1052
    CPictureEx m_hostNamePicture;          // 1097
    CPictureEx m_picture;                  // 1096
    CxSkinButton m_refresh, m_ok, m_back;  // 1093, 1, 2
    CToolTipCtrl m_toolTip;
};
