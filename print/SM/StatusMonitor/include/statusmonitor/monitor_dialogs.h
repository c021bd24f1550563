// The monitor's dialogs: a common face (a stretched background picture, transparent black static
// texts, dragged from anywhere inside), the about box and the port-information dialog.
#pragma once

#include "afx/afxwin.h"
#include "smcommon/picture_button.h"

// A dialog painted with a background bitmap of the resource module.
class CBitmapDialog : public CDialog {
public:
    CBitmapDialog(UINT templateId, UINT backgroundId, CWnd* parent = nullptr)
        : CDialog(templateId, parent), backgroundId_(backgroundId)
    {
    }

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    LRESULT OnNcHitTest(CPoint point);
    BOOL OnHelpInfo(HELPINFO*) { return TRUE; }  // no help to show

    HBRUSH hollowBrush_ = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));

private:
    UINT backgroundId_;
};

class CAboutDlg : public CBitmapDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnButton() { EndDialog(IDOK); }

    CPictureButton ok_;
    CPictureButton close_;
};

class CMsgDlg : public CBitmapDialog {
public:
    // `text` is the owner's port-information text, read when the dialog opens.
    CMsgDlg(CWnd* parent, const WCHAR* text);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnButton() { EndDialog(IDOK); }

    const WCHAR* text_;
    CPictureButton ok_;
    CPictureButton close_;
};

// A string of the resource module.
CString LoadResourceText(UINT id);
