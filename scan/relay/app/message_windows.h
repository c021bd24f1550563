// The job's message windows: the error window with its skinned OK button over a stretched background, and
// the short-lived window shown while an image is being opened.
#pragma once

#include "afx/afxwin.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"

namespace scanrelay {

class CDlg_error : public CDialog {
public:
    explicit CDlg_error(CWnd* parent = nullptr);
    ~CDlg_error() override;

    CString m_strMessage;  // set before the window opens

    BOOL OnInitDialog() override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    BOOL OnEraseBkgnd(CDC* dc);

private:
    CxSkinButton m_btnOK;
    CStaticTrans m_stcMessage;
    HBITMAP m_hBackground = nullptr;
};

// The error window with a message, modal over parent.
void ShowErrorWindow(const CString& message, CWnd* parent = nullptr);

class CMsgDlg : public CDialog {
public:
    explicit CMsgDlg(CWnd* parent = nullptr);
};

}  // namespace scanrelay
