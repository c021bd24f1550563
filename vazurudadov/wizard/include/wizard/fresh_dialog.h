// The small waiting dialogs: the refresh dialog (a network search, or a short pause, behind a modal
// text) and the wait page with its animation.
#pragma once

#include "uicontrols/picture_ex.h"
#include "uicontrols/static_trans.h"
#include "wizard/setup_page.h"

// Posted by the refresh dialog's thread to the dialog when its work has ended.
inline constexpr UINT WM_FRESH_DONE = 2881;

class CDlg_Fresh : public CSetupPage {
public:
    explicit CDlg_Fresh(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    static DWORD WaitThread(LPVOID dialog);

private:
    LRESULT OnFreshDone(WPARAM, LPARAM);

    HANDLE m_hThread = nullptr;
};

class CDlg_ShowWait : public CSetupPage {
public:
    explicit CDlg_ShowWait(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    int counter() const { return m_nCounter; }

private:
    void OnTimer(UINT_PTR id);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    CStaticTrans m_text;       // 1104
    CProgressCtrl m_progress;  // 1105
    CPictureEx m_picture;      // 1137
    UINT_PTR m_nTimer = 0;
    int m_nCounter = 0;
};
