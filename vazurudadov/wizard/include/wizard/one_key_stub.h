// Page 8 as far as the manual paths need it: the links to the more installation methods, the user
// guide and the licence agreement. The one-key searches come with the one-key page itself.
#pragma once

#include "wizard/setup_page.h"

class CDlg_InstallOneKey : public CSetupPage {
public:
    explicit CDlg_InstallOneKey(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnMoreMethods(NMHDR*, LRESULT*);
    void OnUserGuide(NMHDR*, LRESULT*);
    void OnLicence(NMHDR*, LRESULT*);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
};
