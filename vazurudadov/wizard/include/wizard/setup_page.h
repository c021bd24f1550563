// What every wizard page shares: the main window it belongs to, a white brush and the setup key filter.
#pragma once

#include <span>

#include "afx/afxwin.h"
#include "wizard/key_filter.h"

class CDlg_MainManage;

class CSetupPage : public CDialog {
public:
    CSetupPage(UINT templateId, CDlg_MainManage* main, std::span<const WPARAM> keys = wizard::kSetupKeys)
        : CDialog(templateId, nullptr), m_pMain(main), m_nTemplate(templateId), m_keys(keys)
    {
    }
    ~CSetupPage() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    CDlg_MainManage* main() const { return m_pMain; }
    UINT templateId() const { return m_nTemplate; }

protected:
    // The page's white brush, made at its first use and deleted with the page.
    HBRUSH whiteBrush();
    // Hides the page before the next one is shown.
    void hidePage() { ShowWindow(SW_HIDE); }

    CDlg_MainManage* m_pMain;
    UINT m_nTemplate;

private:
    std::span<const WPARAM> m_keys;
    HBRUSH m_hWhiteBrush = nullptr;
};
