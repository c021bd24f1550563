// The first page: the licence and the privacy texts, the tick that enables Next, and Disagree.
#pragma once

#include <string>

#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "wizard/setup_page.h"

class CDlg_Agreement : public CSetupPage {
public:
    CDlg_Agreement(CDlg_MainManage* main, std::u16string_view licencePath, std::u16string_view privacyPath);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnNext();
    void OnDisagree();
    void OnTick();
    void OnLicenceLink(NMHDR*, LRESULT* result);
    void OnPrivacyLink(NMHDR*, LRESULT* result);
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    WCHAR m_szLicencePath[260] = {};
    WCHAR m_szPrivacyPath[260] = {};
    BOOL m_bFirstPaint = FALSE;
    CxSkinButton m_next;      // 1016
    CxSkinButton m_disagree;  // 1093
    CStaticTrans m_heading;   // 1014
    CEdit m_unused;           // 1015
};

// Streams a file into a rich-edit control as rich text; false (control left empty) when the file does
// not open.
bool StreamRtfFile(HWND richEdit, LPCWSTR path);
