// The monitor window: a dialog that is never seen. It owns the poll timer and the query thread,
// handles the query thread's results and the driver UI's job-start notice, and drives the pop-ups.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "afx/afxwin.h"
#include "smcommon/picture_button.h"
#include "statusmonitor/list_ctrl_link.h"
#include "statusmonitor/monitor_dialogs.h"
#include "statusmonitor/printer_status.h"
#include "statusmonitor/query_thread.h"

// Registers "KRM7300StatusMonitor", the system dialog class under the name other programs find the
// monitor by; dialog template 102 names it.
BOOL RegisterMonitorClass();

class CStatusMonitorDlg : public CBitmapDialog {
public:
    // Makes and starts the query thread; tests hand in their own.
    using ThreadFactory = std::function<CThreadQueryStatus*()>;

    // `commandLine` is the program's command line ("-RZ4071" delays the first poll to the first tick);
    // `computerName` recognises this PC's jobs.
    CStatusMonitorDlg(std::u16string commandLine, std::u16string computerName, ThreadFactory factory = {},
                      PrinterStatusHandler::Starter starter = {});
    ~CStatusMonitorDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The window ends only through the exit sequence.
    void OnOK() override {}
    void OnCancel() override {}

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The exit sequence (command 32774, a posted WM_SM_EXIT).
    void OnExit();

    // How long the exit sequence waits for pop-ups to close.
    static constexpr ULONGLONG kPopupCloseWaitMs = 5000;

    // The query thread's poster: the row goes to the window as a WM_SM_PRINTER_STATUS.
    void PostRow(std::unique_ptr<_ITEMDATA> row, LPARAM wantPopup);

    CListCtrlLink& List() { return m_list; }
    const WCHAR* PortInfoText() const { return m_portInfo; }

private:
    void createQueryThread();
    std::unique_ptr<_ITEMDATA> takeRow(WPARAM wParam);
    std::optional<std::u16string> currentPrinter();
    void closePopups();

    LRESULT OnPrinterStatus(WPARAM wParam, LPARAM lParam);
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    void OnTimer(UINT_PTR id);
    void OnClose() {}
    void OnDestroy();
    void OnAbout();
    void OnEndAbout();
    void OnWebsite();
    void OnPortInfo();
    void OnOpenPopup();
    void OnNothing() {}
    LRESULT OnHideAgain(WPARAM, LPARAM);

    std::u16string commandLine_;
    ThreadFactory factory_;
    PrinterStatusHandler handler_;
    CListCtrlLink m_list;
    CPictureButton m_about;
    CPictureButton m_refresh;
    CPictureButton m_closeBox;
    int m_nCurrentRow = 0;
    std::unique_ptr<CThreadQueryStatus> m_pQueryThread;
    bool m_timerRunning = false;
    bool m_exiting = false;
    std::unique_ptr<CAboutDlg> m_pAboutDlg;
    std::unique_ptr<CMsgDlg> m_pMsgDlg;
    WCHAR m_portInfo[256] = {};

    // The rows the query thread posted and the window has not handled yet: only these are taken from
    // a WM_SM_PRINTER_STATUS, so a message with any other wParam is ignored.
    std::mutex rowsLock_;
    std::map<const _ITEMDATA*, std::unique_ptr<_ITEMDATA>> pendingRows_;
};
