// Image buttons: the state image rule and the mouse, paint and enable handlers.
#include "uicontrols/picture_button.h"

#include "afx/app.h"
#include "gdiplus/gdiplus.h"
#include "uicontrols/gdiplus_bitmap.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/paint.h"

namespace {
// Shows a static control as a button with one picture per state. The mouse handlers keep m_bHover
// and m_bPressed, draw the new picture at once and then invalidate the parent's area beneath,
// while OnPaint draws whatever StateImage picks from the same flags. The drawing code in the
// handlers must therefore follow the same rule as StateImage. GDI+ must be running before the
// first paint.
constexpr Gdiplus::REAL kDisabledGamma = 0.4f;  // lightens the picture of a disabled button
}

const afx::MessageMap* CPicButton::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_PAINT, &CPicButton::OnPaint>(),
        afx::On<WM_MOUSEMOVE, &CPicButton::OnMouseMove>(),
        afx::On<WM_MOUSELEAVE, &CPicButton::OnMouseLeave>(),
        afx::On<WM_LBUTTONDOWN, &CPicButton::OnLButtonDown>(),
        afx::On<WM_LBUTTONUP, &CPicButton::OnLButtonUp>(),
        afx::On<WM_ENABLE, &CPicButton::OnEnable>(),
    };
    static constexpr afx::MessageMap map{&CStatic::GetThisMessageMap, entries};
    return &map;
}

UINT CPicButton::StateImage() const
{
    // Selection outranks the pointer. Pressed counts only while the pointer is over the button, so
    // dragging off a held button shows the normal picture.
    if (m_bSelected)
        return m_nSelectedId;
    if (m_bHover)
        return m_bPressed ? m_nPressedId : m_nHoverId;
    return m_nNormalId;
}

void CPicButton::DrawImage(UINT id)
{
    HDC dc = ::GetDC(m_hWnd);
    drawImageOn(dc, id);
    ::ReleaseDC(m_hWnd, dc);
}

void CPicButton::drawImageOn(HDC dc, UINT id)
{
    // An id of 0 means that the state has no picture, and what is on the screen stays.
    if (id == 0 || !dc)
        return;
    Gdiplus::ImageAttributes lightened;
    lightened.SetGamma(kDisabledGamma);
    const Gdiplus::ImageAttributes* attributes = IsWindowEnabled() ? nullptr : &lightened;
    auto draw = [&](Gdiplus::Bitmap* bitmap) {
        int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
        Gdiplus::Graphics graphics(dc);
        // Giving both rectangles in pixels draws the picture one to one, whatever resolution it
        // was saved with.
        graphics.DrawImage(bitmap, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel, attributes);
    };
    HINSTANCE module = m_hImageModule ? m_hImageModule : AfxGetInstanceHandle();
    if (m_nImageKind == 1) {
        std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromResource(module, MAKEINTRESOURCEW(id)));
        if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok)
            draw(bitmap.get());
    } else if (m_nImageKind == 0) {
        CGdiPlusBitmapResource picture;
        if (!picture.Load(id, module))
            return;
        int w = 0, h = 0;
        picture.GetSize(w, h);
        // A "PNG" picture sets the window's size each time it is drawn; for a bitmap resource the
        // window keeps its size.
        ResizeWindowInParent(m_hWnd, w, h);
        draw(picture.get());
    }
}

// Has the parent repaint the ground under the button, so that transparent parts of the next
// picture do not show the previous one.
void CPicButton::InvalidateUnder()
{
    // The button's rectangle mapped straight into the parent's client area.
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
    ::InvalidateRect(parent, &r, TRUE);
}

void CPicButton::OnPaint()
{
    CPaintDC dc(this);
    drawImageOn(dc, StateImage());
}

void CPicButton::TrackLeave()
{
    // A leave request is used up by one WM_MOUSELEAVE, so it is made again each time the pointer
    // enters.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CPicButton::OnMouseMove(UINT, CPoint)
{
    // Only the first move after entering does anything; OnMouseLeave rearms it.
    if (m_bHover)
        return;
    m_bHover = TRUE;
    if (!m_bSelected) {
        // The pointer has come back with the press still recorded, so the pressed picture returns.
        if (m_bPressed)
            DrawImage(m_nPressedId);
        else if (m_nHoverId)
            DrawImage(m_nHoverId);
        InvalidateUnder();
    }
    TrackLeave();
}

void CPicButton::OnMouseLeave()
{
    m_bHover = FALSE;
    if (!m_bSelected)
        InvalidateUnder();
}

void CPicButton::OnLButtonDown(UINT, CPoint)
{
    // Without a pressed picture the button does not enter the pressed state at all.
    if (m_nPressedId) {
        m_bPressed = TRUE;
        DrawImage(m_bSelected ? m_nSelectedId : m_bHover ? m_nPressedId : m_nNormalId);
        InvalidateUnder();
    } else {
        m_bPressed = FALSE;
    }
    // The static control's own handling of the press sends the click notification to the parent,
    // if its style asks for one.
    Default();
}

void CPicButton::OnLButtonUp(UINT, CPoint)
{
    // Cleared whether or not there is a pressed picture, and before the choice below, which then
    // matches StateImage.
    m_bPressed = FALSE;
    if (m_nPressedId) {
        DrawImage(m_bSelected ? m_nSelectedId : m_bHover ? m_nHoverId : m_nNormalId);
        InvalidateUnder();
    }
}

void CPicButton::OnEnable(BOOL)
{
    Default();
    // The repaint picks up the new state, because drawImageOn asks IsWindowEnabled each time it
    // draws.
    InvalidateUnder();
}
