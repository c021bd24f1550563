// The more-installation-methods page (page 1: language, model and connection chosen by hand) and the
// USB-only page (page 0: one USB printer of a USB-only model was found).
#pragma once

#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "wizard/setup_page.h"

class CDlg_InstallForAll : public CSetupPage {
public:
    explicit CDlg_InstallForAll(CDlg_MainManage* main);
    ~CDlg_InstallForAll() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Selects the first model entry that begins with the name ("-" read as " "), then the row rule.
    void SelectModel(LPCWSTR modelName);
    // The radio choice: 0 USB, 2 wired, 3 wireless.
    int choice() const { return m_nChoice; }
    CComboBox& models() { return m_models; }

private:
    void ApplyRowRule();
    void OnInstall();
    void OnModelChange();
    void OnLanguageChange();
    void OnBackToOneKey(NMHDR*, LRESULT*);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    CComboBox m_languagesBox;  // 1000
    CComboBox m_models;        // 1010
    int m_nChoice = 0;
    int m_nLanguageIndex = -1;
    int m_nModelIndex = 0;
    HBITMAP m_bitmaps[4] = {};
    CxSkinButton m_install;    // 1005
    CStaticTrans m_labels[6];  // 1034, 1033, 1032, 1039, 1040, 1041
};

class COnlyUsbInsatllDlg : public CSetupPage {
public:
    explicit COnlyUsbInsatllDlg(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnInstall();
    void OnLanguageChange();
    void OnBackToOneKey(NMHDR*, LRESULT*);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    CComboBox m_languagesBox;  // 1000
    int m_nLanguageIndex = -1;
    CStaticTrans m_label;      // 1001
    CxSkinButton m_install;    // 1005
};

// Fills a language list from the main window's languages and selects the current one; disabled when
// the language is locked. The selected index (-1 for none).
int FillLanguageList(CComboBox& box, CDlg_MainManage& main);
// On a new selection: the relaunch in that language. The remembered index follows.
void LanguageSelectionChanged(CComboBox& box, CDlg_MainManage& main, int& remembered);
