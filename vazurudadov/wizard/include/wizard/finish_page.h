// The last page: the installed queues, a test page on each, the OCR component, and the end of setup.
#pragma once

#include <string>
#include <vector>

#include "uicontrols/static_trans.h"
#include "wizard/setup_page.h"

class CDlg_InstallComplete : public CSetupPage {
public:
    explicit CDlg_InstallComplete(CDlg_MainManage* main);
    ~CDlg_InstallComplete() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    void GetPrintNameArr();
    const std::vector<std::u16string>& printNames() const { return m_printNames; }

private:
    void OnFinish();
    void OnTestPage();
    void OnOcr();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void finishAction();
    void hideOcr();
    void moveTestPageButton();
    bool packageOffersOcr();

    std::vector<std::u16string> m_printNames;
    std::u16string m_strOcrPackage;
    HBITMAP m_hPicture = nullptr;
    CStaticTrans m_title, m_names, m_hint, m_testHint;  // 1043, 1110, 1111, 1112
};

// The OCR offer's model rule: false when the SupportOCR records hide it for the devices text.
bool OcrOfferedForDevices(const std::vector<std::pair<std::u16string, std::u16string>>& records, std::u16string_view devices);
