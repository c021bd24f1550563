// The monitor's dialogs: a common face (a stretched background picture, transparent black static
// texts, dragged from anywhere inside), the about box and the port-information dialog.
#pragma once

#include "afx/afxwin.h"
#include "smcommon/bitmap_dialog.h"
#include "smcommon/picture_button.h"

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
