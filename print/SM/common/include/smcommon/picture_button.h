// The bitmap button of the status programs: three faces from the resource module (normal, pressed,
// hover), drawn with a colour key so that the dialog's background shows around them.
#pragma once

#include "afx/afxwin.h"

class CPictureButton : public CButton {
public:
    CPictureButton() = default;
    ~CPictureButton() override = default;

    // The faces by bitmap resource id; the normal face serves the focused and disabled states too.
    // The button takes the normal bitmap's size.
    void SetBitmaps(UINT normal, UINT pressed, UINT hover);

    // Draws the bitmap's area from (sourceX, 0) of the given size at (0, 0) of the target. With
    // `transparent` the pixels of the key colour keep what the target held (key 0: the colour of the
    // bitmap's pixel at (0, 0)); without it the area is copied as it is.
    static void DrawTransparent(HBITMAP bitmap, int width, int height, int sourceX, HDC target, COLORREF key,
                                BOOL transparent);

    void PreSubclassWindow() override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The face a paint in this state would choose (0 without bitmaps), for the button's own drawing.
    UINT ChooseBitmap() const;

private:
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseHover(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

    enum class ImageSource : int32_t { None = 0, Resource = 1 };

    BOOL m_bHover = 0;
    BOOL m_bTracking = 0;
    BOOL m_bPressed = 0;
    BOOL m_bClicked = 0;
    BOOL m_bDisabled = 0;
    COLORREF m_crKey = 0;  // 0: the colour of the bitmap's top-left pixel
    BOOL m_bTransparent = 1;
    UINT m_nNormal = 0;
    UINT m_nPressed = 0;
    UINT m_nHover = 0;
    UINT m_nFocused = 0;
    UINT m_nDisabled = 0;
    CBitmap m_bitmap;  // the face of the last paint
    ImageSource m_source = ImageSource::None;
};
