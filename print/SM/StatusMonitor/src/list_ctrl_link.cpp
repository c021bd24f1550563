// The list's row measure, and a new measure whenever its font changes.
#include "statusmonitor/list_ctrl_link.h"

#include <cstdlib>

// Draws the rows of a three-column list and keeps their height in step with the font.
// OnChildNotify answers the measure and draw requests through RowHeight and DrawRow and leaves
// other messages to CListCtrl. OnSetFont first lets the control take the font and then provokes a
// new measure.
const afx::MessageMap* CListCtrlLink::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_SETFONT, &CListCtrlLink::OnSetFont>(),
    };
    static constexpr afx::MessageMap map{&CListCtrl::GetThisMessageMap, entries};
    return &map;
}

int CListCtrlLink::RowHeight() const
{
    LOGFONTW font{};
    HFONT handle = GetFont();
    if (!handle) handle = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    ::GetObjectW(handle, sizeof font, &font);
    // lfHeight is negative when it gives the character height, so the sign is dropped: -12 makes a
    // row of 16.
    return std::abs(static_cast<int>(font.lfHeight)) + 4;
}

BOOL CListCtrlLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(RowHeight());
    } else if (message == WM_DRAWITEM) {
        DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    } else {
        return CListCtrl::OnChildNotify(message, wParam, lParam, result);
    }
    if (result) *result = TRUE;
    return TRUE;
}

void CListCtrlLink::OnSetFont(HFONT, BOOL)
{
    // The control must hold the new font first, because RowHeight reads it back with GetFont.
    Default();
    // The list measures its rows only when its size changes: tell it so with its own size.
    CRect r;
    GetWindowRect(&r);
    WINDOWPOS pos{m_hWnd, nullptr, 0, 0, r.Width(), r.Height(),
                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void CListCtrlLink::DrawRow(const DRAWITEMSTRUCT& item)
{
    // An item of -1 stands for no row, as when an empty list is drawn for its focus.
    if (item.itemID == static_cast<UINT>(-1)) return;
    CDC* dc = CDC::FromHandle(item.hDC);
    CRect row(item.rcItem);
    dc->FillSolidRect(&row, RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    int left = row.left;
    for (int column = 0; column < 3; ++column) {
        int width = GetColumnWidth(column);
        CRect cell(left + 2, row.top, left + width, row.bottom);
        dc->DrawText(GetItemText(static_cast<int>(item.itemID), column), &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // Advances by the full column width: widths of 155 and 170 start the texts at 2, 157 and
        // 327.
        left += width;
    }
}
