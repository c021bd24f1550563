// The transparent static and the mouse relay both skin controls share.
#include "uicontrols/static_trans.h"

#include "gdi/gdi.h"

namespace ps::uicontrols {

// Builds the mouse message that is handed to a tooltip, and gives the transparent static its
// colours and its own relay. A move over the static goes to the tooltip first, if that has a
// window, and then to the default handling.
MSG relayedMouseMessage(HWND control, UINT message, UINT flags, POINT point)
{
    MSG msg{};
    msg.hwnd = control;
    msg.message = message;
    msg.wParam = flags;
    // Packed as in a real mouse message, y high and x low. The masks keep a negative x out of y:
    // (-1, 5) gives 0x0005FFFF.
    msg.lParam = static_cast<LPARAM>((static_cast<DWORD>(point.y & 0xFFFF) << 16) | static_cast<DWORD>(point.x & 0xFFFF));
    msg.time = 0;
    msg.pt = point;
    return msg;
}

}  // namespace ps::uicontrols

const afx::MessageMap* CStaticTrans::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCtlColorReflect<&CStaticTrans::CtlColor>(),
        afx::On<WM_MOUSEMOVE, &CStaticTrans::OnMouseMove>(),
    };
    static constexpr afx::MessageMap map{&CStatic::GetThisMessageMap, entries};
    return &map;
}

HBRUSH CStaticTrans::CtlColor(CDC* dc, UINT)
{
    m_Brush.DeleteObject();
    // This value means no back colour: the hollow brush paints nothing, so what lies beneath stays
    // visible.
    if (m_BackColor == 0xFFFFFFFF) {
        ::SetBkMode(*dc, TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
    }
    ::SetBkColor(*dc, m_BackColor);
    ::SetTextColor(*dc, m_TextColor);
    return nullptr;
}

void CStaticTrans::OnMouseMove(UINT flags, CPoint point)
{
    if (m_pToolTip && m_pToolTip->m_hWnd) {
        MSG msg = ps::uicontrols::relayedMouseMessage(m_hWnd, WM_MOUSEMOVE, flags, point);
        m_pToolTip->RelayEvent(&msg);
    }
    Default();
}
