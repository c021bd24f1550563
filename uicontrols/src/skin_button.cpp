// The skin button: its kind from the style, its check messages, its mouse rules and its drawing.
#include "uicontrols/skin_button.h"

#include "afx/app.h"
#include "gdi/gdi.h"
#include "uicontrols/static_trans.h"
#include "ui/dialog.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/input.h"

namespace {

// Draws a button from bitmaps and keeps its own check, hover and press states. PreSubclassWindow
// takes the kind from the window style before making the button owner drawn, and WindowProc then
// answers the check messages from m_bChecked. The mouse handlers update the flags, pass events to
// the tooltip and ask for repaints. DrawItem picks a face from the hover and latched flags and the
// item state, and DrawBitmap puts it on the screen.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

SIZE bitmapSize(HBITMAP bitmap)
{
    // Zeroed first, so a failed GetObjectW yields 0 by 0, a size that DrawBitmap turns away.
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

const afx::MessageMap* CxSkinButton::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_LBUTTONDOWN, &CxSkinButton::OnLButtonDown>(),
        afx::On<WM_LBUTTONUP, &CxSkinButton::OnLButtonUp>(),
        afx::On<WM_MOUSEMOVE, &CxSkinButton::OnMouseMove>(),
        afx::On<WM_MOUSELEAVE, &CxSkinButton::OnMouseLeave>(),
        afx::On<WM_KILLFOCUS, &CxSkinButton::OnKillFocus>(),
        afx::On<WM_ERASEBKGND, &CxSkinButton::OnEraseBkgnd>(),
    };
    static constexpr afx::MessageMap map{&CButton::GetThisMessageMap, entries};
    return &map;
}

// The system colour is read once, at construction; a later change of the desktop colours is not
// followed here.
CxSkinButton::CxSkinButton() : m_TextColor(::GetSysColor(COLOR_BTNTEXT)) {}

CxSkinButton::~CxSkinButton()
{
    if (m_pToolTip && m_pToolTip->m_hWnd)
        m_pToolTip->DestroyWindow();
}

// An id of 0 for down or over means the skin has no such face, and DrawItem falls back to a plain
// fill or the normal bitmap. No repaint is requested here.
void CxSkinButton::SetSkin(UINT normal, UINT down, UINT over, UINT disabled)
{
    // All six are emptied, even those not loaded below, so no mask, focus or optional face of an
    // earlier skin stays in use.
    for (CBitmap* b : {&m_bNormal, &m_bDown, &m_bDisabled, &m_bMask, &m_bOver, &m_bFocus})
        b->DeleteObject();
    m_bNormal.LoadBitmap(normal);
    m_bDisabled.LoadBitmap(disabled);
    if (down)
        m_bDown.LoadBitmap(down);
    if (over)
        m_bOver.LoadBitmap(over);
    m_DrawMode = Stretch;
    m_bBorder = FALSE;
    m_nFocusRectMargin = 0;
}

void CxSkinButton::PreSubclassWindow()
{
    // The kind must be read before BS_OWNERDRAW goes in: its value 0x0B covers the bits of both 3
    // and 9, so afterwards the two could not be told apart. BS_AUTOCHECKBOX is 3 and passes the
    // first test; BS_AUTORADIOBUTTON is 9, where 9 & 3 is 1, so it reaches the second.
    DWORD style = GetStyle() & 0xFFFF;
    if ((style & 3) == 3)
        m_nCheckKind = CheckBox;
    else if ((style & 9) == 9)
        m_nCheckKind = RadioButton;
    else
        m_nCheckKind = PushButton;
    ModifyStyle(0, BS_OWNERDRAW);
}

BOOL CxSkinButton::PreTranslateMessage(MSG* msg)
{
    // Neither Space nor Enter presses the button: it reacts to the mouse only.
    if (msg->hwnd == m_hWnd && (msg->message == WM_KEYUP || (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)))
        return TRUE;
    return CButton::PreTranslateMessage(msg);
}

LRESULT CxSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDBLCLK:
        return 1;  // swallowed: no key presses it, and a double click is nothing beyond its first click
    case BM_GETCHECK:
        return m_bChecked ? BST_CHECKED : BST_UNCHECKED;
    // Any nonzero wParam counts as checked, so BST_INDETERMINATE (2) reads back as BST_CHECKED.
    case BM_SETCHECK:
        setCheck(wParam != 0);
        return 0;
    // Clears only this button and does not go through setCheck, so an uncheck never spreads
    // further through the group.
    case WM_SKIN_UNCHECK:
        if (m_bChecked) {
            m_bChecked = false;
            Invalidate();
        }
        return 0;
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

void CxSkinButton::setCheck(bool checked)
{
    // A PushButton can't hold a check: a request to check it leaves the flag false.
    m_bChecked = checked && m_nCheckKind != PushButton;
    if (m_nCheckKind == RadioButton && m_bChecked) {
        HWND parent = ::GetParent(m_hWnd);
        // The group search wraps round, so meeting this button again ends the loop. The others get
        // their message posted and clear themselves later, when it is dispatched; until then two
        // buttons may both report a check.
        for (HWND other = ::GetNextDlgGroupItem(parent, m_hWnd, FALSE); other && other != m_hWnd;
             other = ::GetNextDlgGroupItem(parent, other, FALSE))
            ::PostMessageW(other, WM_SKIN_UNCHECK, 0, 0);
    }
    Invalidate();
}

void CxSkinButton::relayToToolTip(UINT message, UINT flags, CPoint point)
{
    if (!m_pToolTip || !m_pToolTip->m_hWnd)
        return;
    MSG msg = ps::uicontrols::relayedMouseMessage(m_hWnd, message, flags, point);
    m_pToolTip->RelayEvent(&msg);
}

// Asks the system for the cursor, because DrawItem receives no mouse point of its own.
bool CxSkinButton::pointerOver() const
{
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    // The right and bottom edges are outside: in a client area 80 wide, x = 79 counts and x = 80
    // does not.
    return inside(r, p);
}

void CxSkinButton::OnLButtonDown(UINT flags, CPoint point)
{
    relayToToolTip(WM_LBUTTONDOWN, flags, point);
    // A press ends the hover look. The flag falls only if the cancel succeeds, so it keeps
    // matching the leave request that is still pending.
    if (m_bHover) {
        TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&cancel))
            m_bHover = false;
    }
    Default();
    // Set after Default(), so a repaint made during that call does not yet go through the pressed
    // branch of DrawItem.
    m_bPressed = true;
}

void CxSkinButton::OnMouseMove(UINT flags, CPoint point)
{
    relayToToolTip(WM_MOUSEMOVE, flags, point);
    // While the button holds the capture, moves outside it arrive too, so dragging off lifts it
    // and dragging back pushes it again. State and repaint change only on crossing the edge.
    if (m_bPressed && ::GetCapture() == m_hWnd) {
        RECT r{};
        GetClientRect(&r);
        bool over = inside(r, point);
        bool pushed = (GetState() & BST_PUSHED) != 0;
        if (over != pushed) {
            SetState(over);
            Invalidate();
        }
    } else if (!m_bHover) {
        // A leave request is used up by one WM_MOUSELEAVE. m_bHover stops each move from asking
        // again, and OnMouseLeave clears it so that the next entry does ask.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track)) {
            m_bHover = true;
            Invalidate();
        }
    }
}

void CxSkinButton::OnMouseLeave()
{
    m_bHover = false;
    Invalidate();
}

void CxSkinButton::OnLButtonUp(UINT flags, CPoint point)
{
    RECT r{};
    GetClientRect(&r);
    // The check changes before Default(), which lets the button class report the click, so a
    // parent that reads the check in its click handler sees the new value. A checked CheckBox
    // sends 0; a RadioButton sends TRUE, so clicking a checked one leaves it checked. A release
    // outside changes nothing.
    if (m_nCheckKind != PushButton && inside(r, point))
        SendMessage(BM_SETCHECK, m_nCheckKind == CheckBox ? !m_bChecked : TRUE);
    relayToToolTip(WM_LBUTTONUP, flags, point);
    m_bPressed = false;
    Default();
}

void CxSkinButton::OnKillFocus(CWnd*)
{
    // Losing the focus in mid-press drops the capture and the press, so later moves are treated as
    // hovering.
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_bPressed = false;
    }
    Default();
}

BOOL CxSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }  // the face paints all of it

void CxSkinButton::drawCaption(HDC dc, RECT rect, COLORREF colour)
{
    int length = ::GetWindowTextLengthW(m_hWnd);
    // One unit more than the text, for the null that GetWindowTextW writes: a caption of 5 units
    // needs 6.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    ::SetTextColor(dc, colour);
    ::DrawTextW(dc, text.c_str(), length, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CxSkinButton::DrawItem(DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    RECT face = item->rcItem;
    // A press follows the pointer: the pushed state is brought in line first, which redraws.
    if (m_bPressed && ::GetCapture() == m_hWnd) {
        bool over = pointerOver();
        bool pushed = (GetState() & BST_PUSHED) != 0;
        // After SetState the pushed state agrees with the pointer, so the repaint it causes passes
        // both tests and draws the face. This outer pass returns so as not to paint over it.
        if (over && !pushed) {
            SetState(TRUE);
            return;
        }
        if (!over && pushed) {
            SetState(FALSE);
            return;
        }
    }
    RECT caption = face;
    // The caption keeps 2 pixels clear of the focus margin on either side: a margin of 3 insets it
    // by 5, the 0 set by SetSkin by 2.
    caption.left += m_nFocusRectMargin + 2;
    caption.right -= m_nFocusRectMargin + 2;
    ::SetBkMode(dc, TRANSPARENT);
    auto fillFace = [&] { ::FillRect(dc, &face, ::GetSysColorBrush(COLOR_BTNFACE)); };

    // Disabled comes first and returns, so neither the latched nor the hover look can show on a
    // disabled button.
    if (item->itemState & ODS_DISABLED) {
        if (m_bDisabled.m_hObject)
            DrawBitmap(dc, m_bDisabled, m_DrawMode, face);
        else
            fillFace();
        if (m_bBorder)
            ::DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
        // An embossed caption: the highlight colour, then the grey one pixel up and left.
        drawCaption(dc, caption, ::GetSysColor(COLOR_HIGHLIGHT));
        ::OffsetRect(&caption, -1, -1);
        drawCaption(dc, caption, ::GetSysColor(COLOR_GRAYTEXT));
        return;
    }
    if (m_bLatchedDown) {
        if (m_bDown.m_hObject)
            DrawBitmap(dc, m_bDown, m_DrawMode, face);
        else
            fillFace();
        ::OffsetRect(&caption, 1, 1);
        if (m_bBorder)
            ::DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT);
        drawCaption(dc, caption, m_TextColor);
        return;
    }
    if (m_bNormal.m_hObject) {
        // Hover wins over focus, and a face with no bitmap falls back to the normal one.
        HBITMAP shown = m_bNormal;
        if (m_bHover && m_bOver.m_hObject)
            shown = m_bOver;
        else if ((item->itemState & ODS_FOCUS) && m_bFocus.m_hObject)
            shown = m_bFocus;
        DrawBitmap(dc, shown, m_DrawMode, face);
    } else {
        fillFace();
    }
    if (m_bBorder)
        ::DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
    if ((item->itemState & ODS_FOCUS) && m_nFocusRectMargin > 0) {
        RECT focus = face;
        ::InflateRect(&focus, -m_nFocusRectMargin, -m_nFocusRectMargin);
        ::DrawFocusRect(dc, &focus);
    }
    drawCaption(dc, caption, m_TextColor);
}

void CxSkinButton::DrawBitmap(HDC dc, HBITMAP bitmap, short mode, const RECT& rect)
{
    if (!bitmap)
        return;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    SIZE size = bitmapSize(bitmap);
    // An empty bitmap must stop here: with a size of 0 the tile loops below would never advance.
    // Returning before any DC is made leaves nothing to free.
    if (w <= 0 || h <= 0 || size.cx <= 0 || size.cy <= 0)
        return;
    HDC source = ::CreateCompatibleDC(dc);
    // The former object is kept so it can be selected back before the DC is deleted, which leaves
    // the caller's bitmap free for another DC.
    HGDIOBJ oldSource = ::SelectObject(source, bitmap);
    // With a width of 25 and a bitmap 10 wide, the columns start at 0, 10 and 20 and the last is
    // cut to 5. The mask is not used in this mode.
    if (mode == Tile) {
        // Row by row from the top left corner, the last column and row cut at the rectangle.
        for (int y = 0; y < h; y += size.cy)
            for (int x = 0; x < w; x += size.cx)
                ::BitBlt(dc, rect.left + x, rect.top + y, std::min<int>(size.cx, w - x), std::min<int>(size.cy, h - y), source,
                         0, 0, SRCCOPY);
    } else {
        // Stretch fills the whole rectangle; otherwise the bitmap keeps its size and is cut to
        // fit. The mask goes through here too and is read at the bitmap's size, not its own.
        auto put = [&](HDC target, int x, int y, HDC from, DWORD rop) {
            if (mode == Stretch)
                ::StretchBlt(target, x, y, w, h, from, 0, 0, size.cx, size.cy, rop);
            else
                ::BitBlt(target, x, y, std::min<int>(size.cx, w), std::min<int>(size.cy, h), from, 0, 0, rop);
        };
        if (m_bMask.m_hObject) {
            // Off screen: what lies under the face, XOR the bitmap, AND the mask, XOR the bitmap again,
            // so the face shows the bitmap where the mask is black and what lay under it elsewhere.
            HDC work = ::CreateCompatibleDC(dc);
            // Made from dc, not work: a new memory DC holds a monochrome bitmap, and one
            // compatible with it would lose the colours.
            HBITMAP workBitmap = ::CreateCompatibleBitmap(dc, w, h);
            HGDIOBJ oldWork = ::SelectObject(work, workBitmap);
            ::BitBlt(work, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
            // With 0x0F under the face and 0x35 in the bitmap, this gives 0x3A. A black mask turns
            // that to 0 and the last XOR to 0x35, the bitmap; a white mask keeps 0x3A and the last
            // XOR restores 0x0F.
            put(work, 0, 0, source, SRCINVERT);
            HDC mask = ::CreateCompatibleDC(dc);
            HGDIOBJ oldMask = ::SelectObject(mask, m_bMask.m_hObject);
            put(work, 0, 0, mask, SRCAND);
            ::SelectObject(mask, oldMask);
            ::DeleteDC(mask);
            put(work, 0, 0, source, SRCINVERT);
            ::BitBlt(dc, rect.left, rect.top, w, h, work, 0, 0, SRCCOPY);
            ::SelectObject(work, oldWork);
            ::DeleteObject(workBitmap);
            ::DeleteDC(work);
        } else {
            put(dc, rect.left, rect.top, source, SRCCOPY);
        }
    }
    ::SelectObject(source, oldSource);
    ::DeleteDC(source);
}
