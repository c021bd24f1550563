// The picture button: its faces, its mouse states and the colour-keyed drawing through a mask.
#include "smcommon/picture_button.h"

const afx::MessageMap* CPictureButton::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_MOUSEMOVE, &CPictureButton::OnMouseMove>(),
        afx::On<WM_MOUSEHOVER, &CPictureButton::OnMouseHover>(),
        afx::On<WM_MOUSELEAVE, &CPictureButton::OnMouseLeave>(),
        afx::On<WM_LBUTTONDOWN, &CPictureButton::OnLButtonDown>(),
        afx::On<WM_LBUTTONUP, &CPictureButton::OnLButtonUp>(),
    };
    static constexpr afx::MessageMap map{&CButton::GetThisMessageMap, entries};
    return &map;
}

void CPictureButton::SetBitmaps(UINT normal, UINT pressed, UINT hover)
{
    m_source = ImageSource::Resource;
    m_nNormal = normal;
    m_nPressed = pressed;
    m_nHover = hover;
    m_nFocused = normal;
    m_nDisabled = normal;
    m_bitmap.DeleteObject();
    if (!m_bitmap.LoadBitmap(normal)) return;
    BITMAP info{};
    m_bitmap.GetObject(sizeof info, &info);
    SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE);
}

void CPictureButton::PreSubclassWindow() { ModifyStyle(0, BS_OWNERDRAW); }

void CPictureButton::OnMouseMove(UINT, CPoint)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = 1;
        m_bTracking = ::_TrackMouseEvent(&track);
    }
    Default();
}

void CPictureButton::OnMouseHover(UINT, CPoint)
{
    m_bHover = 1;
    Invalidate(TRUE);
}

void CPictureButton::OnMouseLeave()
{
    m_bHover = 0;
    m_bTracking = 0;
    Invalidate(FALSE);
}

void CPictureButton::OnLButtonDown(UINT, CPoint)
{
    m_bPressed = 1;
    m_bClicked = 1;
    Default();
}

void CPictureButton::OnLButtonUp(UINT, CPoint)
{
    m_bPressed = 0;
    m_bClicked = 1;
    Default();  // the button still sends its click
}

UINT CPictureButton::ChooseBitmap() const
{
    if (m_source == ImageSource::None) return 0;
    if (m_bClicked && m_bPressed) return m_nPressed;
    if (m_bClicked && !m_bPressed && !m_bHover) return m_nFocused;
    if (m_bHover && !m_bPressed) return m_nHover;
    if (m_bDisabled) return m_nDisabled;
    return m_nNormal;
}

void CPictureButton::DrawItem(DRAWITEMSTRUCT* item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    int saved = dc->SaveDC();
    if (!(item->itemState & ODS_FOCUS)) m_bClicked = m_bPressed = 0;
    if (item->itemState & ODS_DISABLED) {
        m_bDisabled = 1;
        m_bClicked = m_bPressed = m_bHover = 0;
    } else {
        m_bDisabled = 0;
    }
    if (UINT face = ChooseBitmap()) {
        // Loaded afresh at every paint: the faces may come from a resource module set since.
        m_bitmap.DeleteObject();
        if (m_bitmap.LoadBitmap(face)) {
            CRect r(item->rcItem);
            DrawTransparent(m_bitmap, r.Width(), r.Height(), 0, item->hDC, m_crKey, m_bTransparent);
        }
    }
    dc->RestoreDC(saved);
}

void CPictureButton::DrawTransparent(HBITMAP bitmap, int width, int height, int sourceX, HDC target, COLORREF key,
                                     BOOL transparent)
{
    // The bitmaps are declared before the contexts they are selected into, so the contexts go first.
    CBitmap mask, result;
    CDC* targetDc = CDC::FromHandle(target);
    CDC image;
    if (!image.CreateCompatibleDC(targetDc)) return;
    image.SelectObject(bitmap);
    if (!transparent) {
        ::BitBlt(target, 0, 0, width, height, image, sourceX, 0, SRCCOPY);
        return;
    }
    CDC maskDc, resultDc;
    if (!maskDc.CreateCompatibleDC(targetDc) || !resultDc.CreateCompatibleDC(targetDc)) return;
    if (!mask.Attach(::CreateBitmap(width, height, 1, 1, nullptr)) || !result.CreateCompatibleBitmap(targetDc, width, height))
        return;
    maskDc.SelectObject(&mask);
    resultDc.SelectObject(&result);
    ::BitBlt(resultDc, 0, 0, width, height, target, 0, 0, SRCCOPY);
    // Into a 1-bit bitmap the source's background colour becomes 1 and every other colour 0.
    image.SetBkColor(key ? key : ::GetPixel(image, 0, 0));
    ::BitBlt(maskDc, 0, 0, width, height, image, sourceX, 0, SRCCOPY);
    // ((target ^ image) & mask) ^ image: the target where the mask is 1, the image elsewhere (a 1-bit
    // source meets a colour target as the result's white background and black text colour).
    ::BitBlt(resultDc, 0, 0, width, height, image, sourceX, 0, SRCINVERT);
    ::BitBlt(resultDc, 0, 0, width, height, maskDc, 0, 0, SRCAND);
    ::BitBlt(resultDc, 0, 0, width, height, image, sourceX, 0, SRCINVERT);
    ::BitBlt(target, 0, 0, width, height, resultDc, 0, 0, SRCCOPY);
}
