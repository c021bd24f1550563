// CDialog and dialog data exchange: dialogs from the resource module's templates, modal or modeless,
// with the controls' values moved to and from members by DoDataExchange.
#pragma once

#include "afx/wnd.h"

// One exchange: which way the values go, and the dialog they belong to.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int id);
    // Ends the exchange: UpdateData answers FALSE and the focus goes to the control last prepared.
    [[noreturn]] void Fail();

private:
    HWND last_ = nullptr;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);  // index in the group that starts at `id`, -1 for none
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}
    // TRUE: controls to members (validating); FALSE: members to controls.
    BOOL UpdateData(BOOL save = TRUE);
    // A modeless dialog takes its keyboard interface here; a modal run does it itself.
    BOOL PreTranslateMessage(MSG* msg) override;
    void GotoDlgCtrl(CWnd* control) { ::SetFocus(control->m_hWnd); }
    void SetDefID(UINT id) { ::SendMessageW(m_hWnd, DM_SETDEFID, id, 0); }

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    UINT m_nIDHelp = 0;  // the template id
    CWnd* m_pParentWnd = nullptr;

protected:
    bool m_bModal = false;

private:
    LRESULT HandleInitDialog(WPARAM, LPARAM);
    HWND owner() const;
};
