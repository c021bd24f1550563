// A static text that lets the window's background picture show between its letters.
#pragma once

#include <memory>

#include "afx/controls.h"

class CStaticTrans : public CStatic {
public:
    COLORREF m_TextColor = 0;
    COLORREF m_BackColor = 0xFFFFFFFF;  // -1: no background of its own (transparent)
    CBrush m_Brush;
    std::unique_ptr<CToolTipCtrl> m_pToolTip;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    // The reflected colour request: transparent with the hollow brush, or the owner's colours and no
    // brush of its own, so that the parent's colouring applies.
    HBRUSH CtlColor(CDC* dc, UINT kind);
    void OnMouseMove(UINT flags, CPoint point);
};

namespace ps::uicontrols {
// The tool tip's copy of a mouse message: the control, the message, the key flags, the position as x
// in the low and y in the high 16 bits, time 0 and the point.
MSG relayedMouseMessage(HWND control, UINT message, UINT flags, POINT point);
}  // namespace ps::uicontrols
