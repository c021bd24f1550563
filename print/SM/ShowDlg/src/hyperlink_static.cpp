/*
 * Draws a line of text in an underlined font and opens a link when the click lands on the text
 * itself, not merely on the control. Painting makes the font from the parent's; measuring waits
 * for that font and caches the text size; mouse moves and clicks test the pointer against that
 * size. Until the first paint has made the font, no point counts as inside. SetText discards the
 * cached size.
 */
#include "showdlg/hyperlink_static.h"

#include "gdi/gdi.h"
#include "process/shell.h"
#include "ui/images.h"
#include "ui/input.h"

CHyperlinkStatic::CHyperlinkStatic()
    : m_hHand(LoadCursorW(nullptr, IDC_HAND)), m_hArrow(LoadCursorW(nullptr, IDC_ARROW))
{
}

const afx::MessageMap* CHyperlinkStatic::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_PAINT, &CHyperlinkStatic::OnPaint>(),
        afx::On<WM_MOUSEMOVE, &CHyperlinkStatic::OnMouseMove>(),
        afx::On<WM_MOUSELEAVE, &CHyperlinkStatic::OnMouseLeave>(),
        afx::On<WM_LBUTTONDOWN, &CHyperlinkStatic::OnLButtonDown>(),
        afx::On<WM_DESTROY, &CHyperlinkStatic::OnDestroy>(),
    };
    static constexpr afx::MessageMap map{&CStatic::GetThisMessageMap, entries};
    return &map;
}

void CHyperlinkStatic::PreSubclassWindow()
{
    // Clicks reach a static only with the notify style.
    ModifyStyle(0, SS_NOTIFY);
    SetWindowText(m_strText);
    m_bMeasured = false;
}

void CHyperlinkStatic::SetText(const WCHAR* text)
{
    m_strText = text;
    m_bMeasured = false;
}

void CHyperlinkStatic::MakeLinkFont()
{
    CWnd* parent = GetParent();
    HFONT parentFont = parent ? parent->GetFont() : nullptr;
    if (!parentFont) return;
    LOGFONTW description{};
    if (!::GetObjectW(parentFont, sizeof description, &description)) return;
    description.lfUnderline = TRUE;
    description.lfHeight = -12;
    // The font object has to be empty before a new font is created in it. If creation fails,
    // m_bFontMade stays false and the next paint tries again.
    m_font.DeleteObject();
    m_bFontMade = m_font.CreateFontIndirect(&description) != FALSE;
}

void CHyperlinkStatic::MeasureText()
{
    if (m_bMeasured || !m_bFontMade) return;
    CClientDC dc(this);
    HGDIOBJ previous = dc.SelectObject(static_cast<HGDIOBJ>(m_font));
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, m_strText, m_strText.GetLength(), &extent);
    dc.SelectObject(previous);
    m_nTextWidth = extent.cx;
    m_nTextHeight = extent.cy;
    m_bMeasured = true;
}

bool CHyperlinkStatic::insideText(CPoint point) const
{
    // Right and bottom edges are outside: with a text 80 wide, x 79 hits and x 80 misses.
    return m_bMeasured && point.x >= 0 && point.x < m_nTextWidth && point.y >= 0 && point.y < m_nTextHeight;
}

void CHyperlinkStatic::OnPaint()
{
    CPaintDC dc(this);
    if (!m_bFontMade) MakeLinkFont();
    HGDIOBJ previous = m_bFontMade ? dc.SelectObject(static_cast<HGDIOBJ>(m_font)) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(0, 0, m_strText);
    if (previous) dc.SelectObject(previous);
}

void CHyperlinkStatic::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking) {
        // The first move after entering only asks for WM_MOUSELEAVE, which Windows sends once per
        // request; OnMouseLeave clears the flag so that the next entry asks again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&track) != FALSE;
        return;
    }
    MeasureText();
    ::SetCursor(insideText(point) ? m_hHand : m_hArrow);
}

void CHyperlinkStatic::OnMouseLeave()
{
    m_bTracking = false;
    ::SetCursor(m_hArrow);
}

void CHyperlinkStatic::OnLButtonDown(UINT, CPoint point)
{
    MeasureText();
    if (insideText(point)) ShellExecuteW(nullptr, u"open", m_strLink, nullptr, nullptr, SW_SHOWNORMAL);
    Default();
}

void CHyperlinkStatic::OnDestroy()
{
    m_font.DeleteObject();
    m_bFontMade = false;
    Default();
}
