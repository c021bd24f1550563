// The common face of the status programs' dialogs: a background bitmap of the resource module stretched
// over the client area, child controls drawn transparent in black, and a drag from anywhere inside.
#pragma once

#include "afx/afxwin.h"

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

// Registers the system dialog class again under `name`, the class other programs find the window by.
BOOL RegisterDialogClassAs(LPCWSTR name);
